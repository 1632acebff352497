// The menu loop: the modal state in which the user picks from a window's
// menu bar, its system menu or a tracked popup.
//
// The loop holds the mouse capture for the owner and takes every message
// itself: mouse and key messages move through the menus, all others are
// dispatched. It ends when an item is chosen (its WM_COMMAND, or
// WM_SYSCOMMAND for the system menu, is posted to the owner afterwards),
// when the user closes the menu, when the owner goes or loses the capture,
// or at WM_QUIT (posted again for the caller's loop).
//
// Messages to the owner, as Windows sends them: WM_INITMENU when the loop
// starts; WM_INITMENUPOPUP(popup, MAKELPARAM(position, system menu)) before
// each popup shows; WM_MENUSELECT(item id or popup, MAKELPARAM(flags, menu))
// at each new selection and WM_MENUSELECT(0, MAKELPARAM(0xFFFF, 0)) at the
// end; WM_MENUCHAR when a letter matches no mnemonic; WM_ENTERIDLE
// (MSGF_MENU) when nothing is waiting.
//
// Mouse: a press on a bar item opens its popup (a press on the title of
// the open popup closes the menu at the release); moving across the bar
// switches popups; moving over a popup selects its items and opens
// cascades; releasing on an item chooses it; a press outside the menus
// closes them. Keys: Left and Right move along the bar (the system menu
// included) or close and open cascades, Up and Down move in a popup (or
// open the bar's), Enter chooses, Esc closes one popup (then the bar), a
// letter chooses the item whose mnemonic it is (Alt+Space: the system
// menu), Alt or F10 pressed and released ends the loop.
#include "dialogs/modal_idle.h"
#include "menus/menus.h"
#include "user/nonclient.h"

#include <algorithm>

