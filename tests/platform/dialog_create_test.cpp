// Dialogs made from templates: the modal run and its result, the owner
// disabled and given back, WM_INITDIALOG and the first focus, dialog units,
// modeless dialogs, the default button id, WM_CLOSE, the window longs, and
// templates that cannot be made.
#include "tests/platform/dialog_test_support.h"

using namespace dlgtest;

namespace {

// The tests repeat numbers from this template. The label takes no tab stop, which makes edit 101
// the first one, and the rectangle 40, 4, 100, 12 comes back as the corners 40, 4 and 140, 16. A
// change here has to be carried over to them.
const char kForm[] = R"(
FORM DIALOG 10, 12, 200, 120
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Form"
FONT 8, "Helv"
BEGIN
    LTEXT "&Name:", -1, 4, 6, 30, 8
    EDITTEXT 101, 40, 4, 100, 12
    EDITTEXT 102, 40, 20, 100, 30, ES_MULTILINE | ES_WANTRETURN
    DEFPUSHBUTTON "OK", IDOK, 150, 4, 40, 14, WS_GROUP
    PUSHBUTTON "Cancel", IDCANCEL, 150, 22, 40, 14
    PUSHBUTTON "&Apply", 402, 150, 40, 40, 14
END)";

const char kModeless[] = R"(
TOOLS DIALOG 0, 0, 80, 40
STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE
CAPTION "Tools"
BEGIN
    EDITTEXT 101, 4, 4, 60, 12
    CHECKBOX "&One", 201, 4, 20, 40, 10
END)";

// Without WS_VISIBLE, CreateDialog makes this dialog but leaves it hidden.
const char kHidden[] = "HIDDEN DIALOG 0, 0, 80, 40 STYLE WS_POPUP BEGIN EDITTEXT 101, 4, 4, 60, 12 END";
// The template itself can be read; creation fails only when its one control is made, so the dialog
// window has to be cleaned up again.
const char kBadControl[] = "BAD DIALOG 0, 0, 80, 40 BEGIN CONTROL \"\", 1, \"NoSuchClass\", 0, 1, 1, 9, 9 END";

// Most checks of a modal dialog run in an OnIdle handler, while DialogBoxParam has not yet
// returned. The handlers copy what they see into locals, because the dialog and its controls are
// gone once RunForm comes back.
class DialogCreate : public PlatformUiTest {
protected:
    void SetUp() override {
        PlatformUiTest::SetUp();
        Register({Text(RT_DIALOG, "FORM", kForm), Text(RT_DIALOG, "TOOLS", kModeless),
                  Text(RT_DIALOG, "HIDDEN", kHidden), Text(RT_DIALOG, "BAD", kBadControl)});
        owner_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // The messages from creating the owner are handled and then forgotten, so g_received
        // starts each test with only what the dialog causes.
        PlatformPumpMessages();
        g_received.clear();
    }

    // Returns only when the dialog has ended, so a test must set up the handler that ends it
    // first. The template is registered as "FORM"; asking for "form" also checks that case does
    // not matter.
    int16_t RunForm(LPARAM param = 0) { return DialogBoxParam(kInstance, "form", owner_, DialogProcId(), param); }

    HWND owner_ = 0;
};

TEST_F(DialogCreate, DialogBoxReturnsWhatEndDialogGaveAndGivesTheOwnerBack) {
    bool ownerDisabled = false;
    HWND dialog = 0, active = 0;
    OnIdle({[&](HWND d, UINT kind) {
        EXPECT_EQ(kind, static_cast<UINT>(MSGF_DIALOGBOX));
        dialog = d;
        // This has to be read during the run, since the owner is enabled again by the time RunForm
        // returns.
        ownerDisabled = !IsWindowEnabled(owner_);
        active = GetActiveWindow();
        EndDialog(d, 1234);
    }});
    EXPECT_EQ(RunForm(), 1234);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(active, dialog);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), 0) << "gone";
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetActiveWindow(), owner_);
    const Received* idle = FirstOf(owner_, WM_ENTERIDLE);
    ASSERT_NE(idle, nullptr) << "the owner hears that the dialog waits";
    EXPECT_EQ(idle->wParam, static_cast<WPARAM>(MSGF_DIALOGBOX));
    EXPECT_EQ(static_cast<HWND>(idle->lParam), dialog);
}

