// The GDI's own records: the handle table, the objects behind the handles,
// device contexts and the drawing targets they resolve to. Only the GDI
// sources include this; the window manager uses gdi_internal.h.
//
// Invariants:
//  1. Every object lives in one slot of the handle table; a handle is valid
//     from its creation until DeleteObject/DeleteDC, and the slot is reused
//     as late as possible afterwards (never-used slots first, then the slot
//     freed longest ago).
//  2. `uses` counts the DC states (current and SaveDC copies) that hold the
//     object. An object in use, or a stock object, is never deleted, so the
//     handles held in DC states always resolve.
//  3. A non-stock bitmap is held by at most one DC (`selectedIn`).
//  4. Pixels of image targets are CAIRO_FORMAT_RGB24 words 0x00RRGGBB; on a
//     monochrome bitmap every pixel is exactly 0x000000 or 0xFFFFFF.
#pragma once

#include <win/gdi.h>

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

// ---- Rectangles -----------------------------------------------------------

struct IRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    IRect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const IRect&) const = default;
};

IRect intersect(const IRect& a, const IRect& b);
// The rectangle with left <= right and top <= bottom.
IRect normalized(int x0, int y0, int x1, int y1);

// A region: disjoint, non-empty rectangles.
using RectList = std::vector<IRect>;

RectList regionIntersect(const RectList& a, const RectList& b);
RectList regionIntersect(const RectList& a, const IRect& r);
RectList regionSubtract(const RectList& a, const RectList& b);
RectList regionUnion(const RectList& a, const RectList& b);
RectList regionXor(const RectList& a, const RectList& b);
RectList regionOffset(const RectList& a, int dx, int dy);
IRect regionBox(const RectList& a);
int regionType(const RectList& a);  // NULLREGION, SIMPLEREGION, COMPLEXREGION
bool regionContains(const RectList& a, int x, int y);

// ---- Objects --------------------------------------------------------------

enum class Kind : uint8_t { Dc = 1, Pen, Brush, Font, Bitmap, Palette, Region };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    uint32_t uses = 0;
    HGDIOBJ handle = 0;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 0;  // logical units; 0 and 1 are one device pixel
    COLORREF color = 0;
};

// A brush keeps its pattern as 8 x 8 cells. For a monochrome pattern the
// cells are 0 (text colour) or 1 (background colour); for a colour pattern
// they are 0x00RRGGBB. Hatch brushes keep 1 for a hatch pixel.
struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    bool monoPattern = false;
    std::array<uint32_t, 64> pattern{};
    HBITMAP patternBitmap = 0;  // what GetObject reports for BS_PATTERN
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONT lf{};
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;
    int width = 1, height = 1;
    int bitsPixel = 1;  // 1 = monochrome; colour depths keep the depth asked for
    cairo_surface_t* surface = nullptr;
    HDC selectedIn = 0;
    int dimensionX = 0, dimensionY = 0;  // SetBitmapDimension, 0.1 mm
    bool mono() const { return bitsPixel == 1; }
    uint32_t* pixels() const;
    int stride() const;  // in pixels
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    RectList rects;
};

struct PrinterJob;
struct PrinterJobDeleter {
    void operator()(PrinterJob* job) const;
};

enum class Device : uint8_t { Memory, Display, Surface, Printer };

// Everything SaveDC keeps and RestoreDC brings back.
struct DcState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;
    HPALETTE palette = 0;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    int mapMode = MM_TEXT;
    int windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    int viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
    int curX = 0, curY = 0;  // logical
    int brushOrgX = 0, brushOrgY = 0;
    bool hasClip = false;
    RectList clip;  // device units relative to the DC origin
};

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    ~Dc() override;
    Device device = Device::Memory;
    bool infoOnly = false;  // CreateIC: queries only
    cairo_surface_t* surface = nullptr;  // Display and Surface DCs (a reference is held)
    int originX = 0, originY = 0;        // surface point of device (0, 0)
    bool hasVisible = false;
    RectList visible;  // surface coordinates
    DcState state;
    std::vector<DcState> saved;
    std::unique_ptr<PrinterJob, PrinterJobDeleter> printer;
    int logPixelsX = 96, logPixelsY = 96;
    // Memory DCs: the size the device they are compatible with reports.
    int capsWidth = 0, capsHeight = 0;
    bool printerCompatible = false;
};

