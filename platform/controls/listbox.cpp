// The "LISTBOX" class: a scrolling list of text items with single,
// multiple (LBS_MULTIPLESEL) or extended (LBS_EXTENDEDSEL) selection.
//
// Items live in a pool of records; the list's order is a vector of pool
// slots, so that inserting into a long sorted list moves 4-byte numbers
// only. Sorted lists (LBS_SORT) insert by binary search with the
// case-insensitive comparison of lstrcmpi; an item equal to others goes
// after them. Only the visible items are drawn.
//
// Invariants:
//  1. 0 <= top <= max(0, count - page), where page is the number of whole
//     items the client area shows (at least 1).
//  2. Single selection: current is -1 or a valid index. Multiple
//     selection: each item's own flag says whether it is selected, and
//     current is unused.
//  3. caret and anchor are valid indexes whenever the list is not empty
//     (they start at 0).
//  4. While redrawing is off (WM_SETREDRAW FALSE) the list neither paints
//     nor touches its scroll bar; turning it on again repaints all and sets
//     the scroll bar.
//
// Notifications (LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS) go
// to the parent only with LBS_NOTIFY and only for what the user does; a
// program's own LB_ messages are not echoed back.
#include "controls/controls_internal.h"

#include <cstring>

namespace controls {

namespace {

// Turns window messages into changes of one ListBoxState per window: ListBoxProc fetches the state
// and passes it to a handler, which alters items, selection or scroll position and asks for a
// repaint through Redraw. Changes in the item count end in ItemsChanged, which brings top, the
// picture and the scroll bar back in step. A mouse press opens a tracking phase that moves and
// timer ticks continue and EndTracking closes, sending the selection notice. Messages to the
// parent can run program code that alters the list or destroys the window, so several handlers
// test IsWindow or the index again afterwards.
constexpr int kMaxItems = 32767;
constexpr int kTextMargin = 2;
constexpr int kDefaultTabDialogUnits = 32;
constexpr UINT kScrollTimer = 1;
constexpr UINT kScrollDelay = 100;

// One pooled record. The selected flag counts only in multiple and extended lists; a
// single-selection list goes by ListBoxState::current. In an owner-drawn list without strings the
// text stays empty and data carries the program's value.
struct Item {
    std::string text;
    DWORD data = 0;
    bool selected = false;
};

enum class Selection { kSingle, kMultiple, kExtended };

// The state of one list window. The handlers share it through a shared_ptr, so a handler that
// holds a reference can go on reading it after a message to the parent has destroyed the window.
class ListBoxState : public ControlState {
public:
    std::vector<Item> pool;
    // Slots of removed items, reused from the back by StoreAt, so the pool grows only when no slot
    // is free.
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> order;  // index in the list -> pool slot
    // Lets Find use a binary search. Insertions that break the order clear it, and it becomes true
    // again only when the list is empty.
    bool inOrder = true;          // the items stand in sorted order

    int current = -1;  // single selection
    int caret = 0;
    int anchor = 0;
    int top = 0;

    bool redraw = true;
    HFONT font = 0;
    FontMetrics metrics;
    int itemHeight = 16;
    std::vector<int16_t> tabStops;  // dialog units; empty: every 32
    // The width in pixels that can be scrolled sideways, set by the program; it is not worked out
    // from the items' texts.
    int horizontalExtent = 0;
    int horizontalOffset = 0;
    // Whether the list was made with scroll bars: a bar hidden for want of
    // anything to scroll clears its style bit, so the wish is kept here.
    bool verticalBar = false;
    bool horizontalBar = false;
    // Remembering the range avoids setting it again on each scroll. The value -1 can't be a real
    // range, so it forces the next UpdateScrollBars to apply one.
    int appliedScrollMax = -1;  // the vertical range last given to the scroll bar
    int appliedHorizontalMax = -1;

    bool tracking = false;         // the left button is down in the list
    bool trackToggles = false;     // a Ctrl press in an extended list: no drag
    // Collects whether the press or a later drag changed the selection, so that EndTracking can
    // report it once on release.
    bool changedWhileTracking = false;

