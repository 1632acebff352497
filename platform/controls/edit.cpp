// The "EDIT" class: single-line and multi-line text fields.
//
// The control keeps its own text (WM_SETTEXT / WM_GETTEXT reach this
// buffer, not the window record), a selection given by an anchor and the
// caret position, one level of undo and the modified flag. Every change of
// text goes through ReplaceRange, which records the undo step, lays the
// lines out again (EditLayout), keeps the caret in view and invalidates;
// drawing happens at WM_PAINT only.
//
// Keys arrive as WM_KEYDOWN (movement, Delete, Insert) and WM_CHAR
// (characters, Backspace, Enter, Tab and the Ctrl+X/C/V/Z letters), so a
// subclassing procedure sees each of them before the control does.
//
// Invariants:
//  1. 0 <= anchor, caret <= text length, and neither lies between the CR
//     and the LF of a line break.
//  2. firstLine < line count; the caret's line is in view after every
//     change the user makes.
//  3. An undo record names text that is in the buffer now: the inserted
//     run [position, position + inserted) and what it replaced.
#include "controls/controls_internal.h"
#include "controls/edit_layout.h"

#include <cstring>

namespace controls {

namespace {

// The text limit until EM_LIMITTEXT sets another. It holds for typing, pasting and EM_REPLACESEL,
// while WM_SETTEXT is bounded by kMaxControlText alone.
constexpr int kDefaultLimit = 30000;
// Four horizontal dialog units make one average character, so this is 8 characters: 56 pixels for
// an average width of 7.
constexpr int kDefaultTabDialogUnits = 32;
constexpr UINT kDragTimer = 1;
// Milliseconds between the steps by which the selection grows while the mouse is held outside the
// text rectangle.
constexpr UINT kDragDelay = 100;
constexpr int kScrollRange = 100;  // the window scroll bars run from 0 to 100, as on Windows 3.1

// What made a change: typing (runs of it are one undo step), another edit
// by the user, or a program's EM_REPLACESEL (held to the text limit but not
// to the room the control shows).
enum class Change { kTyping, kEdit, kReplace };

// One replacement, stored so that it can be turned round. Putting "horse" in place of "cat" at 4
// gives position 4, inserted 5 and removed "cat". The flag typing says that the next typed
// character may extend this record.
struct UndoRecord {
    bool valid = false;
    bool typing = false;
    int position = 0;
    int inserted = 0;
    std::string removed;
};

// The state of one edit window. Positions are byte offsets into text. The layout describes the
// text as shown, so a change of text, font, tab stops, password display or width needs Relayout
// before positions are turned into points or lines again.
class EditState : public ControlState {
public:
    std::string text;
    // Has the same length as text, so one position is valid in both. It is empty for a control
    // that is not a password edit.
    std::string masked;  // the text as a password edit shows it
    // The end of the selection that stays put while the caret moves. It may lie on either side of
    // the caret, so use selStart and selEnd for an ordered range.
    int anchor = 0;
    int caret = 0;
    bool caretAtLineEnd = false;  // shown at the end of a soft-broken line, not the next one
    bool modified = false;
    int limit = kDefaultLimit;
    char passwordChar = '*';
    UndoRecord undo;

    HFONT font = 0;
    // Belongs to the font above; OnSetFont and OnCreate measure again whenever the font is set.
    FontMetrics metrics;
    EditLayout layout;
    std::vector<int16_t> tabStops;  // dialog units
    // Set by EM_SETRECT and EM_SETRECTNP. From then on formatRect is used as given and no longer
    // follows the size of the window.
    bool customRect = false;
    RECT formatRect{};

    int firstLine = 0;
    int scrollX = 0;  // pixels

    // True from a button press until EndTracking. The mouse is captured in this time, and mouse
    // moves extend the selection.
    bool tracking = false;
    bool verticalBar = false;  // made with WS_VSCROLL / WS_HSCROLL
    bool horizontalBar = false;

