// WinHelp and the help viewer: one top-level window titled after the help
// file, with a bar of two buttons (Contents, Back) over a scrollable view of
// the topic, its title in bold over its paragraphs, word-wrapped; links are
// green and underlined. A click on a link, or Tab to it and Enter, shows its
// topic; Back goes to the one shown before. The arrow and page keys scroll.
//
// The contents are the list of the file's topics (or the topic that
// HELP_SETCONTENTS named).
#include "help/help_file.h"

#include "user/window_manager.h"

#include <win/windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace help {

namespace {

constexpr const char* kViewerClass = "VNHelpViewer";
constexpr const char* kTopicClass = "VNHelpTopic";
// A black line is drawn at this y, under the bar, so the topic view starts at kBarHeight + 1.
constexpr int kBarHeight = 30;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 22;
// When the history is full, Show drops the oldest entry.
constexpr size_t kMaxHistory = 64;
constexpr int kContents = -1;  // the shown "topic" when the contents list shows
constexpr COLORREF kLinkColor = RGB(0, 128, 0);

// One laid-out piece of text of the view.
struct Run {
    std::string text;
    // Page coordinates, not window coordinates: scrolling leaves them alone, and PaintTopic and
    // LinkAt apply v.scroll themselves.
    int x = 0, y = 0, width = 0, height = 0;
    bool title = false;
    int32_t link = -1;
    int linkIndex = -1;  // which link of the page (for Tab)
};

// The state shared by both window procedures. Open fills file, Show picks the page, Layout turns
// it into runs, and painting, hit testing and link focus read those runs. Whatever changes the
// page or the view's width must therefore lay out again before the next paint.
struct Viewer {
    HWND window = 0;
    HWND view = 0;
    std::string path;
    HelpFile file;
    int32_t shown = kContents;  // a topic number, or kContents
    // Where the Contents button leads: the list, or a topic set by HELP_SETCONTENTS. Opening
    // another file resets it.
    int32_t contentsTopic = kContents;
    // Pages to go back to, the latest last; kContents may be among them.
    std::vector<int32_t> history;
    std::vector<Run> runs;
    std::vector<std::string> lines;  // the text as laid out, for tests
    // Set by Layout, margins included. The scroll range is this less the view's client height.
    int pageHeight = 0;
    int scroll = 0;
    // An index below linkCount, or -1 for no focus. It is meaningful just for the current page, so
    // Show resets it.
    int focusLink = -1;
    int linkCount = 0;
    // The button held down since WM_LBUTTONDOWN, or -1.
    int pressedButton = -1;
    HFONT textFont = 0;
    HFONT titleFont = 0;
    HFONT linkFont = 0;
    HFONT buttonFont = 0;
};

// The window procedures reach their state through this one instance, not through the window
// handle, so there can be just one viewer at a time.
Viewer& viewer() {
    static Viewer* instance = new Viewer();  // used until exit
    return *instance;
}

// A negative height asks for that character height rather than a cell height.
HFONT Font(int height, int weight, BYTE underline) {
    return CreateFont(static_cast<int16_t>(height), 0, 0, 0, static_cast<int16_t>(weight), 0, underline, 0, ANSI_CHARSET,
                      0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial");
}

void EnsureFonts(Viewer& v) {
    // textFont stands for all four: they are created together and kept when the viewer window
    // closes.
    if (v.textFont) return;
    v.textFont = Font(-13, FW_NORMAL, 0);
    v.linkFont = Font(-13, FW_NORMAL, 1);
    v.titleFont = Font(-16, FW_BOLD, 0);
    v.buttonFont = Font(-12, FW_BOLD, 0);
}

// Both painting and hit testing use this, so they cannot disagree. Button 0 covers x 4 to 76 and
// button 1 x 80 to 152, both y 4 to 26.
RECT ButtonRect(int index) {
    int16_t left = static_cast<int16_t>(kMargin / 2 + index * (kButtonWidth + 4));
    int16_t top = static_cast<int16_t>((kBarHeight - kButtonHeight) / 2);
    return RECT{left, top, static_cast<int16_t>(left + kButtonWidth), static_cast<int16_t>(top + kButtonHeight)};
}

// The ampersand marks the underlined letter; WM_SYSCHAR in ViewerProc handles the same letters and
// must be changed with them.
const char* ButtonText(int index) { return index == 0 ? "&Contents" : "&Back"; }

// ---- Pages --------------------------------------------------------------------

struct Word {
    std::string text;
    int32_t link = -1;
    // False when the word touches the one before it, as a full stop does after a link.
    bool spaceBefore = false;
};

// A page as paragraphs of words: the topic, or the contents list.
struct Page {
    std::string title;
    std::vector<std::vector<Word>> paragraphs;
};

// Splits at blanks, and several blanks count as one. The flag outlives each span, so a blank at
// the end of one span separates it from the next: "see ", the link "Printing" and "." give three
// words, of which just "Printing" has a space before it.
void AddSpans(std::vector<Word>& words, const std::vector<Span>& spans) {
    bool space = false;
    for (const Span& span : spans) {
        size_t i = 0;
        const std::string& t = span.text;
        while (i < t.size()) {
            if (t[i] == ' ') {
                space = true;
                ++i;
                continue;
            }
            size_t end = t.find(' ', i);
            if (end == std::string::npos) end = t.size();
            words.push_back(Word{t.substr(i, end - i), span.link, space && !words.empty()});
            space = false;
            i = end;
        }
    }
}

Page PageOf(const Viewer& v) {
    Page page;
    // Points into v.file.topics, so it is valid only until the file is replaced.
    const Topic* topic = v.shown == kContents ? nullptr : v.file.Find(v.shown);
    if (topic) {
        page.title = topic->title;
        for (const Paragraph& p : topic->paragraphs) {
            std::vector<Word> words;
            AddSpans(words, p.spans);
            if (!words.empty()) page.paragraphs.push_back(std::move(words));
        }
        return page;
    }
    page.title = "Contents";
    for (const Topic& t : v.file.topics) {
        std::vector<Word> words;
        // Each contents entry is a link to its topic; the substitute text gives an untitled topic
        // something to click.
        AddSpans(words, {Span{t.title.empty() ? "(untitled)" : t.title, t.id}});
        page.paragraphs.push_back(std::move(words));
    }
    return page;
}

// Measures in the font currently selected into dc, so callers select the right one first. The cap
// keeps the length within the int16_t count.
int TextWidth(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int16_t>(std::min<size_t>(text.size(), 32767)), &size);
    return size.cx;
}

// Lays the page out for the view's width: runs of words on lines.
void Layout(Viewer& v) {
    v.runs.clear();
    v.lines.clear();
    v.linkCount = 0;
    // While the view is being created its handle is not stored yet, so a WM_SIZE arriving then
    // ends here.
    if (!v.view) return;
    RECT client;
    GetClientRect(v.view, &client);
    // The floor of 40 leaves a usable line width when the window is very narrow.
    int width = std::max(40, client.right - 2 * kMargin);
    EnsureFonts(v);
    HDC dc = GetDC(v.view);
    Page page = PageOf(v);
    int y = kMargin;

    // Lays one paragraph from the left margin at y and moves y below its last line. An empty list
    // of words still takes up one line's height.
    auto layWords = [&](const std::vector<Word>& words, HFONT font, bool title) {
        TEXTMETRIC tm{};
        HGDIOBJ old = SelectObject(dc, font);
        GetTextMetrics(dc, &tm);
        // The blank is measured in the base font even before a linked word; PaintTopic skips the
        // same width when it draws the link.
        int space = TextWidth(dc, " ");
        int x = 0;
        std::string line;
        // Matches neither plain text (-1) nor a topic number, so a link at the start of a
        // paragraph gets its own index even if the previous paragraph ended with a link to the
        // same topic.
        int lastLink = -2;
        for (const Word& w : words) {
            SelectObject(dc, w.link >= 0 ? v.linkFont : font);
            int wordWidth = TextWidth(dc, w.text);
            int gap = (w.spaceBefore && x > 0) ? space : 0;
            // Wraps before a word that does not fit: with width 200, x 180, gap 4 and a word of
            // 30, 214 is too much and the word starts the next line without its gap. The test x >
            // 0 lets a word wider than the view stand on a line of its own.
            if (x > 0 && x + gap + wordWidth > width) {
                v.lines.push_back(line);
                line.clear();
                y += tm.tmHeight;
                x = 0;
                gap = 0;
            }
            // A run per word keeps links and hit boxes simple.
            Run run{(gap ? " " : "") + w.text, kMargin + x, y, gap + wordWidth, tm.tmHeight, title, w.link, -1};
            if (w.link >= 0) {
                // The words of one link share its index.
                run.linkIndex = (lastLink == w.link && !v.runs.empty() && v.runs.back().link == w.link)
                                    ? v.runs.back().linkIndex
                                    : v.linkCount++;
            }
            lastLink = w.link;
            v.runs.push_back(std::move(run));
            if (!line.empty() && gap) line += ' ';
            line += w.text;
            x += gap + wordWidth;
        }
        if (!line.empty()) v.lines.push_back(line);
        y += tm.tmHeight;
        SelectObject(dc, old);
    };

    std::vector<Word> titleWords;
    AddSpans(titleWords, {Span{page.title, -1}});
    layWords(titleWords, v.titleFont, true);
    y += kMargin;
    for (const auto& p : page.paragraphs) {
        // Separates paragraphs in the text form; it adds no height to the page.
        v.lines.push_back("");
        layWords(p, v.textFont, false);
        y += kMargin / 2;
    }
    ReleaseDC(v.view, dc);
    v.pageHeight = y + kMargin;
}

// Call it after Layout, which sets pageHeight. A page of 900 in a view of 300 gives a range of
// 600. The old offset may lie past the new range when the view has grown, so it is clamped before
// the bar is set.
void UpdateScrollBar(Viewer& v) {
    if (!v.view) return;
    RECT client;
    GetClientRect(v.view, &client);
    int range = std::max(0, v.pageHeight - client.bottom);
    v.scroll = std::clamp(v.scroll, 0, range);
    SetScrollRange(v.view, SB_VERT, 0, static_cast<int16_t>(std::min(range, 32767)), FALSE);
    SetScrollPos(v.view, SB_VERT, static_cast<int16_t>(v.scroll), TRUE);
}

// Page changes go through here. The order matters: the old page is remembered before shown is
// overwritten, and the layout comes before the scroll range and the repaint.
void Show(Viewer& v, int32_t topic, bool remember) {
    // An unknown topic number falls back to the contents page.
    if (topic != kContents && !v.file.Find(topic)) topic = v.contentsTopic;
    // Showing the same page again adds no history entry, so Back does not seem to do nothing.
    if (remember && (topic != v.shown)) {
        if (v.history.size() >= kMaxHistory) v.history.erase(v.history.begin());
        v.history.push_back(v.shown);
    }
    v.shown = topic;
    v.scroll = 0;
    v.focusLink = -1;
    Layout(v);
    UpdateScrollBar(v);
    if (v.view) {
        // kContents is negative and topic numbers are not, so the lookup gives null for the
        // contents list.
        const Topic* t = v.file.Find(topic);
        SetWindowText(v.view, t ? t->title.c_str() : "Contents");
        InvalidateRect(v.view, nullptr, TRUE);
    }
}

void ShowContents(Viewer& v, bool remember) { Show(v, v.contentsTopic, remember); }

void GoBack(Viewer& v) {
    if (v.history.empty()) {
        MessageBeep(0);
        return;
    }
    int32_t previous = v.history.back();
    v.history.pop_back();
    // Going back is not remembered; otherwise Back would alternate between two pages.
    Show(v, previous, false);
}

void ScrollTo(Viewer& v, int position) {
    RECT client;
    GetClientRect(v.view, &client);
    int range = std::max(0, v.pageHeight - client.bottom);
    // Callers may pass any position: line and page steps can overshoot, and SB_BOTTOM passes the
    // whole page height.
    int next = std::clamp(position, 0, range);
    if (next == v.scroll) return;
    int delta = v.scroll - next;
    // Must be set before the repaint below, since PaintTopic subtracts it from each run's y. Going
    // from 0 to 16 gives a delta of -16, which moves the picture up.
    v.scroll = next;
    SetScrollPos(v.view, SB_VERT, static_cast<int16_t>(next), TRUE);
    ScrollWindow(v.view, 0, static_cast<int16_t>(delta), nullptr, nullptr);
    // Paints the uncovered strip at once instead of waiting for the message queue.
    UpdateWindow(v.view);
}

void FollowLink(Viewer& v, int32_t topic) {
    // The reader accepts links to numbers that no topic has. Such a link beeps and leaves the page
    // as it is, where Show would switch to the contents.
    if (!v.file.Find(topic)) {
        MessageBeep(0);
        return;
    }
    Show(v, topic, true);
}

// ---- The topic view --------------------------------------------------------------

void PaintTopic(Viewer& v, HDC dc) {
    EnsureFonts(v);
    SetBkMode(dc, TRANSPARENT);
    for (const Run& r : v.runs) {
        HFONT font = r.title ? v.titleFont : (r.link >= 0 ? v.linkFont : v.textFont);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, r.link >= 0 ? kLinkColor : RGB(0, 0, 0));
        int y = r.y - v.scroll;
        // The blank before a linked word stays unlined.
        std::string text = r.text;
        int x = r.x;
        if (!text.empty() && text.front() == ' ' && r.link >= 0) {
            SelectObject(dc, v.textFont);
            x += TextWidth(dc, " ");
            SelectObject(dc, font);
            text.erase(0, 1);
        }
        TextOut(dc, static_cast<int16_t>(x), static_cast<int16_t>(y), text.c_str(), static_cast<int16_t>(text.size()));
        // Plain runs have linkIndex -1, which equals focusLink when nothing has the focus, so the
        // link test is needed too. Each word of the link gets its own rectangle, which also works
        // when the link wraps.
        if (r.link >= 0 && r.linkIndex == v.focusLink) {
            RECT focus{static_cast<int16_t>(x - 1), static_cast<int16_t>(y), static_cast<int16_t>(r.x + r.width + 1),
                       static_cast<int16_t>(y + r.height)};
            DrawFocusRect(dc, &focus);
        }
        SelectObject(dc, old);
    }
}

