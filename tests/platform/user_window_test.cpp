// Creating and destroying windows, their relations, words and texts, and
// subclassing through GWL_WNDPROC.
#include "tests/platform/user_test_support.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace usertest;

namespace {

using WindowTest = UserTest;

// Exercises the window calls on windows whose procedure, RecordingProc, logs each message before
// it answers. A test makes its windows, sometimes installs a g_reaction to change an answer, makes
// the call, and compares g_received, return values and window state with what it expects. Because
// creation is logged too, tests often clear g_received just before the step they check. Reactions
// that capture locals by reference stay valid only as long as those locals, and the fixture drops
// g_reaction before it destroys leftover windows. The fixture does not reset g_previous,
// g_subclassSaw and g_enumerated, so the tests that use them set or clear them first.
struct CreateSeen {
    bool seen = false;
    CREATESTRUCT cs{};
    // The two strings are copied while the message is handled, because the pointers kept in cs
    // need not stay valid after the call returns.
    std::string name;
    std::string className;
};

TEST_F(WindowTest, CreationSendsItsMessagesInOrderWithTheCreateStruct) {
    // The parent has to be visible, since IsWindowVisible below is true only if the ancestors are
    // visible as well.
    HWND parent = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(parent, 0);
    g_received.clear();
    CreateSeen nc, create;
    int param = 42;
    g_reaction = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // Only these two messages carry a CREATESTRUCT in lParam; for the others seen stays null
        // and lParam is not read as a pointer.
        CreateSeen* seen = message == WM_NCCREATE ? &nc : message == WM_CREATE ? &create : nullptr;
        if (seen) {
            seen->seen = true;
            seen->cs = *reinterpret_cast<const CREATESTRUCT*>(lParam);
            seen->name = seen->cs.lpszName;
            seen->className = seen->cs.lpszClass;
        }
        // No answer here means DefWindowProc answers. That lets creation go on, whereas FALSE to
        // WM_NCCREATE would end it.
        return std::nullopt;
    };
    // Make always passes a null creation parameter, so this window is created directly and then
    // added to created_ by hand for the fixture to destroy.
    HWND child = CreateWindowEx(WS_EX_NOPARENTNOTIFY, kClassName, "Child text",
                                WS_CHILD | WS_VISIBLE | WS_BORDER, 3, 4, 50, 60, parent, 17,
                                kInstance, &param);
    ASSERT_NE(child, 0);
    created_.push_back(child);

    EXPECT_EQ(MessagesOf(child),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                 WM_SHOWWINDOW}));
    for (CreateSeen* s : {&nc, &create}) {
        ASSERT_TRUE(s->seen);
        EXPECT_EQ(s->cs.lpCreateParams, &param);
        EXPECT_EQ(s->cs.hInstance, kInstance);
        EXPECT_EQ(s->cs.hMenu, 17);
        EXPECT_EQ(s->cs.hwndParent, parent);
        EXPECT_EQ(s->cs.x, 3);
        EXPECT_EQ(s->cs.y, 4);
        EXPECT_EQ(s->cs.cx, 50);
        EXPECT_EQ(s->cs.cy, 60);
        EXPECT_EQ(s->cs.style, static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_BORDER));
        EXPECT_EQ(s->cs.dwExStyle, static_cast<DWORD>(WS_EX_NOPARENTNOTIFY));
        EXPECT_EQ(s->name, "Child text");
        EXPECT_EQ(s->className, kClassName);
    }
    // WM_SIZE and WM_MOVE carry the client size and origin (inside the border).
    EXPECT_EQ(FirstOf(child, WM_SIZE)->wParam, SIZE_RESTORED);
    // The border takes one pixel on each side: 50 - 2 = 48 wide and 60 - 2 = 58 high. The client
    // origin moves in by one as well, from (3, 4) to (4, 5).
    EXPECT_EQ(FirstOf(child, WM_SIZE)->lParam, MAKELPARAM(48, 58));
    EXPECT_EQ(FirstOf(child, WM_MOVE)->lParam, MAKELPARAM(4, 5));
    // For a child window the menu argument of the creation call is its control id, so the 17
    // passed above is found again here.
    EXPECT_EQ(GetDlgCtrlID(child), 17);
    EXPECT_EQ(GetDlgItem(parent, 17), child);
    EXPECT_TRUE(IsWindowVisible(child));
    char text[32];
    // The count leaves out the terminating NUL: "Child text" has 10 characters.
    EXPECT_EQ(GetWindowText(child, text, sizeof text), 10);
    EXPECT_STREQ(text, "Child text");
}

