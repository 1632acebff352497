// gallery: a few framed windows showing every drawing primitive of the
// platform, for a person to look at and for the picture tests.
//
//   gallery [picture.png] [--quit-after milliseconds] [--display-shot picture.png]
//
// Headless (no display, or VN_HEADLESS=1) it writes the screen to
// picture.png (default "gallery.png") and exits. Under the SDL host it runs
// until its windows are closed; --quit-after ends it by a timer, writing the
// screen first, and --display-shot also writes what the SDL window shows.
#include <win/windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The program loads no resources of its own: icons and cursors are asked for with instance 0, and
// this value only ties the classes to their windows.
constexpr HINSTANCE kInstance = 0x4000;
constexpr const char* kShapesClass = "GalleryShapes";
constexpr const char* kNotesClass = "GalleryNotes";
constexpr const char* kDialogClass = "GalleryDialog";
constexpr const char* kPictureClass = "GalleryPicture";
constexpr UINT kQuitTimer = 1;

// A quitAfter of 0 means no timer, and an empty displayShot means no second picture.
struct Options {
    std::string picture = "gallery.png";
    std::string displayShot;
    int quitAfter = 0;
};

Options g_options;
HWND g_shapes = 0;
// Made by whichever window paints first, then shared by the shapes and the picture window until
// the program ends.
HBITMAP g_bitmap = 0;
// Vertical scroll offset in pixels, kept between 0 and 40 by the line steps.
int g_scroll = 0;

// The drawing calls take 16-bit coordinates. The cast only narrows, so values have to stay within
// that range.
int16_t S(int v) { return static_cast<int16_t>(v); }