// Takes client coordinates of the view and adds the scroll offset to reach page coordinates. Right
// and bottom edges are exclusive, so runs that touch do not overlap. Returns -1 when no link is
// hit.
int32_t LinkAt(const Viewer& v, int x, int y) {
    for (const Run& r : v.runs) {
        if (r.link < 0) continue;
        if (x >= r.x && x < r.x + r.width && y + v.scroll >= r.y && y + v.scroll < r.y + r.height) return r.link;
    }
    return -1;
}

// The words of a link share its index, so the first match is enough. The link test keeps plain
// runs out when focusLink is -1.
int32_t FocusedLinkTopic(const Viewer& v) {
    for (const Run& r : v.runs) {
        if (r.linkIndex == v.focusLink && r.link >= 0) return r.link;
    }
    return -1;
}

// Moves the focus round the page's links, wrapping at both ends. Stepping back adds linkCount - 1
// to keep the remainder from going negative: of 5 links, from 0 it gives (0 + 4) % 5 = 4.
void MoveFocusLink(Viewer& v, bool backwards) {
    if (v.linkCount == 0) {
        MessageBeep(0);
        return;
    }
    if (v.focusLink < 0)
        v.focusLink = backwards ? v.linkCount - 1 : 0;
    else
        v.focusLink = (v.focusLink + (backwards ? v.linkCount - 1 : 1)) % v.linkCount;
    InvalidateRect(v.view, nullptr, TRUE);
}

