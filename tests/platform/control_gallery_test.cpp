// Every kind of control in one window on the headless screen, painted the
// way the program's windows paint, saved as control_gallery.png beside the
// test program for a person to look at; and a few end-to-end checks with
// the keyboard and mouse of the input path.
#include "tests/platform/control_test_support.h"

using namespace controltest;

namespace {

// Puts real controls in the fixture's parent window and checks them by the pixels on the screen
// and by the messages they answer. Input goes in at the platform's own end: OnScreen turns a
// control's client point into a screen point, ClickOn clicks there, and pumping the queue lets the
// control handle what was posted. So each step of input needs a pump before its result can be
// checked. The first test also saves pictures of the whole window, once for each of three places
// of the focus.
class GalleryTest : public ControlTest {
protected:
    // The screen point of a control's client point.
    static POINT OnScreen(HWND control, int x, int y) {
        // Coordinates are cut to 16 bits, so a client point must lie between -32768 and 32767 on
        // each axis.
        POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        ClientToScreen(control, &p);
        return p;
    }
    // Clicks by screen position, so the control must really lie uncovered at that point to get the
    // click.
    static void ClickOn(HWND control, int x, int y) {
        POINT p = OnScreen(control, x, y);
        PlatformClick(p.x, p.y);
        PlatformPumpMessages();
    }
};

TEST_F(GalleryTest, AllControlsInTheWindows31Look) {
    // The parent must hold all that follows: the frames at the right reach x 490 (430 + 60) and
    // the list at the bottom reaches y 284 (164 + 120).
    MoveWindow(parent_, 20, 20, 520, 360, TRUE);
    HFONT helv = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, "Helv");
    std::vector<HWND> all;
    // Each control gets the same font, without a repaint for it, and is remembered in `all` so
    // that the end of the test can destroy it.
    auto add = [&](const char* cls, const char* text, DWORD style, WORD id, int x, int y, int w, int h) {
        HWND c = Make(cls, text, style, id, x, y, w, h);
        SendMessage(c, WM_SETFONT, helv, FALSE);
        all.push_back(c);
        return c;
    };
    add("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 1, 400, 10, 90, 26);
    HWND cancel = add("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 2, 400, 44, 90, 26);
    HWND pushed = add("BUTTON", "&Help", BS_PUSHBUTTON, 3, 400, 78, 90, 26);
    add("BUTTON", "Disabled", BS_PUSHBUTTON | WS_DISABLED, 4, 400, 112, 90, 26);
    // The group box comes after the buttons it frames, below them in the
    // z-order, so that the screen's clipping of siblings leaves them shown.
    HWND r1 = add("BUTTON", "&Cocktail", BS_AUTORADIOBUTTON | WS_GROUP, 11, 20, 30, 140, 20);
    add("BUTTON", "&Highball", BS_AUTORADIOBUTTON, 12, 20, 54, 140, 20);
    add("BUTTON", "&Wine", BS_AUTORADIOBUTTON, 13, 20, 78, 140, 20);
    add("BUTTON", "Glass", BS_GROUPBOX, 10, 10, 10, 170, 110);
    // WS_GROUP here ends the group of radio buttons that began with Cocktail.
    HWND check = add("BUTTON", "&Shaken", BS_AUTOCHECKBOX | WS_GROUP, 20, 200, 20, 120, 20);
    add("BUTTON", "Stirred", BS_AUTOCHECKBOX, 21, 200, 44, 120, 20);
    HWND tri = add("BUTTON", "Chilled", BS_AUTO3STATE, 22, 200, 68, 120, 20);
    add("STATIC", "&Name:", SS_LEFT, 30, 10, 134, 60, 16);
    HWND name = add("EDIT", "Singapore Sling", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 31, 70, 130, 180, 22);
    add("STATIC", "Centred static text", SS_CENTER, 32, 260, 134, 130, 16);
    HWND list = add("LISTBOX", "", LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | LBS_USETABSTOPS, 40, 10,
                    164, 180, 120);
    const char* drinks[] = {"Zombie\tRum", "Americano\tCampari", "Bellini\tProsecco", "Caipirinha\tCachaca",
                            "Daiquiri\tRum", "Gimlet\tGin", "Manhattan\tWhiskey", "Martini\tGin",
                            "Mojito\tRum", "Negroni\tGin", "Sazerac\tRye"};
    // Zombie is added first but LBS_SORT moves it to the end, so index 2, selected next, is
    // Caipirinha, after Americano and Bellini.
    for (const char* d : drinks) SendMessage(list, LB_ADDSTRING, 0, Text(d));
    SendMessage(list, LB_SETCURSEL, 2, 0);
    add("EDIT", "Shake with ice.\r\nStrain into a chilled cocktail glass and garnish with a twist.",
                     ES_MULTILINE | WS_BORDER | WS_VSCROLL, 41, 200, 164, 190, 90);
    HWND bar = add("SCROLLBAR", "", SBS_HORZ, 50, 200, 264, 190, 17);
    HWND vbar = add("SCROLLBAR", "", SBS_VERT, 51, 400, 150, 17, 130);
    add("STATIC", "", SS_BLACKFRAME, 60, 430, 150, 60, 40);
    add("STATIC", "", SS_GRAYRECT, 61, 430, 200, 60, 30);
    add("STATIC", "", SS_BLACKRECT, 62, 430, 240, 60, 20);
    // The range comes before the position, because a position is held within the range in force.
    // The range is set without a redraw; the call for the position paints both.
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    SetScrollPos(bar, SB_CTL, 3, TRUE);
    SetScrollRange(vbar, SB_CTL, 0, 100, FALSE);
    SetScrollPos(vbar, SB_CTL, 70, TRUE);
    SendMessage(r1, BM_SETCHECK, 1, 0);
    SendMessage(check, BM_SETCHECK, 1, 0);
    // 2 is the third, indeterminate state, which a three-state box has besides 0 and 1.
    SendMessage(tri, BM_SETCHECK, 2, 0);
    // Shows the button pressed in without a click, so no key or mouse has to be held for the
    // picture.
    SendMessage(pushed, BM_SETSTATE, TRUE, 0);
    SetFocus(name);
    // Start 10 and end 15 cover "Sling", the end being one past the last character. The edit has
    // the focus by now, as an edit hides its selection without it.
    SendMessage(name, EM_SETSEL, 0, MAKELPARAM(10, 15));
    // Lets the waiting paint messages run, or the picture could miss the latest changes.
    PlatformPumpMessages();
    std::string path = BesideTheProgram("control_gallery.png");
    ASSERT_TRUE(PlatformSaveWindowPNG(parent_, path.c_str()));
    // What shows on the screen is what the controls drew: the list's
    // selected item in the highlight colour.
    POINT p = OnScreen(list, 100, static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)) * 2 + 3);
    // With rows 16 pixels high the point is at y 35, inside row 2 (32 to 47). This counts on the
    // list standing at its first item.
    EXPECT_EQ(PlatformScreenPixel(p.x, p.y), GetSysColor(COLOR_HIGHLIGHT));
    // The same with the focus on a button and then on the list: the dotted
    // focus rectangles.
    SetFocus(cancel);
    PlatformPumpMessages();
    ASSERT_TRUE(PlatformSaveWindowPNG(parent_, BesideTheProgram("control_gallery_focus_button.png").c_str()));
    SetFocus(list);
    PlatformPumpMessages();
    ASSERT_TRUE(PlatformSaveWindowPNG(parent_, BesideTheProgram("control_gallery_focus_list.png").c_str()));
    for (HWND c : all) DestroyWindow(c);
    // The font goes last, since the controls use it until they are destroyed.
    DeleteObject(helv);
}