TEST_F(WindowTest, ParentHearsOfChildrenUnlessTheyAskNotTo) {
    HWND parent = Make(WS_POPUP);
    g_received.clear();
    HWND child = MakeChild(parent, 5);
    ASSERT_NE(child, 0);
    const Received* note = FirstOf(parent, WM_PARENTNOTIFY);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->wParam, WM_CREATE);
    // The low word is the child's handle and the high word its id; the event itself comes in
    // wParam.
    EXPECT_EQ(note->lParam, MAKELPARAM(child, 5));
    // This also invalidates note, which points into g_received, so it has to be looked up again
    // after the next call.
    g_received.clear();
    DestroyWindow(child);
    note = FirstOf(parent, WM_PARENTNOTIFY);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->wParam, WM_DESTROY);
}

TEST_F(WindowTest, CreationCanBeRefused) {
    // One refusal: the message to answer, the answer that refuses, and the whole message list the
    // half-made window should then have received.
    struct Case {
        const char* what;
        UINT message;
        LRESULT answer;
        std::vector<UINT> expected;
    };
    // The later the refusal, the more has to be undone. A window refused at WM_NCCREATE gets only
    // WM_NCDESTROY, while one refused at WM_CREATE gets WM_DESTROY first.
    for (const Case& c : {Case{"WM_NCCREATE FALSE", WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
                          Case{"WM_CREATE -1", WM_CREATE, -1,
                               {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}}}) {
        g_received.clear();
        g_reaction = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == c.message) return c.answer;
            return std::nullopt;
        };
        HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        EXPECT_EQ(w, 0) << c.what;
        ASSERT_FALSE(g_received.empty()) << c.what;
        // Make returns 0 for a refused window, so its handle can only be taken from the first
        // message logged.
        HWND tried = g_received.front().window;
        EXPECT_FALSE(IsWindow(tried)) << c.what;
        EXPECT_EQ(MessagesOf(tried), c.expected) << c.what;
    }
}

TEST_F(WindowTest, ChildrenNeedAParentAndAClassMustExist) {
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 10, 10, 0x4444), 0);
    EXPECT_EQ(CreateWindow("No Such Class", "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, nullptr), 0);
    EXPECT_EQ(CreateWindow(nullptr, "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, nullptr), 0);
    // All four calls fail before a procedure is called, so there is not even a WM_NCCREATE.
    EXPECT_TRUE(g_received.empty());
}

TEST_F(WindowTest, DestroySendsDestroyParentsFirstAndNcDestroyChildrenFirst) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = MakeChild(top, 1);
    HWND a1 = MakeChild(a, 11);
    HWND b = MakeChild(top, 2);
    HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, a);  // owner: a's top-level
    ASSERT_TRUE(top && a && a1 && b && owned);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    g_received.clear();

    EXPECT_TRUE(DestroyWindow(top));
    using P = std::pair<HWND, UINT>;
    // The owned window is completely gone before top hears anything. WM_DESTROY then runs from
    // parent to child (top, a, a1, b), and WM_NCDESTROY follows in a second pass from child to
    // parent (a1, a, b, top).
    EXPECT_EQ(Sequence({WM_DESTROY, WM_NCDESTROY}),
              (std::vector<P>{{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},
                              {a, WM_DESTROY}, {a1, WM_DESTROY}, {b, WM_DESTROY},
                              {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY},
                              {top, WM_NCDESTROY}}));
    for (HWND w : {top, a, a1, b, owned}) {
        EXPECT_FALSE(IsWindow(w));
        // A message sent to a destroyed handle is answered with 0 and reaches no procedure.
        EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
        EXPECT_FALSE(DestroyWindow(w));
    }
}

TEST_F(WindowTest, DestroyingWindowIsStillAWindowUntilItsNcDestroy) {
    HWND w = Make(WS_POPUP);
    bool validInDestroy = false, validInNcDestroy = false;
    // Starts at a value that is neither TRUE nor FALSE, so the check for FALSE below also proves
    // that the nested call was made.
    int nestedDestroy = -1;
    g_reaction = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) {
            validInDestroy = IsWindow(window);
            nestedDestroy = DestroyWindow(window);  // already under way: refused
        }
        if (message == WM_NCDESTROY) validInNcDestroy = IsWindow(window);
        return std::nullopt;
    };
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(validInDestroy);
    EXPECT_TRUE(validInNcDestroy);
    EXPECT_EQ(nestedDestroy, FALSE);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, DestroyDropsPostedMessagesTimersFocusAndCapture) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = MakeChild(top, 3);
    ASSERT_NE(SetTimer(child, 9, 10, nullptr), 0);
    PostMessage(child, WM_USER, 1, 2);
    // Posted to no window, so it belongs to the thread and must outlive the child.
    PostMessage(0, WM_USER + 1, 0, 0);
    SetFocus(child);
    SetCapture(child);
    EXPECT_EQ(GetFocus(), child);

    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_FALSE(KillTimer(child, 9));
    MSG msg;
    // The peek has no filter and the child's WM_USER was posted earlier, so it would come out
    // first if it were still queued.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);  // the thread message stays
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(WindowTest, HandlesAreReusedAsLateAsPossible) {
    std::set<HWND> seen;
    HWND first = Make(WS_POPUP);
    ASSERT_NE(first, 0);
    seen.insert(first);
    DestroyWindow(first);
    for (int i = 0; i < 200; ++i) {
        HWND w = Make(WS_POPUP);
        ASSERT_NE(w, 0);
        // The insert fails if the handle was seen before, so 201 windows made and destroyed one
        // after another must all have had different handles.
        EXPECT_TRUE(seen.insert(w).second) << "handle reused early: " << w;
        DestroyWindow(w);
    }
    EXPECT_FALSE(IsWindow(first));
}

