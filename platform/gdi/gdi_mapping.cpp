// Mapping modes: logical to device units and back.
//
// device = (logical - window origin) x viewport extent / window extent +
// viewport origin, rounded to the nearest unit. The metric and English modes
// derive their extents from the DC's pixels per inch (y counts upwards);
// MM_ISOTROPIC keeps one unit the same size on both axes by shrinking the
// viewport extent along the axis that would otherwise be larger.
#include "gdi/gdi_core.h"

#include <cstdlib>

namespace gdi {

// Converts points and lengths between logical and device units, and implements the calls that set
// the mapping. The setters change only the origins and extents in the DC's state, and each
// conversion reads them afresh, so a change takes effect at the next conversion. All scaling ends
// in roundDiv, which rounds halves away from zero (5 / 2 gives 3, -5 / 2 gives -3), returns 0 for
// a zero divisor and limits the result to the int range.
int roundDiv(int64_t n, int64_t d) {
    if (d == 0) return 0;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    if (q > INT32_MAX) return INT32_MAX;
    if (q < INT32_MIN) return INT32_MIN;
    return static_cast<int>(q);
}

// The product is formed in 64 bits so that it cannot overflow before the division. With window
// extent 254 and viewport extent 96, logical 100 gives 9600 / 254 = 37.8, so 38.
int toDeviceX(const DcState& s, int x) {
    return roundDiv(int64_t(x - s.windowOrgX) * s.viewportExtX, s.windowExtX) + s.viewportOrgX;
}
int toDeviceY(const DcState& s, int y) {
    return roundDiv(int64_t(y - s.windowOrgY) * s.viewportExtY, s.windowExtY) + s.viewportOrgY;
}
// The inverse, with the two extents exchanged. Rounding means that a round trip need not return
// the start: with extents 254 and 96, logical 100 becomes device 38, which comes back as 101.
int toLogicalX(const DcState& s, int x) {
    return roundDiv(int64_t(x - s.viewportOrgX) * s.windowExtX, s.viewportExtX) + s.windowOrgX;
}
int toLogicalY(const DcState& s, int y) {
    return roundDiv(int64_t(y - s.viewportOrgY) * s.windowExtY, s.viewportExtY) + s.windowOrgY;
}
// Lengths leave the origins out and keep their sign, so a positive height turns negative where y
// counts upwards. A length may differ from the distance between two converted points: at a scale
// of 1/2, points 1 and 2 both land on 1, yet length 1 stays 1.
int toDeviceLengthX(const DcState& s, int dx) { return roundDiv(int64_t(dx) * s.viewportExtX, s.windowExtX); }
int toDeviceLengthY(const DcState& s, int dy) { return roundDiv(int64_t(dy) * s.viewportExtY, s.windowExtY); }
int toLogicalLengthX(const DcState& s, int dx) { return roundDiv(int64_t(dx) * s.windowExtX, s.viewportExtX); }
int toLogicalLengthY(const DcState& s, int dy) { return roundDiv(int64_t(dy) * s.windowExtY, s.viewportExtY); }

// Opposite signs in an axis's extents swap its edges, as y does in the metric modes, so the
// converted corners go through normalized.
IRect toDeviceRect(const DcState& s, int left, int top, int right, int bottom) {
    return normalized(toDeviceX(s, left), toDeviceY(s, top), toDeviceX(s, right), toDeviceY(s, bottom));
}

}  // namespace gdi

using namespace gdi;