LRESULT TopicProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Viewer& v = viewer();
    switch (message) {
        case WM_SIZE:
            // The word wrap depends on the width, so the page is laid out anew, and the range
            // follows from the new height.
            Layout(v);
            UpdateScrollBar(v);
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintTopic(v, dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_VSCROLL: {
            RECT client;
            GetClientRect(window, &client);
            // A page step leaves 16 pixels of the old view visible, the size of one line step: a
            // view of 300 moves by 284.
            int line = 16, page = std::max(16, client.bottom - 16);
            switch (wParam) {
                case SB_LINEUP: ScrollTo(v, v.scroll - line); break;
                case SB_LINEDOWN: ScrollTo(v, v.scroll + line); break;
                case SB_PAGEUP: ScrollTo(v, v.scroll - page); break;
                case SB_PAGEDOWN: ScrollTo(v, v.scroll + page); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: ScrollTo(v, static_cast<int16_t>(LOWORD(lParam))); break;
                case SB_TOP: ScrollTo(v, 0); break;
                case SB_BOTTOM: ScrollTo(v, v.pageHeight); break;
                default: break;
            }
            return 0;
        }
        case WM_KEYDOWN:
            switch (wParam) {
                // Keys are sent on as scroll messages, so the keyboard and the scroll bar share
                // one set of steps.
                case VK_UP: SendMessage(window, WM_VSCROLL, SB_LINEUP, 0); break;
                case VK_DOWN: SendMessage(window, WM_VSCROLL, SB_LINEDOWN, 0); break;
                case VK_PRIOR: SendMessage(window, WM_VSCROLL, SB_PAGEUP, 0); break;
                case VK_NEXT: SendMessage(window, WM_VSCROLL, SB_PAGEDOWN, 0); break;
                case VK_HOME: SendMessage(window, WM_VSCROLL, SB_TOP, 0); break;
                case VK_END: SendMessage(window, WM_VSCROLL, SB_BOTTOM, 0); break;
                // GetKeyState is negative while the key is down, so Shift+Tab goes backwards.
                case VK_TAB: MoveFocusLink(v, GetKeyState(VK_SHIFT) < 0); break;
                case VK_RETURN:
                    if (int32_t topic = FocusedLinkTopic(v); topic >= 0) FollowLink(v, topic);
                    break;
                // Closes the whole viewer, not just this child window; ViewerProc then clears the
                // state.
                case VK_ESCAPE: DestroyWindow(v.window); break;
                default: break;
            }
            return 0;
        case WM_CHAR:
            if (wParam == 'c' || wParam == 'C') ShowContents(v, true);
            if (wParam == 'b' || wParam == 'B') GoBack(v);
            return 0;
        case WM_LBUTTONDOWN: {
            // The keys are handled in this window, so a click must give it the focus.
            SetFocus(window);
            // The casts keep the sign of coordinates that lie left of or above the window.
            int32_t topic = LinkAt(v, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            if (topic >= 0) FollowLink(v, topic);
            return 0;
        }
        case WM_SETCURSOR:
            // Handles the client area alone; the scroll bar keeps its default cursor. Returning
            // TRUE says that the cursor has been set.
            if (LOWORD(lParam) == HTCLIENT) {
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(window, &p);
                SetCursor(LoadCursor(0, LinkAt(v, p.x, p.y) >= 0 ? IDC_UPARROW : IDC_ARROW));
                return TRUE;
            }
            return DefWindowProc(window, message, wParam, lParam);
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- The viewer window ---------------------------------------------------------------

void PaintButton(Viewer& v, HDC dc, int index) {
    RECT r = ButtonRect(index);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT face{static_cast<int16_t>(r.left + 1), static_cast<int16_t>(r.top + 1), static_cast<int16_t>(r.right - 1),
              static_cast<int16_t>(r.bottom - 1)};
    HBRUSH faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &face, faceBrush);
    DeleteObject(faceBrush);
    bool pressed = v.pressedButton == index;
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // A raised button has light top and left edges and dark bottom and right ones; a pressed one
    // has just the dark top and left.
    HGDIOBJ old = SelectObject(dc, pressed ? dark : light);
    MoveTo(dc, face.left, static_cast<int16_t>(face.bottom - 1));
    LineTo(dc, face.left, face.top);
    LineTo(dc, face.right, face.top);
    if (!pressed) {
        SelectObject(dc, dark);
        MoveTo(dc, static_cast<int16_t>(face.right - 1), static_cast<int16_t>(face.top + 1));
        LineTo(dc, static_cast<int16_t>(face.right - 1), static_cast<int16_t>(face.bottom - 1));
        LineTo(dc, face.left, static_cast<int16_t>(face.bottom - 1));
    }
    // The pens must be out of the DC before they are deleted.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
    EnsureFonts(v);
    old = SelectObject(dc, v.buttonFont);
    SetBkMode(dc, TRANSPARENT);
    // Back is shown grey while there is nothing to go back to.
    bool enabled = index != 1 || !v.history.empty();
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // Moves the label one pixel right and down with the pressed button.
    if (pressed) OffsetRect(&face, 1, 1);
    DrawText(dc, ButtonText(index), -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

int ButtonAt(int x, int y) {
    for (int i = 0; i < 2; ++i) {
        RECT r = ButtonRect(i);
        if (PtInRect(&r, POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)})) return i;
    }
    return -1;
}

void PressButton(Viewer& v, int index) {
    if (index == 0) ShowContents(v, true);
    if (index == 1) GoBack(v);
    // The action may have filled or emptied the history, which changes how Back is drawn.
    InvalidateRect(v.window, nullptr, FALSE);
}

LRESULT ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Viewer& v = viewer();
    switch (message) {
        case WM_CREATE: {
            RECT client;
            GetClientRect(window, &client);
            // Created here so that the view exists by the time CreateWindow returns to Open.
            // Returning -1 makes that creation fail.
            v.view = CreateWindow(kTopicClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, kBarHeight + 1, client.right,
                                  static_cast<int16_t>(std::max(0, client.bottom - kBarHeight - 1)), window, 1, 0,
                                  nullptr);
            return v.view ? 0 : -1;
        }
        case WM_SIZE:
            if (v.view)
                MoveWindow(v.view, 0, kBarHeight + 1, static_cast<int16_t>(LOWORD(lParam)),
                           static_cast<int16_t>(std::max(0, static_cast<int>(HIWORD(lParam)) - kBarHeight - 1)), TRUE);
            return 0;
        case WM_SETFOCUS:
            // Scrolling and link keys are handled by the view, so the frame passes the focus on.
            if (v.view) SetFocus(v.view);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT client;
            GetClientRect(window, &client);
            RECT bar{0, 0, client.right, kBarHeight};
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(dc, &bar, face);
            DeleteObject(face);
            RECT line{0, kBarHeight, client.right, kBarHeight + 1};
            FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            PaintButton(v, dc, 0);
            PaintButton(v, dc, 1);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            int button = ButtonAt(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            if (button < 0) return 0;
            v.pressedButton = button;
            // Capture brings the button-up here even when the mouse is released outside the
            // window; without it the button could stay pressed.
            SetCapture(window);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (v.pressedButton < 0) return 0;
            // Kept in a local because the pressed state is cleared before acting. The button acts
            // only if the mouse is released over it, so dragging away cancels the click.
            int pressed = v.pressedButton;
            v.pressedButton = -1;
            ReleaseCapture();
            InvalidateRect(window, nullptr, FALSE);
            if (ButtonAt(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))) == pressed)
                PressButton(v, pressed);
            return 0;
        }
        case WM_SYSCHAR:
            // Alt with the underlined letter acts like a click on the button. Other letters go to
            // DefWindowProc, which handles the system menu keys.
            if (wParam == 'c' || wParam == 'C') {
                PressButton(v, 0);
                return 0;
            }
            if (wParam == 'b' || wParam == 'B') {
                PressButton(v, 1);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
        case WM_DESTROY:
            // The zero handle makes the next WinHelp call read the file again and create a new
            // window. The fonts stay for that window.
            v.window = 0;
            v.view = 0;
            v.runs.clear();
            v.lines.clear();
            v.history.clear();
            return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

bool RegisterClasses() {
    // Runs once; later calls return the first result, even if it was a failure.
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = ViewerProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hIcon = LoadIcon(0, IDI_QUESTION);
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kViewerClass;
        bool ok = wm::RegisterSystemClass(wc) != 0;
        // The same structure serves the second class, so icon, cursor and background carry over.
        wc.lpfnWndProc = TopicProc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpszClassName = kTopicClass;
        return ok && wm::RegisterSystemClass(wc) != 0;
    }();
    return registered;
}

// Without a #title line the caption comes from the path: "C:\DOCS\DRINK.HLP" gives "DRINK.HLP -
// Help".
std::string FileTitle(const Viewer& v) {
    if (!v.file.title.empty()) return v.file.title;
    std::string name = v.path;
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    return name + " - Help";
}

// Compares the spelling only, ignoring ASCII case and treating / as \. A relative and a full path
// to the same file differ, so that file is read again.
bool SamePath(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x == '/') x = '\\';
        if (y == '/') y = '\\';
        if (x != y) return false;
    }
    return true;
}