TEST_F(DialogCreate, InitDialogGetsTheParameterAndTheFirstTabStopGetsTheFocus) {
    HWND focus = 0;
    DWORD selection = 0;
    int16_t offeredId = 0, focusId = 0;
    g_dialogReaction = [&](HWND d, UINT m, WPARAM wParam, LPARAM) -> std::optional<BOOL> {
        if (m == WM_INITDIALOG) {
            // With WM_INITDIALOG, wParam holds the control that is about to get the focus.
            offeredId = GetDlgCtrlID(static_cast<HWND>(wParam));
            // The text is set before the focus arrives, so the edit has three characters to select
            // when it does.
            SetDlgItemText(d, 101, "Gin");
        }
        return std::nullopt;
    };
    OnIdle({[&](HWND d, UINT) {
        focus = GetFocus();
        focusId = GetDlgCtrlID(focus);
        selection = static_cast<DWORD>(SendMessage(focus, EM_GETSEL, 0, 0));
        EndDialog(d, 0);
    }});
    RunForm(0x5678);
    // This will point at a record inside g_received, so it must be used before the second RunForm
    // adds more records.
    const Received* init = nullptr;
    for (const Received& r : g_received) {
        if (r.message == WM_INITDIALOG) init = &r;
    }
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->lParam, 0x5678);
    EXPECT_EQ(offeredId, 101) << "the first WS_TABSTOP control";
    EXPECT_EQ(focusId, 101);
    // EM_GETSEL packs the start in the low word and the end in the high word; "Gin" selected as a
    // whole is 0 to 3.
    EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 3))) << "the edit's text is selected";

    // Answering FALSE keeps the focus where the procedure put it.
    int16_t focusedId = 0;
    g_dialogReaction = [&](HWND d, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
        if (m == WM_INITDIALOG) {
            // Control 402 is not the first tab stop, so finding the focus there later shows that
            // the default choice was not applied over it.
            SetFocus(GetDlgItem(d, 402));
            return FALSE;
        }
        return std::nullopt;
    };
    OnIdle({[&](HWND d, UINT) {
        focusedId = GetDlgCtrlID(GetFocus());
        EndDialog(d, 0);
    }});
    RunForm();
    EXPECT_EQ(focusedId, 402);
}

TEST_F(DialogCreate, ControlsSitAtTheirDialogUnitsOfTheTemplateFont) {
    // The expected rectangles start out in dialog units, with right and bottom as sums such as 40
    // + 100 = 140. MapDialogRect turns them into pixels in place, and that needs the dialog alive,
    // so it happens in the handler.
    RECT client{}, edit{}, expectedEdit{40, 4, 140, 16}, expectedClient{0, 0, 200, 120}, where{10, 12, 0, 0};
    HFONT dialogFont = 0, editFont = 0;
    POINT dialogOrigin{0, 0};
    OnIdle({[&](HWND d, UINT) {
        GetClientRect(d, &client);
        HWND e = GetDlgItem(d, 101);
        GetWindowRect(e, &edit);
        // A RECT is laid out as two POINTs, left with top and right with bottom, so each corner
        // can be converted on its own.
        ScreenToClient(d, reinterpret_cast<POINT*>(&edit.left));
        ScreenToClient(d, reinterpret_cast<POINT*>(&edit.right));
        MapDialogRect(d, &expectedEdit);
        MapDialogRect(d, &expectedClient);
        MapDialogRect(d, &where);
        ClientToScreen(d, &dialogOrigin);
        dialogFont = static_cast<HFONT>(SendMessage(d, WM_GETFONT, 0, 0));
        editFont = static_cast<HFONT>(SendMessage(e, WM_GETFONT, 0, 0));
        EndDialog(d, 0);
    }});
    RunForm();
    EXPECT_EQ(edit.left, expectedEdit.left);
    EXPECT_EQ(edit.top, expectedEdit.top);
    EXPECT_EQ(edit.right, expectedEdit.right);
    EXPECT_EQ(edit.bottom, expectedEdit.bottom);
    EXPECT_EQ(client.right, expectedClient.right);
    EXPECT_EQ(client.bottom, expectedClient.bottom);
    POINT ownerOrigin{0, 0};
    ClientToScreen(owner_, &ownerOrigin);
    EXPECT_EQ(dialogOrigin.x, ownerOrigin.x + where.left) << "placed from the owner's client area";
    EXPECT_EQ(dialogOrigin.y, ownerOrigin.y + where.top);
    ASSERT_NE(dialogFont, 0);
    EXPECT_EQ(editFont, dialogFont) << "every control gets the dialog's font";

    // The units are the font's average width / 4 and height / 8.
    HDC dc = CreateCompatibleDC(0);
    // Meant to be the font that FONT 8, "Helv" asks for. At 96 dots per inch, 8 points are 8 x 96
    // / 72 = 10.7, so 11 pixels; the minus sign asks for character height instead of cell height.
    // Another weight could change the average width and with it the units.
    HFONT helv = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
    HGDIOBJ old = SelectObject(dc, helv);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // A font must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(helv);
    DeleteDC(dc);
    // Adding 2 and 4, half of each divisor, rounds to the nearest pixel. With these sizes the
    // division is exact: 200 / 4 is 50 average widths and 120 / 8 is 15 font heights.
    EXPECT_EQ(expectedClient.right, (200 * tm.tmAveCharWidth + 2) / 4);
    EXPECT_EQ(expectedClient.bottom, (120 * tm.tmHeight + 4) / 8);
}

