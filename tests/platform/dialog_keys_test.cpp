// A dialog walked with the keyboard: Tab and Shift+Tab, Enter and the
// default button that follows the focus, Esc, the arrows in a radio group,
// and mnemonics of buttons and labels.
#include "tests/platform/dialog_test_support.h"

using namespace dlgtest;

namespace {

// The order of the controls is the tab order: 101, 102, 201, 301, IDOK, IDCANCEL, 402, with 401
// left out while disabled. Each WS_GROUP starts a group and so ends the one before: 201 to 203,
// then 301 and 401, then the push buttons. Moving a line or a WS_GROUP changes what the tests
// expect.
const char kKeys[] = R"(
KEYS DIALOG 10, 10, 200, 120
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Keys"
FONT 8, "Helv"
BEGIN
    LTEXT "&Name:", -1, 4, 6, 30, 8
    EDITTEXT 101, 40, 4, 100, 12
    EDITTEXT 102, 40, 20, 100, 30, ES_MULTILINE | ES_WANTRETURN
    GROUPBOX "Size", -1, 4, 54, 90, 40
    AUTORADIOBUTTON "&Small", 201, 8, 64, 40, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "&Large", 202, 8, 76, 40, 10
    AUTORADIOBUTTON "&Huge", 203, 50, 64, 40, 10
    AUTOCHECKBOX "&Bold", 301, 100, 60, 40, 10, WS_GROUP
    PUSHBUTTON "&Disabled", 401, 100, 74, 40, 12, WS_DISABLED
    DEFPUSHBUTTON "OK", IDOK, 150, 4, 40, 14, WS_GROUP
    PUSHBUTTON "Cancel", IDCANCEL, 150, 22, 40, 14
    PUSHBUTTON "&Apply", 402, 150, 40, 40, 14
END)";

// Run blocks in the modal loop of DialogBox, so a test hands its steps to OnIdle first. One step
// runs each time the loop waits; keys sent in one step are therefore looked at in the next. The
// last step has to close the dialog, since nothing else would end the loop.
class DialogKeys : public PlatformUiTest {
protected:
    void SetUp() override {
        PlatformUiTest::SetUp();
        Register({Text(RT_DIALOG, "KEYS", kKeys)});
        owner_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // Making the owner sends messages of its own; they are pumped and forgotten before the
        // dialog starts.
        PlatformPumpMessages();
        g_received.clear();
        // Commands other than OK and Cancel are recorded and leave the
        // dialog open.
        g_dialogReaction = [this](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<BOOL> {
            // Commands with ids below 400, such as those of the edits and radio buttons, are not
            // recorded: they go on to RecordingDialogProc, where only IDOK and IDCANCEL end the
            // dialog.
            if (m == WM_COMMAND && wParam >= 400) {
                commands_.push_back(wParam);
                return TRUE;
            }
            return std::nullopt;
        };
    }

    static void Key(UINT key) {
        PlatformKey(key, TRUE);
        PlatformKey(key, FALSE);
    }

    static int16_t FocusId() { return GetDlgCtrlID(GetFocus()); }

    // Returns the id given to EndDialog, which tells the tests which command closed the dialog.
    int16_t Run() { return DialogBox(kInstance, "KEYS", owner_, DialogProcId()); }

    HWND owner_ = 0;
    std::vector<WPARAM> commands_;
};

TEST_F(DialogKeys, TabAndShiftTabWalkTheTabStopsAndSkipDisabledControls) {
    std::vector<int16_t> seen;
    std::vector<std::function<void(HWND, UINT)>> steps;
    // Each step notes the focus before it sends Tab. Seven steps see the seven tab stops; the
    // eighth sees 101 again after the wrap and goes back with Shift+Tab, and the ninth finds 402.
    for (int i = 0; i < 7; ++i)
        steps.push_back([&](HWND, UINT) {
            seen.push_back(FocusId());
            Key(VK_TAB);
        });
    steps.push_back([&](HWND, UINT) {
        seen.push_back(FocusId());
        PlatformKeyCombo(MK_SHIFT, VK_TAB);
    });
    steps.push_back([&](HWND, UINT) {
        seen.push_back(FocusId());
        Key(VK_ESCAPE);
    });
    OnIdle(steps);
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int16_t>{101, 102, 201, 301, IDOK, IDCANCEL, 402, 101, 402}));
}