// Opens the viewer on a file (again when it is another one). False when the
// file cannot be read.
bool Open(Viewer& v, HWND owner, const char* path) {
    // The same file is already open: the page, the history and the chosen contents topic are kept.
    if (v.window && SamePath(v.path, path)) return true;
    // Read into a local first, so a failed read leaves the file on display untouched.
    HelpFile file;
    if (!ReadHelpFile(path, &file)) {
        std::string text = std::string("Cannot open the help file ") + path + ".";
        MessageBox(owner, text.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    v.file = std::move(file);
    v.path = path;
    v.contentsTopic = kContents;
    // Topic numbers belong to one file, so nothing that holds them may outlive the change. The
    // runs are still those of the old page until the caller calls Show, as each command in WinHelp
    // does.
    v.history.clear();
    v.shown = kContents;
    if (!RegisterClasses()) return false;
    if (!v.window) {
        // Created hidden; Bring makes it visible after the page has been laid out.
        v.window = CreateWindow(kViewerClass, FileTitle(v).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                400, 340, 0, 0, 0, nullptr);
        if (!v.window) return false;
    } else {
        SetWindowText(v.window, FileTitle(v).c_str());
    }
    return true;
}

void Bring(Viewer& v) {
    if (!v.window) return;
    ShowWindow(v.window, IsIconic(v.window) ? SW_RESTORE : SW_SHOW);
    SetActiveWindow(v.window);
    if (v.view) SetFocus(v.view);
}

}  // namespace

}  // namespace help

