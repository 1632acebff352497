// Menu records and the calls that build, change and query them.
//
// Handles: menus live in a table of their own, from kFirstMenuHandle up;
// handles never used are given out first, then the one freed longest ago,
// so that a stale HMENU finds nothing for as long as possible.
#include "menus/menus.h"
#include "resources/resources.h"
#include "user/nonclient.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace menus {

namespace {

// Keeps menu records in a table and implements the calls that create, fill, search, change and
// load them. A handle is an offset into the table, and FindMenu and FindItem turn handles and
// positions into pointers for the rest of the code. AppendMenu and InsertMenu meet in Insert,
// DeleteMenu and RemoveMenu in Remove, and loaded templates go through AppendMenu item by item.
// Changes to items are reported to the menu loop through MenuChanged, and DestroyMenu reports
// through MenuDestroyed. InstallMenuHooks must run before the window manager can load, measure or
// destroy menus through its hooks.
constexpr HMENU kFirstMenuHandle = 0x4000;
// Handles run from 0x4000 to 0x6FFF: the last slot is 0x2FFF.
constexpr size_t kMaxMenus = 0x3000;
// Low enough that GetMenuItemCount can return any count as an int16_t.
constexpr size_t kMaxItems = 8192;
constexpr size_t kMaxItemText = 1024;

// A destroyed menu leaves a null pointer in `slots` and its index in `freed`. `slots` therefore
// never shrinks, and its size tells how many handles have been used at least once.
struct MenuTable {
    std::vector<std::unique_ptr<MenuRecord>> slots;  // handle kFirstMenuHandle + i
    std::deque<size_t> freed;                        // oldest first
};

MenuTable& table() {
    static MenuTable* instance = new MenuTable();  // used until exit
    return *instance;
}

// Returns 0 when all slots are in use. A slot is either new or taken from `freed`, and in both
// cases it is empty until the record is stored.
HMENU NewMenu() {
    MenuTable& t = table();
    size_t slot;
    if (t.slots.size() < kMaxMenus) {
        slot = t.slots.size();
        t.slots.emplace_back();
    } else if (!t.freed.empty()) {
        slot = t.freed.front();
        t.freed.pop_front();
    } else {
        return 0;
    }
    auto record = std::make_unique<MenuRecord>();
    record->handle = static_cast<HMENU>(kFirstMenuHandle + slot);
    t.slots[slot] = std::move(record);
    return static_cast<HMENU>(kFirstMenuHandle + slot);
}

// Fills an item from the arguments of AppendMenu and its kin.
bool MakeItem(UINT flags, UINT idNewItem, LPCSTR item, MenuItem* out) {
    MenuItem m;
    // Drops bits that only steer the call, such as MF_BYPOSITION, so that they are not stored with
    // the item.
    m.flags = flags & (kStateBits | kKindBits | kBreakBits);
    // Callers cannot set the highlight here; HiliteMenuItem does that, and ModifyMenu carries an
    // existing one over.
    m.flags &= ~static_cast<UINT>(MF_HILITE);
    if (flags & MF_SEPARATOR) {
        // A separator keeps only its break bits. Its id stays 0 and any text or popup passed with
        // it is ignored.
        m.flags = MF_SEPARATOR | (flags & (MF_MENUBREAK | MF_MENUBARBREAK));
        *out = m;
        return true;
    }
    if (flags & MF_POPUP) {
        HMENU popup = static_cast<HMENU>(idNewItem);
        // Handle 0 fails here too, so an item stored with MF_POPUP has a nonzero popup and passes
        // IsPopup.
        if (!FindMenu(popup)) return false;
        m.popup = popup;
    } else {
        // Ids are cut to 16 bits, as FindItem does when it compares: 0x12345 is stored and found
        // as 0x2345.
        m.id = static_cast<WORD>(idNewItem);
    }
    if (flags & MF_BITMAP) {
        m.bitmap = static_cast<HBITMAP>(reinterpret_cast<uintptr_t>(item));
    } else if (flags & MF_OWNERDRAW) {
        // For MF_BITMAP and MF_OWNERDRAW the text argument is not a string but a handle or the
        // owner's own value, so it must not be read through.
        m.data = static_cast<DWORD>(reinterpret_cast<uintptr_t>(item));
    } else if (item && !IS_INTRESOURCE(item)) {
        // A small integer in place of a pointer gives an item without text. Longer strings are cut
        // to kMaxItemText characters.
        m.text.assign(item, strnlen(item, kMaxItemText));
    }
    *out = m;
    return true;
}

// True when `inner` is `outer` or one of its popups, at any depth (a popup
// must never come to hold itself).
bool Contains(HMENU outer, HMENU inner, int depth = 0) {
    // Equality is tested before the lookup, so a menu counts as containing itself and cannot be
    // inserted as its own popup.
    if (outer == inner) return true;
    MenuRecord* m = FindMenu(outer);
    if (!m || depth > 64) return false;
    for (const MenuItem& i : m->items) {
        if (IsPopup(i) && Contains(i.popup, inner, depth + 1)) return true;
    }
    return false;
}

enum class Where { kAppend, kByPosition, kByCommand };

// `position` is an index, a command id or unused, depending on `where`. All checks come before the
// insertion, so a failed call leaves the menu as it was.
bool Insert(HMENU menu, Where where, UINT position, UINT flags, UINT idNewItem, LPCSTR text) {
    MenuRecord* m = FindMenu(menu);
    if (!m) return false;
    MenuItem item;
    if (!MakeItem(flags, idNewItem, text, &item)) return false;
    MenuRecord* holder = m;
    size_t index = m->items.size();
    if (where == Where::kByPosition) {
        // A position past the end appends: with 3 items, 0xFFFF becomes index 3.
        index = std::min(static_cast<size_t>(position), m->items.size());
    } else if (where == Where::kByCommand && !FindItem(menu, position, MF_BYCOMMAND, &holder, &index)) {
        return false;
    }
    // A popup never comes to hold itself.
    if (item.popup && Contains(item.popup, holder->handle)) return false;
    // The limit applies to `holder`, which may be a popup below `menu` when the place was found by
    // command.
    if (holder->items.size() >= kMaxItems) return false;
    holder->items.insert(holder->items.begin() + static_cast<std::ptrdiff_t>(index), item);
    MenuChanged(holder->handle);
    return true;
}

bool Remove(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
    MenuRecord* holder = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, flags, &holder, &index)) return false;
    // Read before the erase, which destroys the item and the handle in it.
    HMENU popup = IsPopup(holder->items[index]) ? holder->items[index].popup : 0;
    holder->items.erase(holder->items.begin() + static_cast<std::ptrdiff_t>(index));
    MenuChanged(holder->handle);
    // The item is already gone, so the parent no longer names the popup when it is destroyed. With
    // `destroyPopup` false the popup lives on and is the caller's to destroy.
    if (destroyPopup && popup) DestroyMenu(popup);
    return true;
}