// ---- Handle table ---------------------------------------------------------

HGDIOBJ addObject(std::unique_ptr<Object> object);
Object* findObject(HGDIOBJ handle);
// Frees the slot and destroys the object (no checks).
void removeObject(HGDIOBJ handle);

template <class T>
T* find(HGDIOBJ handle, Kind kind) {
    Object* o = findObject(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline Dc* findDc(HDC h) { return find<Dc>(h, Kind::Dc); }
inline Pen* findPen(HPEN h) { return find<Pen>(h, Kind::Pen); }
inline Brush* findBrush(HBRUSH h) { return find<Brush>(h, Kind::Brush); }
inline Font* findFont(HFONT h) { return find<Font>(h, Kind::Font); }
inline Bitmap* findBitmap(HBITMAP h) { return find<Bitmap>(h, Kind::Bitmap); }
inline Palette* findPalette(HPALETTE h) { return find<Palette>(h, Kind::Palette); }
inline Region* findRegion(HRGN h) { return find<Region>(h, Kind::Region); }

// Stock objects by GetStockObject index (0 for an unused index), and the
// 1 x 1 monochrome bitmap every new memory DC holds.
HGDIOBJ stockObject(int index);
HBITMAP defaultBitmap();

// Counts a DC state's hold on its objects (invariant 2).
void retainState(Dc& dc, const DcState& state);
void releaseState(Dc& dc, const DcState& state);

// A fresh DC state with the stock objects selected.
DcState defaultState();

// A bitmap of that size and depth, all black; NULL when the size is out of
// range (each side 1 to 32767, at most kMaxBitmapPixels) or memory is short.
constexpr int64_t kMaxBitmapPixels = 32ll * 1024 * 1024;
std::unique_ptr<Bitmap> newBitmap(int width, int height, int bitsPixel);

// ---- Devices --------------------------------------------------------------

// The screen surface (created at 640 x 480 on first use).
cairo_surface_t* displaySurface();
int deviceWidth(const Dc& dc);   // HORZRES
int deviceHeight(const Dc& dc);  // VERTRES
// True when the DC draws one bit per pixel (a memory DC holding a
// monochrome bitmap).
bool isMonoDc(const Dc& dc);

// ---- Mapping ----------------------------------------------------------------

int roundDiv(int64_t numerator, int64_t denominator);  // to nearest, halves away from 0
int toDeviceX(const DcState& s, int x);
int toDeviceY(const DcState& s, int y);
int toLogicalX(const DcState& s, int x);
int toLogicalY(const DcState& s, int y);
// Lengths (no origins); the sign follows the extents.
int toDeviceLengthX(const DcState& s, int dx);
int toDeviceLengthY(const DcState& s, int dy);
int toLogicalLengthX(const DcState& s, int dx);
int toLogicalLengthY(const DcState& s, int dy);
// A logical rectangle in device units, normalized.
IRect toDeviceRect(const DcState& s, int left, int top, int right, int bottom);

// ---- Colours ----------------------------------------------------------------

inline uint32_t pixelFromRgb(BYTE r, BYTE g, BYTE b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}
inline COLORREF rgbFromPixel(uint32_t p) {
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
// The colour a COLORREF names in the DC (PALETTEINDEX through its palette),
// as a pixel; mapped to black or white on a monochrome DC.
uint32_t devicePixel(const Dc& dc, COLORREF color);
uint32_t resolvePixel(const Dc& dc, COLORREF color);  // without the mono mapping
// Black or white, whichever is nearer in brightness.
uint32_t monoPixel(uint32_t pixel);
// The default palette (20 system colours), the 16 colours of 4-bit DIBs and
// the 256 colours of 8-bit DIBs that GetDIBits writes.
const std::vector<PALETTEENTRY>& defaultPaletteEntries();
const std::array<uint32_t, 16>& vgaPixels();
const std::array<uint32_t, 256>& dib8Pixels();
int nearestIndex(const uint32_t* table, int count, uint32_t pixel);

// ---- Targets ------------------------------------------------------------------

struct Target {
    enum Type { None, Image, Vector } type = None;
    cairo_surface_t* surface = nullptr;
    uint32_t* pixels = nullptr;
    int stride = 0;  // pixels per row
    int width = 0, height = 0;
    bool mono = false;
    int originX = 0, originY = 0;  // target point of device (0, 0)
    RectList clip;                 // target coordinates, within the bounds
    cairo_t* cr = nullptr;         // Vector: the page (user space = device units)
    bool inClip(int x, int y) const;
};

// Where the DC draws now, with its effective clip. Type None when nothing
// can be drawn (information context, printer outside a document).
Target targetOf(Dc& dc);
// Must follow direct pixel writes to an image target.
void markDirty(Target& t, const IRect& area);
// Clip the cairo context to the target's clip.
void applyClip(cairo_t* cr, const Target& t);

// What a brush or pen paints at a target pixel: a colour, or nothing
// (a hatch background in TRANSPARENT mode, the null brush).
struct Paint {
    bool none = true;
    bool solid = true;
    uint32_t color = 0;
    std::array<uint32_t, 64> cells{};  // kSkip for "leave the pixel"
    int originX = 0, originY = 0;      // target coordinates of cell (0, 0)
    static constexpr uint32_t kSkip = 0x01000000;
    uint32_t at(int x, int y) const {
        if (solid) return color;
        return cells[((y - originY) & 7) * 8 + ((x - originX) & 7)];
    }
};

Paint paintSolid(uint32_t pixel);
Paint brushPaint(const Dc& dc, const Target& t, HBRUSH brush);

// ---- Raster operations -------------------------------------------------------

inline uint32_t applyRop2(int mode, uint32_t pen, uint32_t dest) {
    switch (mode) {
        case R2_COPYPEN: return pen;
        case R2_NOP: return dest;
        case R2_NOT: return ~dest & 0xFFFFFF;
        case R2_XORPEN: return (pen ^ dest) & 0xFFFFFF;
        default: break;
    }
    unsigned code = unsigned(mode - 1) & 0xF;
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i)
        if (code & (1u << i)) r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dest : ~dest);
    return r & 0xFFFFFF;
}

inline uint32_t applyRop3(uint8_t code, uint32_t pat, uint32_t src, uint32_t dest) {
    switch (code) {
        case 0xCC: return src;
        case 0xF0: return pat;
        case 0x88: return src & dest;
        case 0xEE: return src | dest;
        case 0x66: return src ^ dest;
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFF;
        default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i))
            r |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dest : ~dest);
    return r & 0xFFFFFF;
}
inline bool ropUsesSource(uint8_t c) { return ((c >> 2) ^ c) & 0x33; }
inline bool ropUsesPattern(uint8_t c) { return ((c >> 4) ^ c) & 0x0F; }
inline bool ropUsesDest(uint8_t c) { return ((c >> 1) ^ c) & 0x55; }

