// The BUTTON control: clicks by mouse, space bar and BM_CLICK, check states,
// radio groups, dialog codes, the colours asked of the parent and the 3.1
// look.
#include "tests/platform/control_test_support.h"

using namespace controltest;

namespace {

using ButtonTest = ControlTest;

// The whole click is traced in order: press, capture and focus, release, one notice. The notice
// arrives as WM_COMMAND with the control id in wParam and the window handle and code packed
// together in lParam, which is why id, control and code are checked one by one.
TEST_F(ButtonTest, MouseClickInsideTellsTheParentInTheWindows31Form) {
    HWND ok = Make("BUTTON", "OK", BS_PUSHBUTTON, 101, 10, 10, 80, 24);
    ASSERT_NE(ok, 0);
    MouseDown(ok, 5, 5);
    EXPECT_EQ(GetCapture(), ok);
    EXPECT_EQ(GetFocus(), ok);
    // BM_GETSTATE returns several bits at once, the check state among them, so the pushed bit has
    // to be masked out.
    EXPECT_TRUE(SendMessage(ok, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_TRUE(g_notices.empty());  // nothing before the release
    MouseUp(ok, 5, 5);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_FALSE(SendMessage(ok, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // This has to be an ASSERT, because the lines below index the first notice and an empty list
    // would be read out of bounds.
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].id, 101);
    EXPECT_EQ(g_notices[0].control, ok);
    EXPECT_EQ(g_notices[0].code, BN_CLICKED);
}

TEST_F(ButtonTest, ReleasingOutsideCancelsAndMovingBackInPushesAgain) {
    HWND b = Make("BUTTON", "Go", BS_PUSHBUTTON, 7, 10, 10, 80, 24);
    MouseDown(b, 5, 5);
    // The button is 80 pixels wide, so x = 200 lies outside. The pushed look goes, but the press
    // itself goes on, as the move back to (6, 6) shows.
    MouseMove(b, 200, 5);
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    MouseMove(b, 6, 6);
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // A negative x leaves over the left edge. The release there must give up the capture without
    // sending a click.
    MouseMove(b, -3, 6);
    MouseUp(b, -3, 6);
    EXPECT_TRUE(g_notices.empty());
    EXPECT_EQ(GetCapture(), 0);
    // An up without a down on the button does nothing either.
    MouseUp(b, 5, 5);
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(ButtonTest, SpaceDownPushesAndSpaceUpClicks) {
    HWND b = Make("BUTTON", "Go", BS_DEFPUSHBUTTON, 8);
    SetFocus(b);
    KeyDown(b, VK_SPACE);
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // Bit 30 of lParam says the key was already down, and the low word is a repeat count of 1.
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 0x40000001);  // auto-repeat
    EXPECT_TRUE(g_notices.empty());
    KeyUp(b, VK_SPACE);
    // The full list of codes is compared, so a second click caused by the repeated key down would
    // show up here.
    EXPECT_EQ(CodesFrom(b), std::vector<WORD>{BN_CLICKED});
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // A space released after the focus left is no click.
    KeyDown(b, VK_SPACE);
    // Losing the focus has to end the pending press. Otherwise the key up that follows would raise
    // the count from 1 to 2.
    SetFocus(parent_);
    KeyUp(b, VK_SPACE);
    EXPECT_EQ(CountOf(b, BN_CLICKED), 1);
}

// Each row lists the check state expected after the first, second and third click. The automatic
// three-state box goes 0, 1, 2 and back to 0, an automatic radio button stays at 1, and the plain
// forms stay at 0 because changing their check is left to the parent.
TEST_F(ButtonTest, CheckBoxesAndTheirAutomaticForms) {
    struct Case {
        DWORD style;
        std::vector<LRESULT> afterClicks;
    };
    const Case cases[] = {
        {BS_CHECKBOX, {0, 0, 0}},
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_3STATE, {0, 0, 0}},
        {BS_AUTO3STATE, {1, 2, 0}},
        {BS_RADIOBUTTON, {0, 0, 0}},
        {BS_AUTORADIOBUTTON, {1, 1, 1}},
        {BS_PUSHBUTTON, {0, 0, 0}},
    };
    WORD id = 200;
    for (const Case& c : cases) {
        // WS_GROUP makes each button a group of its own, so the radio buttons in the table cannot
        // uncheck a neighbour.
        HWND b = Make("BUTTON", "Box", c.style | WS_GROUP, id++);
        for (LRESULT expected : c.afterClicks) {
            SendMessage(b, BM_CLICK, 0, 0);
            EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), expected) << "style " << c.style;
        }
        // Three clicks give three notices whatever the style, even where the check state did not
        // move. Plain check boxes depend on this, since the notice is the parent's cue to set the
        // check.
        EXPECT_EQ(CountOf(b, BN_CLICKED), 3) << "style " << c.style;
    }
}

