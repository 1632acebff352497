// The message queue: posting, filters, order, WM_QUIT, timers on the
// manual clock, dispatching, key translation and the end of a headless loop.
#include "tests/platform/user_test_support.h"

using namespace usertest;

namespace {

// Drives the message queue through posting, filtering, quitting, timers, dispatching and key
// translation. Time stands still unless a test calls PlatformAdvanceClock or GetMessage has to
// wait for a timer, so due times can be checked to the millisecond. Posted messages are delivered
// first, then WM_QUIT, then timers. PeekMessage reports an empty queue with FALSE, while
// GetMessage moves the clock forward or, when nothing can ever arrive, ends the loop with WM_QUIT.
// A test must therefore leave a timer or message pending before it expects GetMessage to succeed.
class QueueTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        PlatformUseManualClock(TRUE);
    }
};

TEST_F(QueueTest, PostedMessagesComeFirstInFirstOut) {
    HWND w = Make(WS_POPUP);
    ASSERT_TRUE(PostMessage(w, WM_USER + 1, 1, 10));
    ASSERT_TRUE(PostMessage(0, WM_USER + 2, 2, 20));
    ASSERT_TRUE(PostMessage(w, WM_USER + 3, 3, 30));
    // A post to an invalid window is refused and queues nothing, whereas window 0 above is
    // accepted as a message for no window.
    EXPECT_FALSE(PostMessage(0x6666, WM_USER, 0, 0));
    MSG msg;
    for (UINT expected : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) {
        ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
        EXPECT_EQ(msg.message, expected);
        // Each lParam was posted as ten times the message's offset, so WM_USER + 2 must bring 20;
        // a mixed-up pair would show here.
        EXPECT_EQ(msg.lParam, (expected - WM_USER) * 10);
    }
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(nullptr, 0, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, FiltersChooseByWindowAndRange) {
    HWND a = Make(WS_POPUP);
    HWND b = Make(WS_POPUP);
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(a, WM_USER + 3, 0, 0);
    PostMessage(0, WM_USER + 4, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // The queue holds 1 for a, 2 for b, 3 for a and 4 for no window. The range takes 3, the filter
    // on a then takes 1, and 2 and 4 remain in their order.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 3, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    ASSERT_TRUE(PeekMessage(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_FALSE(PeekMessage(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER + 5, WM_USER + 9, PM_REMOVE));
    // PM_NOREMOVE left b's message where it was.
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_EQ(msg.hwnd, b);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 4u);
    EXPECT_EQ(msg.hwnd, 0);
}

TEST_F(QueueTest, QuitComesAfterPostedMessagesAndBeforeTimers) {
    HWND w = Make(WS_POPUP);
    SetTimer(w, 1, 10, nullptr);
    PlatformAdvanceClock(50);  // the timer is due
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    // Looking with PM_NOREMOVE must not use up the quit, which GetMessage still finds next.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // FALSE is the signal to leave the loop, but msg is filled in all the same and wParam carries
    // the exit code.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
    // A quit is delivered once; after it the timer that was due all along gets its turn.
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));  // the quit was taken
    EXPECT_EQ(msg.message, WM_TIMER);
    KillTimer(w, 1);
}