// Builds popups before the items that hold them, and gives either the whole tree or 0. `depth` is
// 1 for the outermost menu; a popup nested beyond res::kMaxMenuDepth makes the whole build fail.
HMENU BuildMenu(const std::vector<res::MenuItemTemplate>& items, bool popup, int depth) {
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    if (!menu) return 0;
    for (const res::MenuItemTemplate& t : items) {
        UINT flags = t.flags & ~static_cast<UINT>(MF_POPUP);
        UINT id = t.id;
        if (t.flags & MF_POPUP) {
            HMENU sub = depth < res::kMaxMenuDepth ? BuildMenu(t.items, true, depth + 1) : 0;
            if (!sub) {
                DestroyMenu(menu);
                return 0;
            }
            flags |= MF_POPUP;
            id = sub;
        }
        if (!AppendMenu(menu, flags, id, (t.flags & MF_SEPARATOR) ? nullptr : t.text.c_str())) {
            // A popup that was not appended has no parent yet, so destroying `menu` would not
            // reach it. Those appended earlier go with `menu`.
            if (t.flags & MF_POPUP) DestroyMenu(static_cast<HMENU>(id));
            DestroyMenu(menu);
            return 0;
        }
    }
    return menu;
}

// The windows whose menu bar shows `menu` lose it (a window on its way out
// is sent nothing more).
void ForgetInWindows(HMENU menu) {
    // Walks a copy and looks each window up again, so that changes to the desktop's list during
    // RecalcClientRect cannot upset the loop.
    std::vector<HWND> tops = wm::DesktopRecord().children;
    for (HWND top : tops) {
        wm::WindowRecord* w = wm::FindWindowRecord(top);
        if (!w || w->menu != menu) continue;
        // Cleared before the recalculation, so that the window is measured without the menu.
        w->menu = 0;
        if (!w->destroying) wm::RecalcClientRect(top);
    }
}