TEST_F(WindowTest, CloseDestroysByDefault) {
    HWND w = Make(WS_OVERLAPPEDWINDOW);
    // No reaction is set, so the message goes through RecordingProc to DefWindowProc, which
    // destroys the window.
    SendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, WindowWordsStayInsideTheExtraBytes) {
    HWND w = Make(WS_POPUP);
    ASSERT_NE(w, 0);
    // The setters return the previous value, and the extra bytes start out as zero.
    EXPECT_EQ(SetWindowWord(w, 0, 0x1234), 0);
    EXPECT_EQ(GetWindowWord(w, 0), 0x1234);
    // The last index that fits a long: it covers bytes 12 to 15 of the 16.
    EXPECT_EQ(SetWindowLong(w, 12, 0x0A0B0C0D), 0);
    EXPECT_EQ(GetWindowLong(w, 12), 0x0A0B0C0D);
    // Word 14 is the high half of the long at 12, so the old value is 0x0A0B and the long becomes
    // 0x77770C0D.
    EXPECT_EQ(SetWindowWord(w, 14, 0x7777), 0x0A0B);
    struct Case {
        int16_t index;
        bool isLong;
    };
    // Each reaches past the 16 extra bytes, or is a negative index that is
    // not a field of that width.
    for (Case c : {Case{15, false}, Case{16, false}, Case{13, true}, Case{16, true},
                   Case{-1, false}, Case{-2, true}, Case{GWL_STYLE, false}}) {
        // A word at 15 would need byte 16, and a long at 13 would need bytes 13 to 16. Both the
        // write and the read must answer 0.
        if (c.isLong) {
            EXPECT_EQ(SetWindowLong(w, c.index, 0x55555555), 0) << c.index;
            EXPECT_EQ(GetWindowLong(w, c.index), 0) << c.index;
        } else {
            EXPECT_EQ(SetWindowWord(w, c.index, 0x5555), 0) << c.index;
            EXPECT_EQ(GetWindowWord(w, c.index), 0) << c.index;
        }
    }
    // Still the value from before the loop, so none of the refused writes changed part of these
    // bytes.
    EXPECT_EQ(GetWindowLong(w, 12), 0x77770C0D);
    EXPECT_EQ(GetWindowWord(0x5678, 0), 0);
    EXPECT_EQ(SetWindowWord(0x5678, 0, 1), 0);
}