TEST_F(QueueTest, DispatchCallsTheWindowProcedure) {
    HWND w = Make(WS_POPUP);
    g_reaction = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) return wParam * 2;
        return std::nullopt;
    };
    PostMessage(w, WM_USER, 21, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    // The window procedure's result comes back through DispatchMessage: 21 * 2 = 42.
    EXPECT_EQ(DispatchMessage(&msg), 42);
    // The copy still names the window after it is destroyed, so dispatching it must find no window
    // and return 0.
    MSG stale = msg;
    DestroyWindow(w);
    EXPECT_EQ(DispatchMessage(&stale), 0);
    EXPECT_EQ(DispatchMessage(nullptr), 0);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(QueueTest, TimersFireOncePerDueTimeAndStopWhenKilled) {
    HWND w = Make(WS_POPUP);
    DWORD start = GetTickCount();
    ASSERT_EQ(SetTimer(w, 7, 100, nullptr), 7);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // One millisecond short of the period nothing may fire; the single step that follows reaches
    // 100 exactly.
    PlatformAdvanceClock(99);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    PlatformAdvanceClock(1);
    // Peeking without removal must not count as the timer having fired, or the next call would
    // find nothing.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 7);
    EXPECT_EQ(msg.time, start + 100);
    EXPECT_EQ(GetMessageTime(), start + 100);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));

    // Many periods missed still give one message.
    PlatformAdvanceClock(1000);
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));

    // GetMessage moves the manual clock to the next due time.
    DWORD before = GetTickCount();
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    // No timer is due at this point, so instead of blocking, GetMessage advances the clock by one
    // full period.
    EXPECT_EQ(GetTickCount(), before + 100);

    // Setting the same id again restarts it with the new period.
    EXPECT_EQ(SetTimer(w, 7, 30, nullptr), 7);
    PlatformAdvanceClock(30);
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // Had the second SetTimer added a timer instead of replacing the first, the behaviour of id 7
    // would no longer follow the 30 ms period alone.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));

    EXPECT_TRUE(KillTimer(w, 7));
    // KillTimer reports whether there was a timer to stop, so the second call returns FALSE.
    EXPECT_FALSE(KillTimer(w, 7));
    PlatformAdvanceClock(500);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(SetTimer(0x6464, 1, 10, nullptr), 0);
}

TEST_F(QueueTest, EarlierDueTimerComesFirst) {
    HWND w = Make(WS_POPUP);
    SetTimer(w, 1, 300, nullptr);
    SetTimer(w, 2, 100, nullptr);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 2);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 2);  // due again at 200, before the first at 300
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    // At 300 both timers are due, since the second has come round for the third time; the tie goes
    // to timer 1.
    EXPECT_EQ(msg.wParam, 1);
    KillTimer(w, 1);
    KillTimer(w, 2);
}

// A timer procedure has no context argument, so its calls are collected here and each test that
// uses it clears the list.
std::vector<std::pair<UINT, DWORD>> g_timerCalls;

void RecordTimer(HWND, UINT message, UINT id, DWORD time) {
    EXPECT_EQ(message, WM_TIMER);
    g_timerCalls.emplace_back(id, time);
}

TEST_F(QueueTest, TimerProcedureIsCalledByDispatch) {
    g_timerCalls.clear();
    // Without a window the id passed in is not used; the call returns a fresh one, which is needed
    // later to recognise and kill the timer.
    UINT id = SetTimer(0, 0, 50, RecordTimer);
    ASSERT_NE(id, 0);
    UINT second = SetTimer(0, 0, 70, RecordTimer);
    EXPECT_NE(second, id);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.hwnd, 0);
    EXPECT_EQ(msg.message, WM_TIMER);
    // The message carries the procedure in lParam, in the numeric form that ProcId gives, and
    // DispatchMessage uses it to make the call.
    EXPECT_EQ(static_cast<FARPROC>(msg.lParam), ProcId(&RecordTimer));
    DispatchMessage(&msg);
    ASSERT_EQ(g_timerCalls.size(), 1u);
    EXPECT_EQ(g_timerCalls[0].first, id);
    EXPECT_EQ(g_timerCalls[0].second, msg.time);

    // With a window, the procedure is called instead of the window's.
    HWND w = Make(WS_POPUP);
    // Timers without a window are killed by window 0 and their returned id. Once both are gone,
    // the window's timer is the only one left to wait for.
    KillTimer(0, second);
    KillTimer(0, id);
    SetTimer(w, 4, 10, RecordTimer);
    g_received.clear();
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    DispatchMessage(&msg);
    EXPECT_EQ(g_timerCalls.size(), 2u);
    // The window's own procedure must not see the WM_TIMER as well.
    EXPECT_EQ(FirstOf(w, WM_TIMER), nullptr);
    KillTimer(w, 4);
}