// A negative height asks for the height of the characters, a positive one for that of the whole
// cell. The caller has to delete the font.
HFONT Font(int height, int weight, const char* face, BYTE italic = 0, BYTE underline = 0) {
    return CreateFont(S(height), 0, 0, 0, S(weight), italic, underline, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

// Takes over the font and deletes it, which lets callers create one within the call. The old font
// is selected back first, because an object must not be deleted while a context holds it.
void Text(HDC dc, int x, int y, const char* text, HFONT font, COLORREF color) {
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, color);
    TextOut(dc, S(x), S(y), text, -1);
    SelectObject(dc, old);
    DeleteObject(font);
}

// A small picture made with the drawing calls on a memory bitmap.
HBITMAP MakeBitmap(HDC reference) {
    HDC dc = CreateCompatibleDC(reference);
    // Made to match the reference, not the new memory context: that one starts with a monochrome
    // bitmap, and a match to it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(reference, 32, 32);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 32, 32};
    HBRUSH sky = CreateSolidBrush(RGB(0, 128, 255));
    FillRect(dc, &all, sky);
    // FillRect uses the brush without selecting it, so it can be deleted at once. The sun's brush
    // has to be selected for Ellipse and is therefore put back first.
    DeleteObject(sky);
    HBRUSH sun = CreateSolidBrush(RGB(255, 255, 0));
    HGDIOBJ oldBrush = SelectObject(dc, sun);
    Ellipse(dc, 18, 3, 29, 14);
    SelectObject(dc, oldBrush);
    DeleteObject(sun);
    HBRUSH grass = CreateSolidBrush(RGB(0, 160, 0));
    RECT ground{0, 22, 32, 32};
    FillRect(dc, &ground, grass);
    DeleteObject(grass);
    // Eight darker dots, at x 0, 4 and so on to 28, in the row just above the ground, which begins
    // at 22.
    for (int i = 0; i < 32; i += 4) SetPixel(dc, S(i), 21, RGB(0, 96, 0));
    // Frees the bitmap from the context, so that it outlives DeleteDC and can be handed to the
    // caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

void PaintShapes(HDC dc) {
    // Shifts all that follows by the scroll offset, so the coordinates below stay fixed: with
    // g_scroll at 4, a shape at y 46 appears at 42.
    SetWindowOrg(dc, 0, S(g_scroll));
    SetBkMode(dc, TRANSPARENT);
    // Lines in pens of several styles and widths.
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
        // Broken line styles need a pen of width 1; wider ones are drawn solid.
        HPEN pen = CreatePen(S(styles[i]), 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveTo(dc, 8, S(8 + i * 6));
        LineTo(dc, 120, S(8 + i * 6));
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    {
        HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveTo(dc, 130, 8);
        LineTo(dc, 180, 36);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    POINT zigzag[] = {{190, 36}, {200, 8}, {210, 36}, {220, 8}, {230, 36}};
    Polyline(dc, zigzag, 5);

    // Outlined and filled shapes.
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 128));
    HGDIOBJ oldBrush = SelectObject(dc, yellow);
    Rectangle(dc, 8, 46, 60, 86);
    Ellipse(dc, 68, 46, 120, 86);
    RoundRect(dc, 128, 46, 180, 86, 14, 14);
    POINT triangle[] = {{210, 46}, {236, 86}, {188, 86}};
    Polygon(dc, triangle, 3);
    SelectObject(dc, oldBrush);
    DeleteObject(yellow);

    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 160));
    oldBrush = SelectObject(dc, hatch);
    Rectangle(dc, 8, 94, 60, 130);
    SelectObject(dc, oldBrush);
    DeleteObject(hatch);
    // Stock objects belong to the system, so unlike the created brushes this one is not deleted.
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RECT filled{68, 94, 120, 130};
    FillRect(dc, &filled, grey);
    RECT framed{128, 94, 180, 130};
    FrameRect(dc, &framed, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT inverted{140, 104, 168, 120};
    // Inverts what is already there, so it must come after the frame around it.
    InvertRect(dc, &inverted);
    RECT focus{188, 98, 236, 126};
    DrawFocusRect(dc, &focus);

    // Text in several fonts.
    Text(dc, 8, 138, "Arial 14 - The quick brown fox", Font(-14, FW_NORMAL, "Arial"), RGB(0, 0, 0));
    Text(dc, 8, 156, "Times New Roman italic", Font(-15, FW_NORMAL, "Times New Roman", 1), RGB(128, 0, 0));
    Text(dc, 8, 175, "Courier 12: 0123456789", Font(-12, FW_NORMAL, "Courier"), RGB(0, 0, 128));
    Text(dc, 8, 191, "System bold, underlined", Font(-13, FW_BOLD, "System", 0, 1), RGB(0, 96, 0));
    Text(dc, 8, 208, "Small Fonts: tiny print for labels", Font(-9, FW_NORMAL, "Small Fonts"), RGB(0, 0, 0));
    // The ampersand in the text underlines the "w" after it and is not shown itself.
    RECT box{244, 86, 390, 134};
    DrawText(dc, "DrawText centres and breaks &words in a box.", -1, &box, DT_CENTER | DT_WORDBREAK);

    // Bitmaps: a copy at its size and a stretched one.
    if (!g_bitmap) g_bitmap = MakeBitmap(dc);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_bitmap);
    BitBlt(dc, 250, 8, 32, 32, memory, 0, 0, SRCCOPY);
    // Stretches 32 by 32 to 64 by 48: twice the width but only one and a half times the height.
    StretchBlt(dc, 290, 8, 64, 48, memory, 0, 0, 32, 32, SRCCOPY);
    // The same bitmap with its colours inverted.
    BitBlt(dc, 250, 46, 32, 32, memory, 0, 0, NOTSRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT ShapesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            SetScrollRange(window, SB_VERT, 0, 40, FALSE);
            // The horizontal bar is only for show: no message of it is handled here.
            SetScrollRange(window, SB_HORZ, 0, 100, FALSE);
            SetScrollPos(window, SB_HORZ, 30, FALSE);
            return 0;
        case WM_VSCROLL: {
            int old = g_scroll;
            if (wParam == SB_LINEDOWN) g_scroll = std::min(40, g_scroll + 4);
            if (wParam == SB_LINEUP) g_scroll = std::max(0, g_scroll - 4);
            // The thumb's position comes in the low word of lParam, not as a step from the old
            // one.
            if (wParam == SB_THUMBPOSITION) g_scroll = LOWORD(lParam);
            // At either end of the range a step changes nothing, and then nothing is redrawn.
            if (old != g_scroll) {
                SetScrollPos(window, SB_VERT, S(g_scroll), TRUE);
                // Moves the pixels already drawn and leaves only the uncovered strip to paint.
                // Going from 0 to 4 shifts the content by -4, that is, up. g_scroll must hold the
                // new value by now, because the repaint that UpdateWindow brings about uses it.
                ScrollWindow(window, 0, S(old - g_scroll), nullptr, nullptr);
                UpdateWindow(window);
            }
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintShapes(dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kQuitTimer) {
                // A timer repeats until it is killed, so it is stopped before the pictures are
                // written.
                KillTimer(window, kQuitTimer);
                PlatformSaveScreenPNG(g_options.picture.c_str());
                if (!g_options.displayShot.empty()) PlatformSaveDisplayPNG(g_options.displayShot.c_str());
                // Comes last: the pictures have to be taken while the window still exists. Its
                // WM_DESTROY then ends the message loop.
                DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            // Only this window posts the quit message, so closing it ends the program even while
            // the others are open.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT NotesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        SetBkMode(dc, TRANSPARENT);
        RECT r;
        GetClientRect(window, &r);
        // Keeps the text off the frame by 6 pixels at the sides and 4 at top and bottom.
        InflateRect(&r, -6, -4);
        DrawText(dc,
                 "An inactive window behind the others. Its caption is white with black text, "
                 "its sizing frame grey with the corner marks.",
                 -1, &r, DT_WORDBREAK);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        DrawIcon(dc, 16, 16, LoadIcon(0, IDI_EXCLAMATION));
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(dc, Font(-12, FW_BOLD, "MS Sans Serif"));
        RECT text{64, 20, 260, 60};
        DrawText(dc, "A popup with the dialog frame of Windows 3.1.", -1, &text, DT_WORDBREAK);
        // Putting the old font back returns the one created above, which is then deleted.
        DeleteObject(SelectObject(dc, old));
        // A button face as the controls draw it.
        RECT button{100, 70, 170, 94};
        FrameRect(dc, &button, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The face is drawn one pixel inside the black frame: 101, 71 to 169, 93. The edges below
        // rely on this smaller rectangle.
        InflateRect(&button, -1, -1);
        FillRect(dc, &button, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        HPEN white = static_cast<HPEN>(GetStockObject(WHITE_PEN));
        HGDIOBJ oldPen = SelectObject(dc, white);
        // One white stroke up the left side and along the top makes the lit edge. Right and bottom
        // lie outside a rectangle, hence the minus one.
        MoveTo(dc, button.left, S(button.bottom - 1));
        LineTo(dc, button.left, button.top);
        LineTo(dc, button.right, button.top);
        HPEN shadow = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
        SelectObject(dc, shadow);
        MoveTo(dc, S(button.right - 1), S(button.top + 1));
        LineTo(dc, S(button.right - 1), S(button.bottom - 1));
        LineTo(dc, button.left, S(button.bottom - 1));
        // The first pen goes back before the shadow pen is deleted; the white one is a stock pen
        // and stays.
        SelectObject(dc, oldPen);
        DeleteObject(shadow);
        // The full size again, since button has been shrunk, so the label is centred within the
        // frame.
        RECT label{100, 70, 170, 94};
        DrawText(dc, "OK", -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (!g_bitmap) g_bitmap = MakeBitmap(dc);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_bitmap);
        // Fills the client area exactly: the child is 98 by 74 with a border of one pixel on each
        // side, which leaves 96 by 72.
        StretchBlt(dc, 0, 0, 96, 72, memory, 0, 0, 32, 32, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// The classes differ in name, procedure and background only. Returns false when the class could
// not be registered.
bool Register(const char* name, WNDPROC proc, HBRUSH background) {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = kInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
}

// The two flags take the argument after them as their value, and i is moved past it. Any other
// argument is the picture's name, and the last one given wins. A time that is not a number becomes
// 0 through atoi, which means no timer.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            o.quitAfter = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--display-shot") == 0 && i + 1 < argc) {
            o.displayShot = argv[++i];
        } else {
            o.picture = argv[i];
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    g_options = ParseOptions(argc, argv);
    // FALSE means that there is no display; it decides below between one picture and a message
    // loop.
    bool shown = PlatformStartHost() != FALSE;
    if (!Register(kShapesClass, ShapesProc, static_cast<HBRUSH>(COLOR_WINDOW + 1)) ||
        !Register(kNotesClass, NotesProc, static_cast<HBRUSH>(COLOR_WINDOW + 1)) ||
        !Register(kDialogClass, DialogProc, static_cast<HBRUSH>(COLOR_BTNFACE + 1)) ||
        !Register(kPictureClass, PictureProc, static_cast<HBRUSH>(COLOR_WINDOW + 1))) {
        std::fputs("gallery: cannot register the window classes\n", stderr);
        return 1;
    }

    // A new window goes on top of those made before it, so the order of creation sets the overlap:
    // notes, then dialog, then shapes.
    HWND notes = CreateWindow(kNotesClass, "Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 12, 12, 260, 160, 0,
                              0, kInstance, nullptr);
    HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, kDialogClass, "About Gallery",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 330, 345, 290, 125, 0, 0,
                                 kInstance, nullptr);
    g_shapes = CreateWindow(kShapesClass, "Gallery - Shapes", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
                            110, 50, 420, 290, 0, 0, kInstance, nullptr);
    // A child of the shapes window: it is placed within that window's client area and destroyed
    // along with it.
    CreateWindow(kPictureClass, "", WS_CHILD | WS_BORDER | WS_VISIBLE, 280, 142, 98, 74, g_shapes, 0, kInstance,
                 nullptr);
    if (!notes || !dialog || !g_shapes) {
        std::fputs("gallery: cannot create the windows\n", stderr);
        return 1;
    }
    // The dialog stays below the shapes window, inactive.
    SetWindowPos(dialog, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Makes the shapes window the one with the active caption, in contrast to the other two.
    SetActiveWindow(g_shapes);

    if (!shown) {
        // Without a loop, the waiting messages, painting among them, must be handled here before
        // the screen is saved.
        PlatformPumpMessages();
        if (!PlatformSaveScreenPNG(g_options.picture.c_str())) {
            std::fprintf(stderr, "gallery: cannot write %s\n", g_options.picture.c_str());
            return 1;
        }
        return 0;
    }
    // The timer belongs to the shapes window, whose procedure writes the pictures and closes it
    // when the time is up.
    if (g_options.quitAfter > 0) SetTimer(g_shapes, kQuitTimer, static_cast<UINT>(g_options.quitAfter), nullptr);
    MSG msg;
    // Ends when GetMessage meets WM_QUIT and returns 0.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