// On paper (vector targets): the colour an operation leaves on white
// paper, or nothing when it would leave every destination unchanged.
bool paperRop2(int mode, uint32_t pen, uint32_t* out);
bool paperRop3(uint8_t code, uint32_t pat, uint32_t src, uint32_t* out);

// Image targets: fill a rectangle (target coordinates) through the clip.
void fillRect(Target& t, const IRect& r, const Paint& paint, int rop2);
// Image targets: paint where mask bytes are 128 or more; the mask covers box.
void fillMask(Target& t, const IRect& box, const uint8_t* mask, int maskStride,
              const Paint& paint, int rop2);
// Vector targets: set the paint as the cairo source (FALSE: draws nothing).
bool setVectorSource(cairo_t* cr, const Paint& paint, int rop2);

// ---- Blits ---------------------------------------------------------------------

// Pixels to copy from: a DC's bitmap or surface, or a decoded DIB.
struct SourceImage {
    const uint32_t* pixels = nullptr;
    int stride = 0;  // pixels per row
    int width = 0, height = 0;
    bool mono = false;      // a monochrome bitmap: text/background colours apply
    bool dib = false;       // a DIB: colours map to monochrome by brightness
    uint32_t bkPixel = 0;   // the source DC's background colour (colour to mono)
};

// The stretching blit behind BitBlt, StretchBlt, PatBlt and the DIB calls:
// the destination rectangle (x, y, w, h) in device units of `dest`, the
// source rectangle in source pixels; negative sizes mirror. `source` may be
// NULL for operations without a source.
bool stretchBlit(Dc& dest, int x, int y, int w, int h, const SourceImage* source, int sx, int sy,
                 int sw, int sh, uint8_t rop, int stretchMode);