// The same message has three outcomes: a two-state box turns the value 2 into 1, a three-state box
// keeps 2, and a push button stays at 0.
TEST_F(ButtonTest, SetCheckTakesWhatTheStyleAllows) {
    HWND two = Make("BUTTON", "a", BS_CHECKBOX, 1);
    HWND three = Make("BUTTON", "b", BS_3STATE, 2);
    HWND push = Make("BUTTON", "c", BS_PUSHBUTTON, 3);
    SendMessage(two, BM_SETCHECK, 2, 0);
    SendMessage(three, BM_SETCHECK, 2, 0);
    SendMessage(push, BM_SETCHECK, 1, 0);
    EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), 2);
    // The low two bits of the state word repeat the check state, hence the mask 3.
    EXPECT_EQ(SendMessage(three, BM_GETSTATE, 0, 0) & 3, 2);
    EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), 0);
    SendMessage(two, BM_SETCHECK, 0, 0);
    EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), 0);
    EXPECT_TRUE(g_notices.empty());  // setting a check is not a click
}

// A group runs from a control with WS_GROUP up to the next control that has it, in the order of
// creation here. That makes the order of the Make calls part of the test.
TEST_F(ButtonTest, AutoRadioButtonsUncheckTheOthersOfTheirGroupOnly) {
    // Group one: a, b, c (a starts it); group two: d, e.
    HWND a = Make("BUTTON", "a", BS_AUTORADIOBUTTON | WS_GROUP, 1, 10, 10);
    HWND b = Make("BUTTON", "b", BS_AUTORADIOBUTTON, 2, 10, 40);
    // The label sits between b and c without WS_GROUP. The search for group members has to step
    // over it rather than stop, or c would keep its check.
    HWND label = Make("STATIC", "not a radio", SS_LEFT, 9, 10, 60);
    HWND c = Make("BUTTON", "c", BS_RADIOBUTTON, 3, 10, 70);
    HWND d = Make("BUTTON", "d", BS_AUTORADIOBUTTON | WS_GROUP, 4, 10, 100);
    HWND e = Make("BUTTON", "e", BS_AUTORADIOBUTTON, 5, 10, 130);
    (void)label;
    // One button or more in each group starts out checked, so a 0 read later means that a click
    // cleared it.
    SendMessage(a, BM_SETCHECK, 1, 0);
    SendMessage(c, BM_SETCHECK, 1, 0);
    SendMessage(d, BM_SETCHECK, 1, 0);

    Click(b, 3, 3);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);  // a plain radio button of the group too
    EXPECT_EQ(SendMessage(d, BM_GETCHECK, 0, 0), 1);  // another group
    EXPECT_EQ(CodesFrom(b), std::vector<WORD>{BN_CLICKED});

    // The same rule seen from the second group: e clears d, while b in the first group keeps its
    // check.
    Click(e, 3, 3);
    EXPECT_EQ(SendMessage(d, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
}

// A dialog reads these codes to find its default button and to move among radio buttons with the
// arrow keys. A group box reports itself as static, so it is not treated as something to press.
TEST_F(ButtonTest, DialogCodesTellTheKindOfButton) {
    struct Case {
        DWORD style;
        LRESULT code;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_CHECKBOX, DLGC_BUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_3STATE, DLGC_BUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND b = Make("BUTTON", "x", c.style, 1);
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << "style " << c.style;
        // Each window goes before the next is made, so the shared id 1 does not name two live
        // controls.
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, SetStyleTurnsAPushButtonIntoTheDefaultOne) {
    HWND b = Make("BUTTON", "x", BS_PUSHBUTTON | WS_TABSTOP, 1);
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // The low four bits hold the kind of button. BM_SETSTYLE has to replace these and leave the
    // window bits above them alone, which WS_TABSTOP on the next line checks.
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP);
    // The dialog code has to follow the current style and not the one given at creation.
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(ButtonTest, GroupBoxesTakeNoClicksAndPassHitsThrough) {
    HWND g = Make("BUTTON", "Group", BS_GROUPBOX, 1, 5, 5, 200, 100);
    Click(g, 50, 50);
    SendMessage(g, BM_CLICK, 0, 0);
    EXPECT_TRUE(g_notices.empty());
    // HTTRANSPARENT makes the system go on looking for a window underneath, so controls inside the
    // frame can be reached by the mouse.
    EXPECT_EQ(SendMessage(g, WM_NCHITTEST, 0, At(60, 60)), HTTRANSPARENT);
}

// The notice is sent while the button is still handling the mouse release. When the call returns,
// its window and state are gone, so the button must check its handle before it touches either.
TEST_F(ButtonTest, DestroyedByTheParentWhileClickedDoesNotUseTheDeadWindow) {
    HWND b = Make("BUTTON", "x", BS_AUTOCHECKBOX, 5);
    g_parentReaction = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // The code is in the high word of lParam. The reaction then returns no value of its own,
        // so the message is not answered here.
        if (message == WM_COMMAND && HIWORD(lParam) == BN_CLICKED) DestroyWindow(b);
        return std::nullopt;
    };
    Click(b, 2, 2);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(ButtonTest, ForeignAndStaleHandlesGetNothingDone) {
    HWND b = Make("BUTTON", "x", BS_AUTOCHECKBOX, 5);
    HWND list = Make("LISTBOX", "", 0, 6);
    // The class stores its procedure as an id, which must be turned into a real pointer before it
    // can be called. Calling it directly skips SendMessage, so the procedure itself meets the
    // wrong handles.
    WNDPROC button = reinterpret_cast<WNDPROC>(PlatformProcPointer(GetClassLong(b, GCL_WNDPROC)));
    ASSERT_NE(button, nullptr);
    // The button's procedure handed a list box or a dead window fails cleanly.
    EXPECT_EQ(button(list, BM_GETCHECK, 0, 0), 0);
    DestroyWindow(b);
    // The handle was valid a moment ago, so looking up the button's state must fail and give 0.
    EXPECT_EQ(button(b, BM_SETCHECK, 1, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 0);
}

TEST_F(ButtonTest, TextAndFontMessages) {
    HWND b = Make("BUTTON", "&Yes", BS_PUSHBUTTON, 5);
    EXPECT_EQ(TextOf(b), "&Yes");
    SetWindowText(b, "&No");
    EXPECT_EQ(TextOf(b), "&No");
    EXPECT_EQ(SendMessage(b, WM_GETFONT, 0, 0), 0);  // the system font
    // A negative height asks for the height of the characters rather than of the whole cell.
    HFONT helv = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    SendMessage(b, WM_SETFONT, helv, TRUE);
    EXPECT_EQ(SendMessage(b, WM_GETFONT, 0, 0), helv);
    // WM_SETFONT does not hand over ownership. The test deletes the font itself, and does so after
    // the window that was using it.
    DestroyWindow(b);
    DeleteObject(helv);
}

// ---- Looks ----------------------------------------------------------------------

TEST_F(ButtonTest, PaintingAsksTheParentForColoursWithCtlColorBtn) {
    HBRUSH teal = CreateSolidBrush(RGB(0, 128, 128));
    g_parentReaction = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // One WM_CTLCOLOR message serves several kinds of control, and the high word of lParam
        // tells which. Other kinds are left unanswered.
        if (message != WM_CTLCOLOR || HIWORD(lParam) != CTLCOLOR_BTN) return std::nullopt;
        // Without transparent mode the text would be drawn on boxes of the background colour,
        // covering the brush.
        SetBkMode(static_cast<HDC>(wParam), TRANSPARENT);
        SetTextColor(static_cast<HDC>(wParam), RGB(255, 0, 0));
        return teal;
    };
    HWND check = Make("BUTTON", "Red text", BS_AUTOCHECKBOX, 1, 10, 10, 120, 20);
    Picture p(check);
    ASSERT_EQ(g_colorQuestions.size(), 1u);
    EXPECT_EQ(g_colorQuestions[0].control, check);
    EXPECT_EQ(g_colorQuestions[0].type, static_cast<UINT>(CTLCOLOR_BTN));
    EXPECT_EQ(p.At(119, 0), RGB(0, 128, 128));  // the brush fills the background
    // The text takes the colour the parent set.
    int red = 0;
    // Counting starts at x = 20 to leave out the check box at the left. The bound is loose because
    // the number of red pixels depends on the glyphs.
    for (int x = 20; x < 120; ++x)
        for (int y = 0; y < 20; ++y) red += p.At(x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 10);
    DestroyWindow(check);
    DeleteObject(teal);
}

// Pixels are read at fixed places of a 60 by 24 button, so its last column is 59 and its last row
// 23. Changing the size in Make moves the points at the lower right.
TEST_F(ButtonTest, PushButtonHasTheWindows31Frame) {
    HWND b = Make("BUTTON", "OK", BS_PUSHBUTTON, 1, 10, 10, 60, 24);
    Picture up(b);
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), grey = RGB(128, 128, 128),
                   face = RGB(192, 192, 192);
    EXPECT_EQ(up.At(0, 0), white);   // rounded-off corner: the parent's window colour
    EXPECT_EQ(up.At(1, 0), black);   // outline
    EXPECT_EQ(up.At(0, 1), black);
    EXPECT_EQ(up.At(1, 1), white);   // highlight at the top left
    EXPECT_EQ(up.At(58, 22), grey);  // shadow at the bottom right, two pixels
    EXPECT_EQ(up.At(57, 21), grey);
    EXPECT_EQ(up.At(10, 12), face);
    EXPECT_EQ(up.At(59, 23), white);

    // BM_SETSTATE changes the look without a mouse press or a click.
    SendMessage(b, BM_SETSTATE, TRUE, 0);
    Picture down(b);
    EXPECT_EQ(down.At(1, 1), grey);  // pushed: the shadow moves to the top left
    EXPECT_EQ(down.At(58, 22), face);

    // FALSE asks for no redraw; the new look is seen because the next Picture paints again. The
    // pushed state must be taken back first, or the top left would show the shadow.
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    SendMessage(b, BM_SETSTATE, FALSE, 0);
    Picture def(b);
    EXPECT_EQ(def.At(1, 1), black);  // the default button's outline is two pixels thick
    // The thicker outline shifts the highlight inwards by one, from (1, 1) to (2, 2).
    EXPECT_EQ(def.At(2, 2), white);
}

TEST_F(ButtonTest, CheckBoxShowsACrossAndDisabledTextIsGrey) {
    HWND box = Make("BUTTON", "Cross", BS_CHECKBOX, 1, 10, 10, 100, 13);
    // A Picture keeps the pixels as they were when it was made, so this one still shows the empty
    // box after the check is set.
    Picture empty(box);
    SendMessage(box, BM_SETCHECK, 1, 0);
    Picture checked(box);
    EXPECT_EQ(empty.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(empty.At(6, 6), RGB(255, 255, 255));
    // The box covers columns 0 to 12, so its centre is 6. The arms of the cross start at (1, 1)
    // and (11, 1); on row 2 they are still near the sides, which leaves (6, 2) white.
    EXPECT_EQ(checked.At(6, 6), RGB(0, 0, 0));  // the middle of the cross
    EXPECT_EQ(checked.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(checked.At(11, 1), RGB(0, 0, 0));
    EXPECT_EQ(checked.At(6, 2), RGB(255, 255, 255));

    EnableWindow(box, FALSE);
    Picture grey(box);
    int greyText = 0;
    // Starting at x = 17 skips the 13-pixel box and its gap, so the count comes from the caption.
    for (int x = 17; x < 100; ++x)
        for (int y = 0; y < 13; ++y) greyText += grey.At(x, y) == GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GT(greyText, 5);
}

TEST_F(ButtonTest, OwnerDrawnButtonsAskTheParentToDraw) {
    std::vector<DRAWITEMSTRUCT> asked;
    g_parentReaction = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_DRAWITEM) {
            // The structure belongs to the sender and is good for the length of the message, so it
            // is copied for the checks below.
            asked.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return std::nullopt;
    };
    HWND b = Make("BUTTON", "", BS_OWNERDRAW, 33, 10, 10, 40, 20);
    SendMessage(b, BM_SETSTATE, TRUE, 0);
    Picture p(b);
    // One request in all: the state change before the painting must not add a second.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(asked[0].CtlID, 33u);
    EXPECT_EQ(asked[0].hwndItem, b);
    EXPECT_TRUE(asked[0].itemState & ODS_SELECTED);
    // The rectangle is in the button's own coordinates: 40 is its width, whereas in the parent's
    // coordinates the right edge would be 50.
    EXPECT_EQ(asked[0].rcItem.right, 40);
}

}  // namespace