TEST_F(DialogCreate, TheSystemFontGivesTheBaseUnits) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    LONG units = GetDialogBaseUnits();
    EXPECT_EQ(LOWORD(units), tm.tmAveCharWidth);
    EXPECT_EQ(HIWORD(units), tm.tmHeight);
    // Four units across make one average character width and eight units down make one font
    // height, so left becomes one width and bottom, at 16, two heights.
    RECT r{4, 8, 8, 16};
    MapDialogRect(owner_, &r) ;  // not a dialog: the System font's units
    EXPECT_EQ(r.left, tm.tmAveCharWidth);
    EXPECT_EQ(r.bottom, 2 * tm.tmHeight);
    // There is no result to check; the call only has to return when given no rectangle.
    MapDialogRect(owner_, nullptr);
}

TEST_F(DialogCreate, TemplatesThatCannotBeMadeFailCleanly) {
    // A modal call reports failure as -1, while CreateDialog below reports it as 0, the null
    // window handle.
    EXPECT_EQ(DialogBox(kInstance, "missing", owner_, DialogProcId()), -1);
    EXPECT_EQ(DialogBox(kInstance, "bad", owner_, DialogProcId()), -1) << "a control of an unknown class";
    // The failed runs must not leave the owner disabled, as the user could then no longer reach
    // it.
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_TRUE(WindowsOfClass(WC_DIALOG).empty());
    EXPECT_EQ(CreateDialog(kInstance, "bad", owner_, DialogProcId()), 0);
    EXPECT_EQ(CreateDialog(kInstance, nullptr, owner_, DialogProcId()), 0);
    // Templates are looked up by instance, so a name known under kInstance is not found under
    // another one.
    EXPECT_EQ(DialogBox(0x0999, "form", owner_, DialogProcId()), -1);
}

TEST_F(DialogCreate, EndDialogDuringInitDialogEndsBeforeTheDialogShows) {
    bool shown = false;
    g_dialogReaction = [&](HWND d, UINT m, WPARAM wParam, LPARAM) -> std::optional<BOOL> {
        // The dialog ends while it is still being created. The result 7 has to be kept until
        // DialogBoxParam returns, and no OnIdle handler is needed because the dialog never gets to
        // wait for input.
        if (m == WM_INITDIALOG) EndDialog(d, 7);
        // WM_SHOWWINDOW also announces hiding, with wParam zero, so only a nonzero wParam counts
        // as shown.
        if (m == WM_SHOWWINDOW && wParam) shown = true;
        return std::nullopt;
    };
    EXPECT_EQ(RunForm(), 7);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogCreate, ModelessDialogsShowWithWsVisibleAndLeaveTheOwnerEnabled) {
    HWND tools = CreateDialog(kInstance, "TOOLS", owner_, DialogProcId());
    ASSERT_NE(tools, 0);
    created_.push_back(tools);
    EXPECT_TRUE(IsWindowVisible(tools));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetWindow(tools, GW_OWNER), owner_);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
    // The caller's loop passes the keys through IsDialogMessage.
    PlatformKey(VK_TAB, TRUE);
    PlatformKey(VK_TAB, FALSE);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // A message that IsDialogMessage has handled must not be dispatched as well, or the key
        // would be acted on twice.
        if (!IsDialogMessage(tools, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 201) << "on to the check box";
    // The message is addressed to the owner, which is neither the dialog nor one of its controls,
    // so Tab must not move the focus here.
    MSG foreign{owner_, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessage(tools, &foreign)) << "a message of another window";
    EXPECT_FALSE(IsDialogMessage(tools, nullptr));
    EXPECT_FALSE(IsDialogMessage(0x7777, &foreign));

    HWND hidden = CreateDialog(kInstance, "HIDDEN", owner_, DialogProcId());
    ASSERT_NE(hidden, 0);
    created_.push_back(hidden);
    EXPECT_FALSE(IsWindowVisible(hidden));
    ShowWindow(hidden, SW_SHOW);
    // TOOLS has a control 101 too, but its focus had moved on to 201, so this is the edit of the
    // dialog just shown.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101) << "the first tab stop once it is shown";
}

