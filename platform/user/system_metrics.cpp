// System metrics and colours: Windows 3.1 at VGA resolution with its
// default colour scheme. The screen size follows the desktop.
#include "user/window_manager.h"

namespace {

// Packs red into the low byte, green into the next and blue into the third, so Rgb(0, 128, 128) is
// 0x808000. Parts must lie in 0 to 255: nothing is masked, and a larger value would spill into the
// next colour.
constexpr COLORREF Rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}

constexpr COLORREF kWhite = Rgb(255, 255, 255);
constexpr COLORREF kBlack = Rgb(0, 0, 0);
constexpr COLORREF kLightGrey = Rgb(192, 192, 192);
constexpr COLORREF kGrey = Rgb(128, 128, 128);
constexpr COLORREF kNavy = Rgb(0, 0, 128);
constexpr COLORREF kTeal = Rgb(0, 128, 128);

// Indexed by COLOR_SCROLLBAR .. COLOR_BTNHIGHLIGHT.
constexpr COLORREF kSysColors[] = {
    kLightGrey,  // COLOR_SCROLLBAR
    kTeal,       // COLOR_BACKGROUND
    kNavy,       // COLOR_ACTIVECAPTION
    kWhite,      // COLOR_INACTIVECAPTION
    kWhite,      // COLOR_MENU
    kWhite,      // COLOR_WINDOW
    kBlack,      // COLOR_WINDOWFRAME
    kBlack,      // COLOR_MENUTEXT
    kBlack,      // COLOR_WINDOWTEXT
    kWhite,      // COLOR_CAPTIONTEXT
    kLightGrey,  // COLOR_ACTIVEBORDER
    kLightGrey,  // COLOR_INACTIVEBORDER
    kWhite,      // COLOR_APPWORKSPACE
    kNavy,       // COLOR_HIGHLIGHT
    kWhite,      // COLOR_HIGHLIGHTTEXT
    kLightGrey,  // COLOR_BTNFACE
    kGrey,       // COLOR_BTNSHADOW
    kGrey,       // COLOR_GRAYTEXT
    kBlack,      // COLOR_BTNTEXT
    kBlack,      // COLOR_INACTIVECAPTIONTEXT
    kWhite,      // COLOR_BTNHIGHLIGHT
};

}  // namespace

extern "C" {

int16_t GetSystemMetrics(int16_t index) {
    // Read afresh on each call, so a change of desktop size shows in the next answer without any
    // cache to refresh.
    wm::Rect screen = wm::DesktopRect();
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN: return wm::Saturate16(screen.width());
        case SM_CYSCREEN: return wm::Saturate16(screen.height());
        // The height left below a caption bar: a desktop 480 high gives 480 - 20 = 460. The inner
        // call takes the constant caption case, so the recursion ends after one level.
        case SM_CYFULLSCREEN: return wm::Saturate16(screen.height() - GetSystemMetrics(SM_CYCAPTION));
        // Bar thickness, arrow length and thumb length are one value, which makes arrows and
        // thumbs 17 by 17 squares.
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB: return 17;
        case SM_CYCAPTION: return 20;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 18;
        case SM_CXSIZE:
        case SM_CYSIZE: return 18;
        case SM_MOUSEPRESENT: return 1;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        default: return 0;
    }
}

DWORD GetSysColor(int16_t index) {
    // The bound comes from the table itself, now 21 entries (0 to 20), so it follows when a colour
    // is added. The 0 for a bad index equals kBlack, and callers cannot tell the two apart.
    if (index < 0 || static_cast<size_t>(index) >= sizeof kSysColors / sizeof kSysColors[0])
        return 0;
    return kSysColors[index];
}

}  // extern "C"