    int count() const { return static_cast<int>(order.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    // Goes from list index to pool slot to record. The index must be valid, and the reference
    // lasts only until the pool grows or is cleared.
    Item& at(int index) { return pool[order[static_cast<size_t>(index)]]; }
    const Item& at(int index) const { return pool[order[static_cast<size_t>(index)]]; }
};

using State = std::shared_ptr<ListBoxState>;

// ---- Styles -------------------------------------------------------------------

Selection SelectionOf(HWND window) {
    DWORD style = StyleOf(window);
    if (style & LBS_EXTENDEDSEL) return Selection::kExtended;
    if (style & LBS_MULTIPLESEL) return Selection::kMultiple;
    return Selection::kSingle;
}

bool IsMulti(HWND window) { return SelectionOf(window) != Selection::kSingle; }
bool IsOwnerDraw(HWND window) { return (StyleOf(window) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// A list that isn't owner-drawn has strings whatever its LBS_HASSTRINGS bit says; only an
// owner-drawn one needs the bit.
bool HasStrings(HWND window) { return !IsOwnerDraw(window) || (StyleOf(window) & LBS_HASSTRINGS); }
bool Notifies(HWND window) { return (StyleOf(window) & LBS_NOTIFY) != 0; }

// ---- Geometry -------------------------------------------------------------------

int PageOf(HWND window, const ListBoxState& s) {
    return std::max(1, Height(ClientRectOf(window)) / std::max(1, s.itemHeight));
}

int MaxTop(HWND window, const ListBoxState& s) { return std::max(0, s.count() - PageOf(window, s)); }

// An item above top gets a negative y and one below the page lies past the client area; nothing is
// clipped here.
RECT ItemRect(HWND window, const ListBoxState& s, int index) {
    RECT client = ClientRectOf(window);
    int y = (index - s.top) * s.itemHeight;
    return MakeRect(client.left, client.top + y, client.right, client.top + y + s.itemHeight);
}

// The item under a point of the client area, clamped to the list.
int ItemAt(const ListBoxState& s, int y) {
    if (s.count() == 0) return -1;
    // Any y above the client area means the row just before top. Plain division would turn -5 / 16
    // into 0 and name the top item, and a drag upwards would then never scroll.
    int row = y < 0 ? -1 : y / std::max(1, s.itemHeight);
    return std::clamp(s.top + row, 0, s.count() - 1);
}

// Returns -1 for an empty list, where the stored caret of 0 names no item. Callers use this form
// when they need an index they can look up.
int Caret(const ListBoxState& s) { return s.count() == 0 ? -1 : std::clamp(s.caret, 0, s.count() - 1); }

// ---- Redrawing and the scroll bars --------------------------------------------------

void Redraw(HWND window, const ListBoxState& s) {
    if (s.redraw) InvalidateRect(window, nullptr, FALSE);
}

// Brings both bars in line with the item count, page size and offsets. A range is sent only when
// it differs from the last one applied, while the position is sent on each call.
void UpdateScrollBars(HWND window, ListBoxState& s) {
    if (!s.redraw) return;
    DWORD style = StyleOf(window);
    if (s.verticalBar) {
        int maxTop = MaxTop(window, s);
        bool keep = (style & LBS_DISABLENOSCROLL) != 0;
        if (maxTop != s.appliedScrollMax) {
            // Stored before the calls below because showing or hiding a bar can resize the client
            // area, and the WM_SIZE that follows comes back into this function. The nested call
            // then compares against the new value.
            s.appliedScrollMax = maxTop;
            if (maxTop > 0) {
                SetScrollRange(window, SB_VERT, 0, static_cast<int16_t>(maxTop), FALSE);
                if (keep) EnableScrollBar(window, SB_VERT, ESB_ENABLE_BOTH);
            } else if (keep) {
                // An empty range would hide the bar, so a list with LBS_DISABLENOSCROLL gets the
                // range 0 to 1 and a disabled bar instead.
                SetScrollRange(window, SB_VERT, 0, 1, FALSE);
                EnableScrollBar(window, SB_VERT, ESB_DISABLE_BOTH);
            } else {
                SetScrollRange(window, SB_VERT, 0, 0, FALSE);
            }
        }
        if (IsWindow(window)) SetScrollPos(window, SB_VERT, static_cast<int16_t>(s.top), TRUE);
    }
    if (s.horizontalBar && IsWindow(window)) {
        int maxOffset = std::max(0, s.horizontalExtent - Width(ClientRectOf(window)));
        // A wider window or a smaller extent can leave the old offset past the end. With an extent
        // of 300 and a client width of 250, an offset of 80 drops to 50.
        s.horizontalOffset = std::clamp(s.horizontalOffset, 0, maxOffset);
        if (maxOffset != s.appliedHorizontalMax) {
            s.appliedHorizontalMax = maxOffset;
            SetScrollRange(window, SB_HORZ, 0, static_cast<int16_t>(std::min(maxOffset, 32767)), FALSE);
        }
        if (IsWindow(window)) SetScrollPos(window, SB_HORZ, static_cast<int16_t>(s.horizontalOffset), TRUE);
    }
}

// Accepts any number and clamps it, so callers can pass top - 1 or the item count without
// checking. Nothing is redrawn when the clamped value is the present one.
void SetTop(HWND window, ListBoxState& s, int top) {
    top = std::clamp(top, 0, MaxTop(window, s));
    if (top == s.top) return;
    s.top = top;
    Redraw(window, s);
    UpdateScrollBars(window, s);
}

// Scrolls as little as possible. With top 3 and a page of 5, items 3 to 7 are whole; index 12
// moves top to 8, which makes it the last row, while index 1 makes it the first.
void EnsureVisible(HWND window, ListBoxState& s, int index) {
    if (!s.valid(index)) return;
    int page = PageOf(window, s);
    if (index < s.top) {
        SetTop(window, s, index);
    } else if (index >= s.top + page) {
        SetTop(window, s, index - page + 1);
    }
}

// After the number of items changed.
void ItemsChanged(HWND window, ListBoxState& s) {
    // Top is clamped directly instead of through SetTop, which would return early when top stays
    // the same, although the items on show may have changed.
    s.top = std::clamp(s.top, 0, MaxTop(window, s));
    Redraw(window, s);
    UpdateScrollBars(window, s);
}

// ---- Item storage -------------------------------------------------------------------

void StoreAt(ListBoxState& s, int index, std::string_view text, DWORD data) {
    uint32_t slot;
    if (!s.freeSlots.empty()) {
        slot = s.freeSlots.back();
        s.freeSlots.pop_back();
        // The whole record is replaced, so a reused slot can't pass on the selection flag or data
        // of the item that was there before.
        s.pool[slot] = Item{std::string(text), data, false};
    } else {
        slot = static_cast<uint32_t>(s.pool.size());
        s.pool.push_back(Item{std::string(text), data, false});
    }
    s.order.insert(s.order.begin() + index, slot);
    // Items from index on move down by one, and the selection follows its item: with current = 3,
    // an insertion at 3 makes it 4. A current of -1 is below any index and stays.
    if (s.current >= index) ++s.current;
    // The count already includes the new item. For the first item, caret and anchor must stay at
    // 0; shifting them to 1 would point past the end.
    if (s.count() > 1) {
        if (s.caret >= index) ++s.caret;
        if (s.anchor >= index) ++s.anchor;
    }
}

// Must be called while the item is still in the list, because it reads the item's data for the
// message. It does nothing for lists that aren't owner-drawn.
void TellDeleted(HWND window, const ListBoxState& s, int index) {
    HWND parent = ParentOf(window);
    if (!parent || !IsOwnerDraw(window)) return;
    DELETEITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemID = static_cast<UINT>(index);
    item.hwndItem = window;
    item.itemData = s.at(index).data;
    SendMessage(parent, WM_DELETEITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// Takes a valid index and frees its slot; other slots keep their numbers, so the rest of the order
// stays true. Top is left alone until ItemsChanged clamps it.
void RemoveAt(ListBoxState& s, int index) {
    uint32_t slot = s.order[static_cast<size_t>(index)];
    // Assigning an empty record drops the text now, not when the slot is used again.
    s.pool[slot] = Item{};
    s.freeSlots.push_back(slot);
    s.order.erase(s.order.begin() + index);
    // Deleting the selected item leaves a single-selection list with no selection; it doesn't pass
    // to a neighbour.
    if (s.current == index) {
        s.current = -1;
    } else if (s.current > index) {
        --s.current;
    }
    // A caret on the deleted item keeps its number and so lands on the item that followed. If the
    // last of 5 items goes, the caret 4 is clamped to 3 below.
    if (s.caret > index) --s.caret;
    if (s.anchor > index) --s.anchor;
    s.caret = std::clamp(s.caret, 0, std::max(0, s.count() - 1));
    s.anchor = std::clamp(s.anchor, 0, std::max(0, s.count() - 1));
    if (s.count() == 0) s.inOrder = true;
}

// Forgets the items without telling the parent; ResetContent sends the delete messages first.
// Redrawing, font, item height and tab stops stay as they are.
void Clear(ListBoxState& s) {
    s.pool.clear();
    s.freeSlots.clear();
    s.order.clear();
    s.inOrder = true;
    s.current = -1;
    s.caret = 0;
    s.anchor = 0;
    s.top = 0;
}

// The first index whose item sorts after `text` (equal items stay first).
int SortedPosition(const ListBoxState& s, std::string_view text) {
    int low = 0, high = s.count();
    while (low < high) {
        int mid = low + (high - low) / 2;
        // The test <= steps past equal items, so a new one goes after them: inserting "b" into
        // "a", "B", "c" gives 2.
        if (CompareNoCase(s.at(mid).text, text) <= 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// The first index whose item does not sort before `text`.
int LowerBound(const ListBoxState& s, std::string_view text) {
    int low = 0, high = s.count();
    while (low < high) {
        int mid = low + (high - low) / 2;
        if (CompareNoCase(s.at(mid).text, text) < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// A prefix match accepts longer items, so "ab" finds "Abacus"; an exact match needs the whole text
// to be equal apart from case.
bool Matches(const Item& item, std::string_view text, bool exact) {
    return exact ? CompareNoCase(item.text, text) == 0 : StartsWithNoCase(item.text, text);
}

// LB_FINDSTRING and LB_FINDSTRINGEXACT: from the item after `start` to the
// end, then from the top up to `start`; -1 (or an index past the end)
// searches from the top.
int Find(const ListBoxState& s, int start, std::string_view text, bool exact) {
    int n = s.count();
    if (n == 0) return LB_ERR;
    if (start < 0 || start >= n) start = -1;
    // The shortcut serves only searches from the top. From another start the answer is the next
    // match after that item, which isn't always the first one in the list.
    if (start == -1 && s.inOrder) {
        // A sorted list holds the matches together from the lower bound on.
        int i = LowerBound(s, text);
        return i < n && Matches(s.at(i), text, exact) ? i : LB_ERR;
    }
    // The start item is tried last: with n = 5 and start = 3 the order is 4, 0, 1, 2, 3. A start
    // of -1 gives 0 to 4.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (Matches(s.at(i), text, exact)) return i;
    }
    return LB_ERR;
}

// ---- Selection ----------------------------------------------------------------------

bool IsSelected(const ListBoxState& s, bool multi, int index) {
    return multi ? s.at(index).selected : s.current == index;
}

// Sets the selection flag of [first, last]; true when anything changed.
bool SelectRange(ListBoxState& s, int first, int last, bool select) {
    if (s.count() == 0) return false;
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, s.count() - 1);
    bool changed = false;
    for (int i = first; i <= last; ++i) {
        Item& item = s.at(i);
        if (item.selected != select) {
            item.selected = select;
            changed = true;
        }
    }
    return changed;
}

bool DeselectAll(ListBoxState& s) { return SelectRange(s, 0, s.count() - 1, false); }

// An index of -1 clears the selection but leaves the caret, so the keyboard goes on from the same
// place. The caller checks the range.
bool SelectSingle(ListBoxState& s, int index) {
    if (s.current == index) return false;
    s.current = index;
    if (index >= 0) s.caret = index;
    return true;
}

// Moves the caret where the user went with a key or a typed letter and
// applies the selection rules of the list's kind; true when the selection
// changed.
bool MoveByKey(HWND window, ListBoxState& s, int target) {
    if (s.count() == 0) return false;
    target = std::clamp(target, 0, s.count() - 1);
    bool changed = false;
    switch (SelectionOf(window)) {
        case Selection::kSingle:
            changed = SelectSingle(s, target);
            break;
        // In a multiple-selection list the keys only move the caret; the space key changes the
        // selection, in OnKeyDown.
        case Selection::kMultiple:
            break;
        case Selection::kExtended:
            // Shift selects from the fixed anchor to the target, so going back shortens the range:
            // with the anchor at 3, reaching 6 and then 5 leaves 3 to 5. Ctrl moves the caret
            // alone.
            if (KeyDown(VK_SHIFT)) {
                changed = DeselectAll(s);
                // SelectRange stands left of || so that it runs even when DeselectAll has already
                // reported a change.
                changed = SelectRange(s, s.anchor, target, true) || changed;
            } else if (!KeyDown(VK_CONTROL)) {
                changed = DeselectAll(s);
                changed = SelectRange(s, target, target, true) || changed;
                s.anchor = target;
            }
            break;
    }
    s.caret = target;
    Redraw(window, s);
    // The caret is set first, so it stands at the target even if scrolling has nothing to do or
    // the selection did not change.
    EnsureVisible(window, s, target);
    return changed;
}

void NotifySelectionChange(HWND window) {
    if (Notifies(window)) NotifyParent(window, static_cast<WORD>(LBN_SELCHANGE));
}

// ---- Drawing --------------------------------------------------------------------------

int TabWidthPixels(const ListBoxState& s, int dialogUnits) {
    return dialogUnits * s.metrics.averageWidth / 4;
}

// The x of the tab stop after `x` (relative to the text's origin).
int NextTabStop(const ListBoxState& s, int x) {
    if (s.tabStops.size() <= 1) {
        int every = TabWidthPixels(s, s.tabStops.empty() ? kDefaultTabDialogUnits : s.tabStops[0]);
        // A width of 0 would divide by zero below, so such a tab takes no room at all.
        if (every <= 0) return x;
        return (x / every + 1) * every;
    }
    // With several stops the first one beyond x is taken, which relies on the program giving them
    // in rising order. After the last stop a tab adds nothing.
    for (int16_t stop : s.tabStops) {
        int px = TabWidthPixels(s, stop);
        if (px > x) return px;
    }
    return x;
}

void DrawItemText(HDC dc, const ListBoxState& s, const std::string& text, int x, int y, bool tabs) {
    // Without LBS_USETABSTOPS the text goes out in one call, tab characters included. The length
    // is capped to kMaxControlText before it is narrowed to 16 bits.
    if (!tabs) {
        TextOut(dc, static_cast<int16_t>(x), static_cast<int16_t>(y), text.data(),
                static_cast<int16_t>(std::min<size_t>(text.size(), kMaxControlText)));
        return;
    }
    int pen = 0;
    size_t start = 0;
    // Draws the pieces between tabs one by one and moves the pen by their character widths. The
    // test is <= so that a text ending in a tab makes one last round with an empty piece and
    // leaves by the break.
    while (start <= text.size()) {
        size_t tab = text.find('\t', start);
        size_t end = tab == std::string::npos ? text.size() : tab;
        if (end > start) {
            TextOut(dc, static_cast<int16_t>(x + pen), static_cast<int16_t>(y), text.data() + start,
                    static_cast<int16_t>(std::min<size_t>(end - start, kMaxControlText)));
            for (size_t i = start; i < end; ++i) pen += s.metrics.width(static_cast<unsigned char>(text[i]));
        }
        if (tab == std::string::npos) break;
        // The pen is relative to the text's origin, without margin or scroll offset, so the tab
        // columns keep their distance from the text when the list scrolls sideways.
        pen = NextTabStop(s, pen);
        start = tab + 1;
    }
}

// Hands the drawing of one row to the parent, with the same DC and the selection and focus as
// state bits. Without a parent nothing is drawn.
void DrawOwnerItem(HWND window, const ListBoxState& s, HDC dc, int index, const RECT& r, bool selected,
                   bool focused) {
    HWND parent = ParentOf(window);
    if (!parent) return;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (selected ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = r;
    item.itemData = s.at(index).data;
    SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND window, const ListBoxState& s, WPARAM wParam) {
    PaintScope paint(window, wParam, s.font);
    HDC dc = paint.dc();
    if (!dc || !s.redraw) return;
    RECT client = ClientRectOf(window);
    HBRUSH background = AskParentColors(window, dc, CTLCOLOR_LISTBOX);
    // The colours are read from the DC after AskParentColors, so whatever it left there applies to
    // unselected items. A disabled list takes the system's grey for its text instead.
    COLORREF text = IsWindowEnabled(window) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    COLORREF back = GetBkColor(dc);
    FillWith(dc, client, background);
    if (!IsWindow(window)) return;

    const bool multi = IsMulti(window);
    const bool focused = HasFocus(window);
    const bool tabs = (StyleOf(window) & LBS_USETABSTOPS) != 0;
    const bool owner = IsOwnerDraw(window);
    const int caret = Caret(s);
    // The extra row covers an item cut off at the bottom: 100 pixels of 16-pixel items hold 6
    // whole rows and part of a seventh.
    const int rows = Height(client) / std::max(1, s.itemHeight) + 1;
    const int last = std::min(s.count(), s.top + rows);
    for (int i = s.top; i < last; ++i) {
        RECT r = ItemRect(window, s, i);
        bool selected = IsSelected(s, multi, i);
        bool hasFocus = focused && i == caret;
        if (owner) {
            DrawOwnerItem(window, s, dc, i, r, selected, hasFocus);
            // The parent's WM_DRAWITEM handler may have destroyed the window; going on would draw
            // for a window that is gone.
            if (!IsWindow(window)) return;
            continue;
        }
        if (selected) {
            FillSolid(dc, r, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        } else {
            // Both colours are set again for each unselected item because a selected one before it
            // has changed them in the DC.
            SetTextColor(dc, text);
            SetBkColor(dc, back);
        }
        SetBkMode(dc, TRANSPARENT);
        DrawItemText(dc, s, s.at(i).text, r.left + kTextMargin - s.horizontalOffset, r.top, tabs);
        if (hasFocus) DrawFocusRect(dc, &r);
    }
    // An empty list with the focus shows where its first item would be.
    if (focused && s.count() == 0 && !owner) {
        RECT r = MakeRect(client.left, client.top, client.right, client.top + s.itemHeight);
        DrawFocusRect(dc, &r);
    }
}

// ---- Messages of the list -------------------------------------------------------------

LRESULT AddString(HWND window, ListBoxState& s, LPARAM lParam) {
    // The limit keeps indexes within a signed 16-bit number, the form in which the messages carry
    // them; the last possible index is 32766.
    if (s.count() >= kMaxItems) return LB_ERRSPACE;
    bool strings = HasStrings(window);
    std::string_view text = strings ? TextArgument(lParam) : std::string_view();
    // Without strings lParam is the program's own value and not a pointer, so it goes into data
    // and the text stays empty.
    DWORD data = strings ? 0 : static_cast<DWORD>(lParam);
    int index = (strings && (StyleOf(window) & LBS_SORT)) ? SortedPosition(s, text) : s.count();
    if (index != s.count() && !(StyleOf(window) & LBS_SORT)) s.inOrder = false;
    // An unsorted list filled in rising order still counts as ordered. Comparing with the last
    // item is enough, since the new one is appended.
    if (!(StyleOf(window) & LBS_SORT) && s.count() > 0 && CompareNoCase(s.at(s.count() - 1).text, text) > 0)
        s.inOrder = false;
    StoreAt(s, index, text, data);
    ItemsChanged(window, s);
    return index;
}

// Inserts at the given place without looking at LBS_SORT. An index of -1 appends, and the count
// itself is also accepted.
LRESULT InsertString(HWND window, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    int index = static_cast<int16_t>(wParam);
    if (index == -1) index = s.count();
    if (index < 0 || index > s.count()) return LB_ERR;
    if (s.count() >= kMaxItems) return LB_ERRSPACE;
    bool strings = HasStrings(window);
    std::string_view text = strings ? TextArgument(lParam) : std::string_view();
    DWORD data = strings ? 0 : static_cast<DWORD>(lParam);
    // Only the two neighbours matter: a list that was in order stays so if the new text fits
    // between them. Putting "b" between "a" and "c" keeps the flag, "d" there clears it.
    if ((index > 0 && CompareNoCase(s.at(index - 1).text, text) > 0) ||
        (index < s.count() && CompareNoCase(text, s.at(index).text) > 0)) {
        s.inOrder = false;
    }
    StoreAt(s, index, text, data);
    ItemsChanged(window, s);
    return index;
}

LRESULT DeleteString(HWND window, const State& s, WPARAM wParam) {
    int index = static_cast<int16_t>(wParam);
    if (!s->valid(index)) return LB_ERR;
    TellDeleted(window, *s, index);
    // Checked again because the parent's WM_DELETEITEM handler may have removed items meanwhile.
    if (!s->valid(index)) return LB_ERR;
    RemoveAt(*s, index);
    if (IsWindow(window)) ItemsChanged(window, *s);
    // On success the message returns the number of items left, so 0 means that the last one has
    // gone.
    return s->count();
}

LRESULT ResetContent(HWND window, const State& s) {
    if (IsOwnerDraw(window)) {
        // Runs from the end, and the test against count() ends the loop if the parent's handler
        // has made the list shorter than i.
        for (int i = s->count() - 1; i >= 0 && i < s->count(); --i) TellDeleted(window, *s, i);
    }
    Clear(*s);
    if (IsWindow(window)) ItemsChanged(window, *s);
    return LB_OKAY;
}

// The caller's buffer needs room for the text and its terminating zero, one byte more than
// LB_GETTEXTLEN reports. No size comes with the message, so nothing is cut.
LRESULT GetText(HWND window, const ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    int index = static_cast<int16_t>(wParam);
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (!s.valid(index) || buffer == nullptr || IS_INTRESOURCE(buffer)) return LB_ERR;
    if (!HasStrings(window)) {
        DWORD data = s.at(index).data;
        // A list without strings hands back the item's data value as raw bytes, with no
        // terminating zero.
        std::memcpy(buffer, &data, sizeof data);
        return sizeof data;
    }
    const std::string& text = s.at(index).text;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<LRESULT>(text.size());
}

LRESULT GetTextLength(HWND window, const ListBoxState& s, WPARAM wParam) {
    int index = static_cast<int16_t>(wParam);
    if (!s.valid(index)) return LB_ERR;
    if (!HasStrings(window)) return sizeof(DWORD);
    return static_cast<LRESULT>(s.at(index).text.size());
}

// Selects without sending a notice to the parent. An index of -1 clears the selection and returns
// LB_ERR even though it worked; a bad index returns the same and changes nothing.
LRESULT SetCurSel(HWND window, ListBoxState& s, WPARAM wParam) {
    if (IsMulti(window)) return LB_ERR;
    int index = static_cast<int16_t>(wParam);
    if (index == -1) {
        if (SelectSingle(s, -1)) Redraw(window, s);
        return LB_ERR;
    }
    if (!s.valid(index)) return LB_ERR;
    if (SelectSingle(s, index)) Redraw(window, s);
    EnsureVisible(window, s, index);
    return index;
}

LRESULT GetCurSel(HWND window, const ListBoxState& s) {
    // With several items possibly selected there is no single answer, so the caret item is
    // reported, selected or not.
    if (IsMulti(window)) return Caret(s) < 0 ? LB_ERR : Caret(s);
    return s.current < 0 ? LB_ERR : s.current;
}

LRESULT SetSel(HWND window, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    if (!IsMulti(window)) return LB_ERR;
    int index = static_cast<int16_t>(LOWORD(lParam));
    bool select = wParam != 0;
    // The index -1 stands for the whole list. Caret, anchor and scroll position stay where they
    // are then.
    if (index == -1) {
        if (SelectRange(s, 0, s.count() - 1, select)) Redraw(window, s);
        return LB_OKAY;
    }
    if (!s.valid(index)) return LB_ERR;
    SelectRange(s, index, index, select);
    // Selecting moves caret and anchor to the item, so a later Shift action extends from it;
    // deselecting leaves both.
    if (select) {
        s.caret = index;
        s.anchor = index;
        EnsureVisible(window, s, index);
    }
    Redraw(window, s);
    return LB_OKAY;
}

LRESULT GetSel(HWND window, const ListBoxState& s, WPARAM wParam) {
    int index = static_cast<int16_t>(wParam);
    if (!s.valid(index)) return LB_ERR;
    return IsSelected(s, IsMulti(window), index) ? 1 : 0;
}

LRESULT GetSelCount(HWND window, const ListBoxState& s) {
    if (!IsMulti(window)) return LB_ERR;
    int n = 0;
    for (int i = 0; i < s.count(); ++i) n += s.at(i).selected ? 1 : 0;
    return n;
}

LRESULT GetSelItems(HWND window, const ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    if (!IsMulti(window)) return LB_ERR;
    auto* out = reinterpret_cast<int16_t*>(lParam);
    if (out == nullptr || IS_INTRESOURCE(out)) return wParam == 0 ? 0 : LB_ERR;
    int room = wParam;
    int n = 0;
    // Stops when the caller's array is full, so the result is the number of indexes written, in
    // list order, and may be below LB_GETSELCOUNT.
    for (int i = 0; i < s.count() && n < room; ++i) {
        if (s.at(i).selected) out[n++] = static_cast<int16_t>(i);
    }
    return n;
}

LRESULT SelItemRange(HWND window, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    if (!IsMulti(window)) return LB_ERR;
    // The words are read unsigned, so a high word of 0xFFFF means 65535, which SelectRange clamps
    // to the last item.
    int first = LOWORD(lParam), last = HIWORD(lParam);
    if (SelectRange(s, first, last, wParam != 0)) Redraw(window, s);
    return LB_OKAY;
}

// Finds by prefix and then goes through the same setters as the program's own messages, which also
// bring the item into view. In a multiple or extended list the item is added to the selection and
// the others keep their flags.
LRESULT SelectString(HWND window, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    int found = Find(s, static_cast<int16_t>(wParam), TextArgument(lParam), false);
    if (found == LB_ERR) return LB_ERR;
    if (IsMulti(window)) {
        SetSel(window, s, TRUE, found);
    } else {
        SetCurSel(window, s, static_cast<WPARAM>(found));
    }
    return found;
}

LRESULT SetTabStops(HWND window, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    if (!(StyleOf(window) & LBS_USETABSTOPS)) return FALSE;
    auto* stops = reinterpret_cast<const int16_t*>(lParam);
    // A count of 0 needs no pointer and empties the list of stops, which brings back the default
    // spacing of 32 dialog units.
    if (wParam > 0 && (stops == nullptr || IS_INTRESOURCE(stops))) return FALSE;
    s.tabStops.assign(stops, stops + (wParam > 0 ? wParam : 0));
    Redraw(window, s);
    return TRUE;
}

LRESULT GetItemRect(HWND window, const ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    int index = static_cast<int16_t>(wParam);
    auto* rect = reinterpret_cast<RECT*>(lParam);
    if (!s.valid(index) || rect == nullptr || IS_INTRESOURCE(rect)) return LB_ERR;
    *rect = ItemRect(window, s, index);
    return LB_OKAY;
}

LRESULT SetItemHeight(HWND window, ListBoxState& s, LPARAM lParam) {
    int height = LOWORD(lParam);
    // The same range of 1 to 255 is accepted from the parent in MeasureOwnerItems. It also keeps
    // the divisions by itemHeight away from zero.
    if (height < 1 || height > 255) return LB_ERR;
    s.itemHeight = height;
    ItemsChanged(window, s);
    return LB_OKAY;
}

// Moves the focus item only; selection and anchor stay unchanged.
LRESULT SetCaretIndex(HWND window, ListBoxState& s, WPARAM wParam) {
    int index = static_cast<int16_t>(wParam);
    if (!s.valid(index)) return LB_ERR;
    s.caret = index;
    EnsureVisible(window, s, index);
    Redraw(window, s);
    return LB_OKAY;
}

LRESULT SetRedraw(HWND window, ListBoxState& s, WPARAM wParam) {
    bool on = wParam != 0;
    if (on == s.redraw) return 0;
    s.redraw = on;
    if (on) {
        // Resetting both remembered ranges makes UpdateScrollBars send them again, since the count
        // or the extent may have changed while redrawing was off.
        s.appliedScrollMax = -1;
        s.appliedHorizontalMax = -1;
        UpdateScrollBars(window, s);
        if (IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
    }
    return 0;
}

// A list without LBS_NOINTEGRALHEIGHT shows only whole items: its height is
// cut to a multiple of the item height.
void FitIntegralHeight(HWND window, const ListBoxState& s) {
    if (StyleOf(window) & LBS_NOINTEGRALHEIGHT) return;
    int client = Height(ClientRectOf(window));
    int rows = client / std::max(1, s.itemHeight);
    int extra = client - rows * s.itemHeight;
    // A list lower than one item is left alone, as cutting it would take its height to 0.
    if (rows < 1 || extra <= 0) return;
    RECT frame{};
    GetWindowRect(window, &frame);
    // The surplus is taken from the outer height, so borders and bars keep their size. A client
    // height of 100 with 16-pixel items has 4 pixels too many, and the frame gets 4 lower.
    SetWindowPos(window, 0, 0, 0, static_cast<int16_t>(Width(frame)),
                 static_cast<int16_t>(Height(frame) - extra), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TakeFont(HWND window, ListBoxState& s, HFONT font) {
    s.font = font;
    s.metrics = MeasureFont(font);
    // An owner-drawn list keeps the height its parent or the program chose, whatever the font.
    if (!IsOwnerDraw(window)) s.itemHeight = s.metrics.height;
}

void MeasureOwnerItems(HWND window, ListBoxState& s) {
    HWND parent = ParentOf(window);
    if (!parent || !IsOwnerDraw(window)) return;
    MEASUREITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemWidth = static_cast<UINT>(Width(ClientRectOf(window)));
    // The present height goes out as the proposal, so a parent that doesn't answer leaves it as it
    // was. One answer serves the whole list, as there is a single itemHeight.
    item.itemHeight = static_cast<UINT>(s.itemHeight);
    SendMessage(parent, WM_MEASUREITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    if (item.itemHeight >= 1 && item.itemHeight <= 255) s.itemHeight = static_cast<int>(item.itemHeight);
}

// The order matters: the font gives the first item height, the parent may replace it, and only
// then can the window be cut to whole items and the scroll range be worked out.
void OnCreate(HWND window, const State& s) {
    s->verticalBar = (StyleOf(window) & WS_VSCROLL) != 0;
    s->horizontalBar = (StyleOf(window) & WS_HSCROLL) != 0;
    TakeFont(window, *s, 0);
    MeasureOwnerItems(window, *s);
    if (!IsWindow(window)) return;
    FitIntegralHeight(window, *s);
    UpdateScrollBars(window, *s);
}

void OnSetFont(HWND window, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
    TakeFont(window, s, static_cast<HFONT>(wParam));
    FitIntegralHeight(window, s);
    // A new item height changes the page size, so the largest allowed top changes too.
    s.top = std::clamp(s.top, 0, MaxTop(window, s));
    UpdateScrollBars(window, s);
    if (LOWORD(lParam)) Redraw(window, s);
}

void OnScroll(HWND window, ListBoxState& s, WPARAM code, LPARAM lParam) {
    int page = PageOf(window, s);
    int top = s.top;
    switch (code) {
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        // Paging moves one row less than a page, so one item stays in sight for orientation: with
        // a page of 6, top 10 goes to 15, the row that was last. A page of 1 still moves by 1.
        case SB_PAGEUP: top -= std::max(1, page - 1); break;
        case SB_PAGEDOWN: top += std::max(1, page - 1); break;
        case SB_TOP: top = 0; break;
        // The count is past the largest top on purpose; SetTop clamps it.
        case SB_BOTTOM: top = s.count(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = static_cast<int16_t>(LOWORD(lParam)); break;
        default: return;
    }
    SetTop(window, s, top);
}

void OnHorizontalScroll(HWND window, ListBoxState& s, WPARAM code, LPARAM lParam) {
    int width = Width(ClientRectOf(window));
    int maxOffset = std::max(0, s.horizontalExtent - width);
    int offset = s.horizontalOffset;
    // A line step is one average character width, and a page step is the client width or one such
    // step if that is larger.
    int step = s.metrics.averageWidth;
    switch (code) {
        case SB_LINELEFT: offset -= step; break;
        case SB_LINERIGHT: offset += step; break;
        case SB_PAGELEFT: offset -= std::max(step, width); break;
        case SB_PAGERIGHT: offset += std::max(step, width); break;
        case SB_LEFT: offset = 0; break;
        case SB_RIGHT: offset = maxOffset; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: offset = static_cast<int16_t>(LOWORD(lParam)); break;
        default: return;
    }
    offset = std::clamp(offset, 0, maxOffset);
    if (offset == s.horizontalOffset) return;
    s.horizontalOffset = offset;
    Redraw(window, s);
    UpdateScrollBars(window, s);
}

// ---- Mouse ------------------------------------------------------------------------------

// What a press (or a drag onto `index`) does to the selection.
bool SelectByMouse(HWND window, ListBoxState& s, int index, bool press) {
    switch (SelectionOf(window)) {
        case Selection::kSingle:
            return SelectSingle(s, index);
        case Selection::kMultiple:
            s.caret = index;
            if (!press) return false;
            s.at(index).selected = !s.at(index).selected;
            return true;
        case Selection::kExtended: {
            bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL);
            bool changed = false;
            // Ctrl toggles one item and makes it the new anchor, while the other items keep their
            // flags.
            if (press && control && !shift) {
                s.at(index).selected = !s.at(index).selected;
                s.anchor = index;
                changed = true;
            } else if (press && control && shift) {
                changed = SelectRange(s, s.anchor, index, true);
            } else if (press && !shift) {
                changed = DeselectAll(s);
                changed = SelectRange(s, index, index, true) || changed;
                s.anchor = index;
            } else {
                changed = DeselectAll(s);
                changed = SelectRange(s, s.anchor, index, true) || changed;
            }
            s.caret = index;
            return changed;
        }
    }
    return false;
}

void OnButtonDown(HWND window, const State& s, LPARAM lParam, bool doubleClick) {
    // Taking the focus comes first because it sends notices that can change the list or destroy
    // the window; the item under the mouse is looked up only afterwards.
    if (!HasFocus(window)) {
        SetFocus(window);
        if (!IsWindow(window)) return;
    }
    int index = ItemAt(*s, MouseY(lParam));
    if (index < 0) return;
    // Capture brings the later moves and the release to this window even outside its borders,
    // which dragging past an edge depends on.
    SetCapture(window);
    s->tracking = true;
    // In these cases a press toggles one item, and a drag must not toggle or replace others on its
    // way.
    s->trackToggles = SelectionOf(window) == Selection::kMultiple ||
                      (SelectionOf(window) == Selection::kExtended && KeyDown(VK_CONTROL));
    s->changedWhileTracking = SelectByMouse(window, *s, index, true) || (doubleClick && s->changedWhileTracking);
    Redraw(window, *s);
    EnsureVisible(window, *s, index);
    if (doubleClick && Notifies(window)) NotifyParent(window, static_cast<WORD>(LBN_DBLCLK));
}

// Carries a drag on to the item at y, which may lie outside the client area. Work on the selection
// is done only when the item differs from the caret, so small moves within a row cost little.
void TrackTo(HWND window, ListBoxState& s, int y) {
    int index = ItemAt(s, y);
    if (index < 0) return;
    if (!s.trackToggles && index != Caret(s)) {
        s.changedWhileTracking = SelectByMouse(window, s, index, false) || s.changedWhileTracking;
        Redraw(window, s);
    }
    if (!s.trackToggles) s.caret = index;
    EnsureVisible(window, s, index);
}

void OnMouseMove(HWND window, const State& s, LPARAM lParam) {
    if (!s->tracking) return;
    int y = MouseY(lParam);
    TrackTo(window, *s, y);
    bool outside = y < 0 || y >= Height(ClientRectOf(window));
    if (outside) {
        // Without movement no more WM_MOUSEMOVE arrives, so the timer keeps the list scrolling
        // while the mouse rests beyond the upper or lower edge.
        SetTimer(window, kScrollTimer, kScrollDelay, nullptr);
    } else {
        KillTimer(window, kScrollTimer);
    }
}

void OnTimer(HWND window, const State& s) {
    if (!s->tracking) {
        KillTimer(window, kScrollTimer);
        return;
    }
    POINT mouse{};
    GetCursorPos(&mouse);
    ScreenToClient(window, &mouse);
    int height = Height(ClientRectOf(window));
    if (mouse.y >= 0 && mouse.y < height) {
        KillTimer(window, kScrollTimer);
        return;
    }
    // One item further each tick while the mouse stays beyond an edge.
    int caret = Caret(*s) + (mouse.y < 0 ? -1 : 1);
    // The wanted item is turned back into a y so that TrackTo can be used for mouse and timer
    // alike. With top 5 and a caret going to 4, y is one item height above 0, which ItemAt reads
    // as item 4.
    int y = (std::clamp(caret, 0, std::max(0, s->count() - 1)) - s->top) * s->itemHeight;
    TrackTo(window, *s, y);
}

// Ends a drag on button release or loss of focus, whichever comes first; the second call finds
// tracking off and returns, so the notice isn't sent twice.
void EndTracking(HWND window, ListBoxState& s, bool notify) {
    if (!s.tracking) return;
    s.tracking = false;
    KillTimer(window, kScrollTimer);
    if (GetCapture() == window) ReleaseCapture();
    bool changed = s.changedWhileTracking;
    // The flag is cleared before the notice goes out, because the parent may send messages back to
    // the list while handling it.
    s.changedWhileTracking = false;
    if (notify && changed) NotifySelectionChange(window);
}

// ---- Keyboard ---------------------------------------------------------------------------

// Asks the parent of a LBS_WANTKEYBOARDINPUT list first: -2 means it did
// everything, -1 the default, another value the item to act on.
int AskParentAboutKey(HWND window, const ListBoxState& s, UINT message, WPARAM key) {
    if (!(StyleOf(window) & LBS_WANTKEYBOARDINPUT)) return -1;
    HWND parent = ParentOf(window);
    if (!parent) return -1;
    // The low word holds the list's window and the high word the caret, which is 0xFFFF for an
    // empty list.
    LRESULT r = SendMessage(parent, message, key, MAKELPARAM(window, static_cast<WORD>(Caret(s))));
    return static_cast<int16_t>(r);
}

void OnKeyDown(HWND window, const State& s, WPARAM key) {
    int asked = AskParentAboutKey(window, *s, WM_VKEYTOITEM, key);
    if (!IsWindow(window) || asked == -2) return;
    // An item named by the parent becomes the caret, and the key is then carried out from there.
    if (asked >= 0 && s->valid(asked)) s->caret = asked;
    if (s->count() == 0) return;
    int caret = Caret(*s);
    int page = PageOf(window, *s);
    // In a single-selection list with nothing selected the first arrow
    // selects the focus item itself.
    int step = SelectionOf(window) == Selection::kSingle && s->current < 0 ? 0 : 1;
    int target;
    switch (key) {
        case VK_UP:
        case VK_LEFT: target = caret - step; break;
        case VK_DOWN:
        case VK_RIGHT: target = caret + step; break;
        // Targets may fall outside the list here; MoveByKey clamps them.
        case VK_PRIOR: target = caret - std::max(1, page - 1); break;
        case VK_NEXT: target = caret + std::max(1, page - 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = s->count() - 1; break;
        case VK_SPACE: {
            Selection kind = SelectionOf(window);
            if (kind == Selection::kSingle) return;
            Item& item = s->at(caret);
            // In an extended list the plain space key only selects, and with Ctrl it toggles; in a
            // multiple-selection list it toggles in both cases.
            bool select = kind == Selection::kExtended && !KeyDown(VK_CONTROL) ? true : !item.selected;
            if (item.selected == select) return;
            item.selected = select;
            if (kind == Selection::kExtended) s->anchor = caret;
            Redraw(window, *s);
            NotifySelectionChange(window);
            return;
        }
        default:
            return;
    }
    if (MoveByKey(window, *s, target)) NotifySelectionChange(window);
}

void OnChar(HWND window, const State& s, WPARAM character) {
    int asked = AskParentAboutKey(window, *s, WM_CHARTOITEM, character);
    if (!IsWindow(window) || asked == -2) return;
    if (asked >= 0) {
        // Unlike in OnKeyDown, an index from the parent is the target itself, and no search by
        // letter follows.
        if (s->valid(asked) && MoveByKey(window, *s, asked)) NotifySelectionChange(window);
        return;
    }
    // Control characters such as Tab or Enter don't search, and without strings there is no text
    // to compare.
    if (character < ' ' || !HasStrings(window) || s->count() == 0) return;
    if (character == ' ' && IsMulti(window)) return;  // the space key selects there
    // A typed letter goes to the next item that begins with it.
    char letter = static_cast<char>(character);
    // Searching from the caret makes repeated presses of a letter walk through the items that
    // begin with it and wrap round. With nothing selected in a single-selection list the search
    // starts at the top.
    int from = SelectionOf(window) == Selection::kSingle && s->current < 0 ? -1 : Caret(*s);
    int found = Find(*s, from, std::string_view(&letter, 1), false);
    if (found == LB_ERR) return;
    if (MoveByKey(window, *s, found)) NotifySelectionChange(window);
}

void OnFocus(HWND window, ListBoxState& s, bool gained) {
    // A drag is closed first, so the parent hears of a changed selection before it gets
    // LBN_KILLFOCUS.
    if (!gained) EndTracking(window, s, true);
    // The focus rectangle is drawn only while the list has the focus, so both gaining and losing
    // it need a repaint.
    Redraw(window, s);
    if (Notifies(window) && IsWindow(window))
        NotifyParent(window, static_cast<WORD>(gained ? LBN_SETFOCUS : LBN_KILLFOCUS));
}

// Gives the parent of an owner-drawn list the chance to release what the items' data refers to.
// The items themselves stay in the state, which goes with its last owner.
void OnDestroy(HWND window, const State& s) {
    if (!IsOwnerDraw(window)) return;
    for (int i = s->count() - 1; i >= 0 && i < s->count(); --i) TellDeleted(window, *s, i);
}

}  // namespace

// Item indexes in wParam are narrowed to signed 16 bits, so 0xFFFF is read as -1. The local shared
// pointer keeps the state alive until the message is finished, even if the window is destroyed
// during it.
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State s = StateFor<ListBoxState>(window, message);
    // Without a state there is nothing to work on, so the message gets the default handling.
    if (!s) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            OnCreate(window, s);
            return 0;
        case LB_ADDSTRING:
            return AddString(window, *s, lParam);
        case LB_INSERTSTRING:
            return InsertString(window, *s, wParam, lParam);
        case LB_DELETESTRING:
            return DeleteString(window, s, wParam);
        case LB_RESETCONTENT:
            return ResetContent(window, s);
        case LB_GETCOUNT:
            return s->count();
        case LB_GETTEXT:
            return GetText(window, *s, wParam, lParam);
        case LB_GETTEXTLEN:
            return GetTextLength(window, *s, wParam);
        case LB_SETCURSEL:
            return SetCurSel(window, *s, wParam);
        case LB_GETCURSEL:
            return GetCurSel(window, *s);
        case LB_SETSEL:
            return SetSel(window, *s, wParam, lParam);
        case LB_GETSEL:
            return GetSel(window, *s, wParam);
        case LB_GETSELCOUNT:
            return GetSelCount(window, *s);
        case LB_GETSELITEMS:
            return GetSelItems(window, *s, wParam, lParam);
        case LB_SELITEMRANGE:
            return SelItemRange(window, *s, wParam, lParam);
        case LB_FINDSTRING:
            return Find(*s, static_cast<int16_t>(wParam), TextArgument(lParam), false);
        case LB_FINDSTRINGEXACT:
            return Find(*s, static_cast<int16_t>(wParam), TextArgument(lParam), true);
        case LB_SELECTSTRING:
            return SelectString(window, *s, wParam, lParam);
        case LB_GETTOPINDEX:
            return s->top;
        case LB_SETTOPINDEX:
            if (!s->valid(static_cast<int16_t>(wParam))) return LB_ERR;
            // A valid index can still be too large for top: with 10 items and a page of 6, index 9
            // gives top 4.
            SetTop(window, *s, static_cast<int16_t>(wParam));
            return LB_OKAY;
        case LB_GETITEMDATA: {
            int index = static_cast<int16_t>(wParam);
            return s->valid(index) ? static_cast<LRESULT>(s->at(index).data) : LB_ERR;
        }
        case LB_SETITEMDATA: {
            int index = static_cast<int16_t>(wParam);
            if (!s->valid(index)) return LB_ERR;
            s->at(index).data = static_cast<DWORD>(lParam);
            return LB_OKAY;
        }
        case LB_GETITEMHEIGHT:
            return s->itemHeight;
        case LB_SETITEMHEIGHT:
            return SetItemHeight(window, *s, lParam);
        case LB_GETITEMRECT:
            return GetItemRect(window, *s, wParam, lParam);
        case LB_SETTABSTOPS:
            return SetTabStops(window, *s, wParam, lParam);
        case LB_SETCARETINDEX:
            return SetCaretIndex(window, *s, wParam);
        case LB_GETCARETINDEX:
            // A single-selection list with a selection reports the selected item; otherwise the
            // caret counts, which is -1 when the list is empty.
            return IsMulti(window) || s->current < 0 ? Caret(*s) : s->current;
        case LB_SETHORIZONTALEXTENT:
            s->horizontalExtent = wParam;
            // The bars are updated before the redraw because that clamps the sideways offset the
            // items are drawn with.
            UpdateScrollBars(window, *s);
            Redraw(window, *s);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return s->horizontalExtent;
        case LB_SETCOLUMNWIDTH:
            return 0;
        case LB_DIR:
            return LB_ERR;
        case WM_SETREDRAW:
            return SetRedraw(window, *s, wParam);
        case WM_SETFONT:
            OnSetFont(window, *s, wParam, lParam);
            return 0;
        case WM_GETFONT:
            return s->font;
        case WM_GETDLGCODE:
            // Inside a dialog this keeps arrow keys and typed characters coming to the list
            // instead of moving between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SIZE:
            // A taller window shows more items, which lowers the largest top: with 10 items,
            // growing from 4 rows to 6 takes a top of 6 down to 4.
            s->top = std::clamp(s->top, 0, MaxTop(window, *s));
            UpdateScrollBars(window, *s);
            Redraw(window, *s);
            return 0;
        case WM_VSCROLL:
            OnScroll(window, *s, wParam, lParam);
            return 0;
        case WM_HSCROLL:
            OnHorizontalScroll(window, *s, wParam, lParam);
            return 0;
        case WM_SETFOCUS:
            OnFocus(window, *s, true);
            return 0;
        case WM_KILLFOCUS:
            OnFocus(window, *s, false);
            return 0;
        case WM_ENABLE:
            Redraw(window, *s);
            return 0;
        case WM_LBUTTONDOWN:
            OnButtonDown(window, s, lParam, false);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnButtonDown(window, s, lParam, true);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(window, s, lParam);
            return 0;
        case WM_LBUTTONUP:
            EndTracking(window, *s, true);
            return 0;
        case WM_TIMER:
            if (wParam == kScrollTimer) OnTimer(window, s);
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(window, s, wParam);
            return 0;
        case WM_CHAR:
            OnChar(window, s, wParam);
            return 0;
        case WM_DESTROY:
            OnDestroy(window, s);
            return 0;
        case WM_ERASEBKGND:
            // Says that the background is dealt with: Paint fills the whole client area itself,
            // and erasing it before would only flicker.
            return 1;
        case WM_PAINT:
            Paint(window, *s, wParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace controls
