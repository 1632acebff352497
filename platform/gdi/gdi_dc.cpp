// Device contexts: creation for the screen, memory and printers, surface
// DCs for the window manager, SaveDC/RestoreDC, the attributes, the device
// capabilities, and the drawing target a DC resolves to.
#include "gdi/gdi_core.h"
#include "gdi/gdi_internal.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace gdi {

namespace {

// Size of the stand-by screen that displaySurface() makes when no surface has been set.
constexpr int kDefaultScreenWidth = 640;
constexpr int kDefaultScreenHeight = 480;

// One process-wide slot, returned by reference so that displaySurface() and GdiSetDisplaySurface()
// share it. The slot owns one cairo reference to whatever it holds.
cairo_surface_t*& screenSlot() {
    static cairo_surface_t* screen = nullptr;
    return screen;
}

// The raw pointer is taken before the move because the state is retained only once the table has
// accepted the DC. If addObject returns 0, no hold was taken, so none has to be undone.
HDC addDc(std::unique_ptr<Dc> dc) {
    Dc* raw = dc.get();
    HDC h = addObject(std::move(dc));
    if (h) retainState(*raw, raw->state);
    return h;
}

// A null name matches nothing. The second argument must not be null; the callers here pass
// literals.
bool sameName(const char* a, const char* b) { return a && strcasecmp(a, b) == 0; }

// "PDF", "pdf.drv", "PDF.DRV" all name the built-in driver.
bool isPdfDriver(const char* driver) {
    if (!driver) return false;
    std::string d(driver);
    // The name is cut at its first dot, so "pdf.drv" becomes "pdf" and then matches without regard
    // to case.
    size_t dot = d.find('.');
    if (dot != std::string::npos) d.resize(dot);
    return strcasecmp(d.c_str(), "PDF") == 0;
}

// Shared by CreateDC and CreateIC. The screen is chosen by driver name, or by device name when the
// driver is null; after that only the PDF driver is accepted, and any other name gives 0. On each
// failing path the unique_ptr frees the half-built DC.
HDC createDevice(LPCSTR driver, LPCSTR device, const void* initData, bool infoOnly) {
    auto dc = std::make_unique<Dc>();
    dc->state = defaultState();
    dc->infoOnly = infoOnly;
    if (sameName(driver, "DISPLAY") || (!driver && sameName(device, "DISPLAY"))) {
        dc->device = Device::Display;
        return addDc(std::move(dc));
    }
    if (isPdfDriver(driver)) {
        dc->device = Device::Printer;
        dc->logPixelsX = dc->logPixelsY = 300;
        if (!openPrinter(*dc, device, static_cast<const DEVMODE*>(initData))) return 0;
        return addDc(std::move(dc));
    }
    return 0;
}

// Converts through 25.4 mm per inch and rounds to the nearest: 2550 pixels at 300 per inch are
// 215.9 mm, returned as 216. A resolution of zero or less gives 0 instead of a division by zero.
int millimetres(int pixels, int perInch) {
    return perInch > 0 ? static_cast<int>(std::lround(pixels * 25.4 / perInch)) : 0;
}

// Builds the visible region in surface coordinates. A null pointer means the whole surface, while
// a non-null one with a count of 0 gives an empty list, so nothing shows. On a 100 by 100 surface,
// a rectangle (-10, 20, 50, 300) is cut to (0, 20, 50, 100).
RectList visibleList(cairo_surface_t* surface, const RECT* visible, int count) {
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    IRect bounds{0, 0, w, h};
    if (!visible) return {bounds};
    RectList out;
    for (int i = 0; i < count; ++i) {
        IRect r = intersect(normalized(visible[i].left, visible[i].top, visible[i].right, visible[i].bottom), bounds);
        if (!r.empty()) out = regionUnion(out, {r});
    }
    return out;
}

}  // namespace

Bitmap::~Bitmap() {
    if (surface) cairo_surface_destroy(surface);
}

// Direct access to the 32-bit pixels. Code that uses it flushes the surface first and marks it
// dirty after writing, or cairo may work from stale contents.
uint32_t* Bitmap::pixels() const {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
}

// Cairo reports the stride in bytes; dividing by 4 gives the step in uint32_t units that fits
// pixels().
int Bitmap::stride() const { return cairo_image_surface_get_stride(surface) / 4; }

// Drops the reference that GdiCreateSurfaceDC took. The holds on the current and saved states are
// not released here, so DeleteDC must do that before the object goes.
Dc::~Dc() {
    if (surface) cairo_surface_destroy(surface);
}