namespace {

// Puts x in the low word and y in the high word, each cut to 16 bits: (-1, 2) gives 0x0002FFFF.
// Readers must cast each half to int16_t to get the sign back, as the Ex calls do.
DWORD pack(int x, int y) {
    return static_cast<DWORD>(MAKELONG(static_cast<int16_t>(x), static_cast<int16_t>(y)));
}

bool scalable(const DcState& s) { return s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC; }

// Makes unitsPerInch logical units cover one inch of device pixels. The viewport's y extent is
// negative so that y counts upwards; the origins are not touched.
void fixedExtents(const Dc& dc, DcState& s, int unitsPerInch) {
    s.windowExtX = s.windowExtY = unitsPerInch;
    s.viewportExtX = dc.logPixelsX;
    s.viewportExtY = -dc.logPixelsY;
}

void keepIsotropic(DcState& s) {
    // A zero window extent would make the divisions below meaningless.
    if (s.mapMode != MM_ISOTROPIC || s.windowExtX == 0 || s.windowExtY == 0) return;
    double xr = std::abs(double(s.viewportExtX) / s.windowExtX);
    double yr = std::abs(double(s.viewportExtY) / s.windowExtY);
    // The axis with the larger scale is shrunk to the other's. Window 100 x 100 with viewport 200
    // x 100 has scales 2 and 1, so the viewport becomes 100 x 100. A viewport shrunk here is not
    // enlarged again when the window extent changes later.
    if (xr > yr) {
        int v = static_cast<int>(std::abs(s.windowExtX) * yr + 0.5);
        // Keeps the direction of the axis, and never stores 0, which as a divisor would send every
        // device coordinate to the window origin.
        s.viewportExtX = (s.viewportExtX < 0 ? -1 : 1) * (v ? v : 1);
    } else if (yr > xr) {
        int v = static_cast<int>(std::abs(s.windowExtY) * xr + 0.5);
        s.viewportExtY = (s.viewportExtY < 0 ? -1 : 1) * (v ? v : 1);
    }
}

void convert(const DcState& s, POINT* points, int16_t count, bool toDevice) {
    for (int i = 0; i < count; ++i) {
        int x = toDevice ? toDeviceX(s, points[i].x) : toLogicalX(s, points[i].x);
        int y = toDevice ? toDeviceY(s, points[i].y) : toLogicalY(s, points[i].y);
        points[i].x = static_cast<int16_t>(x);
        points[i].y = static_cast<int16_t>(y);
    }
}

}  // namespace