TEST_F(GalleryTest, TypedKeysReachTheFocusedEditThroughTheQueue) {
    HWND e = Make("EDIT", "", ES_AUTOHSCROLL | WS_BORDER, 5, 10, 10, 200, 22);
    // Typed keys go to the window with the focus, so the click must come before the text.
    ClickOn(e, 5, 5);
    EXPECT_EQ(GetFocus(), e);
    PlatformTypeText("Mai Tai");
    PlatformPumpMessages();
    EXPECT_EQ(TextOf(e), "Mai Tai");
    // The caret stands after the seventh character, so Shift+Home selects from there back to 0,
    // which gives the pair 0 and 7.
    PlatformKeyCombo(MK_SHIFT, VK_HOME);
    PlatformPumpMessages();
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 7));
    PlatformKeyCombo(MK_CONTROL, 'X');
    PlatformPumpMessages();
    EXPECT_EQ(TextOf(e), "");
    // The text comes from the cut above. Both pastes are queued before one pump; the first leaves
    // the caret behind its text, so the second adds to it instead of replacing it.
    PlatformKeyCombo(MK_CONTROL, 'V');
    PlatformKeyCombo(MK_CONTROL, 'V');
    PlatformPumpMessages();
    EXPECT_EQ(TextOf(e), "Mai TaiMai Tai");
}

TEST_F(GalleryTest, ClicksAndSpaceThroughTheInputPathClickButtons) {
    HWND b = Make("BUTTON", "Go", BS_PUSHBUTTON, 9, 10, 10, 80, 24);
    HWND box = Make("BUTTON", "Box", BS_AUTOCHECKBOX, 10, 10, 50, 80, 20);
    ClickOn(b, 20, 10);
    EXPECT_EQ(CodesFrom(b), std::vector<WORD>{BN_CLICKED});
    ClickOn(box, 5, 5);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), 1);
    // The key is pressed and released in two steps, because the box only looks pushed while Space
    // is down and changes its check on the release. The click before gave it the focus.
    PlatformKey(VK_SPACE, TRUE);
    PlatformPumpMessages();
    EXPECT_TRUE(SendMessage(box, BM_GETSTATE, 0, 0) & BST_PUSHED);
    PlatformKey(VK_SPACE, FALSE);
    PlatformPumpMessages();
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), 0);
    // One click came from the mouse (0 to 1) and one from Space (1 to 0).
    EXPECT_EQ(CountOf(box, BN_CLICKED), 2);
}

TEST_F(GalleryTest, ADoubleClickOnAListItemTellsTheParent) {
    HWND list = Make("LISTBOX", "", LBS_NOTIFY | WS_BORDER, 7, 10, 10, 150, 100);
    SendMessage(list, LB_ADDSTRING, 0, Text("Kir"));
    SendMessage(list, LB_ADDSTRING, 0, Text("Kir Royale"));
    int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // Item 1 starts at y h, so h + 2 is two pixels inside it.
    POINT p = OnScreen(list, 10, h + 2);
    PlatformDoubleClick(p.x, p.y);
    PlatformPumpMessages();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // The first press brings the focus and then the selection; the second finds the item already
    // selected, so it adds a double click but no further change.
    EXPECT_EQ(CodesFrom(list), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
}

}  // namespace