TEST_F(DialogKeys, AnEditTabbedIntoHasAllOfItsTextSelected) {
    DWORD selection = 0;
    OnIdle({[&](HWND d, UINT) {
                // The focus starts in 101, so a single Tab leads to 102, whose text must be in
                // place by then.
                SetDlgItemText(d, 102, "two\r\nlines");
                Key(VK_TAB);
            },
            [&](HWND d, UINT) {
                selection = static_cast<DWORD>(SendDlgItemMessage(d, 102, EM_GETSEL, 0, 0));
                Key(VK_ESCAPE);
            }});
    Run();
    // EM_GETSEL packs the start into the low word and the end into the high word. The text has 3 +
    // 2 + 5 = 10 characters, the line break counting as two.
    EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 10)));
}

TEST_F(DialogKeys, EnterPressesTheFocusedPushButtonElseTheDefault) {
    DWORD okLook = 0, applyLook = 0;
    OnIdle({[&](HWND d, UINT) {
                SetFocus(GetDlgItem(d, 402));
                // Enter sends command 402, which the fixture answers without ending the dialog, so
                // the next step can still look at the buttons.
                Key(VK_RETURN);
            },
            [&](HWND d, UINT) {
                // The low four bits of the style hold the button type, which is where the default
                // look is kept.
                okLook = GetWindowLong(GetDlgItem(d, IDOK), GWL_STYLE) & 0x0F;
                applyLook = GetWindowLong(GetDlgItem(d, 402), GWL_STYLE) & 0x0F;
                // An edit is no push button, so this Enter goes to the default button, OK, and
                // ends the dialog.
                SetFocus(GetDlgItem(d, 101));
                Key(VK_RETURN);
            }});
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(commands_, std::vector<WPARAM>{402});
    EXPECT_EQ(okLook, static_cast<DWORD>(BS_PUSHBUTTON)) << "the focused push button shows the default look";
    EXPECT_EQ(applyLook, static_cast<DWORD>(BS_DEFPUSHBUTTON));
}

TEST_F(DialogKeys, TheDefaultLookComesBackWhenTheFocusLeavesThePushButtons) {
    DWORD okLook = 0, applyLook = 0;
    OnIdle({[&](HWND d, UINT) {
                SetFocus(GetDlgItem(d, 402));
                // 402 is the last tab stop, so Tab wraps to 101.
                Key(VK_TAB);  // on to the name edit
            },
            [&](HWND d, UINT) {
                okLook = GetWindowLong(GetDlgItem(d, IDOK), GWL_STYLE) & 0x0F;
                applyLook = GetWindowLong(GetDlgItem(d, 402), GWL_STYLE) & 0x0F;
                Key(VK_ESCAPE);
            }});
    Run();
    EXPECT_EQ(okLook, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(applyLook, static_cast<DWORD>(BS_PUSHBUTTON));
}

TEST_F(DialogKeys, EnterStaysInAMultiLineEditThatWantsIt) {
    std::string text;
    OnIdle({[&](HWND d, UINT) {
                SetFocus(GetDlgItem(d, 102));
                // The line feed is typed as Enter. Had the dialog taken it, OK would have been
                // pressed and Run would give IDOK; the edit stores it as "\r\n" instead.
                PlatformTypeText("a\nb");
            },
            [&](HWND d, UINT) {
                char buffer[32];
                GetDlgItemText(d, 102, buffer, sizeof buffer);
                text = buffer;
                Key(VK_ESCAPE);
            }});
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(text, "a\r\nb");
}

TEST_F(DialogKeys, ArrowsMoveThroughTheRadioGroupAndCheckTheButton) {
    std::vector<int16_t> focus;
    std::vector<std::vector<UINT>> checks;
    // Notes what the key of the step before has done: the focus and the check states of all three
    // buttons, so that a button left checked by mistake shows up.
    auto look = [&](HWND d) {
        focus.push_back(FocusId());
        checks.push_back({IsDlgButtonChecked(d, 201), IsDlgButtonChecked(d, 202), IsDlgButtonChecked(d, 203)});
    };
    OnIdle({[&](HWND d, UINT) {
                SetFocus(GetDlgItem(d, 201));
                Key(VK_DOWN);
            },
            [&](HWND d, UINT) {
                look(d);
                Key(VK_RIGHT);
            },
            [&](HWND d, UINT) {
                look(d);
                Key(VK_DOWN);  // wraps to the first of the group
            },
            [&](HWND d, UINT) {
                look(d);
                Key(VK_UP);
            },
            [&](HWND d, UINT) {
                look(d);
                Key(VK_ESCAPE);
            }});
    Run();
    // Down goes from 201 to 202, Right to 203, Down wraps to 201 and Up wraps back to 203.
    EXPECT_EQ(focus, (std::vector<int16_t>{202, 203, 201, 203}));
    EXPECT_EQ(checks, (std::vector<std::vector<UINT>>{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}}));
}

