// The menu loop driven as a user drives it: Alt+mnemonic, F10 and the
// arrows, Enter and Esc, the mouse on the bar and in popups, tracked popups
// and the system menu; the messages the owner is sent; and what the open
// menu looks like on the screen.
#include "tests/platform/dialog_test_support.h"

#include <algorithm>

using namespace dlgtest;

namespace {

// Injects keys and clicks, lets the menu loop run on them, and then compares the messages recorded
// in g_received with what those actions ought to cause. Input is queued before
// PlatformPumpMessages or TrackPopupMenu starts the loop, since control comes back after the menu
// has closed. What can be seen while a menu is open, such as the popup's place, the capture or a
// pixel, is read in OnIdle callbacks. These run when the loop has used up its input, and they
// inject the input that comes next, so they have to be set before the loop starts.
constexpr WORD kNew = 10, kOpen = 11, kExit = 12, kUndo = 20, kCut = 21, kHelp = 30;

// Positions matter to the tests as much as ids. On the bar File is 0, Edit 1 and Help 2; inside
// File the separator takes position 2, so Exit is 3.
class MenuLoop : public PlatformUiTest {
protected:
    void SetUp() override {
        PlatformUiTest::SetUp();
        bar_ = CreateMenu();
        file_ = CreatePopupMenu();
        AppendMenu(file_, MF_STRING, kNew, "&New");
        AppendMenu(file_, MF_STRING, kOpen, "&Open...");
        AppendMenu(file_, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file_, MF_STRING, kExit, "E&xit");
        edit_ = CreatePopupMenu();
        // Undo is grayed and stands first in Edit, so the tests can show that the arrows select a
        // grayed item while its mnemonic does not choose it.
        AppendMenu(edit_, MF_STRING | MF_GRAYED, kUndo, "&Undo");
        AppendMenu(edit_, MF_STRING | MF_CHECKED, kCut, "Cu&t\tCtrl+X");
        AppendMenu(bar_, MF_POPUP, file_, "&File");
        AppendMenu(bar_, MF_POPUP, edit_, "&Edit");
        AppendMenu(bar_, MF_STRING, kHelp, "&Help");
        window_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, bar_);
        ASSERT_NE(window_, 0);
        SetFocus(window_);
        PlatformPumpMessages();
        // Creating, showing and focusing the window records messages too. Dropping them lets
        // FirstOf and CountOf see what the menu causes.
        g_received.clear();
    }

    // A point on the bar, `dx` pixels into it, in its middle row.
    POINT BarPoint(int dx) const {
        // The bar lies right above the client area, so its row is reached by going 9 pixels up
        // from the client origin. With an origin at (104, 142) and dx 12 the point is (116, 133).
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        return POINT{static_cast<int16_t>(origin.x + dx), static_cast<int16_t>(origin.y - 9)};
    }

    // Queues a press and a release for one key after the other. The keys wait until a message loop
    // reads them, so a whole sequence can be laid down in advance.
    static void Keys(std::initializer_list<UINT> keys) {
        for (UINT k : keys) {
            PlatformKey(k, TRUE);
            PlatformKey(k, FALSE);
        }
    }

    // The one popup window the loop shows now.
    static HWND OpenPopup() {
        // "#32768" is the window class of popup menus. A result of 0 means that no popup is up,
        // which the tests also use to see that the menu has closed.
        std::vector<HWND> popups = WindowsOfClass("#32768");
        return popups.empty() ? 0 : popups.front();
    }

    // The window has the bar as its menu and the bar holds both popups, so destroying the window
    // takes all three along.
    HMENU bar_ = 0, file_ = 0, edit_ = 0;
    HWND window_ = 0;
};