    int length() const { return static_cast<int>(text.size()); }
    int selStart() const { return std::min(anchor, caret); }
    int selEnd() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
};

using State = std::shared_ptr<EditState>;

// ---- Styles ---------------------------------------------------------------------

bool IsMultiline(HWND window) { return (StyleOf(window) & ES_MULTILINE) != 0; }
bool IsReadOnly(HWND window) { return (StyleOf(window) & ES_READONLY) != 0; }
// ES_PASSWORD counts in single-line controls only, so a multi-line edit with that style shows and
// copies its real text.
bool IsPassword(HWND window) {
    return !IsMultiline(window) && (StyleOf(window) & ES_PASSWORD) != 0;
}
// A multi-line control wraps unless one of its styles lets it scroll sideways.
bool Wraps(HWND window) {
    DWORD style = StyleOf(window);
    return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
}
// Whether text may grow past what the control shows.
bool ScrollsVertically(HWND window) { return (StyleOf(window) & (ES_AUTOVSCROLL | WS_VSCROLL)) != 0; }
bool ScrollsHorizontally(HWND window) { return (StyleOf(window) & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0; }

// Use this text for widths, points and drawing, since the layout was built from it. Whatever
// leaves the control, such as WM_GETTEXT or a copy, is taken from s.text.
const std::string& Shown(HWND window, const EditState& s) { return IsPassword(window) ? s.masked : s.text; }

// ---- Geometry ---------------------------------------------------------------------

RECT FormatRect(HWND window, const EditState& s) {
    if (s.customRect) return s.formatRect;
    RECT client = ClientRectOf(window);
    bool border = (StyleOf(window) & WS_BORDER) != 0;
    int side = border ? 2 : 1;
    if (IsMultiline(window)) {
        int top = border ? 1 : 0;
        // The right and bottom edges are held at or beyond the left and top ones, so a tiny window
        // gives an empty rectangle and not an inverted one.
        return MakeRect(client.left + side, client.top + top, std::max<int>(client.left + side, client.right - side),
                        std::max<int>(client.top + top, client.bottom));
    }
    // Centres the line between the borders but moves it down by 3 pixels at most. With a font 16
    // high, a client height of 20 gives 2, a height of 30 gives 3, and a height of 12 gives 0.
    int top = border ? std::max(0, std::min(3, (Height(client) - s.metrics.height) / 2)) : 0;
    return MakeRect(client.left + side, client.top + top, std::max<int>(client.left + side, client.right - side),
                    std::max<int>(client.top + top, client.bottom));
}

// Counts whole lines, so a cut-off line at the bottom is left out: 100 pixels at a height of 16
// make 6. The result is at least 1, which keeps paging moving in a very low window.
int VisibleLines(HWND window, const EditState& s) {
    if (!IsMultiline(window)) return 1;
    return std::max(1, Height(FormatRect(window, s)) / std::max(1, s.metrics.height));
}

int TabPixels(const EditState& s, int dialogUnits) { return dialogUnits * s.metrics.averageWidth / 4; }

// Brings everything derived from the text up to date. The masked text has to be made first,
// because Shown hands it to the layout. Nothing is redrawn here; callers follow up with Refresh
// where the change should show.
void Relayout(HWND window, EditState& s) {
    if (IsPassword(window)) {
        s.masked.assign(s.text.size(), s.passwordChar);
    } else {
        s.masked.clear();
    }
    EditLayout::Options options;
    options.multiline = IsMultiline(window);
    // A width of 0 stands for no wrapping, so a wrapping control that has no room at all passes 1
    // instead.
    options.wrapWidth = Wraps(window) ? std::max(1, Width(FormatRect(window, s))) : 0;
    options.defaultTab = std::max(1, TabPixels(s, kDefaultTabDialogUnits));
    for (int16_t stop : s.tabStops) options.tabStops.push_back(TabPixels(s, stop));
    s.layout.Rebuild(Shown(window, s), s.metrics, options);
    // The text may have become shorter, so the first line is pulled back into range. This relies
    // on the layout having at least one line, even for an empty text.
    s.firstLine = std::clamp(s.firstLine, 0, s.layout.lineCount() - 1);
}

// The line the caret shows on (the end of a soft-broken line when the caret
// was put there).
int CaretLine(const EditState& s) {
    // A position at a soft break is both the end of one line and the start of the next, and LineOf
    // answers with the later line. The flag moves the answer back one line, but only while the
    // previous line really ends there softly, so a flag left over after an edit does no harm.
    int line = s.layout.LineOf(s.caret);
    if (s.caretAtLineEnd && line > 0) {
        const EditLine& previous = s.layout.line(line - 1);
        if (!previous.hardBreak() && previous.next == s.caret) return line - 1;
    }
    return line;
}

// The space to the left of a line that is centred or set right. A 60-pixel line in 100 pixels of
// room gets 20 when centred and 40 when right-aligned. A line wider than the room starts at the
// left edge.
int AlignOffset(HWND window, const EditState& s, int lineIndex) {
    if (!IsMultiline(window)) return 0;
    DWORD align = StyleOf(window) & (ES_CENTER | ES_RIGHT);
    if (align == 0) return 0;
    int room = Width(FormatRect(window, s)) - s.layout.LineWidth(Shown(window, s), lineIndex);
    if (room <= 0) return 0;
    return (align & ES_RIGHT) ? room : room / 2;
}

struct Spot {
    int x = 0;
    int y = 0;
};

// Where a position of a line stands in client coordinates.
Spot SpotOf(HWND window, const EditState& s, int lineIndex, int position) {
    // The counterpart of PositionAtPoint: both add the same margin, alignment and scroll offset,
    // so a change in one belongs in the other. The result may lie outside the view.
    RECT r = FormatRect(window, s);
    int x = r.left + AlignOffset(window, s, lineIndex) + s.layout.XOf(Shown(window, s), lineIndex, position) - s.scrollX;
    int y = r.top + (lineIndex - s.firstLine) * s.metrics.height;
    return Spot{x, y};
}

// The position under a point of the client area (beyond the edges: on the
// lines and characters just outside the view).
int PositionAtPoint(HWND window, const EditState& s, int x, int y, bool* atLineEnd) {
    RECT r = FormatRect(window, s);
    int line = s.firstLine;
    if (IsMultiline(window)) {
        // A point above the rectangle counts as one row up, however far away it is, so dragging
        // there scrolls back a line per step. Below the rectangle the row grows with the distance,
        // up to the last line.
        int row = y < r.top ? -1 : (y - r.top) / std::max(1, s.metrics.height);
        line = std::clamp(s.firstLine + row, 0, s.layout.lineCount() - 1);
    }
    int offset = x - r.left - AlignOffset(window, s, line) + s.scrollX;
    int position = s.layout.PositionAt(Shown(window, s), line, offset);
    const EditLine& l = s.layout.line(line);
    // Tells the caller that the point fell behind the last character of a soft-broken line. The
    // position alone would put the caret at the start of the next line.
    if (atLineEnd) *atLineEnd = !l.hardBreak() && position == l.next && l.next < s.length();
    return position;
}

// ---- Scroll bars and caret ------------------------------------------------------------

void UpdateScrollBars(HWND window, const EditState& s) {
    if (!IsMultiline(window)) return;
    if (s.verticalBar) {
        int last = s.layout.lineCount() - 1;
        int pos = last > 0 ? s.firstLine * kScrollRange / last : 0;
        SetScrollRange(window, SB_VERT, 0, kScrollRange, FALSE);
        // The window is tested again between the calls, so that no scroll bar is set on a window
        // destroyed in the meantime.
        if (IsWindow(window)) SetScrollPos(window, SB_VERT, static_cast<int16_t>(pos), TRUE);
    }
    if (s.horizontalBar && IsWindow(window)) {
        int widest = s.layout.WidestLine(Shown(window, s));
        // The view can be scrolled further right than the widest line, so the share is capped at
        // the end of the range.
        int pos = widest > 0 ? std::min(kScrollRange, s.scrollX * kScrollRange / widest) : 0;
        SetScrollRange(window, SB_HORZ, 0, kScrollRange, FALSE);
        if (IsWindow(window)) SetScrollPos(window, SB_HORZ, static_cast<int16_t>(pos), TRUE);
    }
}

void PlaceCaret(HWND window, const EditState& s) {
    // The system has one caret, shared by all windows. Without the focus it may belong to another
    // window, which this call would then move.
    if (!HasFocus(window)) return;
    int line = CaretLine(s);
    // When the caret shows at the end of a soft-broken line, its x comes from the last visible
    // character of that line. In all other cases the caret position itself is measured.
    int position = s.caretAtLineEnd && line != s.layout.LineOf(s.caret)
                       ? s.layout.line(line).start + s.layout.line(line).length
                       : s.caret;
    Spot spot = SpotOf(window, s, line, position);
    SetCaretPos(static_cast<int16_t>(spot.x), static_cast<int16_t>(spot.y));
}

// No erase is asked for, because Paint fills the whole client area itself.
void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Scrolls so that the caret is in view; true when the view moved.
bool ScrollToCaret(HWND window, EditState& s) {
    bool moved = false;
    int line = CaretLine(s);
    if (IsMultiline(window)) {
        int visible = VisibleLines(window, s);
        int first = s.firstLine;
        if (line < first) first = line;
        if (line >= first + visible) first = line - visible + 1;
        if (first != s.firstLine) {
            s.firstLine = first;
            moved = true;
        }
    }
    // Horizontally only when lines do not wrap; jump by a third of the view.
    if (!Wraps(window)) {
        RECT r = FormatRect(window, s);
        int width = std::max(1, Width(r));
        int x = s.layout.XOf(Shown(window, s), line, s.caret) + AlignOffset(window, s, line);
        int scroll = s.scrollX;
        // The jump leaves a third of the view beyond the caret, so typing does not scroll at each
        // character. In a view of 90 pixels, a caret at x = 100 with no scroll yet gives 100 - 90
        // + 30 = 40.
        if (x < scroll) scroll = std::max(0, x - width / 3);
        if (x >= scroll + width) scroll = x - width + width / 3;
        if (scroll != s.scrollX) {
            s.scrollX = scroll;
            moved = true;
        }
    } else if (s.scrollX != 0) {
        // A wrapping control has nothing beside the view, so an offset left from before is
        // dropped.
        s.scrollX = 0;
        moved = true;
    }
    return moved;
}

// After the text, the selection or the view changed.
void Refresh(HWND window, EditState& s, bool scroll = true) {
    // The view is settled first, because the scroll bars and the caret point are computed from it.
    // Commands that move the view itself pass scroll = false; otherwise the view would jump
    // straight back to the caret.
    if (scroll) ScrollToCaret(window, s);
    Redraw(window);
    UpdateScrollBars(window, s);
    if (IsWindow(window)) PlaceCaret(window, s);
}

// ---- Positions --------------------------------------------------------------------------

bool IsLineBreakAt(const EditState& s, int position) {
    return position >= 0 && position + 1 < s.length() && s.text[static_cast<size_t>(position)] == '\r' &&
           s.text[static_cast<size_t>(position) + 1] == '\n';
}

// Moves a position out of the middle of a CR LF pair.
int Normalize(const EditState& s, int position) {
    // Clamps first, so any integer is accepted. In "a\r\nb" position 2 lies inside the break and
    // becomes 1, while 1 and 3 stay.
    position = std::clamp(position, 0, s.length());
    if (position > 0 && IsLineBreakAt(s, position - 1)) return position - 1;
    return position;
}

int PreviousPosition(const EditState& s, int position) {
    if (position <= 0) return 0;
    // Steps over a line break as one character: in "a\r\nb" the position before 3 is 1.
    if (position >= 2 && IsLineBreakAt(s, position - 2)) return position - 2;
    return position - 1;
}

int NextPosition(const EditState& s, int position) {
    if (position >= s.length()) return s.length();
    // The same step forwards: in "a\r\nb" the position after 1 is 3.
    if (IsLineBreakAt(s, position)) return position + 2;
    return position + 1;
}

// The index must be that of an existing character, 0 <= i < length; the callers test the bounds
// first.
bool BreakAt(const EditState& s, int i) { return IsWordBreak(s.text[static_cast<size_t>(i)]); }

// Ctrl+Left: back over blanks, then back over the word.
int WordLeft(const EditState& s, int position) {
    // In "one two" this goes from 7 to 4, and from 4 over the blank to 0.
    int i = position;
    while (i > 0 && BreakAt(s, i - 1)) --i;
    while (i > 0 && !BreakAt(s, i - 1)) --i;
    return i;
}

// Ctrl+Right: over the rest of the word, then over the blanks after it.
int WordRight(const EditState& s, int position) {
    // In "one two" this goes from 0 to 4, the start of the next word. At the end of the text it
    // stays there.
    int i = position, n = s.length();
    while (i < n && !BreakAt(s, i)) ++i;
    while (i < n && BreakAt(s, i)) ++i;
    return Normalize(s, i);
}

// The word (or run of blanks) around a position, for a double click.
std::pair<int, int> WordAround(const EditState& s, int position) {
    int n = s.length();
    if (n == 0) return {0, 0};
    // A click behind the last character takes the word or blanks that the text ends with.
    int at = std::min(position, n - 1);
    // The kind of the character decides what is gathered: in "one two" position 1 gives the word 0
    // to 3 and position 3 gives the blank 3 to 4. A run of blanks does not cross a line break, so
    // blanks of neighbouring lines are not joined.
    bool blank = BreakAt(s, at);
    int start = at, end = at;
    while (start > 0 && BreakAt(s, start - 1) == blank && !(blank && IsLineBreakAt(s, start - 1))) --start;
    while (end < n && BreakAt(s, end) == blank && !(blank && IsLineBreakAt(s, end))) ++end;
    // Reached when the position is on a line break with no blank before it: neither loop moved, so
    // the CR LF pair itself is taken.
    if (end == start) end = NextPosition(s, start);
    return {Normalize(s, start), Normalize(s, end)};
}

// ---- Notifications ------------------------------------------------------------------------

// EN_UPDATE before the changed text shows, EN_CHANGE after.
void TellChanged(HWND window) {
    NotifyParent(window, EN_UPDATE);
    // The parent may destroy the control while it handles EN_UPDATE, so the second notification is
    // sent only to a control that still exists.
    if (IsWindow(window)) NotifyParent(window, EN_CHANGE);
}

// ---- Changing the text ------------------------------------------------------------------------

std::string ApplyCase(HWND window, std::string_view text) {
    // Folds byte for byte, so the length stays the same. Typed, pasted and EM_REPLACESEL text
    // passes through here; WM_SETTEXT and the initial text are kept as given. With both styles
    // set, upper case wins.
    std::string out(text);
    DWORD style = StyleOf(window);
    if (style & ES_UPPERCASE) {
        for (char& c : out) c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
    } else if (style & ES_LOWERCASE) {
        for (char& c : out) c = static_cast<char>(FoldLower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Cuts an insertion that would end between a CR and its LF.
void TrimToLength(std::string& insertion, size_t length) {
    // An insertion that is short enough is left alone. "ab\r\n" cut to 3 would end in a lone CR,
    // so it becomes "ab"; the result can therefore be one shorter than asked.
    if (insertion.size() <= length) return;
    insertion.resize(length);
    if (!insertion.empty() && insertion.back() == '\r') insertion.pop_back();
}

// Whether the text with `insertion` in place of [from, to) still fits a
// control that cannot scroll to show more.
bool Fits(HWND window, EditState& s, int from, int to, const std::string& insertion) {
    // A trial run on a copy of the text, which leaves the state as it is. A control that can
    // scroll in its own direction, down for multi-line and sideways for single-line, takes any
    // length.
    bool multiline = IsMultiline(window);
    if (multiline ? ScrollsVertically(window) : ScrollsHorizontally(window)) return true;
    std::string text = s.text;
    text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insertion);
    std::string shown = IsPassword(window) ? std::string(text.size(), s.passwordChar) : text;
    if (!multiline) {
        int width = 0;
        for (char c : shown) width += s.metrics.width(static_cast<unsigned char>(c));
        return width <= Width(FormatRect(window, s));
    }
    EditLayout trial;
    // These options must be the same as in Relayout. Otherwise the trial counts other lines than
    // the control will show, and text is refused that fits or accepted that doesn't.
    EditLayout::Options options;
    options.multiline = true;
    options.wrapWidth = Wraps(window) ? std::max(1, Width(FormatRect(window, s))) : 0;
    options.defaultTab = std::max(1, TabPixels(s, kDefaultTabDialogUnits));
    for (int16_t stop : s.tabStops) options.tabStops.push_back(TabPixels(s, stop));
    trial.Rebuild(shown, s.metrics, options);
    return trial.lineCount() <= VisibleLines(window, s);
}

void RecordUndo(EditState& s, int from, int to, int inserted, Change change) {
    // Must run before the text is changed, because the characters about to be removed are read
    // from it.
    UndoRecord& u = s.undo;
    // Typing goes on in the same step when a character is inserted, without replacing anything,
    // right after the recorded run. Typing "abc" at 5 leaves one record with position 5 and
    // inserted 3. Moving the caret elsewhere or typing over a selection starts a new one.
    bool continues = change == Change::kTyping && u.valid && u.typing && from == to &&
                     from == u.position + u.inserted;
    if (continues) {
        u.inserted += inserted;
        return;
    }
    u.valid = true;
    u.typing = change == Change::kTyping;
    u.position = from;
    u.inserted = inserted;
    u.removed = s.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// Puts `insertion` in place of [from, to) with the caret after it, within
// the text limit and, for the user's changes to a control that cannot
// scroll, the room it shows (EN_MAXTEXT tells of a cut insertion). Returns
// false when nothing changed.
bool ReplaceRange(HWND window, const State& s, int from, int to, std::string insertion, Change change) {
    // The ends may come in either order and are first moved out of CR LF pairs, so a replacement
    // can't split a break that is already there.
    from = Normalize(*s, from);
    to = Normalize(*s, to);
    if (from > to) std::swap(from, to);
    bool truncated = false;
    // The replaced characters count as free room: with a limit of 10, a length of 9 and 3 of them
    // replaced, 4 may be inserted. WM_SETTEXT can leave a text longer than the limit, so a
    // negative result is raised to 0.
    int room = std::max(0, s->limit - (s->length() - (to - from)));
    if (static_cast<int>(insertion.size()) > room) {
        TrimToLength(insertion, static_cast<size_t>(room));
        truncated = true;
    }
    size_t hardRoom = kMaxControlText - static_cast<size_t>(s->length() - (to - from));
    if (insertion.size() > hardRoom) {
        TrimToLength(insertion, hardRoom);
        truncated = true;
    }
    if (!insertion.empty() && change != Change::kReplace && !Fits(window, *s, from, to, insertion)) {
        // Keep the longest beginning of the insertion that still fits.
        size_t low = 0, high = insertion.size();
        // A binary search for the longest beginning that fits: low is known to fit and high is the
        // largest still possible. Of 8 characters with room for 5 it tries 4, 6 and 5. Rounding
        // mid up matters: with high = low + 1, rounding down would try low again without end.
        while (low < high) {
            size_t mid = (low + high + 1) / 2;
            std::string part = insertion.substr(0, mid);
            TrimToLength(part, mid);
            if (Fits(window, *s, from, to, part)) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        TrimToLength(insertion, low);
        truncated = true;
        // Nothing fits and nothing is to be removed, so only the parent is told. With a selection
        // the code goes on, and the selected text is still deleted.
        if (insertion.empty() && from == to) {
            NotifyParent(window, EN_MAXTEXT);
            return false;
        }
    }
    if (insertion.empty() && from == to) {
        if (truncated) NotifyParent(window, EN_MAXTEXT);
        return false;
    }
    // The order matters from here on. The undo record needs the old text, the layout needs the new
    // one, and Refresh needs the new layout and caret. Notifications come last, so a parent that
    // reads or changes the control finds it consistent, or may destroy it.
    RecordUndo(*s, from, to, static_cast<int>(insertion.size()), change);
    s->text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insertion);
    s->caret = s->anchor = from + static_cast<int>(insertion.size());
    s->caretAtLineEnd = false;
    s->modified = true;
    Relayout(window, *s);
    Refresh(window, *s);
    if (truncated) NotifyParent(window, EN_MAXTEXT);
    if (IsWindow(window)) TellChanged(window);
    return true;
}

// Without a selection both ends are the caret, so this is a plain insertion.
bool ReplaceSelection(HWND window, const State& s, std::string insertion, Change change) {
    return ReplaceRange(window, s, s->selStart(), s->selEnd(), std::move(insertion), change);
}

void SetWholeText(HWND window, EditState& s, std::string_view text) {
    // Starts the control afresh: view, selection, undo step and modified flag are all reset, so a
    // program's text can't be undone by the user. Notifications are left to OnSetText.
    s.text.assign(text.data(), std::min(text.size(), kMaxControlText));
    s.anchor = s.caret = 0;
    s.caretAtLineEnd = false;
    s.firstLine = 0;
    s.scrollX = 0;
    s.modified = false;
    s.undo = UndoRecord{};
    Relayout(window, s);
    Refresh(window, s);
}

// ---- Selection ------------------------------------------------------------------------------

void SetSelection(HWND window, EditState& s, int anchor, int caret, bool scroll = true) {
    // Refresh places the caret with caretAtLineEnd, so callers set that flag before they come
    // here.
    s.anchor = Normalize(s, anchor);
    s.caret = Normalize(s, caret);
    Refresh(window, s, scroll);
}

// Moves the caret; with Shift down the anchor stays and the selection grows.
void MoveCaret(HWND window, EditState& s, int position, bool atLineEnd = false) {
    // Leaving the anchor at the new position is what removes a selection when Shift is up.
    int anchor = KeyDown(VK_SHIFT) ? s.anchor : position;
    s.caretAtLineEnd = atLineEnd;
    SetSelection(window, s, anchor, position);
}

// EM_SETSEL in the Windows 3.1 form: LOWORD(lParam) the start, HIWORD the
// end; an end of -1 (or past the text) is the end of the text, a start of
// -1 removes the selection.
void OnSetSel(HWND window, EditState& s, LPARAM lParam) {
    // Start 0 with end 0xFFFF selects the whole text and leaves the caret at its end. Start may be
    // larger than end; the caret then stands at the front of the selection.
    int start = static_cast<int16_t>(LOWORD(lParam));
    int end = HIWORD(lParam);
    if (end == 0xFFFF || end > s.length()) end = s.length();
    if (start == -1) {
        SetSelection(window, s, s.caret, s.caret);
        return;
    }
    if (start < 0 || start > s.length()) start = s.length();
    s.caretAtLineEnd = false;
    SetSelection(window, s, start, end);
}

// ---- Clipboard and undo ---------------------------------------------------------------------

void Copy(HWND window, const EditState& s) {
    // Masked text is not copied, since the clipboard would reveal what the password edit hides.
    if (!s.hasSelection() || IsPassword(window)) return;
    PutClipboardText(window, std::string_view(s.text).substr(static_cast<size_t>(s.selStart()),
                                                              static_cast<size_t>(s.selEnd() - s.selStart())));
}

// Does nothing without a selection, and stays silent in a read-only control; the beep belongs to
// the keyboard handlers.
void Clear(HWND window, const State& s, Change change) {
    if (!s->hasSelection() || IsReadOnly(window)) return;
    ReplaceSelection(window, s, std::string(), change);
}

void Cut(HWND window, const State& s) {
    // All conditions are tested before Copy. A password edit would otherwise lose its selection
    // without a copy, and a read-only one would change the clipboard though nothing is cut.
    if (!s->hasSelection() || IsReadOnly(window) || IsPassword(window)) return;
    Copy(window, *s);
    Clear(window, s, Change::kEdit);
}

// What a paste inserts: a single-line control takes the first line only.
std::string PastedText(HWND window, std::string text) {
    if (!IsMultiline(window)) {
        // Everything from the first CR or LF on is dropped, so "one\r\ntwo" pastes as "one".
        size_t end = text.find_first_of("\r\n");
        if (end != std::string::npos) text.resize(end);
    }
    return ApplyCase(window, text);
}

void Paste(HWND window, const State& s) {
    if (IsReadOnly(window)) return;
    std::string text = ClipboardText(window);
    // Reading the clipboard can make its owner run code to supply the text, so the window is
    // tested again before the state is changed.
    if (!IsWindow(window)) return;
    // An empty clipboard must leave the selection alone; replacing with an empty text would delete
    // it.
    if (text.empty()) return;
    ReplaceSelection(window, s, PastedText(window, std::move(text)), Change::kEdit);
}

bool Undo(HWND window, const State& s) {
    // Taken as a copy, because the record in the state is overwritten below while its text is
    // still needed.
    UndoRecord record = s->undo;
    if (!record.valid || IsReadOnly(window)) return false;
    int from = record.position, to = record.position + record.inserted;
    // A record that no longer fits the text is thrown away, since the substr and replace below
    // need a range inside it.
    if (from < 0 || to > s->length()) {
        s->undo = UndoRecord{};
        return false;
    }
    // Undoing is itself undone by the next undo.
    std::string inserted = s->text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    s->text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), record.removed);
    // The new record is the exact reverse. After "abc" was typed at 0, undo removes it and keeps
    // position 0, inserted 0 and removed "abc", so a second undo puts it back. With typing false,
    // the next character starts a step of its own.
    s->undo = UndoRecord{true, false, from, static_cast<int>(record.removed.size()), inserted};
    // The text put back is selected, with the caret behind it. When nothing is put back, both ends
    // fall together.
    s->anchor = Normalize(*s, from);
    s->caret = Normalize(*s, from + static_cast<int>(record.removed.size()));
    s->caretAtLineEnd = false;
    s->modified = true;
    Relayout(window, *s);
    Refresh(window, *s);
    TellChanged(window);
    return true;
}

// ---- Keyboard ---------------------------------------------------------------------------------

void DeleteForward(HWND window, const State& s) {
    if (IsReadOnly(window)) {
        MessageBeep(0);
        return;
    }
    if (s->hasSelection()) {
        Clear(window, s, Change::kEdit);
        return;
    }
    if (s->caret >= s->length()) return;
    // NextPosition makes Delete in front of a line break remove CR and LF together.
    ReplaceRange(window, s, s->caret, NextPosition(*s, s->caret), std::string(), Change::kEdit);
}

void DeleteBackward(HWND window, const State& s) {
    if (IsReadOnly(window)) {
        MessageBeep(0);
        return;
    }
    if (s->hasSelection()) {
        Clear(window, s, Change::kEdit);
        return;
    }
    if (s->caret <= 0) return;
    // Likewise, Backspace behind a line break removes both of its characters.
    ReplaceRange(window, s, PreviousPosition(*s, s->caret), s->caret, std::string(), Change::kEdit);
}

void MoveToLine(HWND window, EditState& s, int line) {
    line = std::clamp(line, 0, s.layout.lineCount() - 1);
    int current = CaretLine(s);
    // Takes the caret's x on its own line and converts it to an offset within the target line,
    // whose alignment may differ. The column is measured afresh from the caret on each move, so it
    // is not remembered across a shorter line.
    int x = s.layout.XOf(Shown(window, s), current, s.caret) + AlignOffset(window, s, current) -
            AlignOffset(window, s, line);
    int position = s.layout.PositionAt(Shown(window, s), line, x);
    const EditLine& l = s.layout.line(line);
    MoveCaret(window, s, position, !l.hardBreak() && position == l.next);
}

void OnKeyDown(HWND window, const State& s, WPARAM key) {
    bool control = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    bool multiline = IsMultiline(window);
    EditState& e = *s;
    switch (key) {
        case VK_LEFT:
            // With a selection and neither Shift nor Ctrl, the arrow only drops the selection and
            // goes to its edge, without a further step.
            if (e.hasSelection() && !shift && !control) {
                MoveCaret(window, e, e.selStart());
            } else {
                MoveCaret(window, e, control ? WordLeft(e, e.caret) : PreviousPosition(e, e.caret));
            }
            break;
        case VK_RIGHT:
            if (e.hasSelection() && !shift && !control) {
                MoveCaret(window, e, e.selEnd());
            } else {
                MoveCaret(window, e, control ? WordRight(e, e.caret) : NextPosition(e, e.caret));
            }
            break;
        case VK_UP:
            if (multiline) {
                MoveToLine(window, e, CaretLine(e) - 1);
            } else {
                MoveCaret(window, e, PreviousPosition(e, e.caret));
            }
            break;
        case VK_DOWN:
            if (multiline) {
                MoveToLine(window, e, CaretLine(e) + 1);
            } else {
                MoveCaret(window, e, NextPosition(e, e.caret));
            }
            break;
        case VK_PRIOR:
            if (multiline) {
                int page = VisibleLines(window, e);
                // The view moves by a page before the caret does, so the caret keeps its row where
                // possible. MoveToLine then scrolls only if the caret is still out of view.
                e.firstLine = std::max(0, e.firstLine - page);
                MoveToLine(window, e, CaretLine(e) - page);
            }
            break;
        case VK_NEXT:
            if (multiline) {
                int page = VisibleLines(window, e);
                e.firstLine = std::clamp(e.firstLine + page, 0, e.layout.lineCount() - 1);
                MoveToLine(window, e, CaretLine(e) + page);
            }
            break;
        case VK_HOME:
            // Home goes to the start of the line the caret is shown on, which at a soft break may
            // be the earlier one.
            MoveCaret(window, e, control ? 0 : e.layout.line(CaretLine(e)).start);
            break;
        case VK_END: {
            if (control) {
                MoveCaret(window, e, e.length());
                break;
            }
            const EditLine& l = e.layout.line(CaretLine(e));
            int end = l.start + l.length;
            // At a soft break the end of this line is the same position as the start of the next.
            // The flag keeps the caret here, so that pressing End does not make it jump down a
            // line.
            MoveCaret(window, e, end, !l.hardBreak() && end == l.next && end < e.length());
            break;
        }
        case VK_DELETE:
            // Shift+Delete, Ctrl+Insert and Shift+Insert are the older keys for cut, copy and
            // paste. The Ctrl+letter forms arrive as WM_CHAR.
            if (shift) {
                Cut(window, s);
            } else {
                DeleteForward(window, s);
            }
            break;
        case VK_INSERT:
            if (control) {
                Copy(window, e);
            } else if (shift) {
                Paste(window, s);
            }
            break;
        default:
            break;
    }
}

void TypeCharacter(HWND window, const State& s, char c) {
    if (IsReadOnly(window)) {
        MessageBeep(0);
        return;
    }
    ReplaceSelection(window, s, ApplyCase(window, std::string_view(&c, 1)), Change::kTyping);
}

void OnChar(HWND window, const State& s, WPARAM character) {
    // A control letter arrives as its place in the alphabet: C is 3, V is 22, X is 24 and Z is 26.
    switch (character) {
        case 3:  // Ctrl+C
            Copy(window, *s);
            return;
        case 22:  // Ctrl+V
            Paste(window, s);
            return;
        case 24:  // Ctrl+X
            Cut(window, s);
            return;
        case 26:  // Ctrl+Z
            Undo(window, s);
            return;
        case VK_BACK:
            DeleteBackward(window, s);
            return;
        case '\r':
        case '\n':
            if (!IsMultiline(window)) return;
            if (IsReadOnly(window)) {
                MessageBeep(0);
                return;
            }
            // Either character stores a full CR LF pair, the only form the position helpers treat
            // as a line break. As typing, it joins the running undo step.
            ReplaceSelection(window, s, "\r\n", Change::kTyping);
            return;
        case '\t':
            if (IsMultiline(window)) TypeCharacter(window, s, '\t');
            return;
        default:
            break;
    }
    // Drops the remaining control characters, among them 127, which Ctrl+Backspace produces, so
    // they don't end up in the text. What is left fits one byte.
    if (character < ' ' || character == 127 || character > 0xFF) return;
    TypeCharacter(window, s, static_cast<char>(character));
}

// ---- Mouse ------------------------------------------------------------------------------------

void TrackTo(HWND window, EditState& s, int x, int y) {
    // Moves the caret to the point and leaves the anchor, so the selection grows or shrinks. The
    // refresh scrolls the caret into view, which makes dragging past an edge scroll the text.
    bool atLineEnd = false;
    int position = PositionAtPoint(window, s, x, y, &atLineEnd);
    s.caretAtLineEnd = atLineEnd;
    SetSelection(window, s, s.anchor, position);
}

void OnButtonDown(HWND window, const State& s, LPARAM lParam) {
    if (!HasFocus(window)) {
        SetFocus(window);
        // SetFocus sends messages to this window and to the one that loses the focus, and the
        // control may be destroyed by them.
        if (!IsWindow(window)) return;
    }
    bool atLineEnd = false;
    int position = PositionAtPoint(window, *s, MouseX(lParam), MouseY(lParam), &atLineEnd);
    s->caretAtLineEnd = atLineEnd;
    SetSelection(window, *s, KeyDown(VK_SHIFT) ? s->anchor : position, position);
    // With the capture, mouse moves and the release of the button arrive even when the mouse is
    // outside the window, so tracking gets its end.
    SetCapture(window);
    s->tracking = true;
}

void OnDoubleClick(HWND window, const State& s, LPARAM lParam) {
    // The first click of the pair came as WM_LBUTTONDOWN and took the focus. The anchor is put at
    // the start of the word, so dragging on extends the selection character by character from
    // there.
    int position = PositionAtPoint(window, *s, MouseX(lParam), MouseY(lParam), nullptr);
    auto [start, end] = WordAround(*s, position);
    s->caretAtLineEnd = false;
    SetSelection(window, *s, start, end);
    SetCapture(window);
    s->tracking = true;
}

void OnMouseMove(HWND window, const State& s, LPARAM lParam) {
    if (!s->tracking) return;
    int x = MouseX(lParam), y = MouseY(lParam);
    TrackTo(window, *s, x, y);
    RECT r = FormatRect(window, *s);
    // Inside the rectangle mouse moves are enough. Outside it the timer takes over, since a mouse
    // held still sends no moves but the text should go on scrolling.
    if (Contains(r, x, y)) {
        KillTimer(window, kDragTimer);
    } else {
        SetTimer(window, kDragTimer, kDragDelay, nullptr);
    }
}

void OnDragTimer(HWND window, const State& s) {
    // A timer message may already be under way when tracking ends, and it must not change the
    // selection then.
    if (!s->tracking) {
        KillTimer(window, kDragTimer);
        return;
    }
    // WM_TIMER carries no mouse position, so it is read from the system and converted to client
    // coordinates.
    POINT mouse{};
    GetCursorPos(&mouse);
    ScreenToClient(window, &mouse);
    TrackTo(window, *s, mouse.x, mouse.y);
}

void EndTracking(HWND window, EditState& s) {
    if (!s.tracking) return;
    // Cleared before the capture is released, so that messages caused by the release find tracking
    // over. The capture is released only if this window still has it.
    s.tracking = false;
    KillTimer(window, kDragTimer);
    if (GetCapture() == window) ReleaseCapture();
}

// ---- Scrolling ----------------------------------------------------------------------------------

void ScrollLines(HWND window, EditState& s, int lines) {
    // Moves the view and not the caret, which may go out of sight until the next key or edit
    // brings it back.
    int first = std::clamp(s.firstLine + lines, 0, s.layout.lineCount() - 1);
    if (first == s.firstLine) return;
    s.firstLine = first;
    Refresh(window, s, false);
}

void ScrollPixels(HWND window, EditState& s, int pixels) {
    int scroll = std::max(0, s.scrollX + pixels);
    if (scroll == s.scrollX) return;
    s.scrollX = scroll;
    Refresh(window, s, false);
}

void OnVScroll(HWND window, const State& s, WPARAM code, LPARAM lParam) {
    if (!IsMultiline(window)) return;
    // The parent is told before the view moves and may destroy the control, hence the test that
    // follows.
    NotifyParent(window, EN_VSCROLL);
    if (!IsWindow(window)) return;
    int page = VisibleLines(window, *s);
    int last = s->layout.lineCount() - 1;
    switch (code) {
        case SB_LINEUP: ScrollLines(window, *s, -1); break;
        case SB_LINEDOWN: ScrollLines(window, *s, 1); break;
        case SB_PAGEUP: ScrollLines(window, *s, -page); break;
        case SB_PAGEDOWN: ScrollLines(window, *s, page); break;
        case SB_TOP: ScrollLines(window, *s, -s->firstLine); break;
        case SB_BOTTOM: ScrollLines(window, *s, last - s->firstLine); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            int pos = std::clamp<int>(static_cast<int16_t>(LOWORD(lParam)), 0, kScrollRange);
            // Turns the thumb's 0 to 100 back into a line: with 51 lines, position 50 gives 50 *
            // 50 / 100 = 25. ScrollLines takes a distance, so the current first line is
            // subtracted.
            ScrollLines(window, *s, pos * last / kScrollRange - s->firstLine);
            break;
        }
        default: break;
    }
}

void OnHScroll(HWND window, const State& s, WPARAM code, LPARAM lParam) {
    NotifyParent(window, EN_HSCROLL);
    if (!IsWindow(window)) return;
    int width = std::max(1, Width(FormatRect(window, *s)));
    // An arrow click moves by one average character, a page click by the whole width of the view.
    int step = s->metrics.averageWidth;
    switch (code) {
        case SB_LINELEFT: ScrollPixels(window, *s, -step); break;
        case SB_LINERIGHT: ScrollPixels(window, *s, step); break;
        case SB_PAGELEFT: ScrollPixels(window, *s, -width); break;
        case SB_PAGERIGHT: ScrollPixels(window, *s, width); break;
        case SB_LEFT: ScrollPixels(window, *s, -s->scrollX); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            int pos = std::clamp<int>(static_cast<int16_t>(LOWORD(lParam)), 0, kScrollRange);
            int widest = s->layout.WidestLine(Shown(window, *s));
            // The thumb stands for a share of the widest line: position 50 with a widest line of
            // 400 pixels scrolls to 200.
            ScrollPixels(window, *s, pos * widest / kScrollRange - s->scrollX);
            break;
        }
        default: break;
    }
}

// ---- Line messages -------------------------------------------------------------------------------

LRESULT LineLength(HWND window, const EditState& s, WPARAM wParam) {
    int position = static_cast<int16_t>(wParam);
    if (!IsMultiline(window)) {
        // For -1 the unselected characters are counted: with 2 to 5 selected in "hello world" that
        // is 11 - 3 = 8.
        if (position == -1) return s.length() - (s.selEnd() - s.selStart());
        return s.length();
    }
    if (position == -1) {
        // The characters of the selection's lines that are not selected.
        const EditLine& first = s.layout.line(s.layout.LineOf(s.selStart()));
        const EditLine& last = s.layout.line(s.layout.LineOf(s.selEnd()));
        // What lies before the selection on its first line plus what lies after it on its last.
        // The max covers a selection that ends beyond the visible characters of that line.
        return (s.selStart() - first.start) + std::max(0, last.start + last.length - s.selEnd());
    }
    // The parameter is a character position and not a line number; one outside the text answers 0.
    if (position < 0 || position > s.length()) return 0;
    return s.layout.line(s.layout.LineOf(position)).length;
}

LRESULT LineIndex(HWND window, const EditState& s, WPARAM wParam) {
    int line = static_cast<int16_t>(wParam);
    // CaretLine is used here so that a caret shown at the end of a soft-broken line names that
    // line.
    if (line == -1) line = IsMultiline(window) ? CaretLine(s) : 0;
    if (line < 0 || line >= s.layout.lineCount()) return -1;
    return s.layout.line(line).start;
}

LRESULT GetLine(HWND window, const EditState& s, WPARAM wParam, LPARAM lParam) {
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (buffer == nullptr || IS_INTRESOURCE(buffer)) return 0;
    WORD room = 0;
    // On entry the first WORD of the buffer holds its size, which must be read before the text
    // overwrites it. memcpy is used because the buffer need not be aligned for a WORD.
    std::memcpy(&room, buffer, sizeof room);
    int line = IsMultiline(window) ? static_cast<int16_t>(wParam) : 0;
    if (line < 0 || line >= s.layout.lineCount()) return 0;
    const EditLine& l = s.layout.line(line);
    size_t n = std::min<size_t>(static_cast<size_t>(l.length), room);
    // The line is copied without its line break and without a NUL, so the caller has to rely on
    // the count returned.
    std::memcpy(buffer, s.text.data() + l.start, n);
    return static_cast<LRESULT>(n);
}

LRESULT LineFromChar(HWND window, const EditState& s, WPARAM wParam) {
    if (!IsMultiline(window)) return 0;
    int position = static_cast<int16_t>(wParam);
    // The line is that of the selection's start, not of the caret, which may be at the other end.
    if (position == -1) return s.layout.LineOf(s.selStart());
    return s.layout.LineOf(std::clamp(position, 0, s.length()));
}

LRESULT LineScroll(HWND window, EditState& s, LPARAM lParam) {
    if (!IsMultiline(window)) return FALSE;
    // Both distances are signed, so negative values scroll back. The characters are converted with
    // the average width, and a wrapping control ignores them.
    int lines = static_cast<int16_t>(LOWORD(lParam));
    int characters = static_cast<int16_t>(HIWORD(lParam));
    s.firstLine = std::clamp(s.firstLine + lines, 0, s.layout.lineCount() - 1);
    if (!Wraps(window)) s.scrollX = std::max(0, s.scrollX + characters * s.metrics.averageWidth);
    Refresh(window, s, false);
    return TRUE;
}

LRESULT Scroll(HWND window, EditState& s, WPARAM code) {
    if (!IsMultiline(window)) return FALSE;
    int page = VisibleLines(window, s);
    int lines;
    switch (code) {
        case SB_LINEUP: lines = -1; break;
        case SB_LINEDOWN: lines = 1; break;
        case SB_PAGEUP: lines = -page; break;
        case SB_PAGEDOWN: lines = page; break;
        default: return FALSE;
    }
    // The low word of the answer is the distance really moved: a page of 6 asked for two lines
    // before the end gives 2. The high word, TRUE, says that the code was understood.
    int before = s.firstLine;
    ScrollLines(window, s, lines);
    return MAKELRESULT(static_cast<WORD>(s.firstLine - before), TRUE);
}

LRESULT FirstVisible(HWND window, const EditState& s) {
    if (IsMultiline(window)) return s.firstLine;
    // A single-line control answers with the first visible character instead of a line.
    return s.layout.PositionAt(Shown(window, s), 0, s.scrollX);
}

void SetTabStops(HWND window, EditState& s, WPARAM count, LPARAM lParam) {
    auto* stops = reinterpret_cast<const int16_t*>(lParam);
    // A missing array counts as no stops, which leaves the default tab width. The values are
    // copied, so the caller may free its array afterwards.
    if (count > 0 && (stops == nullptr || IS_INTRESOURCE(stops))) count = 0;
    s.tabStops.assign(stops, stops + count);
    Relayout(window, s);
    Refresh(window, s, false);
}

// ---- Drawing --------------------------------------------------------------------------------------

// Draws [from, to) of a line at x, with tabs expanded; returns the x after it.
int DrawRun(HDC dc, const EditState& s, const std::string& shown, int lineIndex, int from, int to, int x0, int y) {
    // x0 belongs to the character at from, while XOf measures from the start of the line. The
    // difference places each piece, so tab stops stay counted from the line's start even when
    // drawing begins in its middle.
    int lineX = s.layout.XOf(shown, lineIndex, from);
    int x = x0;
    int runStart = from;
    // Tabs draw nothing. The text between them is put out piece by piece at the x the layout
    // gives, so "ab\tcd" takes two calls of TextOut.
    auto flush = [&](int end) {
        if (end > runStart) {
            TextOut(dc, static_cast<int16_t>(x0 + s.layout.XOf(shown, lineIndex, runStart) - lineX),
                    static_cast<int16_t>(y), shown.data() + runStart, static_cast<int16_t>(end - runStart));
        }
    };
    for (int i = from; i < to; ++i) {
        if (shown[static_cast<size_t>(i)] == '\t') {
            flush(i);
            runStart = i + 1;
        }
    }
    flush(to);
    // The end comes from the layout and not from what TextOut drew, so the next run begins exactly
    // where the caret and mouse positions put it.
    x = x0 + s.layout.XOf(shown, lineIndex, to) - lineX;
    return x;
}

void PaintLine(HWND window, const EditState& s, HDC dc, int lineIndex, bool showSelection, COLORREF text) {
    const std::string& shown = Shown(window, s);
    const EditLine& l = s.layout.line(lineIndex);
    Spot origin = SpotOf(window, s, lineIndex, l.start);
    int lineEnd = l.start + l.length;
    // The selection is cut to this line. When it lies on other lines both ends fall together, and
    // the line is drawn in one piece.
    int selFrom = std::clamp(s.selStart(), l.start, lineEnd);
    int selTo = std::clamp(s.selEnd(), l.start, lineEnd);
    if (!showSelection || selFrom >= selTo) {
        SetTextColor(dc, text);
        DrawRun(dc, s, shown, lineIndex, l.start, lineEnd, origin.x, origin.y);
        return;
    }
    SetTextColor(dc, text);
    int x = DrawRun(dc, s, shown, lineIndex, l.start, selFrom, origin.x, origin.y);
    int selWidth = s.layout.XOf(shown, lineIndex, selTo) - s.layout.XOf(shown, lineIndex, selFrom);
    // The highlight is painted before the text, because the background mode is transparent and the
    // characters bring no background of their own. The line is then drawn in three runs, each
    // starting at the x where the one before ended.
    FillSolid(dc, MakeRect(x, origin.y, x + selWidth, origin.y + s.metrics.height), GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    x = DrawRun(dc, s, shown, lineIndex, selFrom, selTo, x, origin.y);
    SetTextColor(dc, text);
    DrawRun(dc, s, shown, lineIndex, selTo, lineEnd, x, origin.y);
}

void Paint(HWND window, const EditState& s, WPARAM wParam) {
    // Made first, so that its destructor ends the painting on each of the early returns below.
    PaintScope paint(window, wParam, s.font);
    HDC dc = paint.dc();
    if (!dc) return;
    RECT client = ClientRectOf(window);
    HBRUSH background = AskParentColors(window, dc, CTLCOLOR_EDIT);
    // The question went to the parent, which may have destroyed the window.
    if (!IsWindow(window)) return;
    // Read after the parent has answered, since the parent sets the text colour in this DC. A
    // disabled control is drawn grey whatever the parent chose.
    COLORREF text = IsWindowEnabled(window) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    // Fills the whole client area before clipping, so the margin around the text rectangle is
    // covered too.
    FillWith(dc, client, background);
    RECT r = FormatRect(window, s);
    // The clip rectangle and the background mode are undone at the end, because the DC may be one
    // that the sender of WM_PAINT goes on using.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SetBkMode(dc, TRANSPARENT);
    bool showSelection = HasFocus(window) || (StyleOf(window) & ES_NOHIDESEL);
    // One line more than fits completely, so a line cut off at the bottom is drawn as well; the
    // clip rectangle trims it.
    int visible = IsMultiline(window) ? VisibleLines(window, s) + 1 : 1;
    int last = std::min(s.layout.lineCount(), s.firstLine + visible);
    for (int i = IsMultiline(window) ? s.firstLine : 0; i < last; ++i) {
        PaintLine(window, s, dc, i, showSelection, text);
    }
    RestoreDC(dc, static_cast<int16_t>(saved));
}

// ---- Focus, fonts and creation ----------------------------------------------------------------------

void OnSetFocus(HWND window, EditState& s) {
    // A new caret is hidden, so it is put in place before it is shown and does not flash at its
    // old point. It has the height of a text line.
    CreateCaret(window, 0, 0, static_cast<int16_t>(s.metrics.height));
    PlaceCaret(window, s);
    ShowCaret(window);
    Redraw(window);
    NotifyParent(window, EN_SETFOCUS);
}

void OnKillFocus(HWND window, EditState& s) {
    // Ends a drag that is still going on, so that the timer and the capture do not outlast the
    // focus.
    EndTracking(window, s);
    // The caret is shared by all windows, so it is given up before another window makes its own.
    DestroyCaret();
    Redraw(window);
    NotifyParent(window, EN_KILLFOCUS);
}

void OnSetFont(HWND window, EditState& s, WPARAM wParam, LPARAM lParam) {
    s.font = static_cast<HFONT>(wParam);
    s.metrics = MeasureFont(s.font);
    Relayout(window, s);
    if (HasFocus(window)) {
        // The caret's height is fixed when it is made, so a new font needs a new caret.
        CreateCaret(window, 0, 0, static_cast<int16_t>(s.metrics.height));
        ShowCaret(window);
    }
    ScrollToCaret(window, s);
    UpdateScrollBars(window, s);
    if (IsWindow(window)) PlaceCaret(window, s);
    // The redraw is left to the sender's choice, which is why Refresh, which invalidates every
    // time, is not used here.
    if (LOWORD(lParam)) Redraw(window);
}

void OnCreate(HWND window, EditState& s, LPARAM lParam) {
    s.verticalBar = (StyleOf(window) & WS_VSCROLL) != 0;
    s.horizontalBar = (StyleOf(window) & WS_HSCROLL) != 0;
    // Measures the system font, which stays in use until WM_SETFONT. This must come before
    // Relayout, which needs the widths.
    s.metrics = MeasureFont(0);
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    std::string_view text;
    // The first text comes from the creation data and is stored without a notification, an undo
    // step or the modified flag.
    if (cs && !IS_INTRESOURCE(cs)) text = TextArgument(reinterpret_cast<LPARAM>(cs->lpszName));
    s.text.assign(text.data(), text.size());
    Relayout(window, s);
    UpdateScrollBars(window, s);
}

LRESULT OnGetDlgCode(HWND window, LPARAM lParam) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!IsMultiline(window)) return code;
    code |= DLGC_WANTALLKEYS;
    // Tab, Esc and (without ES_WANTRETURN) Enter stay with the dialog.
    auto* msg = reinterpret_cast<const MSG*>(lParam);
    // The dialog code may hand over the message it is asking about. Only then can the answer
    // depend on the key; without one, a multi-line control claims all keys.
    if (msg && !IS_INTRESOURCE(msg) && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
        WPARAM key = msg->wParam;
        bool wantReturn = (StyleOf(window) & ES_WANTRETURN) != 0;
        if (key == VK_TAB || key == VK_ESCAPE || (key == VK_RETURN && !wantReturn)) code &= ~DLGC_WANTALLKEYS;
    }
    return code;
}

LRESULT OnSetText(HWND window, const State& s, LPARAM lParam) {
    // The reset is complete before the parent hears of it, so a parent that reads the text in
    // answer gets the new one.
    SetWholeText(window, *s, TextArgument(lParam));
    // A single-line edit tells of every change of its text, as Windows does;
    // a multi-line one only of the user's.
    if (!IsMultiline(window)) TellChanged(window);
    return TRUE;
}

}  // namespace