// ---- Drawing helpers shared by the drawing units -----------------------------

// Paints a device rectangle with a colour (text backgrounds, ETO_OPAQUE),
// limited to `extraClip` when given.
void fillDeviceRect(Dc& dc, Target& t, const IRect& deviceRect, uint32_t pixel,
                    const IRect* extraClip = nullptr);
// Fills device rectangles with a brush (FillRect, FillRgn, PatBlt-style).
void fillDeviceRects(Dc& dc, const RectList& deviceRects, HBRUSH brush, int rop2);

// ---- Fonts -------------------------------------------------------------------

struct FaceFile;

// A font realized for one device size.
struct RealFont {
    const FaceFile* face = nullptr;
    double em = 12;       // device units
    double xScale = 1;    // lfWidth against the natural width
    int ascent = 0, descent = 0, height = 0;
    int internalLeading = 0, externalLeading = 0;
    int aveCharWidth = 0, maxCharWidth = 0;
    int underlinePos = 0, underlineThickness = 1;  // below the baseline
    int strikePos = 0, strikeThickness = 1;        // above the baseline
    int weight = FW_NORMAL;
    bool italic = false, underline = false, strikeOut = false;
    BYTE pitchAndFamily = 0;
    BYTE charSet = ANSI_CHARSET;
    std::string faceName;  // what GetTextFace reports
    std::array<int16_t, 256> widths{};  // device units
};

// The DC's selected font at the DC's device scale.
std::shared_ptr<const RealFont> dcFont(const Dc& dc);
// Draws a run of ANSI characters with its baseline at (x, baseline) in
// device units, each character advancing by its width (or by dx[i] device
// units when dx is given) plus the DC's character extra, in the DC's text
// colour, limited to `extraClip` (device units) when given. Characters whose
// flag in `underlined` is set get an underline (DrawText prefixes).
void drawTextRun(Dc& dc, Target& t, const RealFont& font, int x, int baseline,
                 const unsigned char* text, int count, const int* dx, const IRect* extraClip,
                 const uint8_t* underlined = nullptr);
// Device width of a run (widths plus character extra).
int textWidth(const Dc& dc, const RealFont& font, const unsigned char* text, int count);
// The DC's character extra in device units.
int charExtraDevice(const Dc& dc);
// Unicode of an ANSI (code page 1252) character.
uint32_t ansiToUnicode(unsigned char c);

// ---- Printer ------------------------------------------------------------------

// A printer DC's device: CreateDC("PDF", ...). FALSE when the device cannot
// be made.
bool openPrinter(Dc& dc, LPCSTR device, const DEVMODE* devMode);
// Ends an open document without output (DeleteDC of a printer in a job).
void dropPrinterJob(Dc& dc);
int printerPageWidth(const Dc& dc);
int printerPageHeight(const Dc& dc);
cairo_t* printerPage(Dc& dc);  // NULL outside a document

}  // namespace gdi