TEST_F(WindowTest, WindowFieldsThroughNegativeIndexes) {
    HWND top = Make(WS_OVERLAPPEDWINDOW);
    HWND child = MakeChild(top, 21);
    HWND owner = Make(WS_POPUP);
    EXPECT_EQ(GetWindowWord(child, GWW_ID), 21);
    // The id is live data, not a copy: GetDlgItem finds the child under 22 right after the change.
    EXPECT_EQ(SetWindowWord(child, GWW_ID, 22), 21);
    EXPECT_EQ(GetDlgItem(top, 22), child);
    EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), top);
    EXPECT_EQ(GetWindowWord(child, GWW_HINSTANCE), kInstance);
    // On a top-level window this field is the owner. It was 0 before, and afterwards GetParent
    // reports the owner too.
    EXPECT_EQ(SetWindowWord(top, GWW_HWNDPARENT, owner), 0);
    EXPECT_EQ(GetWindow(top, GW_OWNER), owner);
    EXPECT_EQ(GetParent(top), owner);

    LONG style = GetWindowLong(child, GWL_STYLE);
    EXPECT_EQ(static_cast<DWORD>(style), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(SetWindowLong(child, GWL_STYLE, style | WS_BORDER), style);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)),
              static_cast<DWORD>(style | WS_BORDER));
    EXPECT_EQ(SetWindowLong(child, GWL_EXSTYLE, WS_EX_NOPARENTNOTIFY), 0);
    EXPECT_EQ(GetWindowLong(child, GWL_EXSTYLE), WS_EX_NOPARENTNOTIFY);
    // Overlapped windows always have a caption.
    HWND plain = Make(WS_OVERLAPPED);
    // WS_CAPTION is made of more than one bit, so the masked style is compared with the whole
    // value instead of being tested for nonzero.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(plain, GWL_STYLE)) & WS_CAPTION,
              static_cast<DWORD>(WS_CAPTION));
}

TEST_F(WindowTest, TextRoundTripsAndTruncatesToTheBuffer) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10, 0, 0, 0, "Initial");
    EXPECT_EQ(GetWindowTextLength(w), 7);
    SetWindowText(w, "Bloody Mary");
    EXPECT_EQ(GetWindowTextLength(w), 11);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 5 leaves room for 4 characters and the NUL at index 4; the 'x' fill shows whether
    // anything beyond was touched.
    EXPECT_EQ(GetWindowText(w, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Bloo");
    EXPECT_EQ(buffer[5], 'x');  // nothing written past the size given
    // A size of 1 holds only the NUL, which is still written.
    EXPECT_EQ(GetWindowText(w, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetWindowText(w, buffer, 0), 0);
    EXPECT_EQ(GetWindowText(w, nullptr, 10), 0);

    // WM_GETTEXT itself copies wParam - 1 characters and a NUL.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SendMessage(w, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 2);
    // Both strings are built with an explicit length so that the NUL takes part in the comparison.
    EXPECT_EQ(std::string(buffer, 3), std::string("Bl\0", 3));

    SetWindowText(w, nullptr);
    EXPECT_EQ(GetWindowTextLength(w), 0);
    // The bytes above 0x7F must come back unchanged and count as one character each.
    std::string accented = "Caf\xE9 cr\xE8me";
    SetWindowText(w, accented.c_str());
    char all[32];
    EXPECT_EQ(GetWindowText(w, all, sizeof all), static_cast<int16_t>(accented.size()));
    EXPECT_EQ(std::string(all), accented);

    std::string huge(40000, 'a');
    SetWindowText(w, huge.c_str());
    // Lengths are reported as a signed 16-bit value, so a text of 40000 characters is cut to
    // 32767.
    EXPECT_EQ(GetWindowTextLength(w), 32767);
    EXPECT_EQ(GetWindowText(0x3456, all, sizeof all), 0);
}

TEST_F(WindowTest, TextOfAWindowThatSkipsTheDefaultIsTheProceduresAnswer) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10, 0, 0, 0, "");
    // Answering here keeps WM_GETTEXT from DefWindowProc, so the window's stored text plays no
    // part.
    g_reaction = [](HWND, UINT message, WPARAM size, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_GETTEXT) {
            std::strncpy(reinterpret_cast<char*>(lParam), "OWN", size);
            return 1000;  // more than it wrote or the buffer holds
        }
        if (message == WM_GETTEXTLENGTH) return 3;
        return std::nullopt;
    };
    char buffer[6];
    // The claimed 1000 is brought down to 5, the most a 6-byte buffer can hold beside its NUL.
    EXPECT_EQ(GetWindowText(w, buffer, sizeof buffer), 5);
    EXPECT_EQ(buffer[5], '\0');
    EXPECT_EQ(GetWindowTextLength(w), 3);
}

// ---- Subclassing ------------------------------------------------------------