TEST_F(QueueTest, TimerFiltersFollowTheWindow) {
    HWND a = Make(WS_POPUP);
    HWND b = Make(WS_POPUP);
    SetTimer(a, 1, 10, nullptr);
    SetTimer(b, 2, 500, nullptr);
    MSG msg;
    // Waiting for b's messages moves the clock to b's timer, not a's.
    ASSERT_TRUE(GetMessage(&msg, b, 0, 0));
    EXPECT_EQ(msg.hwnd, b);
    // The clock now stands 500 further on, so a's timer has long been due; the filter on b held it
    // back without discarding it.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(QueueTest, HeadlessLoopWithNothingToWaitForEnds) {
    MSG msg{};
    testing::internal::CaptureStderr();
    // There are no messages and no timers, and without a display host no input either, so waiting
    // would never end. GetMessage makes up a WM_QUIT instead.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(err, "no messages can arrive: ending the message loop\n");
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));  // nothing left behind

    // WaitMessage ends the same way, leaving WM_QUIT for the loop.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WaitMessage());
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(QueueTest, LoopOverAWindowThatIsGoneEndsAtOnce) {
    HWND w = Make(WS_POPUP);
    DestroyWindow(w);
    PostQuitMessage(5);
    MSG msg{};
    // Nothing can arrive for a destroyed window, so the inner loop gets a WM_QUIT of its own, and
    // the posted one with code 5 is left alone.
    EXPECT_FALSE(GetMessage(&msg, w, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    // The program's own WM_QUIT is still there for its main loop.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 5);
}

TEST_F(QueueTest, TranslateMessagePostsCharacters) {
    HWND w = Make(WS_POPUP);
    struct Case {
        UINT message;
        WPARAM key;
        UINT charMessage;
        WPARAM character;
    };
    // Letters come out in lower case because Shift is not held down. A system key gives WM_SYSCHAR
    // instead of WM_CHAR.
    for (Case c : {Case{WM_KEYDOWN, 'A', WM_CHAR, 'a'}, Case{WM_KEYDOWN, '7', WM_CHAR, '7'},
                   Case{WM_KEYDOWN, VK_SPACE, WM_CHAR, ' '}, Case{WM_KEYDOWN, VK_RETURN, WM_CHAR, '\r'},
                   Case{WM_KEYDOWN, VK_TAB, WM_CHAR, '\t'}, Case{WM_KEYDOWN, VK_BACK, WM_CHAR, '\b'},
                   Case{WM_KEYDOWN, VK_ESCAPE, WM_CHAR, 0x1B}, Case{WM_SYSKEYDOWN, 'M', WM_SYSCHAR, 'm'}}) {
        MSG key{w, c.message, c.key, 0x001E0001, 0, {0, 0}};
        EXPECT_TRUE(TranslateMessage(&key)) << c.key;
        MSG out;
        // Removing the character empties the queue for the next case and shows that it was posted,
        // not sent.
        ASSERT_TRUE(PeekMessage(&out, 0, 0, 0, PM_REMOVE)) << c.key;
        EXPECT_EQ(out.hwnd, w);
        EXPECT_EQ(out.message, c.charMessage) << c.key;
        EXPECT_EQ(out.wParam, c.character) << c.key;
        EXPECT_EQ(out.lParam, key.lParam);
    }
    // Arrow keys, key releases and messages that are already characters have no translation; the
    // empty queue below confirms that nothing was posted for them.
    for (MSG other : {MSG{w, WM_KEYDOWN, VK_LEFT, 0, 0, {0, 0}}, MSG{w, WM_KEYUP, 'A', 0, 0, {0, 0}},
                      MSG{w, WM_CHAR, 'a', 0, 0, {0, 0}}}) {
        EXPECT_FALSE(TranslateMessage(&other));
    }
    MSG out;
    EXPECT_FALSE(PeekMessage(&out, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(TranslateMessage(nullptr));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(-5), 0);
}

// Every level adds 1 to the result of the send it makes, so the value that returns to the test
// shows how deep the nesting went.
LRESULT Recursive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return 1 + SendMessage(window, WM_USER, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(QueueTest, RunawaySendRecursionStopsInsteadOfCrashing) {
    HWND w = Make(WS_POPUP);
    // The class procedure is replaced for this window only; GWL_WNDPROC takes the ProcId number
    // and returns the previous one.
    LONG previous = SetWindowLong(w, GWL_WNDPROC, static_cast<LONG>(ProcId(&Recursive)));
    LRESULT depth = SendMessage(w, WM_USER, 0, 0);
    // The limit must leave room for ordinary nested sends, yet stop the recursion well before the
    // stack runs out.
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, 100000);
    // With the old procedure back, later messages to this window reach the usual test procedure
    // again.
    SetWindowLong(w, GWL_WNDPROC, previous);
}

}  // namespace
