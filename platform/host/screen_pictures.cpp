// Pictures of the screen for tests and tools: the desktop or one window's
// rectangle as PNG files, with the mouse cursor drawn in when asked. What
// is written is what the screen surface holds after every pending paint.
#include "host/host_internal.h"

#include "gdi/gdi_internal.h"
#include "user/paint_model.h"

#include <win/platform.h>

#include <cairo.h>

namespace host {

namespace {

// Shared by the picture functions and kept for the whole run; the cursor stays out of pictures
// until PlatformShowCursorInPictures turns it on.
struct PictureSettings {
    bool showCursor = false;
};

// Built on first use and handed out by reference, so a change made through it holds for later
// pictures.
PictureSettings& settings() {
    static PictureSettings instance;
    return instance;
}

// The arrow of Windows, pixel by pixel: 'X' black, '.' white.
void DrawArrow(cairo_t* cr, double x, double y) {
    // Top row first, each string as long as its row needs. The first character of the first row is
    // the hot spot, so no offset is applied to x and y.
    static const char* const kRows[] = {
        "X",          "XX",         "X.X",        "X..X",       "X...X",      "X....X",     "X.....X",
        "X......X",   "X.......X",  "X........X", "X.....XXXXX", "X..X..X",   "X.X X..X",   "XX  X..X",
        "X    X..X",  "     X..X",  "      X..X", "      X..X", "       XX",
    };
    int row = 0;
    for (const char* r : kRows) {
        for (int col = 0; r[col]; ++col) {
            // A space leaves the pixel as it is, which lets the screen show between the arrow's
            // head and tail.
            if (r[col] == ' ') continue;
            double shade = r[col] == 'X' ? 0 : 1;
            cairo_set_source_rgb(cr, shade, shade, shade);
            cairo_rectangle(cr, x + col, y + row, 1, 1);
            // Filling clears the path, so each pixel is painted with its own colour only.
            cairo_fill(cr);
        }
        ++row;
    }
}

// Paints the current path white with a black one-pixel outline. The fill has to preserve the path,
// since a plain fill would clear it and leave nothing to stroke.
void FillAndStroke(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

}  // namespace

// Each shape is drawn relative to its hot spot, and ids without a case of their own get the arrow.
// The save and restore pair keeps the antialias, colour and line width changes from reaching the
// caller's context.
void DrawCursorShape(cairo_t* cr, int resourceId, double x, double y) {
    cairo_save(cr);
    // Without this the edges would blend into greys; the shapes are meant to be plain black and
    // white pixels.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    switch (resourceId) {
        case 32514: {  // IDC_WAIT: an hourglass
            // Moves from the hot spot to the shape's top left corner, so the waist lies on the hot
            // spot. For a hot spot at (100, 100) the origin is (92, 89), and the waist points fall
            // at x 99.5 and 101.5, y 100.5.
            x -= 8;
            y -= 11;
            // The half-pixel offsets centre the one-pixel outline on whole pixels instead of on
            // the border between two.
            cairo_move_to(cr, x + 1.5, y + 0.5);
            cairo_line_to(cr, x + 15.5, y + 0.5);
            cairo_line_to(cr, x + 15.5, y + 3.5);
            cairo_line_to(cr, x + 9.5, y + 11.5);
            cairo_line_to(cr, x + 15.5, y + 19.5);
            cairo_line_to(cr, x + 15.5, y + 22.5);
            cairo_line_to(cr, x + 1.5, y + 22.5);
            cairo_line_to(cr, x + 1.5, y + 19.5);
            cairo_line_to(cr, x + 7.5, y + 11.5);
            cairo_line_to(cr, x + 1.5, y + 3.5);
            cairo_close_path(cr);
            FillAndStroke(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            // The sand in the lower half, drawn last because the white fill would cover it.
            cairo_rectangle(cr, x + 5, y + 16, 7, 4);
            cairo_fill(cr);
            break;
        }
        case 32513: {  // IDC_IBEAM
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            // Two short bars 17 pixels apart and the stem between them, gathered in one path and
            // stroked together.
            cairo_move_to(cr, x - 3, y - 8.5);
            cairo_line_to(cr, x + 4, y - 8.5);
            cairo_move_to(cr, x - 3, y + 8.5);
            cairo_line_to(cr, x + 4, y + 8.5);
            cairo_move_to(cr, x + 0.5, y - 8);
            cairo_line_to(cr, x + 0.5, y + 8);
            cairo_stroke(cr);
            break;
        }
        case 32642:
        case 32643:
        case 32644:
        case 32645: {  // the sizing cursors: a double arrow
            // (dx, dy) is the direction of the line: 32642 gives (1, 1), from top left to bottom
            // right; 32643 gives (1, -1), the other diagonal; 32644 gives (1, 0), horizontal;
            // 32645 gives (0, 1), vertical. The ends lie 8 pixels from the hot spot along each
            // axis used.
            double dx = resourceId == 32645 ? 0 : 1, dy = resourceId == 32644 ? 0 : 1;
            if (resourceId == 32643) dy = -1;
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, x - 8 * dx, y - 8 * dy);
            cairo_line_to(cr, x + 8 * dx, y + 8 * dy);
            cairo_stroke(cr);
            // The ends are discs of radius 2.5. The angle 6.3 is just over two pi, so each arc
            // goes all the way round.
            cairo_arc(cr, x - 8 * dx, y - 8 * dy, 2.5, 0, 6.3);
            cairo_arc(cr, x + 8 * dx, y + 8 * dy, 2.5, 0, 6.3);
            cairo_fill(cr);
            break;
        }
        default: DrawArrow(cr, x, y); break;
    }
    cairo_restore(cr);
}

// The caller owns the surface returned and normally hands it to WritePicture, which frees it. The
// picture may be smaller than the area asked for, as parts off the screen are cut away.
cairo_surface_t* ScreenPicture(const wm::Rect& area) {
    // Must come before the surface is read, or the picture would miss drawing that is still
    // pending.
    wm::PaintAllPending();
    cairo_surface_t* screen = GdiDisplaySurface();
    cairo_surface_flush(screen);
    wm::Rect bounds{0, 0, cairo_image_surface_get_width(screen), cairo_image_surface_get_height(screen)};
    wm::Rect r = wm::Intersect(area, bounds);
    if (r.empty()) return nullptr;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width(), r.height());
    cairo_t* cr = cairo_create(picture);
    // Shifts the screen so that the area's corner lands at (0, 0): with r.left at 100, screen
    // column 100 becomes picture column 0.
    cairo_set_source_surface(cr, screen, -r.left, -r.top);
    cairo_paint(cr);
    // A negative show count means the program has hidden the cursor, and the picture then leaves
    // it out too.
    if (settings().showCursor && wm::CursorShowCount() >= 0) {
        wm::Point p = wm::CursorPosition();
        // Measured from the clipped rectangle, not from the area asked for, to match the shift
        // used for the screen. A cursor outside the picture is clipped by cairo.
        DrawCursorShape(cr, wm::CursorResourceId(GetCursor()), p.x - r.left, p.y - r.top);
    }
    cairo_destroy(cr);
    return picture;
}

