// The GDI handle table and the stock objects.
//
// One table holds every GDI object, device contexts included, under 16-bit
// handles 0x40 .. 65535. Handles never used are handed out first; after that
// the handle freed longest ago is reused, so a stale handle stays invalid as
// long as the table allows (the rule of global memory).
#include "gdi/gdi_core.h"

#include <cstring>
#include <deque>

namespace gdi {

namespace {

// Owns every GDI object and hands out the 16-bit handle by which the other code reaches it. A new
// object goes through addObject, which takes a handle and stores the pointer; findObject lends the
// pointer out and removeObject destroys the object. The stock objects are built in the same table
// on the first request for one of them. Use counts sit on top: retainState and releaseState raise
// and lower them for the handles in a DC state, and must be called in pairs.
constexpr uint32_t kHandleCount = 65535;
// Handles start above the class-background values COLOR_x + 1, so that a
// brush handle can never be mistaken for a system colour.
constexpr uint32_t kFirstHandle = 0x40;

struct HandleTable {
    // One slot more than kHandleCount, so that any 16-bit handle is a valid index and lookups need
    // no range check.
    std::vector<std::unique_ptr<Object>> slots = std::vector<std::unique_ptr<Object>>(kHandleCount + 1);
    uint32_t nextUnused = kFirstHandle;
    std::deque<HGDIOBJ> freed;

    // Returns 0 when every handle is in use. nextUnused is 32 bits wide, so after handing out
    // 65535 it rests at 65536 instead of wrapping round to 0.
    HGDIOBJ take() {
        if (nextUnused <= kHandleCount) return static_cast<HGDIOBJ>(nextUnused++);
        if (freed.empty()) return 0;
        HGDIOBJ h = freed.front();
        freed.pop_front();
        return h;
    }
};

HandleTable& table() {
    static HandleTable* instance = new HandleTable();  // used until exit
    return *instance;
}

struct StockObjects {
    // Indexes that stock() does not fill stay 0, and stockObject then returns 0 for them.
    std::array<HGDIOBJ, 17> byIndex{};
    HBITMAP bitmap = 0;
};

// The stock mark keeps DeleteObject from destroying the object.
HGDIOBJ addStock(std::unique_ptr<Object> o) {
    o->stock = true;
    return addObject(std::move(o));
}

HPEN stockPen(int style, COLORREF color) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->color = color;
    return addStock(std::move(p));
}

HBRUSH stockBrush(int style, COLORREF color) {
    auto b = std::make_unique<Brush>();
    b->style = style;
    b->color = color;
    return addStock(std::move(b));
}

HFONT stockFont(int16_t height, int16_t weight, BYTE charSet, BYTE pitchAndFamily,
                const char* face) {
    auto f = std::make_unique<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = charSet;
    f->lf.lfPitchAndFamily = pitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters, so the last byte stays as Font initialised it.
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return addStock(std::move(f));
}

// Builds the whole set once, on first use. The builder may call addObject, but must not call
// stockObject or defaultBitmap, which would enter this initialisation again.
StockObjects& stock() {
    static StockObjects* s = [] {
        auto* st = new StockObjects();
        auto& x = st->byIndex;
        x[WHITE_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
        x[LTGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(192, 192, 192));
        x[GRAY_BRUSH] = stockBrush(BS_SOLID, RGB(128, 128, 128));
        x[DKGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(64, 64, 64));
        x[BLACK_BRUSH] = stockBrush(BS_SOLID, RGB(0, 0, 0));
        x[NULL_BRUSH] = stockBrush(BS_NULL, 0);
        x[WHITE_PEN] = stockPen(PS_SOLID, RGB(255, 255, 255));
        x[BLACK_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
        x[NULL_PEN] = stockPen(PS_NULL, 0);
        x[OEM_FIXED_FONT] = stockFont(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
        x[ANSI_FIXED_FONT] = stockFont(-13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
        x[ANSI_VAR_FONT] = stockFont(-11, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        x[SYSTEM_FONT] = stockFont(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
        x[DEVICE_DEFAULT_FONT] = stockFont(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
        x[SYSTEM_FIXED_FONT] = stockFont(16, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
        auto pal = std::make_unique<Palette>();
        pal->entries = defaultPaletteEntries();
        x[DEFAULT_PALETTE] = addStock(std::move(pal));
        std::unique_ptr<Bitmap> bm = newBitmap(1, 1, 1);
        // If no bitmap could be made the field stays 0, and defaultBitmap returns 0.
        if (bm) st->bitmap = addStock(std::move(bm));
        return st;
    }();
    return *s;
}

}  // namespace

// Takes ownership. When no handle is left it returns 0 and the object is destroyed with the
// parameter.
HGDIOBJ addObject(std::unique_ptr<Object> object) {
    if (!object) return 0;
    HandleTable& t = table();
    HGDIOBJ h = t.take();
    if (h == 0) return 0;
    object->handle = h;
    t.slots[h] = std::move(object);
    return h;
}

// The pointer is only borrowed: it is valid until removeObject is called for the handle.
Object* findObject(HGDIOBJ handle) {
    if (handle == 0) return nullptr;
    return table().slots[handle].get();
}

// Does not look at the use count; DeleteObject checks that before it calls here.
void removeObject(HGDIOBJ handle) {
    HandleTable& t = table();
    if (handle == 0 || !t.slots[handle]) return;
    // Move out first: a destructor may look handles up.
    std::unique_ptr<Object> gone = std::move(t.slots[handle]);
    // The object dies at the closing brace, after this line, when its slot is already empty.
    t.freed.push_back(handle);
}

HGDIOBJ stockObject(int index) {
    if (index < 0 || index >= static_cast<int>(stock().byIndex.size())) return 0;
    return stock().byIndex[index];
}

HBITMAP defaultBitmap() { return stock().bitmap; }

// Only names the handles. Their use counts change when the state is passed to retainState.
DcState defaultState() {
    DcState s;
    s.pen = stockObject(BLACK_PEN);
    s.brush = stockObject(WHITE_BRUSH);
    s.font = stockObject(SYSTEM_FONT);
    s.palette = stockObject(DEFAULT_PALETTE);
    return s;
}

namespace {

// Handles that are 0 or no longer in the table are skipped, so a state with only some of its
// handles set can be passed.
void adjust(HGDIOBJ h, const Dc& dc, bool retain) {
    Object* o = findObject(h);
    if (!o) return;
    if (retain) {
        ++o->uses;
    } else if (o->uses > 0) {
        --o->uses;
    }
    // A bitmap records the DC that holds it until its last use ends: going from 2 uses to 1 keeps
    // selectedIn, from 1 to 0 clears it. Stock bitmaps are left out because several DCs may hold
    // them at once.
    if (o->kind == Kind::Bitmap && !o->stock)
        static_cast<Bitmap*>(o)->selectedIn = o->uses > 0 ? dc.handle : 0;
}

void adjustAll(Dc& dc, const DcState& s, bool retain) {
    adjust(s.pen, dc, retain);
    adjust(s.brush, dc, retain);
    adjust(s.font, dc, retain);
    adjust(s.bitmap, dc, retain);
    adjust(s.palette, dc, retain);
}

}  // namespace

void retainState(Dc& dc, const DcState& state) { adjustAll(dc, state, true); }
void releaseState(Dc& dc, const DcState& state) { adjustAll(dc, state, false); }

}  // namespace gdi