// Returns a borrowed pointer: callers must not destroy it, and should fetch it again rather than
// keep it, since GdiSetDisplaySurface() can drop the slot's reference.
cairo_surface_t* displaySurface() {
    cairo_surface_t*& s = screenSlot();
    if (!s) {
        s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kDefaultScreenWidth, kDefaultScreenHeight);
        cairo_t* cr = cairo_create(s);
        // A new image surface starts zeroed, which is black in RGB24, so it is painted white
        // first.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return s;
}

// A memory DC reports the size recorded when it was created, not that of its selected bitmap.
// Surface DCs take the default branch and report the whole screen, not their own surface.
int deviceWidth(const Dc& dc) {
    switch (dc.device) {
        case Device::Printer: return printerPageWidth(dc);
        case Device::Memory: return dc.capsWidth;
        default: return cairo_image_surface_get_width(displaySurface());
    }
}

// Follows the same choice as deviceWidth(). The screen is measured at each call, so a replaced
// display surface shows up at once in screen DCs but not in existing memory DCs.
int deviceHeight(const Dc& dc) {
    switch (dc.device) {
        case Device::Printer: return printerPageHeight(dc);
        case Device::Memory: return dc.capsHeight;
        default: return cairo_image_surface_get_height(displaySurface());
    }
}

// Only a memory DC can be monochrome, and only through the bitmap selected into it at the moment,
// so the answer can change with each selection.
bool isMonoDc(const Dc& dc) {
    if (dc.device != Device::Memory) return false;
    const Bitmap* b = findBitmap(dc.state.bitmap);
    return b && b->mono();
}

// Takes target pixels, the coordinates in which targetOf() leaves the clip. An empty clip contains
// no point.
bool Target::inClip(int x, int y) const {
    for (const IRect& r : clip)
        if (r.contains(x, y)) return true;
    return false;
}

// Turns a DC into something to draw on: pixels for memory, screen and surface DCs, a cairo context
// for a printer page. Information contexts, a missing bitmap or a missing page return the target
// as it was constructed, so callers must check its type before drawing.
Target targetOf(Dc& dc) {
    Target t;
    if (dc.infoOnly) return t;
    cairo_surface_t* surface = nullptr;
    RectList area;
    switch (dc.device) {
        case Device::Memory: {
            Bitmap* b = findBitmap(dc.state.bitmap);
            if (!b || !b->surface) return t;
            surface = b->surface;
            t.mono = b->mono();
            break;
        }
        case Device::Display: surface = displaySurface(); break;
        case Device::Surface: surface = dc.surface; break;
        case Device::Printer: {
            cairo_t* cr = printerPage(dc);
            if (!cr) return t;
            t.type = Target::Vector;
            t.cr = cr;
            t.width = printerPageWidth(dc);
            t.height = printerPageHeight(dc);
            // A page has no pixel buffer and no origin shift, so its clip is just the DC's clip
            // cut to the page, and the image steps below are skipped.
            IRect bounds{0, 0, t.width, t.height};
            t.clip = dc.state.hasClip ? regionIntersect(dc.state.clip, bounds) : RectList{bounds};
            return t;
        }
    }
    if (!surface) return t;
    // Cairo may still hold pending drawing; flushing brings it into memory before the pixels are
    // touched directly.
    cairo_surface_flush(surface);
    t.type = Target::Image;
    t.surface = surface;
    t.pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    t.stride = cairo_image_surface_get_stride(surface) / 4;
    t.width = cairo_image_surface_get_width(surface);
    t.height = cairo_image_surface_get_height(surface);
    // Cairo gives no data for a finished surface or one that is not an image, so the type set
    // above is taken back.
    if (!t.pixels) {
        t.type = Target::None;
        return t;
    }
    IRect bounds{0, 0, t.width, t.height};
    if (dc.device == Device::Surface) {
        t.originX = dc.originX;
        t.originY = dc.originY;
    }
    // The visible region is already in surface coordinates, whereas the DC's own clip counts from
    // its origin and has to be shifted first. With the origin at (100, 50), a clip of (0, 0, 20,
    // 10) becomes (100, 50, 120, 60).
    RectList visible = dc.device == Device::Surface && dc.hasVisible ? regionIntersect(dc.visible, bounds)
                                                                     : RectList{bounds};
    t.clip = dc.state.hasClip ? regionIntersect(visible, regionOffset(dc.state.clip, t.originX, t.originY))
                              : visible;
    return t;
}