// Loads a class menu for CreateWindow and frees a window's menu at its
// destruction.
HMENU LoadClassMenu(HINSTANCE instance, LPCSTR name) { return LoadMenu(instance, name); }

void DestroyWindowMenu(HMENU menu) { DestroyMenu(menu); }

}  // namespace

// Handle 0x4005 names slot 5; a freed slot yields null. Records are allocated one by one, so the
// pointer survives growth of the table and lasts until the menu is destroyed.
MenuRecord* FindMenu(HMENU menu) {
    MenuTable& t = table();
    if (menu < kFirstMenuHandle) return nullptr;
    size_t slot = menu - kFirstMenuHandle;
    return slot < t.slots.size() ? t.slots[slot].get() : nullptr;
}

// Writes `holder` and `index` only on success; either may be null. The returned pointer goes stale
// once items are inserted into or erased from the holder.
MenuItem* FindItem(HMENU menu, UINT position, UINT flags, MenuRecord** holder, size_t* index) {
    MenuRecord* m = FindMenu(menu);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (position >= m->items.size()) return nullptr;
        if (holder) *holder = m;
        if (index) *index = position;
        return &m->items[position];
    }
    // By command: this menu's items first, then the popups in order.
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& item = m->items[i];
        // Separators have id 0 and are skipped, so a search for command 0 cannot land on one.
        if (!IsPopup(item) && !IsSeparator(item) && item.id == static_cast<WORD>(position)) {
            if (holder) *holder = m;
            if (index) *index = i;
            return &item;
        }
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (!IsPopup(m->items[i])) continue;
        HMENU popup = m->items[i].popup;
        if (popup == menu) continue;
        // A popup that has been destroyed on its own simply gives null here, and the search goes
        // on with the next one.
        if (MenuItem* found = FindItem(popup, position, flags, holder, index)) return found;
    }
    return nullptr;
}

// Expects code page 1252: 0xE9 becomes 0xC9, and 0x9A becomes 0x8A.
unsigned char FoldUpper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    // Code page 1252: a grave .. thorn map 32 down (not the division sign);
    // s, oe and z with caron, and y with diaeresis have their own places.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
    // Subtracting 0x20 would give 0xDF, the sharp s, instead of the capital.
    if (c == 0xFF) return 0x9F;
    return c;
}

// The loop stops one short of the end, so a trailing "&" marks nothing and an empty text gives 0.
unsigned char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            // Steps over the second "&", so that it cannot start a mark: "&&&x" skips the pair and
            // returns 'X'.
            ++i;
            continue;
        }
        return FoldUpper(static_cast<unsigned char>(text[i + 1]));
    }
    return 0;
}

void InstallMenuHooks() {
    // Static because SetMenuHooks is given its address, which must stay valid after this function
    // returns.
    static const wm::MenuHooks hooks = [] {
        wm::MenuHooks h;
        h.loadClassMenu = LoadClassMenu;
        h.destroyMenu = DestroyWindowMenu;
        h.menuBarHeight = [](HWND, HMENU menu, int width) {
            // A handle that names no menu shows an empty bar, one row high.
            MenuRecord* m = FindMenu(menu);
            if (!m) return static_cast<int>(GetSystemMetrics(SM_CYMENU));
            int height = 0;
            LayoutBar(*m, width, &height);
            return height;
        };
        return h;
    }();
    wm::SetMenuHooks(&hooks);
}

}  // namespace menus

