// The real message box, shown headless and answered with injected keys:
// each button set and its default, Enter, Esc, Tab and the mnemonics, the
// modal states, where it sits and what it looks like.
#include "tests/platform/dialog_test_support.h"

using namespace dlgtest;

namespace {

// Runs the real message box and answers it with injected keys, then checks the returned button id,
// the windows' state and the picture. MessageBox returns after an answer, so the keys are queued
// before the call or injected from an OnIdle callback, which gets the box's handle while it is up.
// Callbacks store what they see in the test's locals and end with Enter where nothing else closes
// the box. SetUp turns the dialog on and makes the owner that most of the calls name.
class MessageBoxDialog : public PlatformUiTest {
protected:
    void SetUp() override {
        PlatformUiTest::SetUp();
        // Without this switch MessageBox answers by itself and no window is made that the keys
        // could reach.
        PlatformUseMessageBoxDialog(TRUE);
        owner_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100, 80, 400, 300);
        PlatformPumpMessages();
    }

    // Queues one full keystroke. A key sent before MessageBox waits in the queue until the box's
    // own loop reads it.
    static void Key(UINT key) {
        PlatformKey(key, TRUE);
        PlatformKey(key, FALSE);
    }

    HWND owner_ = 0;
};

TEST_F(MessageBoxDialog, EnterPressesTheDefaultButtonOfEachSet) {
    struct Case {
        UINT style;
        int answer;
    };
    // The MB_DEFBUTTON flags count within the set: in Abort, Retry, Ignore the third is Ignore.
    // The last row asks for a third button where there is just one, and OK stays the default.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNO, IDYES},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_OK | MB_DEFBUTTON3, IDOK},
    };
    for (const Case& c : cases) {
        Key(VK_RETURN);
        EXPECT_EQ(MessageBox(owner_, "Continue?", "Question", c.style), c.answer) << std::hex << c.style;
    }
}