TEST_F(DialogKeys, MnemonicsClickButtonsAndLabelsFocusTheNextControl) {
    int16_t afterName = 0, afterBold = 0;
    UINT bold = 0, large = 0;
    std::string typed;
    OnIdle({[&](HWND, UINT) {
                PlatformKeyCombo(PLATFORM_ALT, 'N');  // the label before the name edit
            },
            [&](HWND, UINT) {
                afterName = FocusId();
                PlatformTypeText("b");  // the edit wants letters: no mnemonic
            },
            [&](HWND d, UINT) {
                char buffer[8];
                GetDlgItemText(d, 101, buffer, sizeof buffer);
                typed = buffer;
                // The focus is still in the edit, where a plain "b" was just typed as text; with
                // Alt the same letter reaches the check box.
                PlatformKeyCombo(PLATFORM_ALT, 'B');
            },
            [&](HWND d, UINT) {
                afterBold = FocusId();
                bold = IsDlgButtonChecked(d, 301);
                PlatformTypeText("l");  // a check box wants no letters: Large
            },
            [&](HWND d, UINT) {
                large = IsDlgButtonChecked(d, 202);
                PlatformKeyCombo(PLATFORM_ALT, 'D');  // a disabled button: nothing
                PlatformKeyCombo(PLATFORM_ALT, 'A');
            },
            [&](HWND, UINT) { Key(VK_ESCAPE); }});
    Run();
    // A label cannot take the focus itself, so its mnemonic passes it to the control that follows
    // in the script.
    EXPECT_EQ(afterName, 101);
    EXPECT_EQ(typed, "b");
    EXPECT_EQ(afterBold, 301);
    EXPECT_EQ(bold, 1u);
    EXPECT_EQ(large, 1u);
    // A click on the disabled button would have been recorded as 401, as its id is above the limit
    // too.
    EXPECT_EQ(commands_, std::vector<WPARAM>{402});
}

TEST_F(DialogKeys, EscapeIsCancelEvenWithoutACancelButton) {
    OnIdle({[&](HWND d, UINT) {
        // With the button gone, IDCANCEL can only come from the key itself.
        DestroyWindow(GetDlgItem(d, IDCANCEL));
        Key(VK_ESCAPE);
    }});
    EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(DialogKeys, TabAndGroupOrderQueriedDirectly) {
    // The order functions need no modal loop, so a modeless dialog without idle steps will do.
    HWND d = CreateDialog(kInstance, "KEYS", owner_, DialogProcId());
    ASSERT_NE(d, 0);
    // owner_ comes earlier in created_ and takes its owned dialog with it when destroyed; TearDown
    // asks IsWindow before each DestroyWindow for such cases.
    created_.push_back(d);
    HWND small = GetDlgItem(d, 201), huge = GetDlgItem(d, 203), apply = GetDlgItem(d, 402);
    EXPECT_EQ(GetNextDlgTabItem(d, apply, FALSE), GetDlgItem(d, 101));
    // Going back from no control at all gives the last tab stop.
    EXPECT_EQ(GetNextDlgTabItem(d, 0, TRUE), apply);
    EXPECT_EQ(GetNextDlgTabItem(d, huge, FALSE), GetDlgItem(d, 301)) << "from a control without a tab stop";
    // The group is a ring: back from its first button is its last, and forward from the last is
    // the first.
    EXPECT_EQ(GetNextDlgGroupItem(d, small, TRUE), huge);
    EXPECT_EQ(GetNextDlgGroupItem(d, huge, FALSE), small);
    EXPECT_EQ(GetNextDlgGroupItem(d, GetDlgItem(d, 301), FALSE), GetDlgItem(d, 301))
        << "the disabled button is passed over; the check box is alone";
    EXPECT_EQ(GetNextDlgTabItem(0x7777, apply, FALSE), 0);
    EXPECT_EQ(GetNextDlgGroupItem(d, owner_, FALSE), 0) << "not a control of the dialog";
}

}  // namespace