// Call after writing pixels directly, so that cairo drops what it cached for that area. Vector
// targets are drawn through cairo itself and need no notice.
void markDirty(Target& t, const IRect& area) {
    if (t.type != Target::Image || area.empty()) return;
    cairo_surface_mark_dirty_rectangle(t.surface, area.left, area.top, area.width(), area.height());
}

// Any path left in the context is cleared first, or it would become part of the clip. cairo_clip
// can only narrow the clip already set, so a caller that needs the old one back has to save and
// restore the context.
void applyClip(cairo_t* cr, const Target& t) {
    cairo_new_path(cr);
    for (const IRect& r : t.clip) cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    // With no rectangles, a path without area is clipped to, which lets no drawing through.
    if (t.clip.empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
}

}  // namespace gdi

using namespace gdi;

// ---- Window-manager interface -------------------------------------------

void GdiSetDisplaySurface(cairo_surface_t* surface) {
    if (!surface) return;
    cairo_surface_t*& s = screenSlot();
    // The new reference is taken before the old one is dropped; otherwise passing the current
    // surface again could free it in between. A null surface leaves the slot as it is.
    cairo_surface_reference(surface);
    if (s) cairo_surface_destroy(s);
    s = surface;
}

cairo_surface_t* GdiDisplaySurface() { return displaySurface(); }

// Accepts image surfaces only, since targetOf() needs their pixels. The DC takes its own
// reference, so the caller may drop its own; if no handle can be given, the DC's destructor
// returns that reference.
HDC GdiCreateSurfaceDC(cairo_surface_t* surface, int originX, int originY, const RECT* visible,
                       int count) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
    auto dc = std::make_unique<Dc>();
    dc->device = Device::Surface;
    dc->state = defaultState();
    dc->surface = cairo_surface_reference(surface);
    dc->originX = originX;
    dc->originY = originY;
    dc->hasVisible = true;
    dc->visible = visibleList(surface, visible, count);
    return addDc(std::move(dc));
}

// Moves an existing surface DC to a new origin and visible region. The attributes stay, and
// because the clip is stored relative to the origin, it moves along.
BOOL GdiSetSurfaceDCArea(HDC h, int originX, int originY, const RECT* visible, int count) {
    Dc* dc = findDc(h);
    if (!dc || dc->device != Device::Surface) return FALSE;
    dc->originX = originX;
    dc->originY = originY;
    dc->visible = visibleList(dc->surface, visible, count);
    return TRUE;
}

// Puts the attributes back to their defaults and empties the save stack, but keeps the selected
// bitmap, the origin and the visible region. The bitmap handle is copied out first because
// defaultState() overwrites the whole state.
BOOL GdiResetDC(HDC h) {
    Dc* dc = findDc(h);
    if (!dc) return FALSE;
    for (const DcState& s : dc->saved) releaseState(*dc, s);
    dc->saved.clear();
    HBITMAP bitmap = dc->state.bitmap;
    releaseState(*dc, dc->state);
    dc->state = defaultState();
    dc->state.bitmap = bitmap;
    // Balances the release above, so that the new current state has its own hold like any other.
    retainState(*dc, dc->state);
    return TRUE;
}

extern "C" {

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const void* initData) {
    return createDevice(driver, device, initData, false);
}

// Takes the same path as CreateDC, including openPrinter for the PDF driver, but marks the DC as
// information only: capabilities can be read, while targetOf() gives it nothing to draw on.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR, const void* initData) {
    return createDevice(driver, device, initData, true);
}

// A null reference means the screen, but a handle that is not a DC fails. Resolution and device
// size are copied, so later changes to the reference DC have no effect here.
HDC CreateCompatibleDC(HDC reference) {
    auto dc = std::make_unique<Dc>();
    dc->device = Device::Memory;
    dc->state = defaultState();
    dc->state.bitmap = defaultBitmap();
    Dc* ref = reference ? findDc(reference) : nullptr;
    if (reference && !ref) return 0;
    if (ref) {
        dc->logPixelsX = ref->logPixelsX;
        dc->logPixelsY = ref->logPixelsY;
        dc->capsWidth = deviceWidth(*ref);
        dc->capsHeight = deviceHeight(*ref);
        // Passed on along a chain: a memory DC made from a printer's memory DC still counts as
        // printer compatible.
        dc->printerCompatible = ref->device == Device::Printer || ref->printerCompatible;
    } else {
        dc->capsWidth = cairo_image_surface_get_width(displaySurface());
        dc->capsHeight = cairo_image_surface_get_height(displaySurface());
    }
    return addDc(std::move(dc));
}