using namespace help;

extern "C" {

BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, LPARAM data) {
    Viewer& v = viewer();
    // Comes before the file name check, since quitting needs no file. It succeeds even when no
    // viewer is open.
    if (command == HELP_QUIT) {
        if (v.window) DestroyWindow(v.window);
        return TRUE;
    }
    if (!helpFile || !*helpFile) return FALSE;
    if (!Open(v, owner, helpFile)) return FALSE;
    switch (command) {
        case HELP_CONTEXT:
        case HELP_CONTEXTPOPUP: {
            int32_t topic = static_cast<int32_t>(data);
            if (!v.file.Find(topic)) MessageBeep(0);
            // In a newly opened file shown is kContents, so Back from the requested topic leads to
            // the contents list.
            Show(v, topic, v.shown != topic);
            break;
        }
        case HELP_SETCONTENTS:
            // An unknown number leaves the earlier contents topic in place.
            if (v.file.Find(static_cast<int32_t>(data))) v.contentsTopic = static_cast<int32_t>(data);
            ShowContents(v, false);
            break;
        case HELP_KEY:
        case HELP_PARTIALKEY: {
            // Data of 0 becomes an empty keyword, for which Search finds nothing, so the contents
            // appear after a beep. At most 256 characters of the keyword are read.
            const char* keyword = data ? reinterpret_cast<const char*>(data) : "";
            const Topic* found = v.file.Search(std::string_view(keyword, strnlen(keyword, 256)), command == HELP_PARTIALKEY);
            if (found) {
                Show(v, found->id, true);
            } else {
                MessageBeep(0);
                ShowContents(v, false);
            }
            break;
        }
        default: ShowContents(v, false); break;
    }
    Bring(v);
    return TRUE;
}

// Copies the laid-out lines, joined by line feeds, and returns the length without the closing NUL.
// Longer text is cut to fit: a size of 10 takes 9 characters. It returns 0 when no viewer is open.
DWORD PlatformHelpViewerText(char* buffer, DWORD size) {
    Viewer& v = viewer();
    if (!v.window || !buffer || size == 0) return 0;
    std::string text;
    for (size_t i = 0; i < v.lines.size(); ++i) {
        if (i) text += '\n';
        text += v.lines[i];
    }
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

}  // extern "C"