// The local reference keeps the state alive until the message is handled, even if a notification
// destroys the window. Messages before WM_NCCREATE have no state and get the default treatment, as
// do those of a window whose state is of another kind.
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State s = StateFor<EditState>(window, message);
    if (!s) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            OnCreate(window, *s, lParam);
            return 0;
        case WM_GETDLGCODE:
            return OnGetDlgCode(window, lParam);
        case WM_SETTEXT:
            return OnSetText(window, s, lParam);
        case WM_GETTEXT:
            if (IS_INTRESOURCE(lParam)) return 0;
            return static_cast<LRESULT>(CopyOut(s->text, reinterpret_cast<char*>(lParam), wParam));
        case WM_GETTEXTLENGTH:
            return s->length();
        case WM_SETFONT:
            OnSetFont(window, *s, wParam, lParam);
            return 0;
        case WM_GETFONT:
            return s->font;
        case WM_SIZE:
            // The width may decide where lines break, so the layout is rebuilt before the caret is
            // brought into view again.
            Relayout(window, *s);
            Refresh(window, *s);
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(window, *s);
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(window, *s);
            return 0;
        case WM_ENABLE:
            Redraw(window);
            return 0;

        case EM_GETSEL:
            // Each position fits its 16-bit half because the text is held to kMaxControlText,
            // 32767.
            return MAKELRESULT(static_cast<WORD>(s->selStart()), static_cast<WORD>(s->selEnd()));
        case EM_SETSEL:
            OnSetSel(window, *s, lParam);
            return 0;
        case EM_REPLACESEL:
            // Works in a read-only control too, since only the user's ways of editing test that
            // style. The change can be undone like any other.
            ReplaceSelection(window, s, ApplyCase(window, TextArgument(lParam)), Change::kReplace);
            return 0;
        case EM_GETMODIFY:
            return s->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return 0;
        case EM_CANUNDO:
            return s->undo.valid ? TRUE : FALSE;
        case EM_UNDO:
        case WM_UNDO:
            return Undo(window, s) ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            s->undo = UndoRecord{};
            return 0;
        case EM_LIMITTEXT:
            // Zero asks for the largest limit possible. A text that is already longer is not cut;
            // it only refuses further insertions.
            s->limit = wParam == 0 ? static_cast<int>(kMaxControlText)
                                   : std::min<int>(wParam, static_cast<int>(kMaxControlText));
            return 0;
        case EM_GETLINECOUNT:
            return IsMultiline(window) ? s->layout.lineCount() : 1;
        case EM_LINEINDEX:
            return LineIndex(window, *s, wParam);
        case EM_LINELENGTH:
            return LineLength(window, *s, wParam);
        case EM_GETLINE:
            return GetLine(window, *s, wParam, lParam);
        case EM_LINEFROMCHAR:
            return LineFromChar(window, *s, wParam);
        case EM_LINESCROLL:
            return LineScroll(window, *s, lParam);
        case EM_SCROLL:
            return Scroll(window, *s, wParam);
        case EM_GETFIRSTVISIBLELINE:
            return FirstVisible(window, *s);
        case EM_SETPASSWORDCHAR:
            s->passwordChar = static_cast<char>(wParam);
            if (!IsMultiline(window)) {
                DWORD style = StyleOf(window);
                // A character of 0 turns the password display off and any other turns it on.
                // Relayout below then rebuilds or drops the masked text.
                SetStyle(window, wParam ? (style | ES_PASSWORD) : (style & ~static_cast<DWORD>(ES_PASSWORD)));
            }
            Relayout(window, *s);
            Refresh(window, *s);
            return 0;
        case EM_GETPASSWORDCHAR:
            return IsPassword(window) ? static_cast<unsigned char>(s->passwordChar) : 0;
        case EM_SETREADONLY: {
            DWORD style = StyleOf(window);
            SetStyle(window, wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY)));
            return TRUE;
        }
        case EM_GETRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect && !IS_INTRESOURCE(rect)) *rect = FormatRect(window, *s);
            return 0;
        }
        case EM_SETRECT:
        case EM_SETRECTNP: {
            auto* rect = reinterpret_cast<const RECT*>(lParam);
            if (!rect || IS_INTRESOURCE(rect)) return 0;
            // Wrapping depends on this rectangle, so the lines are rebuilt for both messages.
            // EM_SETRECTNP differs only in leaving the redraw to the program.
            s->customRect = true;
            s->formatRect = *rect;
            Relayout(window, *s);
            if (message == EM_SETRECT) Refresh(window, *s);
            return 0;
        }
        case EM_SETTABSTOPS:
            if (!IsMultiline(window)) return FALSE;
            SetTabStops(window, *s, wParam, lParam);
            return TRUE;
        case EM_FMTLINES:
            return FALSE;
        case EM_GETHANDLE:
        case EM_SETHANDLE:
            return 0;

        case WM_CUT:
            Cut(window, s);
            return 0;
        case WM_COPY:
            Copy(window, *s);
            return 0;
        case WM_PASTE:
            Paste(window, s);
            return 0;
        case WM_CLEAR:
            Clear(window, s, Change::kEdit);
            return 0;

        case WM_KEYDOWN:
            OnKeyDown(window, s, wParam);
            return 0;
        case WM_CHAR:
            OnChar(window, s, wParam);
            return 0;
        case WM_SYSCHAR:
            // Alt+Backspace undoes, as on Windows 3.1; other Alt keys go on.
            if (wParam == VK_BACK) {
                Undo(window, s);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);

        case WM_LBUTTONDOWN:
            OnButtonDown(window, s, lParam);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnDoubleClick(window, s, lParam);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(window, s, lParam);
            return 0;
        case WM_LBUTTONUP:
            EndTracking(window, *s);
            return 0;
        case WM_TIMER:
            if (wParam == kDragTimer) OnDragTimer(window, s);
            return 0;
        case WM_VSCROLL:
            OnVScroll(window, s, wParam, lParam);
            return 0;
        case WM_HSCROLL:
            OnHScroll(window, s, wParam, lParam);
            return 0;

        case WM_ERASEBKGND:
            // Claims that the background is erased, because Paint fills it. Erasing here as well
            // would make the control flicker at each change.
            return 1;
        case WM_PAINT:
            Paint(window, *s, wParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace controls
