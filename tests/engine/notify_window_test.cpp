// The session's notify window and the wait indicator it drives.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/user.h>

#include <string>

#include "common/wait_indicator.h"
#include "engine/core/notify_window.h"
#include "engine/core/session.h"
#include "engine_test_support.h"

namespace vn::engine::testing {
namespace {

using wait::State;
using wait::WaitForm;

// Sends notify messages to a session's window, or calls the wait functions directly, and reads the
// outcome from State() and the current cursor. DBN_BUSY shows the indicator, DBN_PROGRESS changes
// its number, and DBN_DONE hides it and puts the earlier cursor back. This state is shared between
// tests, so the fixture starts by asserting that nothing is shown and setting a known arrow
// cursor, and ends by closing any wait and clearing the indicator's windows.
class NotifyWindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_FALSE(State().shown);
        arrow_ = LoadCursor(0, IDC_ARROW);
        SetCursor(arrow_);
    }
    void TearDown() override {
        wait::EndWait();
        // A test may have destroyed the timer window it set, so the handle must not stay behind
        // for the next test.
        wait::SetIndicatorWindows(0, 0, 0);
        EngineTest::TearDown();
    }
    HCURSOR arrow_ = 0;
};

TEST_F(NotifyWindowTest, EachSessionHasAHiddenWindowOfTheNotifyClass) {
    UserHandle a = Start("WinA");
    UserHandle b = Start("WinB");
    HWND window = Session(a).ownNotifyWindow;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_NE(window, Session(b).ownNotifyWindow);
    EXPECT_FALSE(IsWindowVisible(window));
    char name[64] = {};
    GetClassName(window, name, sizeof name);
    EXPECT_STREQ(name, "VN DB Notify Class");
    // Starts as "x", so an empty result means that GetWindowText wrote it.
    char title[16] = "x";
    GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, "");
    // The system may add style bits of its own, so only those of WS_OVERLAPPEDWINDOW are compared,
    // and all of them must be set.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_OVERLAPPEDWINDOW,
              static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    DB_EXIT(a);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(NotifyWindowTest, TheClassIsRegisteredAsDescribed) {
    WNDCLASS info{};
    ASSERT_TRUE(GetClassInfo(EngineInstance(), "VN DB Notify Class", &info));
    EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 0);
    // Win32 takes a system colour index plus one in place of a brush handle.
    EXPECT_EQ(info.hbrBackground, COLOR_WINDOW + 1);
    EXPECT_EQ(info.hCursor, LoadCursor(0, IDC_ARROW));
}

TEST_F(NotifyWindowTest, BusyProgressAndDoneDriveTheComputerIndicator) {
    UserHandle user = Start("Busy");
    HWND window = Session(user).notifyWindow;

    // SendMessage returns after the window procedure has run, so State() can be read at once. The
    // -1 in lParam arrives as the progress.
    EXPECT_EQ(SendMessage(window, DBN_BUSY, 0, -1), 0);
    EXPECT_TRUE(State().shown);
    EXPECT_EQ(State().form, WaitForm::Computer);
    EXPECT_EQ(State().message, "The database is busy.");
    EXPECT_EQ(State().progress, -1);
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));

    SendMessage(window, DBN_PROGRESS, 0, 455);
    EXPECT_EQ(State().progress, 455);
    // Going back to -1 resets the number but must not hide the indicator.
    SendMessage(window, DBN_PROGRESS, 0, -1);
    EXPECT_EQ(State().progress, -1);
    EXPECT_TRUE(State().shown);

    SendMessage(window, DBN_DONE, 0, -1);
    EXPECT_FALSE(State().shown);
    EXPECT_EQ(GetCursor(), arrow_);

    SendMessage(window, DBN_DONE, 0, -1);  // no indicator: nothing
    EXPECT_EQ(GetCursor(), arrow_);
}