extern "C" {

// Returns the previous mode, or 0 for an unknown DC or mode. The origins survive a change of mode.
int16_t SetMapMode(HDC h, int16_t mode) {
    Dc* dc = findDc(h);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    DcState& s = dc->state;
    int old = s.mapMode;
    s.mapMode = mode;
    switch (mode) {
        case MM_TEXT:
            // One to one, although the origins still shift the coordinates.
            s.windowExtX = s.windowExtY = s.viewportExtX = s.viewportExtY = 1;
            break;
        case MM_LOMETRIC: fixedExtents(*dc, s, 254); break;
        case MM_HIMETRIC: fixedExtents(*dc, s, 2540); break;
        case MM_LOENGLISH: fixedExtents(*dc, s, 100); break;
        case MM_HIENGLISH: fixedExtents(*dc, s, 1000); break;
        case MM_TWIPS: fixedExtents(*dc, s, 1440); break;
        case MM_ISOTROPIC:
            // Starts with the extents of MM_LOMETRIC, which the extent setters may then replace.
            fixedExtents(*dc, s, 254);
            break;
        case MM_ANISOTROPIC: break;  // keeps the extents it had
    }
    return static_cast<int16_t>(old);
}

int16_t GetMapMode(HDC h) {
    Dc* dc = findDc(h);
    return dc ? static_cast<int16_t>(dc->state.mapMode) : 0;
}

// The origin setters: the old pair packed, the new one stored.
static DWORD setOrigin(int& orgX, int& orgY, int16_t x, int16_t y) {
    // orgX and orgY refer to the DC's own state, so the old pair must be packed before they are
    // overwritten.
    const DWORD old = pack(orgX, orgY);
    orgX = x;
    orgY = y;
    return old;
}

// The extent setters: only in the scalable modes, never to 0; the
// isotropic mode keeps its aspect afterwards.
static DWORD setExtent(DcState& s, int& extX, int& extY, int16_t x, int16_t y) {
    const DWORD old = pack(extX, extY);
    // In the fixed modes the call changes nothing and reports the extents in force.
    if (!scalable(s)) return old;
    if (x == 0 || y == 0) return 0;
    extX = x;
    extY = y;
    // Must come after both assignments: extX and extY are fields of s, and when they are the
    // viewport's this step may reduce the values just stored.
    keepIsotropic(s);
    return old;
}

DWORD SetWindowOrg(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    return dc ? setOrigin(dc->state.windowOrgX, dc->state.windowOrgY, x, y) : 0;
}

DWORD GetWindowOrg(HDC h) {
    Dc* dc = findDc(h);
    return dc ? pack(dc->state.windowOrgX, dc->state.windowOrgY) : 0;
}

DWORD SetWindowExt(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    return dc ? setExtent(dc->state, dc->state.windowExtX, dc->state.windowExtY, x, y) : 0;
}

DWORD GetWindowExt(HDC h) {
    Dc* dc = findDc(h);
    return dc ? pack(dc->state.windowExtX, dc->state.windowExtY) : 0;
}

DWORD SetViewportOrg(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    return dc ? setOrigin(dc->state.viewportOrgX, dc->state.viewportOrgY, x, y) : 0;
}

DWORD GetViewportOrg(HDC h) {
    Dc* dc = findDc(h);
    return dc ? pack(dc->state.viewportOrgX, dc->state.viewportOrgY) : 0;
}

DWORD SetViewportExt(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    return dc ? setExtent(dc->state, dc->state.viewportExtX, dc->state.viewportExtY, x, y) : 0;
}

DWORD GetViewportExt(HDC h) {
    Dc* dc = findDc(h);
    return dc ? pack(dc->state.viewportExtX, dc->state.viewportExtY) : 0;
}

// Goes through SetWindowOrg, so it also returns the old origin. The sum is cut to 16 bits.
DWORD OffsetWindowOrg(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    if (!dc) return 0;
    return SetWindowOrg(h, static_cast<int16_t>(dc->state.windowOrgX + x),
                        static_cast<int16_t>(dc->state.windowOrgY + y));
}

DWORD OffsetViewportOrg(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    if (!dc) return 0;
    return SetViewportOrg(h, static_cast<int16_t>(dc->state.viewportOrgX + x),
                          static_cast<int16_t>(dc->state.viewportOrgY + y));
}

BOOL SetWindowOrgEx(HDC h, int16_t x, int16_t y, POINT* previous) {
    // Checked separately because SetWindowOrg returns 0 both for an unknown DC and for an old
    // origin of (0, 0).
    if (!findDc(h)) return FALSE;
    DWORD old = SetWindowOrg(h, x, y);
    if (previous) *previous = {static_cast<int16_t>(LOWORD(old)), static_cast<int16_t>(HIWORD(old))};
    return TRUE;
}

BOOL SetWindowExtEx(HDC h, int16_t x, int16_t y, SIZE* previous) {
    Dc* dc = findDc(h);
    if (!dc) return FALSE;
    DWORD before = GetWindowExt(h);
    // Repeats the zero test of setExtent, so that the failure can be reported and `previous` stays
    // untouched. In the fixed modes any size passes and TRUE is returned with the extents
    // unchanged.
    if (scalable(dc->state) && (x == 0 || y == 0)) return FALSE;
    SetWindowExt(h, x, y);
    if (previous) *previous = {static_cast<int16_t>(LOWORD(before)), static_cast<int16_t>(HIWORD(before))};
    return TRUE;
}

BOOL SetViewportOrgEx(HDC h, int16_t x, int16_t y, POINT* previous) {
    if (!findDc(h)) return FALSE;
    DWORD old = SetViewportOrg(h, x, y);
    if (previous) *previous = {static_cast<int16_t>(LOWORD(old)), static_cast<int16_t>(HIWORD(old))};
    return TRUE;
}

// In MM_ISOTROPIC the extent stored may be smaller than the one passed, because setExtent evens
// out the scales; GetViewportExt tells the real one.
BOOL SetViewportExtEx(HDC h, int16_t x, int16_t y, SIZE* previous) {
    Dc* dc = findDc(h);
    if (!dc) return FALSE;
    DWORD before = GetViewportExt(h);
    if (scalable(dc->state) && (x == 0 || y == 0)) return FALSE;
    SetViewportExt(h, x, y);
    if (previous) *previous = {static_cast<int16_t>(LOWORD(before)), static_cast<int16_t>(HIWORD(before))};
    return TRUE;
}

BOOL DPtoLP(HDC h, POINT* points, int16_t count) {
    Dc* dc = findDc(h);
    // A null array is accepted only with a count of 0, when convert does not touch it.
    if (!dc || (!points && count > 0) || count < 0) return FALSE;
    convert(dc->state, points, count, false);
    return TRUE;
}

BOOL LPtoDP(HDC h, POINT* points, int16_t count) {
    Dc* dc = findDc(h);
    if (!dc || (!points && count > 0) || count < 0) return FALSE;
    convert(dc->state, points, count, true);
    return TRUE;
}

}  // extern "C"