FARPROC g_previous = 0;
std::vector<UINT> g_subclassSaw;

// Logs each message, answers WM_USER + 5 itself and hands the rest to g_previous. That must hold
// the id of the procedure it replaced; its own id there would make it call itself without end.
LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_subclassSaw.push_back(message);
    if (message == WM_USER + 5) return 555;  // handled here
    return CallWindowProc(g_previous, window, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassingThroughWindowProcedureIds) {
    HWND w = Make(WS_POPUP);
    // The field holds a procedure id, not an address; ProcId gives the id that belongs to a
    // function.
    LONG original = GetWindowLong(w, GWL_WNDPROC);
    EXPECT_EQ(static_cast<FARPROC>(original), ProcId(&RecordingProc));
    EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, 0x7FFF1234), 0);  // unknown id refused
    EXPECT_EQ(GetWindowLong(w, GWL_WNDPROC), original);

    // The setter returns the replaced id, which SubclassProc needs for passing messages on.
    g_previous = static_cast<FARPROC>(SetWindowLong(w, GWL_WNDPROC, ProcId(&SubclassProc)));
    EXPECT_EQ(static_cast<LONG>(g_previous), original);
    g_subclassSaw.clear();
    g_received.clear();
    EXPECT_EQ(SendMessage(w, WM_USER + 5, 0, 0), 555);
    SetWindowText(w, "through");
    EXPECT_EQ(g_subclassSaw, (std::vector<UINT>{WM_USER + 5, WM_SETTEXT}));
    // WM_USER + 5 is missing here because SubclassProc answered it without calling on; only
    // WM_SETTEXT got through to RecordingProc.
    EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{WM_SETTEXT}));
    char text[16];
    GetWindowText(w, text, sizeof text);
    EXPECT_STREQ(text, "through");

    // A procedure instance works as an id as well; once freed it calls nothing.
    FARPROC instance = MakeProcInstance(ProcId(&SubclassProc), kInstance);
    // g_previous is left alone: the id replaced here is SubclassProc's own, and it must go on
    // naming RecordingProc.
    SetWindowLong(w, GWL_WNDPROC, static_cast<LONG>(instance));
    EXPECT_EQ(SendMessage(w, WM_USER + 5, 0, 0), 555);
    EXPECT_EQ(CallWindowProc(instance, w, WM_USER + 5, 0, 0), 555);
    FreeProcInstance(instance);
    // The window still holds the freed id, so the answer is 0 instead of 555.
    EXPECT_EQ(SendMessage(w, WM_USER + 5, 0, 0), 0);
    EXPECT_EQ(CallWindowProc(instance, w, WM_USER + 5, 0, 0), 0);
    EXPECT_EQ(CallWindowProc(0, w, WM_USER + 5, 0, 0), 0);
    // With the original procedure back, messages reach the default handling again, and the 7
    // characters of "through" are still there.
    SetWindowLong(w, GWL_WNDPROC, original);
    EXPECT_EQ(SendMessage(w, WM_GETTEXTLENGTH, 0, 0), 7);
}

// ---- Relations --------------------------------------------------------------

std::vector<HWND> g_enumerated;

// Goes on while fewer than limit windows are collected: with 3, the third call returns FALSE and
// ends the enumeration. The count is the size of g_enumerated, so that must be cleared before each
// run.
BOOL CollectUntilThird(HWND window, LPARAM limit) {
    g_enumerated.push_back(window);
    return static_cast<LPARAM>(g_enumerated.size()) < limit;
}