TEST_F(MessageBoxDialog, EscapeAnswersCancelOnlyWhereThereIsOne) {
    Key(VK_ESCAPE);
    EXPECT_EQ(MessageBox(owner_, "Save?", "Drinks", MB_YESNOCANCEL), IDCANCEL);
    Key(VK_ESCAPE);
    EXPECT_EQ(MessageBox(owner_, "Retry?", "Drinks", MB_RETRYCANCEL | MB_ICONHAND), IDCANCEL);
    // Without Cancel, Esc and Close do nothing: Enter answers afterwards.
    std::vector<int16_t> focus;
    // The first callback tries Esc and WM_CLOSE. The box idles again after handling both, so the
    // second callback sees their effect, and its Enter then ends the box.
    OnIdle({[&](HWND box, UINT) {
                Key(VK_ESCAPE);
                PostMessage(box, WM_CLOSE, 0, 0);
            },
            [&](HWND box, UINT) {
                // The focus is still on No, the default asked for by MB_DEFBUTTON2, so the ignored
                // Esc did not move it.
                focus.push_back(GetDlgCtrlID(GetFocus()));
                EXPECT_TRUE(IsWindow(box));
                UINT close = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND);
                EXPECT_EQ(close & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
                Key(VK_RETURN);
            }});
    EXPECT_EQ(MessageBox(owner_, "Delete?", "Drinks", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(focus, std::vector<int16_t>{IDNO});
}

TEST_F(MessageBoxDialog, MnemonicsAndTabChooseOtherButtons) {
    // The box has no field to type into, so a plain letter works as a mnemonic, just as with Alt
    // below.
    PlatformTypeText("n");
    EXPECT_EQ(MessageBox(owner_, "Delete?", "Drinks", MB_YESNO), IDNO);
    PlatformKeyCombo(PLATFORM_ALT, 'I');
    EXPECT_EQ(MessageBox(owner_, "Disk error", "Drinks", MB_ABORTRETRYIGNORE), IDIGNORE);
    PlatformTypeText("r");
    EXPECT_EQ(MessageBox(owner_, "Disk error", "Drinks", MB_ABORTRETRYIGNORE), IDRETRY);
    // The focus starts on Yes, the default, and one Tab brings it to No. Enter presses the button
    // with the focus, not the original default.
    Key(VK_TAB);
    Key(VK_RETURN);
    EXPECT_EQ(MessageBox(owner_, "Save?", "Drinks", MB_YESNOCANCEL), IDNO) << "Tab moves on, Enter presses it";
    Key(VK_RIGHT);
    Key(VK_RETURN);
    EXPECT_EQ(MessageBox(owner_, "Sure?", "Drinks", MB_OKCANCEL), IDCANCEL) << "the arrows move along the buttons";
}

TEST_F(MessageBoxDialog, ApplicationModalDisablesTheOwnerTaskModalEveryWindow) {
    HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 10, 200, 100, 0, "Other");
    // Both start as true, so the first check of the owner fails if the callback did not run.
    bool ownerEnabled = true, otherEnabled = true;
    HWND box = 0;
    // Shared by the three boxes. It has to look while the box is up, because the windows are
    // enabled again once MessageBox returns.
    auto look = [&](HWND b, UINT) {
        box = b;
        ownerEnabled = IsWindowEnabled(owner_);
        otherEnabled = IsWindowEnabled(other);
        Key(VK_RETURN);
    };
    // The callback is set anew for each box.
    OnIdle({look});
    MessageBox(owner_, "Application modal", "Modes", MB_OK);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(otherEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetActiveWindow(), owner_) << "the owner is active again";

    OnIdle({look});
    // No owner is passed, yet every other window, the earlier owner included, has to be disabled
    // while the box is up.
    MessageBox(0, "Task modal", "Modes", MB_OK | MB_TASKMODAL);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_FALSE(otherEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_TRUE(IsWindowEnabled(other));
    EXPECT_FALSE(IsWindow(box));

    // A window disabled before stays disabled.
    EnableWindow(other, FALSE);
    OnIdle({look});
    MessageBox(0, "System modal", "Modes", MB_OK | MB_SYSTEMMODAL);
    // The box must enable again just the windows it disabled itself, so it has to know which ones
    // were disabled beforehand.
    EXPECT_FALSE(IsWindowEnabled(other));
}

TEST_F(MessageBoxDialog, CaptionTextSizeAndPlace) {
    RECT boxRect{}, ownerRect{};
    std::string caption;
    int16_t defaultLook = 0;
    OnIdle({[&](HWND box, UINT) {
        GetWindowRect(box, &boxRect);
        caption = TextOf(box);
        // The low four bits of a button's style hold its type. No is the second button and must
        // carry the default look.
        defaultLook = static_cast<int16_t>(GetWindowLong(GetDlgItem(box, IDNO), GWL_STYLE) & 0x0F);
        Key(VK_RETURN);
    }});
    MessageBox(owner_, "Short", "Where am I", MB_YESNO | MB_DEFBUTTON2);
    GetWindowRect(owner_, &ownerRect);
    EXPECT_EQ(caption, "Where am I");
    EXPECT_EQ(defaultLook, static_cast<int16_t>(BS_DEFPUSHBUTTON));
    POINT boxCentre = CentreOf(boxRect), ownerCentre = CentreOf(ownerRect);
    // Halving odd sizes can shift a centre, so one pixel of difference is allowed.
    EXPECT_NEAR(boxCentre.x, ownerCentre.x, 1) << "centred on the owner";
    EXPECT_NEAR(boxCentre.y, ownerCentre.y, 1);

    // A long text wraps: the box stays within about two thirds of the screen.
    std::string text;
    // 37 characters repeated 40 times make 1480, far too long for one line.
    for (int i = 0; i < 40; ++i) text += "The drink list could not be printed. ";
    OnIdle({[&](HWND box, UINT) {
        GetWindowRect(box, &boxRect);
        Key(VK_RETURN);
    }});
    MessageBox(0, text.c_str(), "Printing", MB_OK | MB_ICONEXCLAMATION);
    int screen = GetSystemMetrics(SM_CXSCREEN);
    // On a screen 640 wide this allows 426 pixels plus the frame on both sides.
    EXPECT_LE(boxRect.right - boxRect.left, screen * 2 / 3 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_GT(boxRect.bottom - boxRect.top, 5 * HIWORD(GetDialogBaseUnits())) << "several lines";
    EXPECT_GE(boxRect.left, 0);
    EXPECT_LE(boxRect.right, screen);
}

TEST_F(MessageBoxDialog, EachIconAndButtonSetAsItShows) {
    struct Case {
        const char* name;
        UINT style;
        COLORREF iconColour;  // a pixel inside the icon's picture, away from its glyph
        int x, y;             // where, from the icon's top-left corner
    };
    const Case cases[] = {
        {"stop", MB_ICONHAND | MB_RETRYCANCEL, RGB(255, 0, 0), 5, 16},
        {"question", MB_ICONQUESTION | MB_YESNOCANCEL, RGB(255, 255, 255), 5, 16},
        {"exclamation", MB_ICONEXCLAMATION | MB_OKCANCEL, RGB(255, 255, 0), 5, 16},
        {"information", MB_ICONASTERISK | MB_OK, RGB(0, 0, 255), 5, 16},
        {"plain", MB_ABORTRETRYIGNORE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = testing::TempDir() + "msgbox_" + c.name + ".png";
        COLORREF seen = 0;
        OnIdle({[&](HWND box, UINT) {
            EXPECT_TRUE(PlatformSaveWindowPNG(box, path.c_str()));
            POINT origin{0, 0};
            ClientToScreen(box, &origin);
            // The icon sits two average widths in and a line's height down.
            int left = origin.x + 2 * LOWORD(GetDialogBaseUnits());
            int top = origin.y + HIWORD(GetDialogBaseUnits());
            seen = PlatformScreenPixel(static_cast<int16_t>(left + c.x), static_cast<int16_t>(top + c.y));
            Key(VK_RETURN);
        }});
        MessageBox(owner_, "The recipe \"Bloody Mary\" has been changed.\r\nSave the changes?", c.name, c.style);
        // The plain box has no icon, so its pixel is not compared, though its picture is still
        // saved.
        if (c.style & MB_ICONMASK) {
            EXPECT_EQ(seen, c.iconColour) << c.name;
        }
        RecordProperty(c.name, path);
    }
    // NULL texts show nothing, without harm.
    Key(VK_RETURN);
    // 0x7777 is not a window here, so this also covers an owner handle that is not valid.
    EXPECT_EQ(MessageBox(0x7777, nullptr, nullptr, MB_OK), IDOK);
}

TEST_F(MessageBoxDialog, HeadlessWithoutTheDialogTheFallbackAnswers) {
    PlatformUseMessageBoxDialog(FALSE);
    testing::internal::CaptureStderr();
    // No key is queued: the fallback returns the default button, here the second one, and writes
    // caption and text to stderr.
    EXPECT_EQ(MessageBox(owner_, "Text", "Caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Text\n");
    EXPECT_TRUE(WindowsOfClass(WC_DIALOG).empty());
}

}  // namespace