namespace menus {

namespace {

// Both markers are negative, so they cannot collide with an item index, and ItemOf answers null
// for either. Code that needs the system box has to test for it before looking up an item.
constexpr int kNone = -100;      // nothing selected in the bar
constexpr int kSystemBox = -1;   // the system-menu box, left of the bar's first item
constexpr const char* kPopupClass = "#32768";

// One open popup. The window procedure reads menu, layout and selected while painting, so they
// must be up to date before the window is repainted.
struct Level {
    HMENU menu = 0;
    HWND window = 0;
    int selected = -1;
    // Item rectangles are relative to the popup window; ItemOnScreen and HitTest add the window's
    // screen position. MenuChanged measures them again when the items change.
    PopupLayout layout;
};

// State of one run of the loop. It lives on the stack of StartMenuLoop or TrackPopupMenu and is
// reached from outside through current(). Handlers don't leave the loop themselves: they set done,
// and RunLoop does the closing.
struct Session {
    HWND owner = 0;
    HMENU bar = 0;             // the owner's menu bar, 0 when it has none
    bool hasSystemBox = false;  // the system menu is reachable from the bar
    bool barMode = false;      // false: a tracked popup without a bar
    bool systemRoot = false;   // the outermost open popup is the system menu
    int barSelected = kNone;
    std::vector<Level> levels;  // open popups, outermost first
    bool done = false;
    bool chosen = false;
    WORD command = 0;
    bool systemCommand = false;
    bool rightButton = false;   // TPM_RIGHTBUTTON
    bool buttonDown = false;
    bool pressInMenu = false;   // the held button went down on a bar or a popup
    bool pressOnOpenTitle = false;
    bool altDown = false;       // Alt or F10 went down in the loop, nothing since
};

// The running session, or null. It points to a stack object, so each path that ends a session must
// reset it before that function returns. Both starters refuse to run while it is set, which keeps
// menu loops from nesting.
Session*& current() {
    static Session* session = nullptr;
    return session;
}

// kBelow is for popups dropped from the bar or system box, kRight for cascades, kAt for a tracked
// popup at a given point.
enum class Placement { kBelow, kRight, kAt };

// ---- Facts about the menus shown --------------------------------------------------

const MenuItem* ItemOf(HMENU menu, int index) {
    // The result points into the menu's own record. Sending a message to the owner lets it edit
    // the menu, so fetch the item again afterwards instead of keeping the pointer.
    MenuRecord* m = FindMenu(menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return nullptr;
    return &m->items[static_cast<size_t>(index)];
}

HMENU SystemMenu(Session& s) { return s.hasSystemBox ? SystemMenuOf(s.owner) : 0; }

// The popup a bar position opens, 0 for a command or nothing.
HMENU BarPopup(Session& s, int index) {
    // The system box has no MenuItem behind it, so it must be handled before ItemOf, which would
    // return null for -1.
    if (index == kSystemBox) return SystemMenu(s);
    const MenuItem* item = ItemOf(s.bar, index);
    return item && IsPopup(*item) ? item->popup : 0;
}

// The bar's items on the screen.
std::vector<wm::Rect> BarPlaces(Session& s, wm::Rect* barOut = nullptr) {
    wm::Rect bar = MenuBarOnScreen(s.owner);
    if (barOut) *barOut = bar;
    MenuRecord* m = FindMenu(s.bar);
    if (!m || bar.empty()) return {};
    // LayoutBar's rectangles are moved by the bar's screen origin, so the results can be compared
    // directly with mouse positions. Index i here is item i of the bar, separators included.
    std::vector<wm::Rect> places = LayoutBar(*m, bar.width(), nullptr);
    for (wm::Rect& r : places) r = r.offset(bar.left, bar.top);
    return places;
}

wm::Rect BarItemOnScreen(Session& s, int index) {
    if (index == kSystemBox) {
        wm::Rect box = SystemBoxOnScreen(s.owner);
        if (box.empty()) {
            // No caption: the system menu drops from the window's corner.
            wm::Rect w = wm::WindowRectOnScreen(s.owner);
            // An empty rectangle serves as the anchor: its top and bottom are equal, so
            // Placement::kBelow puts the popup exactly at the corner.
            return wm::Rect{w.left, w.top, w.left, w.top};
        }
        return box;
    }
    std::vector<wm::Rect> places = BarPlaces(s);
    return index >= 0 && index < static_cast<int>(places.size()) ? places[static_cast<size_t>(index)] : wm::Rect{};
}

wm::Rect ItemOnScreen(const Level& level, int index) {
    if (index < 0 || index >= static_cast<int>(level.layout.items.size())) return {};
    wm::Rect w = wm::WindowRectOnScreen(level.window);
    return level.layout.items[static_cast<size_t>(index)].offset(w.left, w.top);
}

bool IsSystemLevel(const Session& s, size_t level) { return s.systemRoot && level == 0; }

// The bar positions Left and Right go through: the system menu, then the
// bar's items.
std::vector<int> BarPositions(Session& s) {
    std::vector<int> out;
    if (s.hasSystemBox) out.push_back(kSystemBox);
    if (MenuRecord* m = FindMenu(s.bar)) {
        for (size_t i = 0; i < m->items.size(); ++i) {
            if (!IsSeparator(m->items[i])) out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

// The next item of a popup from `from` in `step` direction, passing over
// separators; -1 when there is none.
int NextSelectable(HMENU menu, int from, int step) {
    MenuRecord* m = FindMenu(menu);
    if (!m || m->items.empty()) return -1;
    int n = static_cast<int>(m->items.size());
    // With no valid start, begin just outside the end that the step leads away from. With 5 items,
    // Down starts at -1 and gives (-1+1+5)%5 = 0; Up starts at 5 and gives (5-1+5)%5 = 4.
    int i = from < 0 || from >= n ? (step > 0 ? -1 : n) : from;
    // At most n steps, so a menu made up of separators ends with -1 instead of looping forever.
    // The last step comes back to `from`, so a lone selectable item finds itself.
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        if (!IsSeparator(m->items[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

// Returns the first match, so of two items sharing a letter the later one is not reached. The
// caller must fold the letter first. Disabled items match too; they are turned down later, in
// ChooseCommand or when their popup would open.
int FindMnemonic(HMENU menu, unsigned char upper) {
    MenuRecord* m = FindMenu(menu);
    if (!m) return -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        if (!IsSeparator(item) && !(item.flags & MF_BITMAP) && MnemonicOf(item.text) == upper)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Telling the owner ---------------------------------------------------------------

void TellSelect(Session& s, HMENU menu, int index, bool system, bool mouse) {
    const MenuItem* item = ItemOf(menu, index);
    if (!item || !IsWindow(s.owner)) return;
    // Only the low byte of the item's flags is passed on. MF_SYSMENU (0x2000) and MF_MOUSESELECT
    // (0x8000) lie above it, so those two bits come solely from the arguments.
    UINT flags = item->flags & 0x00FF;
    if (IsPopup(*item)) flags |= MF_POPUP;
    if (system) flags |= MF_SYSMENU;
    if (mouse) flags |= MF_MOUSESELECT;
    // A popup item is reported by its menu handle, a command by its id; MF_POPUP in the flags
    // tells the owner which of the two it got.
    WPARAM which = IsPopup(*item) ? item->popup : item->id;
    SendMessage(s.owner, WM_MENUSELECT, which, MAKELPARAM(flags, menu));
}

void TellSystemBoxSelected(Session& s, bool mouse) {
    HMENU system = SystemMenu(s);
    if (!system || !IsWindow(s.owner)) return;
    UINT flags = MF_POPUP | MF_SYSMENU | (mouse ? MF_MOUSESELECT : 0);
    SendMessage(s.owner, WM_MENUSELECT, system, MAKELPARAM(flags, system));
}

// ---- Popups ----------------------------------------------------------------------------

void Repaint(HWND window) {
    if (!IsWindow(window)) return;
    // UpdateWindow paints at once instead of leaving WM_PAINT to the queue, so the highlight has
    // moved before the owner hears of the selection.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// Closes from the innermost popup outwards and keeps the first `first` levels: with three open,
// first = 1 destroys levels 2 and 1 and leaves level 0. Passing 0 closes them all.
void CloseLevelsFrom(Session& s, size_t first) {
    while (s.levels.size() > first) {
        HWND window = s.levels.back().window;
        // The level leaves the list before its window is destroyed, so messages sent during
        // DestroyWindow no longer find it through LevelOf, and the loop condition reads a list
        // that is already shorter.
        s.levels.pop_back();
        if (IsWindow(window)) DestroyWindow(window);
    }
    if (s.levels.empty()) s.systemRoot = false;
}

wm::Point PlacePopup(const wm::Rect& anchor, Placement how, int width, int height, UINT align) {
    wm::Rect screen = wm::DesktopRect();
    int x = anchor.left, y = anchor.top;
    switch (how) {
        case Placement::kBelow:
            y = anchor.bottom;
            // Flips above the anchor only when the popup fits there. On a screen of 0 to 480 with
            // an anchor from 400 to 420 and a height of 100, 420+100 = 520 is too low, so y
            // becomes 400-100 = 300.
            if (y + height > screen.bottom && anchor.top - height >= screen.top) y = anchor.top - height;
            break;
        case Placement::kRight:
            // The cascade overlaps its parent by the frame width, and moving up by the same width
            // lines its first item up with the parent item.
            x = anchor.right - kPopupFrame;
            y = anchor.top - kPopupFrame;
            if (x + width > screen.right) x = anchor.left - width + kPopupFrame + kPopupShadow;
            break;
        case Placement::kAt:
            if (align & TPM_CENTERALIGN) x -= width / 2;
            else if (align & TPM_RIGHTALIGN) x -= width;
            break;
    }
    // The lower bound is applied last, so a popup larger than the screen keeps its left and top
    // edges visible and runs off the right or bottom.
    x = std::max(screen.left, std::min(x, screen.right - width));
    y = std::max(screen.top, std::min(y, screen.bottom - height));
    return wm::Point{x, y};
}

void SelectItem(Session& s, size_t level, int index, bool mouse);

// Opens `menu` as the next popup level.
void OpenLevel(Session& s, HMENU menu, int position, const wm::Rect& anchor, Placement how,
               UINT align, bool selectFirst, bool mouse) {
    // Must be worked out before the level is pushed, because it depends on the list being empty. A
    // tracked popup never counts here, since barMode is false for it.
    bool system = s.levels.empty() && s.barMode && s.barSelected == kSystemBox;
    if (system) UpdateSystemMenu(s.owner, menu);
    SendMessage(s.owner, WM_INITMENUPOPUP, menu, MAKELPARAM(position, system ? TRUE : FALSE));
    // Looked up only after WM_INITMENUPOPUP, because the owner may add, remove or destroy items or
    // the whole menu in its handler. The layout below therefore measures the final items, and done
    // is set if the menu went away.
    MenuRecord* m = FindMenu(menu);
    if (!m || s.done || !IsWindow(s.owner)) return;
    Level level;
    level.menu = menu;
    level.layout = LayoutPopup(*m);
    wm::Point at = PlacePopup(anchor, how, level.layout.width, level.layout.height, align);
    level.window = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, wm::Saturate16(at.x),
                                  wm::Saturate16(at.y), wm::Saturate16(level.layout.width),
                                  wm::Saturate16(level.layout.height), wm::TopLevelAncestor(s.owner), 0,
                                  0, nullptr);
    if (!level.window) return;
    if (s.levels.empty()) s.systemRoot = system;
    // Pushed before the window is shown: painting finds its menu and layout through LevelOf, and a
    // window not yet in the list would stay blank.
    s.levels.push_back(level);
    // Shown without activation, so the owner stays the active window while its menu is open.
    ShowWindow(level.window, SW_SHOWNOACTIVATE);
    UpdateWindow(level.window);
    if (selectFirst) {
        int first = NextSelectable(menu, -1, 1);
        if (first >= 0) SelectItem(s, s.levels.size() - 1, first, mouse);
    }
}

// Makes `index` the selected item of a level, closing the popups beneath it first, then repainting
// and telling the owner. It does not open the item's own cascade; callers follow with OpenCascade
// or Choose.
void SelectItem(Session& s, size_t level, int index, bool mouse) {
    if (level >= s.levels.size()) return;
    // Repeated mouse moves over one item stop here. Without this, each move would close the item's
    // open cascade and send WM_MENUSELECT again.
    if (s.levels[level].selected == index) return;
    CloseLevelsFrom(s, level + 1);
    Level& l = s.levels[level];
    l.selected = index;
    // Copied out of the level because the calls below run window procedures, which may change the
    // list and leave `l` dangling.
    HWND window = l.window;
    HMENU menu = l.menu;
    Repaint(window);
    // The record's own mark covers a system menu shown through TrackPopupMenu, where systemRoot is
    // not set.
    TellSelect(s, menu, index, IsSystemLevel(s, level) || (FindMenu(menu) && FindMenu(menu)->systemMenuOf), mouse);
}

// Opens the cascade of the selected item of `level` when it has one.
void OpenCascade(Session& s, size_t level, bool selectFirst, bool mouse) {
    if (level >= s.levels.size()) return;
    const Level& l = s.levels[level];
    const MenuItem* item = ItemOf(l.menu, l.selected);
    if (!item || !IsPopup(*item) || !IsEnabled(*item)) return;
    // Mouse moves call this again and again for the same item, so an open cascade is left as it
    // is.
    if (s.levels.size() > level + 1) return;  // open already
    OpenLevel(s, item->popup, l.selected, ItemOnScreen(l, l.selected), Placement::kRight, 0, selectFirst, mouse);
}

void ChooseCommand(Session& s, const MenuItem& item, bool system) {
    // Disabled items, separators and popups leave the session untouched, so the menu stays open
    // when one is picked.
    if (!IsEnabled(item) || IsSeparator(item) || IsPopup(item)) return;
    s.chosen = true;
    // The command is only recorded here. RunLoop posts it once the popups are closed and the
    // capture is released.
    s.command = item.id;
    s.systemCommand = system;
    s.done = true;
}

void Choose(Session& s, size_t level, int index, bool mouse) {
    if (level >= s.levels.size()) return;
    const MenuItem* item = ItemOf(s.levels[level].menu, index);
    if (!item) return;
    if (IsPopup(*item)) {
        // From the keyboard the cascade opens with its first item selected, from the mouse with
        // none. OpenCascade goes by the level's selected item, which OnChar and OnKeyDown have set
        // to `index` beforehand.
        OpenCascade(s, level, !mouse, mouse);
        return;
    }
    MenuRecord* m = FindMenu(s.levels[level].menu);
    ChooseCommand(s, *item, IsSystemLevel(s, level) || (m && m->systemMenuOf));
}

// ---- The bar ------------------------------------------------------------------------------

void RedrawBar(Session& s) {
    if (s.barMode && s.bar && IsWindow(s.owner)) wm::RedrawFrame(s.owner);
}

// The one place where the bar selection changes while the loop runs. It closes all popups, moves
// the highlight, reports the new selection, and then opens the popup if asked. A position without
// a popup, or a disabled one, is just selected.
void SelectBar(Session& s, int index, bool open, bool selectFirst, bool mouse) {
    bool same = index == s.barSelected;
    // Nothing to do when both the position and the open state already match. The same position
    // with a different open state goes on, but skips the redraw and the second WM_MENUSELECT.
    if (same && open == !s.levels.empty()) return;
    CloseLevelsFrom(s, 0);
    s.barSelected = index;
    if (!same) {
        RedrawBar(s);
        if (index == kSystemBox)
            TellSystemBoxSelected(s, mouse);
        else
            TellSelect(s, s.bar, index, false, mouse);
    }
    // The owner has just handled WM_MENUSELECT and may have destroyed the menu there, which sets
    // done.
    if (!open || s.done) return;
    HMENU popup = BarPopup(s, index);
    const MenuItem* item = index == kSystemBox ? nullptr : ItemOf(s.bar, index);
    if (!popup || (item && !IsEnabled(*item))) return;
    OpenLevel(s, popup, index == kSystemBox ? 0 : index, BarItemOnScreen(s, index), Placement::kBelow, 0,
              selectFirst, mouse);
}

void MoveBar(Session& s, int step) {
    std::vector<int> positions = BarPositions(s);
    if (positions.empty()) return;
    auto it = std::find(positions.begin(), positions.end(), s.barSelected);
    int at = it == positions.end() ? 0 : static_cast<int>(it - positions.begin());
    int n = static_cast<int>(positions.size());
    // Wraps at both ends. With a system box and three items the positions are {-1, 0, 1, 2}; Left
    // from the box gives (0-1+4)%4 = 3, which is item 2.
    int next = positions[static_cast<size_t>((at + step + n) % n)];
    // Read before SelectBar closes the popups: if one was open, the next position opens too, with
    // its first item selected.
    bool wasOpen = !s.levels.empty();
    SelectBar(s, next, wasOpen, wasOpen, false);
}

// Enter or a mnemonic on a bar position.
void ChooseBar(Session& s, int index) {
    if (BarPopup(s, index)) {
        SelectBar(s, index, true, true, false);
        return;
    }
    SelectBar(s, index, false, false, false);
    // The item is looked up after SelectBar, because the owner has handled WM_MENUSELECT in
    // between and may have changed the bar.
    if (const MenuItem* item = ItemOf(s.bar, index)) ChooseCommand(s, *item, false);
}

// ---- Keys -----------------------------------------------------------------------------------

void MenuCharFallback(Session& s, WPARAM c, HMENU menu, bool inPopup) {
    bool system = inPopup ? IsSystemLevel(s, s.levels.size() - 1) : false;
    UINT flags = (inPopup ? MF_POPUP : 0) | (system ? MF_SYSMENU : 0);
    LRESULT answer = IsWindow(s.owner) ? SendMessage(s.owner, WM_MENUCHAR, c, MAKELPARAM(flags, menu)) : 0;
    // The high word says what to do, the low word which item. An answer of MAKELRESULT(3, 2)
    // selects and chooses item 3, 1 closes the menu, and 0 just beeps, as it does when the owner
    // is gone.
    switch (HIWORD(answer)) {
        case 2:
            if (inPopup) {
                SelectItem(s, s.levels.size() - 1, LOWORD(answer), false);
                Choose(s, s.levels.size() - 1, LOWORD(answer), false);
            } else {
                ChooseBar(s, LOWORD(answer));
            }
            break;
        case 1: s.done = true; break;
        default: MessageBeep(0); break;
    }
}

void OnChar(Session& s, WPARAM c, bool sys) {
    // A space with Alt held goes no further, even without a system box. A plain space falls
    // through and is looked up like a letter.
    if (c == ' ' && sys) {
        if (s.hasSystemBox && s.barMode) SelectBar(s, kSystemBox, true, true, false);
        return;
    }
    // Enter and Esc also arrive here as characters 0x0D and 0x1B after TranslateMessage. OnKeyDown
    // has handled them already; let through, they would be searched as mnemonics and end in a
    // beep.
    if (c < 0x20) return;
    unsigned char upper = FoldUpper(static_cast<unsigned char>(c));
    if (s.levels.empty()) {
        if (!s.barMode) return;
        int found = FindMnemonic(s.bar, upper);
        if (found >= 0)
            ChooseBar(s, found);
        else
            MenuCharFallback(s, c, s.bar, false);
        return;
    }
    // Only the innermost popup is searched; letters do not reach its parents or the bar while a
    // popup is open.
    size_t deepest = s.levels.size() - 1;
    int found = FindMnemonic(s.levels[deepest].menu, upper);
    if (found < 0) {
        MenuCharFallback(s, c, s.levels[deepest].menu, true);
        return;
    }
    SelectItem(s, deepest, found, false);
    Choose(s, deepest, found, false);
}

void OnKeyDown(Session& s, WPARAM key) {
    if (key == VK_MENU || key == VK_F10) {
        s.altDown = true;
        return;
    }
    if (key == VK_SHIFT || key == VK_CONTROL) return;
    // Another key pressed while Alt is down makes it a combination, so the release of Alt must not
    // end the loop. Shift and Ctrl return above and don't count.
    s.altDown = false;
    size_t deepest = s.levels.empty() ? 0 : s.levels.size() - 1;
    switch (key) {
        case VK_ESCAPE:
            if (s.levels.empty()) {
                s.done = true;
            } else {
                CloseLevelsFrom(s, deepest);
                // In bar mode the first Esc leaves the bar selected and a second one ends the
                // loop. A tracked popup has no bar to fall back to, so closing its last level ends
                // it.
                if (s.levels.empty() && !s.barMode) s.done = true;
            }
            break;
        case VK_LEFT:
            if (s.levels.size() > 1)
                CloseLevelsFrom(s, deepest);
            else if (s.barMode)
                MoveBar(s, -1);
            break;
        case VK_RIGHT: {
            const MenuItem* item = s.levels.empty() ? nullptr : ItemOf(s.levels[deepest].menu, s.levels[deepest].selected);
            // A popup item keeps Right for itself, even when it is disabled and OpenCascade does
            // nothing. For other items, or with no popup open, Right moves along the bar.
            if (item && IsPopup(*item))
                OpenCascade(s, deepest, true, false);
            else if (s.barMode)
                MoveBar(s, +1);
            break;
        }
        case VK_UP:
        case VK_DOWN: {
            int step = key == VK_DOWN ? 1 : -1;
            if (s.levels.empty()) {
                if (s.barMode && s.barSelected != kNone && BarPopup(s, s.barSelected)) {
                    // Opened without a first selection, because Up must start at the last item:
                    // NextSelectable from -1 yields the first selectable item for Down and the
                    // last for Up.
                    SelectBar(s, s.barSelected, true, false, false);
                    if (!s.levels.empty()) {
                        int pick = NextSelectable(s.levels[0].menu, -1, step);
                        if (pick >= 0) SelectItem(s, 0, pick, false);
                    }
                }
                break;
            }
            int next = NextSelectable(s.levels[deepest].menu, s.levels[deepest].selected, step);
            if (next >= 0) SelectItem(s, deepest, next, false);
            break;
        }
        case VK_RETURN:
            if (s.levels.empty()) {
                if (s.barMode && s.barSelected != kNone) ChooseBar(s, s.barSelected);
            } else if (s.levels[deepest].selected >= 0) {
                Choose(s, deepest, s.levels[deepest].selected, false);
            }
            break;
        default: break;
    }
}

void OnKeyUp(Session& s, WPARAM key) {
    // altDown starts false, so releasing the Alt that opened the menu does not close it again.
    // Only an Alt or F10 pressed inside the loop counts.
    if ((key == VK_MENU || key == VK_F10) && s.altDown) s.done = true;
}

// ---- Mouse ----------------------------------------------------------------------------------

struct Hit {
    // The kind decides how index is read: -1 means the system box for kBar but no item for kPopup,
    // and empty bar space is kNone.
    enum Kind { kOutside, kBar, kPopup } kind = kOutside;
    size_t level = 0;
    int index = -1;  // bar position (kSystemBox included) or popup item; -1 none
};

Hit HitTest(Session& s, wm::Point p) {
    Hit hit;
    // Innermost first, because a cascade overlaps its parent and lies on top of it. Popups are
    // also tested before the bar, which they may cover.
    for (size_t i = s.levels.size(); i-- > 0;) {
        const Level& l = s.levels[i];
        wm::Rect w = wm::WindowRectOnScreen(l.window);
        if (!w.contains(p)) continue;
        hit.kind = Hit::kPopup;
        hit.level = i;
        for (size_t j = 0; j < l.layout.items.size(); ++j) {
            const MenuItem* item = ItemOf(l.menu, static_cast<int>(j));
            if (item && !IsSeparator(*item) && l.layout.items[j].offset(w.left, w.top).contains(p))
                hit.index = static_cast<int>(j);
        }
        // A point on a popup's frame or a separator still counts as inside the popup, with index
        // -1, so pressing there does not close the menu.
        return hit;
    }
    if (!s.barMode) return hit;
    if (s.hasSystemBox && SystemBoxOnScreen(s.owner).contains(p)) {
        hit.kind = Hit::kBar;
        hit.index = kSystemBox;
        return hit;
    }
    wm::Rect bar;
    std::vector<wm::Rect> places = BarPlaces(s, &bar);
    if (!bar.contains(p)) return hit;
    hit.kind = Hit::kBar;
    // Replaces the default -1, which would mean the system box here.
    hit.index = kNone;
    for (size_t i = 0; i < places.size(); ++i) {
        const MenuItem* item = ItemOf(s.bar, static_cast<int>(i));
        if (item && !IsSeparator(*item) && places[i].contains(p)) hit.index = static_cast<int>(i);
    }
    return hit;
}

void OnButtonDown(Session& s, wm::Point p) {
    s.buttonDown = true;
    Hit hit = HitTest(s, p);
    switch (hit.kind) {
        case Hit::kOutside:
            s.done = true;
            break;
        case Hit::kBar:
            s.pressInMenu = true;
            if (hit.index == kNone) break;
            // A press on the title of the open popup changes nothing yet. OnButtonUp closes the
            // menu if the button is released on the same title, so dragging from the title into
            // the popup still works.
            s.pressOnOpenTitle = hit.index == s.barSelected && !s.levels.empty();
            if (!s.pressOnOpenTitle) SelectBar(s, hit.index, true, false, true);
            break;
        case Hit::kPopup:
            s.pressInMenu = true;
            if (hit.index >= 0) {
                SelectItem(s, hit.level, hit.index, true);
                OpenCascade(s, hit.level, false, true);
            }
            break;
    }
}

void OnMouseMove(Session& s, wm::Point p) {
    Hit hit = HitTest(s, p);
    if (hit.kind == Hit::kBar && hit.index != kNone) {
        // With no popup open and no button held, moving over the bar leaves the selection alone.
        if (hit.index != s.barSelected && (!s.levels.empty() || s.buttonDown))
            SelectBar(s, hit.index, true, false, true);
    } else if (hit.kind == Hit::kPopup && hit.index >= 0) {
        SelectItem(s, hit.level, hit.index, true);
        OpenCascade(s, hit.level, false, true);
    }
}

void OnButtonUp(Session& s, wm::Point p) {
    s.buttonDown = false;
    Hit hit = HitTest(s, p);
    // Both flags describe the press now ending, so they are copied and cleared before the release
    // is handled and cannot affect the next one.
    bool pressedInMenu = s.pressInMenu;
    bool pressedOnOpenTitle = s.pressOnOpenTitle;
    s.pressInMenu = false;
    s.pressOnOpenTitle = false;
    switch (hit.kind) {
        case Hit::kOutside:
            // Ends the loop only for a press that began in the menu. The button that brought up a
            // tracked popup went down before the loop, so releasing it elsewhere leaves the popup
            // open.
            if (pressedInMenu) s.done = true;
            break;
        case Hit::kBar:
            if (hit.index == kNone) break;
            if (pressedOnOpenTitle && hit.index == s.barSelected) {
                s.done = true;
            } else if (hit.index != kSystemBox && !BarPopup(s, hit.index)) {
                if (const MenuItem* item = ItemOf(s.bar, hit.index)) ChooseCommand(s, *item, false);
            }
            break;
        case Hit::kPopup:
            if (hit.index >= 0) Choose(s, hit.level, hit.index, true);
            break;
    }
}

bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

void OnMouse(Session& s, const MSG& msg) {
    bool client = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
    // The casts keep the sign: with the capture held, positions left of or above the client area
    // are negative, and 0xFFF6 must read as -10, not 65526.
    POINT pt{static_cast<int16_t>(LOWORD(msg.lParam)), static_cast<int16_t>(HIWORD(msg.lParam))};
    // Client messages carry coordinates relative to their window, nonclient messages already carry
    // screen coordinates.
    if (client && IsWindow(msg.hwnd)) ClientToScreen(msg.hwnd, &pt);
    wm::Point p{pt.x, pt.y};
    // The nonclient messages run in the same order as the client ones, so a shift maps them:
    // WM_NCLBUTTONDOWN, 0xA1 - 0xA0 + 0x200 = 0x201, is WM_LBUTTONDOWN.
    UINT m = client ? msg.message : msg.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
    switch (m) {
        case WM_MOUSEMOVE: OnMouseMove(s, p); break;
        case WM_LBUTTONDOWN:
        // The second press of a fast pair arrives as a double-click message and has to count as an
        // ordinary press.
        case WM_LBUTTONDBLCLK: OnButtonDown(s, p); break;
        case WM_LBUTTONUP: OnButtonUp(s, p); break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            if (s.rightButton) OnButtonDown(s, p);
            break;
        case WM_RBUTTONUP:
            if (s.rightButton) OnButtonUp(s, p);
            break;
        default: break;
    }
}

// ---- The loop -------------------------------------------------------------------------------

void RunLoop(Session& s) {
    // Kept apart from the session for the checks and cleanup below. The session may already be
    // done on entry, as when Alt and a letter choose a bar command directly; the cleanup must
    // still run to post it.
    HWND owner = s.owner;
    if (!s.done) SetCapture(owner);
    dialogs::IdleWait idle;
    while (!s.done) {
        // Checked before each message, since the previous one may have destroyed the window or its
        // bar.
        if (!IsWindow(owner) || (s.bar && !FindMenu(s.bar))) break;
        MSG msg;
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            HWND popup = s.levels.empty() ? 0 : s.levels.back().window;
            idle.Idle(owner, MSGF_MENU, popup, owner, true);
            continue;
        }
        idle.MessageTaken();
        if (msg.message == WM_QUIT) {
            // WM_QUIT has been removed from the queue, so it is posted again; otherwise the
            // caller's own loop would never see it.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            break;
        }
        if (IsMouseMessage(msg.message)) {
            OnMouse(s, msg);
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            // Queues the WM_CHAR or WM_SYSCHAR that a later turn hands to OnChar. Without it
            // mnemonics would not work.
            TranslateMessage(&msg);
            OnKeyDown(s, msg.wParam);
        } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
            OnKeyUp(s, msg.wParam);
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            OnChar(s, msg.wParam, msg.message == WM_SYSCHAR);
        } else {
            DispatchMessage(&msg);
            // A dispatched message can run code that takes the capture away. The mouse would then
            // no longer reach this loop reliably, so the menu closes.
            if (GetCapture() != owner) break;
        }
    }
    CloseLevelsFrom(s, 0);
    bool hadBar = s.barSelected != kNone;
    s.barSelected = kNone;
    if (hadBar) RedrawBar(s);
    // Released only if still held by the owner, so a capture taken by another window is left
    // alone.
    if (GetCapture() == owner) ReleaseCapture();
    // Cleared before the owner gets its last messages, so a handler that opens another menu is not
    // refused.
    current() = nullptr;
    if (!IsWindow(owner)) return;
    SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    // Posted, not sent, so the command runs from the message queue and not inside the menu code.
    if (s.chosen) PostMessage(owner, s.systemCommand ? WM_SYSCOMMAND : WM_COMMAND, s.command, 0);
}

// Starts a session for the owner's bar (or its system menu alone).
bool BeginBarSession(Session& s, HWND owner) {
    wm::WindowRecord* w = wm::FindWindowRecord(owner);
    if (!w || !IsWindowEnabled(owner)) return false;
    s.owner = owner;
    // A handle that no longer names a menu counts as no bar; the session can then still run on the
    // system menu alone.
    s.bar = FindMenu(w->menu) ? w->menu : 0;
    s.hasSystemBox = (w->style & WS_SYSMENU) != 0;
    s.barMode = true;
    return s.bar || s.hasSystemBox;
}

// Entry from the system command. It makes the first selection according to how the menu was called
// up and then enters RunLoop. The early exits that follow setting current() reset it, as `s` dies
// with this function.
void StartMenuLoop(HWND window, WPARAM command, LPARAM lParam) {
    if (current()) return;
    Session s;
    if (!BeginBarSession(s, window)) {
        if ((command & 0xFFF0) == SC_KEYMENU && lParam != 0) MessageBeep(0);
        return;
    }
    current() = &s;
    HMENU initial = s.bar ? s.bar : SystemMenu(s);
    // The low four bits of a system command are not part of its code: 0xF095 & 0xFFF0 = 0xF090,
    // which is SC_MOUSEMENU.
    UINT kind = command & 0xFFF0;
    if (kind == SC_MOUSEMENU) {
        SendMessage(s.owner, WM_INITMENU, initial, 0);
        // For the mouse, lParam holds the press position on the screen, x in the low word and y in
        // the high word; for the keyboard it holds the character, or 0 for Alt alone.
        wm::Point p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        OnButtonDown(s, p);
        // A press on the bar beside its items opens nothing.
        if (s.barSelected == kNone && s.levels.empty()) s.done = true;
    } else if (lParam == 0) {
        // Positions {-1, 0, 1} start at entry 1, the bar's first item; {-1} alone starts at the
        // system box.
        std::vector<int> positions = BarPositions(s);
        // Alt alone selects the bar's first item (the system menu without a bar).
        int first = positions.empty() ? kNone : positions[s.hasSystemBox && positions.size() > 1 ? 1 : 0];
        if (first == kNone) {
            current() = nullptr;
            return;
        }
        SendMessage(s.owner, WM_INITMENU, initial, 0);
        SelectBar(s, first, false, false, false);
    } else if (lParam == ' ') {
        if (!s.hasSystemBox) {
            current() = nullptr;
            MessageBeep(0);
            return;
        }
        SendMessage(s.owner, WM_INITMENU, SystemMenu(s), 0);
        SelectBar(s, kSystemBox, true, true, false);
    } else {
        unsigned char upper = FoldUpper(static_cast<unsigned char>(lParam));
        int found = FindMnemonic(s.bar, upper);
        if (found < 0) {
            // The owner is asked before WM_INITMENU is sent, so a letter that leads nowhere starts
            // no menu. Only an answer of 2 naming an existing item goes on; 1 ends quietly, others
            // beep.
            LRESULT answer = SendMessage(s.owner, WM_MENUCHAR, static_cast<WPARAM>(lParam), MAKELPARAM(0, s.bar));
            if (HIWORD(answer) != 2 || !ItemOf(s.bar, LOWORD(answer))) {
                current() = nullptr;
                if (HIWORD(answer) != 1) MessageBeep(0);
                return;
            }
            found = LOWORD(answer);
        }
        SendMessage(s.owner, WM_INITMENU, initial, 0);
        ChooseBar(s, found);
    }
    RunLoop(s);
}

// ---- The popup window class ----------------------------------------------------------------

const Level* LevelOf(HWND popup) {
    // Window messages carry no session, so the popup's state is found by its handle. Null means no
    // session is running or the level has already left the list.
    Session* s = current();
    if (!s) return nullptr;
    for (const Level& l : s->levels) {
        if (l.window == popup) return &l;
    }
    return nullptr;
}

LRESULT PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint run even when there is nothing to draw, because they
            // validate the window; otherwise WM_PAINT would keep coming.
            HDC dc = BeginPaint(window, &ps);
            const Level* l = LevelOf(window);
            MenuRecord* m = l ? FindMenu(l->menu) : nullptr;
            if (dc && m) DrawPopup(dc, *m, l->layout, l->selected);
            EndPaint(window, &ps);
            return 0;
        }
        // Claims the background is erased, leaving all drawing to WM_PAINT and avoiding a flash at
        // every repaint.
        case WM_ERASEBKGND: return 1;
        // A click on the popup must not take activation from the owner.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_NCHITTEST: return HTCLIENT;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

bool Install() {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    wm::RegisterSystemClass(wc);
    InstallMenuHooks();
    InstallMenuBar();
    wm::SetMenuLoopStarter(StartMenuLoop);
    return true;
}

// Runs Install during static initialization. The order between source files is not fixed there, so
// what Install calls must not depend on another file's globals being constructed.
[[maybe_unused]] const bool g_installed = Install();

}  // namespace

int SelectedBarItem(HWND window) {
    Session* s = current();
    // The system box is negative as well, so it is reported as -1, the same as no selection.
    if (!s || s->owner != window || s->barSelected < 0) return -1;
    return s->barSelected;
}

void MenuChanged(HMENU menu) {
    Session* s = current();
    if (!s) return;
    for (Level& l : s->levels) {
        if (l.menu != menu) continue;
        MenuRecord* m = FindMenu(menu);
        if (!m) continue;
        l.layout = LayoutPopup(*m);
        // A selection past the new end is dropped: with item 4 selected and 4 items left, 4 >= 4
        // resets it to -1. Otherwise the index stays, even if another item now stands there.
        if (l.selected >= static_cast<int>(m->items.size())) l.selected = -1;
        SetWindowPos(l.window, 0, 0, 0, wm::Saturate16(l.layout.width), wm::Saturate16(l.layout.height),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Repaint(l.window);
    }
}

void MenuDestroyed(HMENU menu) {
    Session* s = current();
    if (!s) return;
    // Only marks the session as done. This can be called while a handler is still working with the
    // levels, so closing them is left to RunLoop; OpenLevel and SelectBar test done after their
    // messages.
    if (s->bar == menu) s->done = true;
    for (const Level& l : s->levels) {
        if (l.menu == menu) s->done = true;
    }
}

}  // namespace menus

extern "C" BOOL TrackPopupMenu(HMENU menu, UINT flags, int16_t x, int16_t y, int16_t, HWND owner,
                               const RECT*) {
    using namespace menus;
    // Returns TRUE after the menu has closed, whether or not an item was chosen; the choice
    // arrives as a posted command. FALSE means no popup was shown.
    if (current() || !FindMenu(menu) || !IsWindow(owner)) return FALSE;
    Session s;
    s.owner = owner;
    s.rightButton = (flags & TPM_RIGHTBUTTON) != 0;
    s.buttonDown = GetKeyState(VK_LBUTTON) < 0 || (s.rightButton && GetKeyState(VK_RBUTTON) < 0);
    current() = &s;
    SendMessage(owner, WM_INITMENU, menu, 0);
    // Checked again because the owner's WM_INITMENU handler may have destroyed the window or the
    // menu. The empty rectangle at x, y makes the popup start at that point, shifted by the
    // alignment flags.
    if (IsWindow(owner) && FindMenu(menu))
        OpenLevel(s, menu, 0, wm::Rect{x, y, x, y}, Placement::kAt, flags, false, false);
    if (s.levels.empty()) {
        current() = nullptr;
        return FALSE;
    }
    RunLoop(s);
    return TRUE;
}