TEST_F(WindowTest, SiblingsFollowCreationOrderTopFirst) {
    HWND parent = Make(WS_POPUP);
    HWND a = MakeChild(parent, 1);
    HWND b = MakeChild(parent, 2);
    HWND c = MakeChild(parent, 3);
    HWND b1 = MakeChild(b, 21);
    // A new child goes below its siblings, so the first one made stays on top; top-level windows
    // stack the other way round.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), 0);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), 0);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    EXPECT_EQ(GetWindow(b, GW_OWNER), 0);
    EXPECT_EQ(GetParent(b1), b);
    EXPECT_TRUE(IsChild(parent, b1));
    EXPECT_FALSE(IsChild(b1, parent));
    EXPECT_FALSE(IsChild(parent, parent));
    EXPECT_FALSE(IsChild(GetDesktopWindow(), parent));  // top-level: no one's child
    HWND owned = Make(WS_POPUP, 0, 0, 10, 10, parent);
    EXPECT_FALSE(IsChild(parent, owned));  // owned, not a child

    // The order goes from a, b, c to c, a, b here, then to a, b, c with c at the bottom, and last
    // to a, c, b with c placed behind a.
    BringWindowToTop(c);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), c);
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);

    g_enumerated.clear();
    EXPECT_TRUE(EnumChildWindows(parent, CollectUntilThird, 100));
    // Siblings come in their current stacking order, and the descendants of a window follow
    // directly after it, as b1 does after b.
    EXPECT_EQ(g_enumerated, (std::vector<HWND>{a, c, b, b1}));
    g_enumerated.clear();
    EXPECT_FALSE(EnumChildWindows(parent, CollectUntilThird, 3));
    EXPECT_EQ(g_enumerated.size(), 3u);
    EXPECT_FALSE(EnumChildWindows(parent, nullptr, 0));
}

TEST_F(WindowTest, TopLevelWindowsStackNewestOnTop) {
    HWND first = Make(WS_POPUP, 0, 0, 10, 10, 0, 0, 0, "First");
    HWND second = Make(WS_POPUP, 0, 0, 10, 10, 0, 0, 0, "Second");
    HWND desktop = GetDesktopWindow();
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_EQ(GetWindow(desktop, GW_CHILD), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
    EXPECT_EQ(GetParent(first), 0);
    EXPECT_FALSE(DestroyWindow(desktop));

    g_enumerated.clear();
    EnumWindows(CollectUntilThird, 1000);
    auto at = [&](HWND w) { return std::find(g_enumerated.begin(), g_enumerated.end(), w); };
    ASSERT_NE(at(first), g_enumerated.end());
    // If second were missing, its position would be the end and this would fail, so only first
    // needs the check above.
    EXPECT_LT(at(second), at(first));

    // Titles and class names match without regard to case. If several windows fit, the topmost is
    // found, and if both names are given, both must match.
    EXPECT_EQ(FindWindow(kClassName, "FIRST"), first);
    EXPECT_EQ(FindWindow(nullptr, "second"), second);
    EXPECT_EQ(FindWindow("usertestwindow", nullptr), second);
    EXPECT_EQ(FindWindow("Other Class", "First"), 0);
    HWND child = MakeChild(first, 1);
    SetWindowText(child, "Hidden Child");
    EXPECT_EQ(FindWindow(nullptr, "Hidden Child"), 0);  // top-level windows only
}

TEST_F(WindowTest, SetParentMovesAWindowUnderAnother) {
    HWND one = Make(WS_POPUP);
    HWND two = Make(WS_POPUP);
    HWND child = MakeChild(one, 4);
    HWND grandchild = MakeChild(child, 5);
    // Returns the old parent. The child keeps its id and its own children, so both are found under
    // the new parent.
    EXPECT_EQ(SetParent(child, two), one);
    EXPECT_EQ(GetParent(child), two);
    EXPECT_EQ(GetWindow(one, GW_CHILD), 0);
    EXPECT_EQ(GetDlgItem(two, 4), child);
    EXPECT_TRUE(IsChild(two, grandchild));
    EXPECT_EQ(SetParent(child, grandchild), 0);  // not below itself
    EXPECT_EQ(SetParent(child, child), 0);
    EXPECT_EQ(SetParent(0x2468, two), 0);
    // The refused calls above left the child where it was.
    EXPECT_EQ(GetParent(child), two);
}

TEST_F(WindowTest, DefaultPositionsCascadeAndDefaultSizeIsThreeQuartersOfTheScreen) {
    HWND a = Make(WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    HWND b = Make(WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    // The screen is 640 by 480, and three quarters of that is 480 by 360.
    EXPECT_EQ(ra.right - ra.left, 480);
    EXPECT_EQ(ra.bottom - ra.top, 360);
    EXPECT_GT(rb.left, ra.left);
    EXPECT_GT(rb.top, ra.top);
    // The second window is shifted right and down but must still fit on the screen as a whole.
    EXPECT_LE(rb.right, 640);
    EXPECT_LE(rb.bottom, 480);
    // Children take CW_USEDEFAULT as nothing.
    HWND child = Make(WS_CHILD, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, a, 1);
    RECT rc;
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 0);
    EXPECT_EQ(rc.bottom, 0);
}

}  // namespace