using namespace menus;

extern "C" {

HMENU CreateMenu(void) { return NewMenu(); }

// The same kind of record as CreateMenu makes; whether it is a bar or a popup depends on where it
// is used.
HMENU CreatePopupMenu(void) { return NewMenu(); }

BOOL IsMenu(HMENU menu) { return FindMenu(menu) ? TRUE : FALSE; }

BOOL DestroyMenu(HMENU menu) {
    MenuTable& t = table();
    MenuRecord* m = FindMenu(menu);
    if (!m) return FALSE;
    // Told first, while the record can still be looked up.
    MenuDestroyed(menu);
    // Copied out because the record is freed before its popups are.
    std::vector<HMENU> popups;
    for (const MenuItem& item : m->items) {
        if (IsPopup(item)) popups.push_back(item.popup);
    }
    size_t slot = menu - kFirstMenuHandle;
    // Emptied before the recursion, so a popup reached a second time is no longer found and the
    // call returns FALSE.
    t.slots[slot].reset();
    t.freed.push_back(slot);
    for (HMENU popup : popups) DestroyMenu(popup);
    ForgetInWindows(menu);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idNewItem, LPCSTR item) {
    return Insert(menu, Where::kAppend, 0, flags, idNewItem, item) ? TRUE : FALSE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idNewItem, LPCSTR item) {
    // MF_BYCOMMAND is zero, so it can only be recognised by the absence of MF_BYPOSITION.
    Where where = (flags & MF_BYPOSITION) ? Where::kByPosition : Where::kByCommand;
    return Insert(menu, where, position, flags, idNewItem, item) ? TRUE : FALSE;
}

// Replaces the whole item in place: flags, id, popup and text not passed again are lost, except
// the highlight. The old item stays untouched if a check fails.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idNewItem, LPCSTR item) {
    MenuRecord* holder = nullptr;
    size_t index = 0;
    MenuItem* old = FindItem(menu, position, flags, &holder, &index);
    if (!old) return FALSE;
    MenuItem changed;
    if (!MakeItem(flags, idNewItem, item, &changed)) return FALSE;
    if (changed.popup && Contains(changed.popup, holder->handle)) return FALSE;
    HMENU oldPopup = IsPopup(*old) ? old->popup : 0;
    changed.flags |= old->flags & MF_HILITE;
    *old = changed;
    // Copied so that the record need not be read after DestroyMenu.
    HMENU holderHandle = holder->handle;
    // Passing the same popup again keeps it alive; a replaced one is destroyed.
    if (oldPopup && oldPopup != changed.popup) DestroyMenu(oldPopup);
    MenuChanged(holderHandle);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, true) ? TRUE : FALSE;
}

// Unlike DeleteMenu, leaves the item's popup alive for the caller to reuse or destroy.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, false) ? TRUE : FALSE;
}

HMENU GetMenu(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !wm::IsTopLevel(*w)) return 0;
    return w->menu;
}

// Menu 0 takes the bar away. The previous menu is not destroyed and stays with the caller.
BOOL SetMenu(HWND window, HMENU menu) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !wm::IsTopLevel(*w) || w->destroying) return FALSE;
    if (menu != 0 && !FindMenu(menu)) return FALSE;
    w->menu = menu;
    wm::RecalcClientRect(window);
    DrawMenuBar(window);
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int16_t position) {
    // A negative position becomes 0xFFFF, which is beyond kMaxItems and so finds nothing.
    MenuItem* item = FindItem(menu, static_cast<UINT>(position < 0 ? 0xFFFF : position), MF_BYPOSITION,
                              nullptr, nullptr);
    return item && IsPopup(*item) ? item->popup : 0;
}

int16_t GetMenuItemCount(HMENU menu) {
    MenuRecord* m = FindMenu(menu);
    return m ? static_cast<int16_t>(m->items.size()) : -1;
}