TEST_F(NotifyWindowTest, OtherMessagesGoToTheDefaultProcedure) {
    UserHandle user = Start("Other");
    HWND window = Session(user).notifyWindow;
    // The neighbours just below DBN_BUSY and just above DBN_DONE would expose a range check that
    // is off by one.
    for (UINT message : {UINT{DBN_BUSY - 1}, UINT{DBN_DONE + 1}, UINT{WM_USER}}) {
        EXPECT_EQ(SendMessage(window, message, 0, -1),
                  DefWindowProc(window, message, 0, -1));
    }
    EXPECT_FALSE(State().shown);
}

// ---- The wait indicator's state ------------------------------------------

using WaitIndicatorTest = NotifyWindowTest;

TEST_F(WaitIndicatorTest, EndWithoutStartDoesNothing) {
    // A cursor other than the arrow, so that a stray restore of an earlier cursor would show.
    HCURSOR cross = LoadCursor(0, IDC_CROSS);
    SetCursor(cross);
    wait::EndWait();
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_FALSE(State().shown);
}

TEST_F(WaitIndicatorTest, StartKeepsTheMessageAndFormAndEndRestoresTheCursor) {
    std::string text = "Loading recipes";
    wait::StartWait(text.c_str(), WaitForm::Mascot);
    // StartWait must have copied the text; a kept pointer would now show the new words or refer to
    // freed memory.
    text = "changed by the caller";
    EXPECT_TRUE(State().shown);
    EXPECT_EQ(State().form, WaitForm::Mascot);
    EXPECT_EQ(State().message, "Loading recipes");
    EXPECT_EQ(State().frame, 0);
    wait::ChangeWaitMessage("Almost done");
    EXPECT_EQ(State().message, "Almost done");
    wait::ChangeWaitMessage(nullptr);
    EXPECT_EQ(State().message, "");
    wait::EndWait();
    EXPECT_FALSE(State().shown);
    EXPECT_EQ(GetCursor(), arrow_);
}

TEST_F(WaitIndicatorTest, ASecondStartStillRestoresTheCursorOfBeforeTheFirst) {
    wait::StartWait("one", WaitForm::Mascot);
    wait::StartWait("two", WaitForm::Computer);
    EXPECT_EQ(State().message, "two");
    EXPECT_EQ(State().form, WaitForm::Computer);
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));
    // Starts are not counted: one EndWait ends both. The second start must not save the wait
    // cursor it finds as the one to restore.
    wait::EndWait();
    EXPECT_EQ(GetCursor(), arrow_);
    wait::EndWait();
    EXPECT_EQ(GetCursor(), arrow_);
}

// Global because a window procedure is a plain function that cannot reach the test object.
int gDispatched = 0;

LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 1) {
        ++gDispatched;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(WaitIndicatorTest, TimerCheckDispatchesOnePendingMessageOfTheTimerWindow) {
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "VN Test Timer Window";
    RegisterClass(&wc);
    HWND timer = CreateWindow("VN Test Timer Window", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0,
                              nullptr);
    ASSERT_NE(timer, 0);
    gDispatched = 0;
    wait::StartWait("busy", WaitForm::Computer);

    // Two messages are queued so that dispatching one per call can be told from emptying the
    // queue.
    PostMessage(timer, WM_USER + 1, 0, 0);
    PostMessage(timer, WM_USER + 1, 0, 0);
    wait::TimerCheck(100);  // no timer window yet: nothing dispatched
    EXPECT_EQ(gDispatched, 0);
    EXPECT_EQ(State().progress, 100);

    wait::SetIndicatorWindows(0, timer, 1000);
    wait::TimerCheck(200);
    EXPECT_EQ(gDispatched, 1);
    EXPECT_EQ(State().progress, 200);
    wait::TimerCheck(300);
    EXPECT_EQ(gDispatched, 2);
    wait::TimerCheck(400);  // nothing pending
    EXPECT_EQ(gDispatched, 2);
    EXPECT_EQ(State().progress, 400);
    DestroyWindow(timer);
}

}  // namespace
}  // namespace vn::engine::testing