// The printer job and all states are let go while the DC still exists; removeObject comes last,
// and the pointer must not be used after it.
BOOL DeleteDC(HDC h) {
    Dc* dc = findDc(h);
    if (!dc) return FALSE;
    if (dc->printer) dropPrinterJob(*dc);
    for (const DcState& s : dc->saved) releaseState(*dc, s);
    dc->saved.clear();
    releaseState(*dc, dc->state);
    removeObject(h);
    return TRUE;
}

// Returns the new level, counted from 1, so 0 is free to mean failure. The stack stops at 1000
// entries, which also keeps the level within 16 bits.
int16_t SaveDC(HDC h) {
    Dc* dc = findDc(h);
    if (!dc || dc->saved.size() >= 1000) return 0;
    dc->saved.push_back(dc->state);
    // The copy names the same objects as the current state, so it needs a hold of its own.
    retainState(*dc, dc->saved.back());
    return static_cast<int16_t>(dc->saved.size());
}

BOOL RestoreDC(HDC h, int16_t savedLevel) {
    Dc* dc = findDc(h);
    if (!dc) return FALSE;
    int count = static_cast<int>(dc->saved.size());
    // A negative level counts back from the top. With three states saved, -1 gives 3 and -2 gives
    // 2; restoring level 2 makes saved[1] current, releases saved[2] and leaves one entry. Level 0
    // is refused.
    int level = savedLevel < 0 ? count + 1 + savedLevel : savedLevel;
    if (level < 1 || level > count) return FALSE;
    releaseState(*dc, dc->state);
    dc->state = dc->saved[level - 1];  // its hold passes to the current state
    for (int i = level; i < count; ++i) releaseState(*dc, dc->saved[i]);
    dc->saved.resize(level - 1);
    return TRUE;
}

int16_t GetDeviceCaps(HDC h, int16_t index) {
    Dc* dc = findDc(h);
    if (!dc) return 0;
    bool printer = dc->device == Device::Printer;
    int width = deviceWidth(*dc), height = deviceHeight(*dc);
    // Results are 16-bit, so larger values stop at 32767 instead of wrapping to negative numbers.
    auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    switch (index) {
        case DRIVERVERSION: return 0x30A;
        case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
        case HORZSIZE: return clamp16(millimetres(width, dc->logPixelsX));
        case VERTSIZE: return clamp16(millimetres(height, dc->logPixelsY));
        case HORZRES: return clamp16(width);
        case VERTRES: return clamp16(height);
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMMARKERS: return 0;
        case NUMFONTS: return 0;
        case NUMCOLORS: return -1;
        case PDEVICESIZE: return 0;
        case CURVECAPS: return 1 | 8 | 16 | 32 | 128 | 256;  // circles, ellipses, wide, styled, interiors, round rectangles
        case LINECAPS: return 2 | 16 | 32 | 128;            // polylines, wide, styled, interiors
        case POLYGONALCAPS: return 1 | 2 | 8 | 16 | 32 | 128;
        case TEXTCAPS:
            return TC_OP_CHARACTER | TC_CP_STROKE | TC_SF_X_YINDEP | TC_SA_CONTIN | TC_IA_ABLE |
                   TC_UA_ABLE | TC_SO_ABLE;
        case CLIPCAPS: return CP_RECTANGLE;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
                   RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
        case ASPECTX: return printer ? 300 : 36;
        case ASPECTY: return printer ? 300 : 36;
        // The diagonal of the two aspects above: 300 times the square root of 2 is about 424, and
        // 36 times it about 51.
        case ASPECTXY: return printer ? 424 : 51;
        case LOGPIXELSX: return clamp16(dc->logPixelsX);
        case LOGPIXELSY: return clamp16(dc->logPixelsY);
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 20;
        case COLORRES: return 24;
        // The physical page equals the HORZRES by VERTRES area, which agrees with the zero offsets
        // below.
        case PHYSICALWIDTH: return printer ? clamp16(width) : 0;
        case PHYSICALHEIGHT: return printer ? clamp16(height) : 0;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY:
        case SCALINGFACTORX:
        case SCALINGFACTORY: return 0;
        default: return 0;
    }
}

// ---- Attributes -----------------------------------------------------------