// Returns 0xFFFF for a popup or a missing item, and 0 for a separator.
UINT GetMenuItemID(HMENU menu, int16_t position) {
    MenuItem* item = FindItem(menu, static_cast<UINT>(position < 0 ? 0xFFFF : position), MF_BYPOSITION,
                              nullptr, nullptr);
    if (!item || IsPopup(*item)) return 0xFFFFu;
    return item->id;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    MenuItem* item = FindItem(menu, id, flags, nullptr, nullptr);
    if (!item) return 0xFFFFu;
    UINT state = item->flags & (kStateBits | kKindBits | kBreakBits);
    if (IsPopup(*item)) {
        MenuRecord* popup = FindMenu(item->popup);
        // Capped at 255 to fit the high byte. A popup with 3 items and no state bits gives 0x0310:
        // the count, then MF_POPUP.
        size_t count = popup ? std::min<size_t>(popup->items.size(), 255) : 0;
        return static_cast<UINT>((count << 8) | (state & 0xFF));
    }
    return state;
}

int16_t GetMenuString(HMENU menu, UINT id, LPSTR buffer, int16_t size, UINT flags) {
    // Emptied first, so the caller has a valid string even when no item is found.
    if (buffer && size > 0) buffer[0] = '\0';
    MenuItem* item = FindItem(menu, id, flags, nullptr, nullptr);
    if (!item || !buffer || size <= 0) return 0;
    // Leaves room for the terminating null: "&Open" with size 4 is copied as "&Op" and returns 3.
    size_t n = std::min(item->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, item->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

// `enable` carries both the lookup mode and the new state. Returns the previous gray and disabled
// bits, so 0 means the item was enabled and -1 that there is none.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    MenuRecord* holder = nullptr;
    MenuItem* item = FindItem(menu, id, enable, &holder, nullptr);
    if (!item) return -1;
    UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) |
                  (enable & (MF_GRAYED | MF_DISABLED));
    MenuChanged(holder->handle);
    return static_cast<BOOL>(old);
}

// Works like EnableMenuItem on the check mark: returns MF_CHECKED or 0 as it was before, or -1
// without an item.
BOOL CheckMenuItem(HMENU menu, UINT id, UINT check) {
    MenuRecord* holder = nullptr;
    MenuItem* item = FindItem(menu, id, check, &holder, nullptr);
    if (!item) return -1;
    UINT old = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    MenuChanged(holder->handle);
    return static_cast<BOOL>(old);
}

BOOL HiliteMenuItem(HWND window, HMENU menu, UINT id, UINT hilite) {
    MenuItem* item = FindItem(menu, id, hilite, nullptr, nullptr);
    if (!item) return FALSE;
    item->flags = (item->flags & ~static_cast<UINT>(MF_HILITE)) | (hilite & MF_HILITE);
    // The frame is redrawn only when `menu` itself is the window's bar, not one of its popups.
    if (GetMenu(window) == menu) wm::RedrawFrame(window);
    MenuChanged(menu);
    return TRUE;
}

void DrawMenuBar(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !wm::IsTopLevel(*w)) return;
    // The bar may have gained or lost rows.
    wm::RecalcClientRect(window);
    wm::RedrawFrame(window);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    // The shared pointer keeps the template alive while BuildMenu reads its items.
    std::shared_ptr<const res::MenuTemplate> t = resources::FindMenuTemplate(instance, name);
    return t ? BuildMenu(t->items, false, 1) : 0;
}

HMENU LoadMenuIndirect(const void* menuTemplate) {
    if (!menuTemplate) return 0;
    const char* text = static_cast<const char*>(menuTemplate);
    res::MenuTemplate t;
    std::string error;
    // The template is menu text, read up to its null or 1,048,576 bytes. The parser's message is
    // dropped; the caller only sees 0.
    if (!resources::ParseMenuText(std::string_view(text, strnlen(text, 1u << 20)), &t, &error)) return 0;
    return BuildMenu(t.items, false, 1);
}

}  // extern "C"
