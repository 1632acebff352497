// The menu part's internal interface: menu records behind HMENU handles,
// their layout and drawing, the system menu and the menu loop.
//
// A menu is a list of items; a popup item holds the HMENU of its popup,
// which belongs to it (DestroyMenu and DeleteMenu take it along). The menu
// bar of a window is drawn in its frame by the painter installed with
// wm::SetMenuBarPainter; popups are windows of the class "#32768" that
// exist only while the menu loop shows them.
#ifndef PLATFORM_MENUS_MENUS_H
#define PLATFORM_MENUS_MENUS_H

#include <win/windows.h>

#include "user/window_manager.h"

#include <string>
#include <vector>

namespace menus {

// ---- Records ------------------------------------------------------------------

struct MenuItem {
    UINT flags = 0;  // the state and kind bits of MF_ (never MF_BYPOSITION ...)
    WORD id = 0;     // command id; 0 for popups and separators
    HMENU popup = 0;
    std::string text;   // MF_STRING items, with "&" marks and "\t"
    HBITMAP bitmap = 0;  // MF_BITMAP items
    DWORD data = 0;      // MF_OWNERDRAW items
};

struct MenuRecord {
    HMENU handle = 0;
    std::vector<MenuItem> items;
    HWND systemMenuOf = 0;  // the window whose system menu this is
};

MenuRecord* FindMenu(HMENU menu);

// The item named by `position` with MF_BYCOMMAND or MF_BYPOSITION in
// `flags`; by command the popups are searched too. `holder` receives the
// menu that holds the item.
MenuItem* FindItem(HMENU menu, UINT position, UINT flags, MenuRecord** holder, size_t* index);

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE;
constexpr UINT kKindBits = MF_BITMAP | MF_POPUP | MF_SEPARATOR | MF_OWNERDRAW;
constexpr UINT kBreakBits = MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP;

inline bool IsSeparator(const MenuItem& item) { return (item.flags & MF_SEPARATOR) != 0; }
inline bool IsPopup(const MenuItem& item) { return (item.flags & MF_POPUP) != 0 && item.popup != 0; }
inline bool IsEnabled(const MenuItem& item) { return !(item.flags & (MF_GRAYED | MF_DISABLED)); }

// The character after the item's "&" (not "&&"), upper case; 0 when none.
unsigned char MnemonicOf(const std::string& text);
unsigned char FoldUpper(unsigned char c);

// ---- Layout and drawing ---------------------------------------------------------

// Each bar row is kBarRowHeight pixels; the bar ends with a black line.
int BarRowHeight();
// Item rectangles of a menu bar `width` pixels wide, relative to the bar's
// top-left corner, and the bar's whole height.
std::vector<wm::Rect> LayoutBar(const MenuRecord& menu, int width, int* height);

struct PopupLayout {
    std::vector<wm::Rect> items;  // relative to the popup window's top-left corner
    std::vector<int> columnBreaks;  // x of the lines between columns (MF_MENUBARBREAK)
    std::vector<int> acceleratorX;  // per item: x of the text after "\t", relative to the item
    int width = 0;  // the whole window, frame and shadow included
    int height = 0;
};
PopupLayout LayoutPopup(const MenuRecord& menu);

// The frame and shadow of a popup window.
constexpr int kPopupFrame = 1;
constexpr int kPopupShadow = 2;

void DrawPopup(HDC dc, const MenuRecord& menu, const PopupLayout& layout, int selected);

// Install the bar painter, the menu hooks of the window manager and the
// popup class; called once when the library loads.
void InstallMenuBar();
void InstallMenuHooks();

// ---- System menu ------------------------------------------------------------------

// The system menu the window shows (its own copy, made on first use).
HMENU SystemMenuOf(HWND window);
// Grays the system commands that do not apply to the window's state now.
void UpdateSystemMenu(HWND window, HMENU menu);
// Where the system-menu box lies on the screen; empty when there is none.
wm::Rect SystemBoxOnScreen(HWND window);
// The window's menu bar on the screen; empty when there is none.
wm::Rect MenuBarOnScreen(HWND window);

// ---- Menu loop --------------------------------------------------------------------

// The bar item the menu loop shows selected in the window's bar, -1 none.
int SelectedBarItem(HWND window);
// A menu or item changed: the loop's popups that show it are drawn again.
void MenuChanged(HMENU menu);
// The loop ends when a menu it shows is destroyed.
void MenuDestroyed(HMENU menu);

}  // namespace menus

#endif