TEST_F(MenuLoop, AltMnemonicDownAndEnterChooseAnItem) {
    PlatformKeyCombo(PLATFORM_ALT, 'F');
    // Alt+F opens File with New already selected, so a single Down reaches Open.
    Keys({VK_DOWN, VK_RETURN});
    PlatformPumpMessages();
    EXPECT_EQ(CommandsOf(window_), std::vector<WPARAM>{kOpen});
    EXPECT_EQ(OpenPopup(), 0) << "the popup is gone";
    EXPECT_EQ(GetCapture(), 0);

    const Received* init = FirstOf(window_, WM_INITMENU);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->wParam, bar_);
    const Received* popup = FirstOf(window_, WM_INITMENUPOPUP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->wParam, file_);
    // The low word is the popup's position on the bar, 0 for File. The high word would be TRUE for
    // the system menu.
    EXPECT_EQ(popup->lParam, MAKELPARAM(0, FALSE));
    // Selections as they happened, then the end of the menu, then the
    // command.
    std::vector<std::pair<WPARAM, LPARAM>> selects;
    // Both start at 0, so the comparison of the two fails if no command was recorded. A lost end
    // message is caught by the check of selects.back().
    size_t endAt = 0, commandAt = 0;
    for (size_t i = 0; i < g_received.size(); ++i) {
        const Received& r = g_received[i];
        if (r.window != window_) continue;
        if (r.message == WM_MENUSELECT) {
            selects.emplace_back(r.wParam, r.lParam);
            if (LOWORD(r.lParam) == 0xFFFF) endAt = i;
        }
        if (r.message == WM_COMMAND) commandAt = i;
    }
    // The shortest correct run has four entries: the File title, New, Open and the closing one.
    // Stopping here keeps the indexing below within the vector.
    ASSERT_GE(selects.size(), 4u);
    EXPECT_EQ(selects[0], std::make_pair(WPARAM{file_}, LPARAM{MAKELPARAM(MF_POPUP, bar_)}));
    EXPECT_EQ(selects[1], std::make_pair(WPARAM{kNew}, LPARAM{MAKELPARAM(0, file_)}));
    EXPECT_EQ(selects[2], std::make_pair(WPARAM{kOpen}, LPARAM{MAKELPARAM(0, file_)}));
    EXPECT_EQ(selects.back(), std::make_pair(WPARAM{0}, LPARAM{MAKELPARAM(0xFFFF, 0)}));
    EXPECT_LT(endAt, commandAt);
    EXPECT_EQ(FirstOf(window_, WM_COMMAND)->lParam, 0);
}