COLORREF SetBkColor(HDC h, COLORREF color) {
    Dc* dc = findDc(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->state.bkColor;
    dc->state.bkColor = color;
    return old;
}

COLORREF GetBkColor(HDC h) {
    Dc* dc = findDc(h);
    return dc ? dc->state.bkColor : CLR_INVALID;
}

// Zero is neither of the two modes, so it can report both a bad handle and a bad mode; the old
// mode then stays in force.
int16_t SetBkMode(HDC h, int16_t mode) {
    Dc* dc = findDc(h);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->state.bkMode;
    dc->state.bkMode = mode;
    return static_cast<int16_t>(old);
}

int16_t GetBkMode(HDC h) {
    Dc* dc = findDc(h);
    return dc ? static_cast<int16_t>(dc->state.bkMode) : 0;
}

COLORREF SetTextColor(HDC h, COLORREF color) {
    Dc* dc = findDc(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->state.textColor;
    dc->state.textColor = color;
    return old;
}

COLORREF GetTextColor(HDC h) {
    Dc* dc = findDc(h);
    return dc ? dc->state.textColor : CLR_INVALID;
}

UINT SetTextAlign(HDC h, UINT flags) {
    Dc* dc = findDc(h);
    if (!dc) return 0;
    UINT old = dc->state.textAlign;
    // The masks cover whole fields: TA_CENTER includes the TA_RIGHT bit and TA_BASELINE the
    // TA_BOTTOM bit. Other bits are dropped, so 0x10A is stored as 0x0A.
    dc->state.textAlign = flags & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
    return old;
}

UINT GetTextAlign(HDC h) {
    Dc* dc = findDc(h);
    return dc ? dc->state.textAlign : 0;
}

int16_t SetROP2(HDC h, int16_t mode) {
    Dc* dc = findDc(h);
    // The modes are consecutive numbers starting above 0, so a range check is enough and 0 remains
    // for failure.
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int old = dc->state.rop2;
    dc->state.rop2 = mode;
    return static_cast<int16_t>(old);
}

int16_t GetROP2(HDC h) {
    Dc* dc = findDc(h);
    return dc ? static_cast<int16_t>(dc->state.rop2) : 0;
}

int16_t SetStretchBltMode(HDC h, int16_t mode) {
    Dc* dc = findDc(h);
    if (!dc || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
    int old = dc->state.stretchMode;
    dc->state.stretchMode = mode;
    return static_cast<int16_t>(old);
}

int16_t GetStretchBltMode(HDC h) {
    Dc* dc = findDc(h);
    return dc ? static_cast<int16_t>(dc->state.stretchMode) : 0;
}

int16_t SetPolyFillMode(HDC h, int16_t mode) {
    Dc* dc = findDc(h);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    int old = dc->state.polyFillMode;
    dc->state.polyFillMode = mode;
    return static_cast<int16_t>(old);
}

int16_t GetPolyFillMode(HDC h) {
    Dc* dc = findDc(h);
    return dc ? static_cast<int16_t>(dc->state.polyFillMode) : 0;
}

int16_t SetTextCharacterExtra(HDC h, int16_t extra) {
    Dc* dc = findDc(h);
    // Zero and small negative spacings are valid, so failure is reported as 0x8000, which is
    // -32768.
    if (!dc) return static_cast<int16_t>(0x8000);
    int old = dc->state.charExtra;
    dc->state.charExtra = extra;
    return static_cast<int16_t>(old);
}

int16_t GetTextCharacterExtra(HDC h) {
    Dc* dc = findDc(h);
    return dc ? static_cast<int16_t>(dc->state.charExtra) : static_cast<int16_t>(0x8000);
}

DWORD SetBrushOrg(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    if (!dc) return 0;
    // Packs x into the low word and y into the high word: (3, 5) comes back as 0x00050003.
    // GetBrushOrg uses the same layout.
    DWORD old = static_cast<DWORD>(MAKELONG(dc->state.brushOrgX, dc->state.brushOrgY));
    dc->state.brushOrgX = x;
    dc->state.brushOrgY = y;
    return old;
}

DWORD GetBrushOrg(HDC h) {
    Dc* dc = findDc(h);
    return dc ? static_cast<DWORD>(MAKELONG(dc->state.brushOrgX, dc->state.brushOrgY)) : 0;
}

BOOL GetBrushOrgEx(HDC h, POINT* point) {
    Dc* dc = findDc(h);
    if (!dc || !point) return FALSE;
    point->x = static_cast<int16_t>(dc->state.brushOrgX);
    point->y = static_cast<int16_t>(dc->state.brushOrgY);
    return TRUE;
}

}  // extern "C"