TEST_F(DialogCreate, TheDefaultIdAndItsLook) {
    HWND ok = 0, apply = 0;
    LRESULT before = 0, after = 0;
    DWORD okStyle = 0, applyStyle = 0;
    OnIdle({[&](HWND d, UINT) {
        // IDOK is the default at first because the template declares it with DEFPUSHBUTTON.
        before = SendMessage(d, DM_GETDEFID, 0, 0);
        SendMessage(d, DM_SETDEFID, 402, 0);
        after = SendMessage(d, DM_GETDEFID, 0, 0);
        ok = GetDlgItem(d, IDOK);
        apply = GetDlgItem(d, 402);
        // The styles are copied here because the buttons no longer exist after RunForm.
        okStyle = static_cast<DWORD>(GetWindowLong(ok, GWL_STYLE));
        applyStyle = static_cast<DWORD>(GetWindowLong(apply, GWL_STYLE));
        EndDialog(d, 0);
    }});
    RunForm();
    EXPECT_EQ(before, MAKELRESULT(IDOK, DC_HASDEFID));
    EXPECT_EQ(after, MAKELRESULT(402, DC_HASDEFID));
    // The low four bits of a button's style hold its kind. DM_SETDEFID has to take the default
    // kind from OK and give it to Apply.
    EXPECT_EQ(okStyle & 0x0F, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_EQ(applyStyle & 0x0F, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_NE(applyStyle & WS_TABSTOP, 0u) << "only the button kind changes";
}

TEST_F(DialogCreate, CloseIsCancelAndTheWindowLongsWork) {
    LONG user = 0;
    LRESULT custom = 0;
    g_dialogReaction = [&](HWND d, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
        if (m == WM_USER + 5) {
            // A dialog procedure returns only whether it handled a message. The value for the
            // sender goes into DWL_MSGRESULT, and TRUE makes SendMessage return it, here 77.
            SetWindowLong(d, DWL_MSGRESULT, 77);
            return TRUE;
        }
        return std::nullopt;
    };
    OnIdle({[&](HWND d, UINT) {
        SetWindowLong(d, DWL_USER, 0x12345678);
        user = GetWindowLong(d, DWL_USER);
        custom = SendMessage(d, WM_USER + 5, 0, 0);
        EXPECT_EQ(static_cast<FARPROC>(GetWindowLong(d, DWL_DLGPROC)), DialogProcId());
        // Posted, not sent, so the close is handled after this handler has returned. No EndDialog
        // is called here; IDCANCEL has to come from the dialog's own treatment of WM_CLOSE.
        PostMessage(d, WM_CLOSE, 0, 0);
    }});
    EXPECT_EQ(RunForm(), IDCANCEL);
    EXPECT_EQ(user, 0x12345678);
    EXPECT_EQ(custom, 77);
}

TEST_F(DialogCreate, AnOwnerDestroyedUnderTheDialogEndsIt) {
    // Destroying the owner takes the owned dialog with it. Nobody called EndDialog, so there is no
    // result to pass on and the run gives 0; a loop that missed this would never return.
    OnIdle({[&](HWND, UINT) { DestroyWindow(owner_); }});
    EXPECT_EQ(RunForm(), 0);
    EXPECT_TRUE(WindowsOfClass(WC_DIALOG).empty());
}

}  // namespace