TEST_F(MenuLoop, F10ArrowsAndEnterOpenTheNextPopup) {
    // F10 selects File on the bar without opening it and Right goes on to Edit. The first Down
    // opens Edit on the grayed Undo, the second reaches Cut. That the first WM_INITMENUPOPUP names
    // edit_ shows that File stayed shut.
    Keys({VK_F10, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
    PlatformPumpMessages();
    EXPECT_EQ(CommandsOf(window_), std::vector<WPARAM>{kCut});
    const Received* popup = FirstOf(window_, WM_INITMENUPOPUP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->wParam, edit_);
    EXPECT_EQ(popup->lParam, MAKELPARAM(1, FALSE));
}

TEST_F(MenuLoop, EscapeClosesThePopupThenTheBar) {
    bool barStillActive = false;
    // The three keys queued below are used up before the loop first idles, so this runs after Esc
    // has closed File. The capture still held by window_ tells menu mode from a menu that has
    // ended. The second Esc has to come from here, or the loop would go on waiting.
    OnIdle({[&](HWND, UINT) {
        barStillActive = OpenPopup() == 0 && GetCapture() == window_;
        Keys({VK_ESCAPE});
    }});
    Keys({VK_MENU, VK_RETURN, VK_ESCAPE});
    PlatformPumpMessages();
    EXPECT_EQ(CountOf(window_, WM_INITMENUPOPUP), 1);
    EXPECT_TRUE(barStillActive) << "the first Esc closes the popup, the bar stays in menu mode";
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_TRUE(CommandsOf(window_).empty());
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the loop ended by itself";
}

TEST_F(MenuLoop, MnemonicsChooseInsidePopupsButNotGrayedItems) {
    PlatformKeyCombo(PLATFORM_ALT, 'F');
    PlatformTypeText("x");
    PlatformPumpMessages();
    EXPECT_EQ(CommandsOf(window_), std::vector<WPARAM>{kExit});

    g_received.clear();
    PlatformKeyCombo(PLATFORM_ALT, 'E');
    PlatformTypeText("u");  // Undo is grayed: nothing happens
    // The ignored letter leaves the menu open, so one Esc closes the popup and the other leaves
    // the bar.
    Keys({VK_ESCAPE, VK_ESCAPE});
    PlatformPumpMessages();
    EXPECT_TRUE(CommandsOf(window_).empty());

    g_received.clear();
    PlatformKeyCombo(PLATFORM_ALT, 'H');  // a command on the bar itself
    PlatformPumpMessages();
    EXPECT_EQ(CommandsOf(window_), std::vector<WPARAM>{kHelp});
}

TEST_F(MenuLoop, ALetterWithoutMnemonicAsksTheOwner) {
    // The count may already hold earlier beeps, so the test compares against this value and not
    // against 1.
    DWORD beeps = PlatformBeepCount();
    PlatformKeyCombo(PLATFORM_ALT, 'Q');
    PlatformPumpMessages();
    EXPECT_EQ(PlatformBeepCount(), beeps + 1) << "no bar item has Q";
    const Received* asked = FirstOf(window_, WM_MENUCHAR);
    ASSERT_NE(asked, nullptr);
    // The owner gets the letter in lower case although it was injected as 'Q'.
    EXPECT_EQ(asked->wParam, 'q');
    EXPECT_TRUE(CommandsOf(window_).empty());

    g_received.clear();
    g_reaction = [&](HWND, UINT m, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // The high word of lParam is the menu in which the letter was typed, so letters typed on
        // the bar are not answered here. In the answer, 3 is a position that counts the separator:
        // New 0, Open 1, separator 2, Exit 3.
        if (m == WM_MENUCHAR && HIWORD(lParam) == file_) return MAKELRESULT(3, 2);  // choose Exit
        return std::nullopt;
    };
    PlatformKeyCombo(PLATFORM_ALT, 'F');
    PlatformTypeText("z");
    PlatformPumpMessages();
    EXPECT_EQ(CommandsOf(window_), std::vector<WPARAM>{kExit});
    // MF_POPUP in the low word says that the letter was typed in a popup and not on the bar.
    EXPECT_EQ(LOWORD(FirstOf(window_, WM_MENUCHAR)->lParam), MF_POPUP);
}

TEST_F(MenuLoop, ClickOnTheBarThenOnAnItem) {
    POINT file = BarPoint(12);
    RECT popupRect{};
    // The popup's place is known while it is shown, so the callback measures it and aims from
    // there: 20 pixels in and 5 down is inside New. The rectangle is kept for the checks after the
    // loop.
    OnIdle({[&](HWND owner, UINT kind) {
        EXPECT_EQ(owner, window_);
        EXPECT_EQ(kind, static_cast<UINT>(MSGF_MENU));
        HWND popup = OpenPopup();
        ASSERT_NE(popup, 0);
        GetWindowRect(popup, &popupRect);
        PlatformClick(static_cast<int16_t>(popupRect.left + 20), static_cast<int16_t>(popupRect.top + 5));
    }});
    PlatformClick(file.x, file.y);
    PlatformPumpMessages();
    EXPECT_EQ(CommandsOf(window_), std::vector<WPARAM>{kNew});
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    // Row origin.y - 1 is the last one above the client area, so the popup's top edge covers the
    // bar's bottom row.
    EXPECT_EQ(popupRect.top, origin.y - 1) << "the popup hangs from the bar's row";
    EXPECT_LE(popupRect.left, file.x);
    const Received* enterIdle = FirstOf(window_, WM_ENTERIDLE);
    ASSERT_NE(enterIdle, nullptr);
    EXPECT_EQ(enterIdle->wParam, static_cast<WPARAM>(MSGF_MENU));
}

TEST_F(MenuLoop, MovingAlongTheBarSwitchesPopupsAndAClickOutsideCloses) {
    POINT file = BarPoint(12);
    // This window spans 420 to 520 across and 300 to 400 down. The later click at (450, 350) lands
    // in it and would be recorded if the menu let it through.
    HWND below = Make(WS_POPUP | WS_VISIBLE, 0, 420, 300, 100, 100);
    // The menu's window is made active again, and the messages of that change are dropped before
    // the menu opens.
    SetActiveWindow(window_);
    PlatformPumpMessages();
    g_received.clear();
    // Two callbacks serve two idles: the first runs with File open and moves to Edit, the second
    // runs with Edit open and clicks elsewhere.
    OnIdle({[&](HWND, UINT) {
                // Over "Edit" (past "File" and its room).
                PlatformMouseMove(static_cast<int16_t>(file.x + 50), file.y);
            },
            [&](HWND, UINT) { PlatformClick(450, 350); }});
    PlatformClick(file.x, file.y);
    PlatformPumpMessages();
    // The wParam of WM_INITMENUPOPUP is the popup's handle, so this list gives the popups in the
    // order in which they opened.
    std::vector<WPARAM> opened = CommandsOf(window_, WM_INITMENUPOPUP);
    EXPECT_EQ(opened, (std::vector<WPARAM>{file_, edit_}));
    EXPECT_TRUE(CommandsOf(window_).empty());
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(CountOf(below, WM_LBUTTONDOWN), 0) << "the click that closes the menu is eaten";
}

TEST_F(MenuLoop, APressOnTheOpenTitleClosesTheMenu) {
    POINT file = BarPoint(12);
    // The second click falls on the same point as the first, so it must close File and not open it
    // anew.
    OnIdle({[&](HWND, UINT) { PlatformClick(file.x, file.y); }});
    PlatformClick(file.x, file.y);
    PlatformPumpMessages();
    EXPECT_EQ(OpenPopup(), 0);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_TRUE(CommandsOf(window_).empty());
}

TEST_F(MenuLoop, TrackPopupMenuPostsTheChosenCommand) {
    HMENU context = CreatePopupMenu();
    AppendMenu(context, MF_STRING, 40, "&First");
    AppendMenu(context, MF_SEPARATOR, 0, nullptr);
    AppendMenu(context, MF_STRING, 41, "&Second");
    RECT where{};
    // A tracked popup opens with nothing selected: the first Down takes First (40), the second
    // passes the separator and takes Second (41).
    OnIdle({[&](HWND, UINT) {
        GetWindowRect(OpenPopup(), &where);
        Keys({VK_DOWN, VK_DOWN, VK_RETURN});
    }});
    // The call runs the menu loop itself and returns when the popup is gone. The command then
    // waits in the queue until the pump below.
    EXPECT_TRUE(TrackPopupMenu(context, TPM_LEFTALIGN, 100, 120, 0, window_, nullptr));
    EXPECT_EQ(where.left, 100);
    EXPECT_EQ(where.top, 120);
    EXPECT_EQ(FirstOf(window_, WM_INITMENU)->wParam, context);
    EXPECT_TRUE(CommandsOf(window_).empty()) << "posted, not sent";
    PlatformPumpMessages();
    EXPECT_EQ(CommandsOf(window_), std::vector<WPARAM>{41}) << "the separator is passed over";

    g_received.clear();
    OnIdle({[&](HWND, UINT) { Keys({VK_ESCAPE}); }});
    // TRUE tells that the menu was shown, not that an item was chosen: Esc leaves no command
    // behind.
    EXPECT_TRUE(TrackPopupMenu(context, TPM_RIGHTALIGN, 100, 120, 0, window_, nullptr));
    PlatformPumpMessages();
    EXPECT_TRUE(CommandsOf(window_).empty());
    // No callback is set to close a menu now, so a bad menu or owner handle has to fail before any
    // loop starts.
    EXPECT_FALSE(TrackPopupMenu(0x1234, 0, 0, 0, 0, window_, nullptr));
    EXPECT_FALSE(TrackPopupMenu(context, 0, 0, 0, 0, 0x7777, nullptr));
    // This menu was not attached to a window, so no window destroys it.
    DestroyMenu(context);
}

TEST_F(MenuLoop, AltSpaceOpensTheSystemMenu) {
    UINT restore = 0, close = 0;
    HMENU system = 0;
    // The states are read here because choosing Close destroys the window and its system menu with
    // it. The value kept in system still serves for the comparison afterwards.
    OnIdle({[&](HWND, UINT) {
        system = GetSystemMenu(window_, FALSE);
        restore = GetMenuState(system, SC_RESTORE, MF_BYCOMMAND);
        close = GetMenuState(system, SC_CLOSE, MF_BYCOMMAND);
        PlatformTypeText("c");
    }});
    PlatformKeyCombo(PLATFORM_ALT, VK_SPACE);
    PlatformPumpMessages();
    const Received* popup = FirstOf(window_, WM_INITMENUPOPUP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->wParam, system);
    EXPECT_EQ(popup->lParam, MAKELPARAM(0, TRUE));
    EXPECT_EQ(restore & MF_GRAYED, static_cast<UINT>(MF_GRAYED)) << "a normal window cannot be restored";
    EXPECT_EQ(close & MF_GRAYED, 0u);
    EXPECT_EQ(CommandsOf(window_, WM_SYSCOMMAND), std::vector<WPARAM>{SC_CLOSE});
    EXPECT_FALSE(IsWindow(window_)) << "Close went through WM_CLOSE";
}

TEST_F(MenuLoop, AClickOnTheSystemMenuBoxOpensTheSystemMenu) {
    RECT window;
    GetWindowRect(window_, &window);
    int frame = GetSystemMetrics(SM_CXFRAME);
    RECT popupRect{};
    OnIdle({[&](HWND, UINT) {
        GetWindowRect(OpenPopup(), &popupRect);
        Keys({VK_DOWN, VK_DOWN, VK_RETURN});  // Restore (grayed), then Move
    }});
    // The box begins where the frame ends, so five pixels past the frame in both directions hits
    // it.
    PlatformClick(static_cast<int16_t>(window.left + frame + 5), static_cast<int16_t>(window.top + frame + 5));
    PlatformPumpMessages();
    const Received* popup = FirstOf(window_, WM_INITMENUPOPUP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->lParam, MAKELPARAM(0, TRUE));
    EXPECT_EQ(popupRect.left, window.left + frame) << "below the box";
    EXPECT_EQ(popupRect.top, window.top + frame + GetSystemMetrics(SM_CYCAPTION) - 1);
    std::vector<WPARAM> commands = CommandsOf(window_, WM_SYSCOMMAND);
    ASSERT_FALSE(commands.empty());
    // Just the last command is compared, so other system commands may come before SC_MOVE.
    EXPECT_EQ(commands.back(), SC_MOVE);
}

TEST_F(MenuLoop, TheLoopEndsWhenItsOwnerGoesOrTheProgramQuits) {
    // No key or click ends this menu: the loop has to notice by itself that its owner is gone, and
    // give up popup and capture.
    OnIdle({[&](HWND, UINT) { DestroyWindow(window_); }});
    PlatformKeyCombo(PLATFORM_ALT, 'F');
    PlatformPumpMessages();
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(OpenPopup(), 0);
    EXPECT_EQ(GetCapture(), 0);

    // The first window went with its menus, so the second half needs a window of its own. Its bar
    // starts empty and is filled through GetMenu.
    HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, CreateMenu());
    AppendMenu(GetMenu(other), MF_POPUP, CreatePopupMenu(), "&Go");
    SetFocus(other);
    OnIdle({[&](HWND, UINT) { PostQuitMessage(3); }});
    PlatformKeyCombo(PLATFORM_ALT, 'G');
    PlatformPumpMessages();
    EXPECT_EQ(OpenPopup(), 0);
    MSG msg;
    // The menu loop stops on WM_QUIT and so has to hand it on, with exit code 3, or the program's
    // own loop would not learn of it. PM_REMOVE takes it out of the queue again.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT is posted again";
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(MenuLoop, TheOpenMenuLooksAsIn31) {
    std::string path = testing::TempDir() + "menu_open.png";
    COLORREF titleInside = 0, popupFrame = 0, popupFace = 0, shadow = 0, checkColumn = 0;
    RECT popupRect{};
    POINT file = BarPoint(4);
    OnIdle({[&](HWND, UINT) {
        // The picture and the pixels have to be taken before the two Escs, which close first the
        // popup and then the bar.
        EXPECT_TRUE(PlatformSaveScreenPNG(path.c_str()));
        titleInside = PlatformScreenPixel(file.x, file.y - 6);
        HWND popup = OpenPopup();
        GetWindowRect(popup, &popupRect);
        popupFrame = PlatformScreenPixel(popupRect.left, static_cast<int16_t>(popupRect.top + 10));
        // This sample and checkColumn share a column. This one lies 5 rows from the bottom, away
        // from the selection, the other 5 rows from the top, inside the selected New.
        popupFace = PlatformScreenPixel(static_cast<int16_t>(popupRect.left + 3), static_cast<int16_t>(popupRect.bottom - 5));
        shadow = PlatformScreenPixel(static_cast<int16_t>(popupRect.right - 1), static_cast<int16_t>(popupRect.top + 10));
        checkColumn = PlatformScreenPixel(static_cast<int16_t>(popupRect.left + 3), static_cast<int16_t>(popupRect.top + 5));
        Keys({VK_ESCAPE, VK_ESCAPE});
    }});
    PlatformKeyCombo(PLATFORM_ALT, 'F');
    PlatformPumpMessages();
    EXPECT_EQ(titleInside, GetSysColor(COLOR_HIGHLIGHT)) << "the open title is highlighted";
    EXPECT_EQ(popupFrame, RGB(0, 0, 0)) << "a black frame";
    EXPECT_EQ(popupFace, GetSysColor(COLOR_MENU));
    EXPECT_EQ(shadow, GetSysColor(COLOR_BTNSHADOW)) << "the shadow at the right";
    EXPECT_EQ(checkColumn, GetSysColor(COLOR_HIGHLIGHT)) << "the first item is selected";
    RecordProperty("picture", path);
}

}  // namespace