// Takes ownership of the picture even when writing fails, so callers must not use it afterwards. A
// null picture, which ScreenPicture gives for an area off the screen, simply yields FALSE.
BOOL WritePicture(cairo_surface_t* picture, const char* hostPath) {
    if (!picture) return FALSE;
    cairo_status_t status = cairo_surface_write_to_png(picture, hostPath);
    cairo_surface_destroy(picture);
    return status == CAIRO_STATUS_SUCCESS ? TRUE : FALSE;
}

}  // namespace host

extern "C" {

BOOL PlatformSaveScreenPNG(const char* hostPath) {
    if (!hostPath) return FALSE;
    return host::WritePicture(host::ScreenPicture(wm::DesktopRect()), hostPath);
}

// Copies the window's rectangle from the screen surface, so whatever is drawn over the window
// there appears in the picture as well.
BOOL PlatformSaveWindowPNG(HWND window, const char* hostPath) {
    if (!hostPath || !wm::FindWindowRecord(window)) return FALSE;
    return host::WritePicture(host::ScreenPicture(wm::WindowRectOnScreen(window)), hostPath);
}

void PlatformShowCursorInPictures(BOOL show) { host::settings().showCursor = show != FALSE; }

// TRUE means that the two files could be compared, not that they are equal: equality within the
// tolerance is TRUE with *differing at 0. An unreadable file or unequal sizes give FALSE. Both
// counters are optional.
BOOL PlatformComparePNG(const char* hostPathA, const char* hostPathB, BYTE tolerance, DWORD* differing,
                        DWORD* total) {
    // Cleared before any check, so a failed call leaves zeros and not old values.
    if (differing) *differing = 0;
    if (total) *total = 0;
    if (!hostPathA || !hostPathB) return FALSE;
    // On failure cairo returns a surface in an error state, not null, so the status check and the
    // destroy calls below work either way.
    cairo_surface_t* a = cairo_image_surface_create_from_png(hostPathA);
    cairo_surface_t* b = cairo_image_surface_create_from_png(hostPathB);
    BOOL ok = FALSE;
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS) {
        int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
        if (w == cairo_image_surface_get_width(b) && h == cairo_image_surface_get_height(b)) {
            // Both are read as 32-bit pixels; the alpha byte is left out.
            cairo_surface_flush(a);
            cairo_surface_flush(b);
            const unsigned char* pa = cairo_image_surface_get_data(a);
            const unsigned char* pb = cairo_image_surface_get_data(b);
            int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
            DWORD count = 0;
            for (int y = 0; y < h; ++y) {
                // Rows are found through each surface's own stride in bytes, as a row may be
                // padded.
                const auto* ra = reinterpret_cast<const uint32_t*>(pa + static_cast<ptrdiff_t>(y) * sa);
                const auto* rb = reinterpret_cast<const uint32_t*>(pb + static_cast<ptrdiff_t>(y) * sb);
                for (int x = 0; x < w; ++x) {
                    // Shifts 0, 8 and 16 pick blue, green and red.
                    for (int shift = 0; shift < 24; shift += 8) {
                        int ca = (ra[x] >> shift) & 0xFF, cb = (rb[x] >> shift) & 0xFF;
                        // A difference equal to the tolerance still passes: with tolerance 2, 100
                        // against 102 matches and 100 against 103 does not.
                        if (ca - cb > tolerance || cb - ca > tolerance) {
                            ++count;
                            // Leaves the channel loop, so a pixel counts once however many of its
                            // channels differ.
                            break;
                        }
                    }
                }
            }
            if (differing) *differing = count;
            if (total) *total = static_cast<DWORD>(w) * static_cast<DWORD>(h);
            ok = TRUE;
        }
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return ok;
}

// Reads the surface as it stands, without the PaintAllPending call that ScreenPicture makes.
// Points off the screen give 0xFFFFFFFF, which cannot be a real colour because RGB leaves the top
// byte 0.
COLORREF PlatformScreenPixel(int16_t x, int16_t y) {
    wm::EnsureScreen();
    cairo_surface_t* screen = GdiDisplaySurface();
    cairo_surface_flush(screen);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(screen) || y >= cairo_image_surface_get_height(screen))
        return 0xFFFFFFFFu;
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(screen));
    // The stride is in bytes and the pointer steps in 32-bit pixels, hence the division by 4.
    uint32_t p = pixels[static_cast<ptrdiff_t>(y) * (cairo_image_surface_get_stride(screen) / 4) + x];
    // The surface keeps red in bits 16 to 23, while a COLORREF keeps it in the lowest byte, so the
    // channels are taken apart and put together again.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // extern "C"
