// The EDIT control: typing, selection by keys and mouse, clipboard, undo,
// limits, notifications, subclassing, multi-line layout and its messages.
#include "tests/platform/control_test_support.h"

using namespace controltest;

namespace {

// The fixture's makers give the new edit the focus, so the parent has already received focus
// notices by the time a test starts. Tests that look at the full list of codes must clear it or
// allow for that.
class EditTest : public ControlTest {
protected:
    HWND Single(DWORD style = ES_AUTOHSCROLL | WS_BORDER, const char* text = "", int width = 200) {
        HWND e = Make("EDIT", text, style, 50, 10, 10, width, 24);
        SetFocus(e);
        return e;
    }
    HWND Multi(DWORD style = WS_BORDER | WS_VSCROLL, const char* text = "", int width = 200, int height = 100) {
        HWND e = Make("EDIT", text, ES_MULTILINE | style, 51, 10, 10, width, height);
        SetFocus(e);
        return e;
    }
    // Fetches one line through EM_GETLINE. The message reads the room from the first word of the
    // buffer, here 255, and adds no closing zero, so the string is built from the returned length.
    // A line that does not exist gives an empty string.
    static std::string Line(HWND e, int line) {
        char buffer[256] = {};
        WORD room = sizeof buffer - 1;
        // The word is copied in bytewise because a char array need not be aligned for a WORD.
        std::memcpy(buffer, &room, sizeof room);
        LRESULT n = SendMessage(e, EM_GETLINE, static_cast<WPARAM>(line), Text(buffer));
        return std::string(buffer, static_cast<size_t>(n));
    }
};

TEST_F(EditTest, TypingInsertsAtTheCaretAndTellsTheParent) {
    HWND e = Single();
    Type(e, "Gin");
    EXPECT_EQ(TextOf(e), "Gin");
    EXPECT_EQ(SelectionOf(e), std::make_pair(3, 3));
    // Two steps left take the caret from 3 to 1, so the dash lands between G and i.
    Press(e, VK_LEFT);
    Press(e, VK_LEFT);
    Type(e, "-");
    EXPECT_EQ(TextOf(e), "G-in");
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
    // Three letters and the dash make four changes; moving the caret adds none.
    EXPECT_EQ(CountOf(e, EN_CHANGE), 4);
    EXPECT_EQ(CountOf(e, EN_UPDATE), 4);
    // EN_UPDATE comes before EN_CHANGE for each change.
    std::vector<WORD> codes = CodesFrom(e);
    auto firstChange = std::find(codes.begin(), codes.end(), EN_CHANGE);
    auto firstUpdate = std::find(codes.begin(), codes.end(), EN_UPDATE);
    EXPECT_LT(firstUpdate, firstChange);
    // Backspace arrives as a character and takes the dash before the caret. Delete arrives as a
    // key and takes the i after it.
    Char(e, VK_BACK);
    EXPECT_EQ(TextOf(e), "Gin");
    Press(e, VK_DELETE);
    EXPECT_EQ(TextOf(e), "Gn");
}

TEST_F(EditTest, SetTextTellsOfTheChangeInSingleLineEditsOnly) {
    HWND single = Single();
    HWND multi = Multi();
    // Drops the focus notices from making the two edits, so what remains comes from SetWindowText.
    g_notices.clear();
    SetWindowText(single, "Kir");
    SetWindowText(multi, "Kir");
    EXPECT_EQ(CodesFrom(single), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(CodesFrom(multi).empty());
    // A new text puts the caret at the start, not at the end.
    EXPECT_EQ(SelectionOf(single), std::make_pair(0, 0));
}

TEST_F(EditTest, FocusNotificationsAndTheCaret) {
    HWND e = Make("EDIT", "", WS_BORDER, 50);
    SetFocus(e);
    SetFocus(parent_);
    EXPECT_EQ(CodesFrom(e), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
}

// The text has 14 characters with words at 0, 4 and 9, the last after two blanks. Held keeps its
// keys down until its block ends, so the braces decide which presses count as shifted.
TEST_F(EditTest, ShiftArrowsHomeEndAndCtrlArrowsSelect) {
    HWND e = Single(ES_AUTOHSCROLL, "one two  three");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0));
    {
        Held shift({VK_SHIFT});
        Press(e, VK_RIGHT);
        Press(e, VK_RIGHT);
    }
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 2));
    {
        Held shift({VK_SHIFT});
        Press(e, VK_END);
    }
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 14));
    {
        Held shift({VK_SHIFT});
        // The anchor is still 0 from the first shifted move, so going back there leaves an empty
        // selection.
        Press(e, VK_HOME);
    }
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 0));
    {
        Held control({VK_CONTROL});
        Press(e, VK_RIGHT);
        EXPECT_EQ(SelectionOf(e), std::make_pair(4, 4));
        // Both blanks after "two" are skipped in one step, from 4 to 9.
        Press(e, VK_RIGHT);
        EXPECT_EQ(SelectionOf(e), std::make_pair(9, 9));
        Press(e, VK_LEFT);
        EXPECT_EQ(SelectionOf(e), std::make_pair(4, 4));
    }
    {
        Held both({VK_CONTROL, VK_SHIFT});
        // The caret stood at 4 with nothing selected, so 4 becomes the anchor and 9 the moving
        // end.
        Press(e, VK_RIGHT);
    }
    EXPECT_EQ(SelectionOf(e), std::make_pair(4, 9));
    // Left without Shift lands at the start of the selection.
    Press(e, VK_LEFT);
    EXPECT_EQ(SelectionOf(e), std::make_pair(4, 4));
}

// In this form both ends travel in lParam and wParam is 0. The text is 11 long, so 500 is cut to
// 11, the reversed pair 6 and 2 is put in order, and 20 to 30 ends up as an empty selection at 11.
TEST_F(EditTest, SetSelInTheWindows31Form) {
    HWND e = Single(ES_AUTOHSCROLL, "Bloody Mary");
    struct Case {
        int start, end;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        {0, 6, {0, 6}},     {7, 11, {7, 11}}, {0, -1, {0, 11}},  // -1: to the end
        {3, 500, {3, 11}},  {6, 2, {2, 6}},   {20, 30, {11, 11}},
    };
    for (const Case& c : cases) {
        // The cast turns -1 into 0xFFFF, which the edit has to read as the end of the text and not
        // as position 65535.
        SendMessage(e, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(c.start), static_cast<WORD>(c.end)));
        EXPECT_EQ(SelectionOf(e), c.expected) << c.start << "," << c.end;
    }
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 5));
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0));  // start -1: no selection
    // The test fixes no caret position here, just that both ends are equal.
    LRESULT sel = SendMessage(e, EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(sel), HIWORD(sel));
}

TEST_F(EditTest, ReplaceSelTypingOverASelectionAndEmptyTexts) {
    HWND e = Single(ES_AUTOHSCROLL, "Gin Fizz");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 3));
    // The three selected characters are replaced by eight, and the caret ends up behind them at 8.
    SendMessage(e, EM_REPLACESEL, 0, Text("Sloe Gin"));
    EXPECT_EQ(TextOf(e), "Sloe Gin Fizz");
    EXPECT_EQ(SelectionOf(e), std::make_pair(8, 8));
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    Type(e, "X");
    EXPECT_EQ(TextOf(e), "X");
    SendMessage(e, EM_REPLACESEL, 0, 0);  // a null text inserts nothing
    EXPECT_EQ(TextOf(e), "X");
    SetWindowText(e, nullptr);
    EXPECT_EQ(TextOf(e), "");
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), FALSE);  // a new text is unmodified
}

TEST_F(EditTest, GetTextNeverWritesPastTheBuffer) {
    HWND e = Single(ES_AUTOHSCROLL, "Manhattan");
    char buffer[6];
    std::memset(buffer, '#', sizeof buffer);
    // The size 4 includes the closing zero, so three characters are copied and the byte at index 4
    // keeps its filler.
    EXPECT_EQ(SendMessage(e, WM_GETTEXT, 4, Text(buffer)), 3);
    EXPECT_STREQ(buffer, "Man");
    EXPECT_EQ(buffer[4], '#');
    // With no room not even the closing zero may be written; a null buffer likewise yields 0.
    EXPECT_EQ(SendMessage(e, WM_GETTEXT, 0, Text(buffer)), 0);
    EXPECT_EQ(SendMessage(e, WM_GETTEXT, 10, 0), 0);
    EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), 9);
}

TEST_F(EditTest, LimitTextCutsTypingAndPastingAndSaysMaxText) {
    HWND e = Single();
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    Type(e, "Daiquiri");
    EXPECT_EQ(TextOf(e), "Daiqu");
    // Five of the eight letters fit, and each of the three refused ones sends its own notice.
    EXPECT_EQ(CountOf(e, EN_MAXTEXT), 3);
    // Selecting "ai" leaves three characters that count. The limit of 5 then has room for two, so
    // "XYZW" is cut to "XY".
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(1, 3));
    PutOnClipboard("XYZW");
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), "DXYqu");  // the two selected characters make room for two
    // A program's own text is not held to the user's limit.
    SetWindowText(e, "Tequila Sunrise");
    EXPECT_EQ(TextOf(e), "Tequila Sunrise");
}

// Without ES_AUTOHSCROLL the width of the field is the limit. The bounds are loose because the
// number of letters that fit in 40 pixels depends on the font.
TEST_F(EditTest, ASingleLineWithoutAutoScrollTakesOnlyWhatFits) {
    HWND e = Single(WS_BORDER, "", 40);
    Type(e, "WWWWWWWWWWWWWWWWWWWW");
    std::string text = TextOf(e);
    EXPECT_GT(text.size(), 0u);
    EXPECT_LT(text.size(), 20u);
    EXPECT_GT(CountOf(e, EN_MAXTEXT), 0);
    // Deleting always works; a program's EM_REPLACESEL is not held to the room.
    int before = CountOf(e, EN_MAXTEXT);
    // Backspace is a character too, and must not be put through the test for room, or a full field
    // could not be emptied.
    Char(e, VK_BACK);
    EXPECT_EQ(TextOf(e), text.substr(0, text.size() - 1));
    EXPECT_EQ(CountOf(e, EN_MAXTEXT), before);
    SendMessage(e, EM_REPLACESEL, 0, Text("WWWWWWWWWW"));
    EXPECT_EQ(TextOf(e), text.substr(0, text.size() - 1) + "WWWWWWWWWW");
}

// The clipboard carries over from step to step, so each paste depends on the cut or copy before it
// and the order matters.
TEST_F(EditTest, ClipboardKeysCutCopyAndPasteWithinTheProgram) {
    HWND e = Single(ES_AUTOHSCROLL, "Rob Roy");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 3));
    Char(e, 3);  // Ctrl+C
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(7, 7));
    Char(e, 22);  // Ctrl+V
    EXPECT_EQ(TextOf(e), "Rob RoyRob");
    // Positions 3 to 7 are the blank and "Roy", so cutting them leaves "RobRob".
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(3, 7));
    Char(e, 24);  // Ctrl+X
    EXPECT_EQ(TextOf(e), "RobRob");
    EXPECT_EQ(ClipboardNow(), " Roy");
    // Shift+Del cuts, Ctrl+Ins copies, Shift+Ins pastes.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 3));
    {
        Held shift({VK_SHIFT});
        // The cut leaves "Rob" with the caret at 0, and the two pastes below put two more copies
        // in.
        Press(e, VK_DELETE);
    }
    EXPECT_EQ(TextOf(e), "Rob");
    {
        Held shift({VK_SHIFT});
        Press(e, VK_INSERT);
        Press(e, VK_INSERT);
    }
    EXPECT_EQ(TextOf(e), "RobRobRob");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 1));
    {
        Held control({VK_CONTROL});
        Press(e, VK_INSERT);
    }
    // WM_CLEAR deletes the selected R without touching the clipboard. The R that the later paste
    // brings back therefore proves that Ctrl+Ins copied it.
    SendMessage(e, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(e), "obRobRob");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0));
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), "RobRobRob");
}

TEST_F(EditTest, PasswordsShowTheMaskAndCannotBeCopied) {
    HWND e = Single(ES_PASSWORD | ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    // A known text is put there first, so a copy or cut that leaked the password would be noticed.
    PutOnClipboard("before");
    Type(e, "secret");
    EXPECT_EQ(TextOf(e), "secret");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    SendMessage(e, WM_COPY, 0, 0);
    // A refused cut must not delete either, or the text would be lost without a copy.
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(e), "secret");
    EXPECT_EQ(ClipboardNow(), "before");
    SendMessage(e, EM_SETPASSWORDCHAR, '#', 0);
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '#');
    // The character 0 takes the mask off.
    SendMessage(e, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(EditTest, UndoTakesBackTheLastStepAndUndoingItRedoesIt) {
    HWND e = Single(ES_AUTOHSCROLL, "Mai");
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(3, 3));
    Type(e, " Tai");  // one run of typing is one step
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), TRUE);
    EXPECT_EQ(SendMessage(e, EM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(TextOf(e), "Mai");
    // Undo swaps the text with the saved step, so a second undo brings the typing back. WM_UNDO
    // and EM_UNDO work on the same step.
    EXPECT_EQ(SendMessage(e, WM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(TextOf(e), "Mai Tai");
    // Typing over a selection comes back whole.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 3));
    // Replacing "Mai" and typing on count as one step. Undo therefore restores the three letters
    // together and selects them again.
    Type(e, "Xy");
    EXPECT_EQ(TextOf(e), "Xy Tai");
    Char(e, 26);  // Ctrl+Z
    EXPECT_EQ(TextOf(e), "Mai Tai");
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 3));
    // Alt+Backspace undoes as well.
    SendMessage(e, WM_SYSCHAR, VK_BACK, 0x20000001);
    EXPECT_EQ(TextOf(e), "Xy Tai");
    SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_UNDO, 0, 0), FALSE);
    // A text set by the program is no step of the user's, and the old step would not match it, so
    // nothing can be undone.
    SetWindowText(e, "new");
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
}

TEST_F(EditTest, CaseStylesAndReadOnly) {
    HWND upper = Single(ES_UPPERCASE | ES_AUTOHSCROLL);
    // The byte 0xE9 is an accented small letter in the Windows character set and 0xC9 its capital,
    // so the conversion has to reach beyond ASCII.
    Type(upper, "gin\xe9");
    EXPECT_EQ(TextOf(upper), "GIN\xc9");
    HWND lower = Single(ES_LOWERCASE | ES_AUTOHSCROLL);
    Type(lower, "RUM");
    EXPECT_EQ(TextOf(lower), "rum");

    HWND fixed = Single(ES_READONLY | ES_AUTOHSCROLL, "fixed");
    // The beep count is taken as a starting point, since earlier input may have raised it already.
    DWORD beeps = PlatformBeepCount();
    Type(fixed, "x");
    Char(fixed, VK_BACK);
    SendMessage(fixed, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(fixed), "fixed");
    EXPECT_GT(PlatformBeepCount(), beeps);
    SendMessage(fixed, EM_SETREADONLY, FALSE, 0);
    // The caret is still at the start of the given text, so the mark goes in front.
    Type(fixed, "!");
    EXPECT_EQ(TextOf(fixed), "!fixed");
    SendMessage(fixed, EM_SETREADONLY, TRUE, 0);
    // EM_SETREADONLY has to keep the window style in step, as that is where a program can look it
    // up.
    EXPECT_TRUE(GetWindowLong(fixed, GWL_STYLE) & ES_READONLY);
}

TEST_F(EditTest, ControlCharactersAndNonAsciiBytes) {
    HWND e = Single();
    // The literal is split after \x7f because the b that follows would be read as another hex
    // digit. The length 7 is given outright. The three control codes are dropped, while the bytes
    // above 0x7F, negative where char is signed, must be kept.
    Type(e, std::string("a\x01\x1b\x7f" "b\xe4\xff", 7));
    EXPECT_EQ(TextOf(e), "ab\xe4\xff");
    Char(e, '\r');  // a single-line edit takes no line break
    Char(e, '\t');
    EXPECT_EQ(TextOf(e), "ab\xe4\xff");
}

// ---- Subclassing ------------------------------------------------------------------

std::vector<std::pair<UINT, WPARAM>> g_seenBySubclass;
// The procedure that was replaced. The subclass hands it whatever it does not eat, so it must be
// set before messages are typed at the edit.
FARPROC g_previous = 0;

// Characters are recorded before either early return, so the list holds the eaten ones as well.
// Messages of other kinds go straight on to the edit.
LRESULT SwallowingSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        g_seenBySubclass.push_back({message, wParam});
        if (wParam == 'q') return 0;  // eaten: the edit never sees it
        if (message == WM_SYSCHAR) return 0;
    }
    return CallWindowProc(g_previous, window, message, wParam, lParam);
}

TEST_F(EditTest, ASubclassSeesCharactersBeforeTheEdit) {
    HWND e = Single();
    // The list is global and would otherwise carry over entries from an earlier use.
    g_seenBySubclass.clear();
    // The window holds procedures as ids that fit a LONG, so the function is turned into one. The
    // value returned is the id of the edit's own procedure.
    g_previous = static_cast<FARPROC>(SetWindowLong(e, GWL_WNDPROC, static_cast<LONG>(ProcId(SwallowingSubclass))));
    ASSERT_NE(g_previous, 0u);
    Type(e, "aqb");
    SendMessage(e, WM_SYSCHAR, 'a', 0x20000001);
    EXPECT_EQ(TextOf(e), "ab");
    EXPECT_EQ(g_seenBySubclass, (std::vector<std::pair<UINT, WPARAM>>{
                                    {WM_CHAR, 'a'}, {WM_CHAR, 'q'}, {WM_CHAR, 'b'}, {WM_SYSCHAR, 'a'}}));
    // The edit's own procedure is put back before the window goes away, so its last messages do
    // not pass through the subclass.
    SetWindowLong(e, GWL_WNDPROC, static_cast<LONG>(g_previous));
}

// ---- Mouse ------------------------------------------------------------------------

TEST_F(EditTest, ClickPlacesTheCaretDragSelectsDoubleClickSelectsAWord) {
    HWND e = Make("EDIT", "Tom Collins", ES_AUTOHSCROLL, 50, 10, 10, 300, 20);
    Click(e, 1, 5);
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 0));
    MouseDown(e, 1, 5);
    // x = 299 is the last column of the 300-pixel field, far behind the text, so the drag runs to
    // position 11.
    MouseMove(e, 299, 5);
    MouseUp(e, 299, 5);
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 11));
    EXPECT_EQ(GetCapture(), 0);
    // Far right of "Collins": a double click there selects the word.
    RECT r{};
    GetClientRect(e, &r);
    int x = 0;
    // Looks for a pixel inside "Collins" without knowing the font: it clicks further right until
    // the caret reaches 6 or more. The word covers 4 to 11, so a double click at that x must
    // select all of it.
    for (; x < 300; ++x) {
        Click(e, x, 5);
        if (SelectionOf(e).first >= 6) break;
    }
    DoubleClick(e, x, 5);
    EXPECT_EQ(SelectionOf(e), std::make_pair(4, 11));
    // Shift+click extends from the anchor.
    Click(e, 1, 5);
    {
        Held shift({VK_SHIFT});
        // The plain click before set the anchor at 0. The shifted click moves the other end, which
        // is at 6 or beyond by the search above.
        Click(e, x, 5);
    }
    EXPECT_EQ(SelectionOf(e).first, 0);
    EXPECT_GE(SelectionOf(e).second, 6);
}

// ---- Multi-line ----------------------------------------------------------------------

TEST_F(EditTest, MultiLineKeepsCrLfAndTellsItsLines) {
    // Each line end counts as two characters. The lines therefore start at 0, 10, 20 and 22, and
    // the third is empty.
    const char* text = "Gin 2 oz\r\nVermouth\r\n\r\nOlive";
    HWND e = Multi(WS_BORDER | WS_VSCROLL, text);
    EXPECT_EQ(TextOf(e), text);  // round trip, line ends and all
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 10);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), 22);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 4, 0), -1);
    // EM_LINELENGTH takes a character position and not a line number: 10 lies in "Vermouth", 20 in
    // the empty line.
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 10, 0), 8);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 20, 0), 0);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 23, 0), 3);
    EXPECT_EQ(Line(e, 1), "Vermouth");
    EXPECT_EQ(Line(e, 2), "");
    // A line past the end gives no characters, the same answer as an empty line.
    EXPECT_EQ(Line(e, 9), "");
    // EM_GETLINE copies no more than the buffer's first word allows.
    char small[8];
    std::memset(small, '#', sizeof small);
    WORD room = 3;
    std::memcpy(small, &room, sizeof room);
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 0, Text(small)), 3);
    // The first two characters overwrite the word that held the room. The fourth byte keeps its
    // filler, so no closing zero was added.
    EXPECT_EQ(std::string(small, 4), "Gin#");
}

TEST_F(EditTest, EnterInsertsCrLfAndBackspaceTakesTheWholeBreak) {
    HWND e = Multi(WS_BORDER | WS_VSCROLL);
    // The Enter key arrives as a lone CR, and the edit stores CR and LF.
    Type(e, "a\rb");
    EXPECT_EQ(TextOf(e), "a\r\nb");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
    Press(e, VK_LEFT);
    // The caret goes from 4 to 3 and then to 1, passing over 2, which lies between CR and LF.
    Press(e, VK_LEFT);  // over the break in one step
    EXPECT_EQ(SelectionOf(e), std::make_pair(1, 1));
    Press(e, VK_DELETE);
    EXPECT_EQ(TextOf(e), "ab");
    Type(e, "\r");
    Char(e, VK_BACK);
    EXPECT_EQ(TextOf(e), "ab");
    // Positions between CR and LF are moved before the break.
    SetWindowText(e, "x\r\ny");
    // Position 2 would split the pair, and typing there would leave a lone CR and a lone LF.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(SelectionOf(e), std::make_pair(1, 1));
}

// The lines start at 0, 5 and 8. Tab is entered as text here, while a single-line edit ignores it.
TEST_F(EditTest, UpAndDownMoveByLinesAndTabIsTyped) {
    HWND e = Multi(WS_BORDER | WS_VSCROLL | ES_AUTOHSCROLL, "abc\r\nd\r\nefgh");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0));
    Press(e, VK_DOWN);
    EXPECT_EQ(SelectionOf(e), std::make_pair(5, 5));
    Press(e, VK_END);
    Press(e, VK_DOWN);
    // The position 0xFFFF, that is -1, asks for the line the caret is on.
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 0xFFFF, 0), 2);
    {
        Held control({VK_CONTROL});
        Press(e, VK_HOME);
    }
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 0));
    Char(e, '\t');
    EXPECT_EQ(TextOf(e), "\tabc\r\nd\r\nefgh");
}

TEST_F(EditTest, WordWrapBreaksBetweenWordsAndRewrapsWhenResized) {
    // ES_AUTOHSCROLL is left out on purpose; with it a multi-line edit does not wrap.
    HWND e = Multi(WS_BORDER, "", 80, 200);
    SetWindowText(e, "one two three four five six seven");
    LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 2);
    // Every soft line ends after a blank or at the end of the text.
    std::string text = TextOf(e);
    for (int i = 1; i < lines; ++i) {
        LRESULT start = SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        ASSERT_GT(start, 0);
        EXPECT_EQ(text[static_cast<size_t>(start - 1)], ' ') << "line " << i;
    }
    // All 33 characters fit into 600 pixels, so the wrap has to be worked out afresh on resizing.
    MoveWindow(e, 10, 10, 600, 200, TRUE);
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(TextOf(e), "one two three four five six seven");  // soft breaks add nothing
    // A word longer than a line breaks between characters.
    MoveWindow(e, 10, 10, 40, 200, TRUE);
    // With no blank to break at, the edit must cut inside the word rather than run past the edge
    // or loop.
    SetWindowText(e, "Supercalifragilistic");
    EXPECT_GT(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, CentredAndRightAlignedMultiLineText) {
    const COLORREF white = RGB(255, 255, 255);
    // Returns the first and last column with a pixel that is not white, within the top 20 rows.
    // The edits have no border, since a frame would count as ink. A blank picture would give 1000
    // and -1.
    auto inkColumns = [&](HWND e) {
        Picture p(e);
        int first = 1000, last = -1;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 20; ++y)
                if (p.At(x, y) != white) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    HWND left = Make("EDIT", "Kir", ES_MULTILINE, 1, 10, 10, 200, 40);
    HWND centre = Make("EDIT", "Kir", ES_MULTILINE | ES_CENTER, 2, 10, 60, 200, 40);
    HWND right = Make("EDIT", "Kir", ES_MULTILINE | ES_RIGHT, 3, 10, 110, 200, 40);
    auto [l0, l1] = inkColumns(left);
    auto [c0, c1] = inkColumns(centre);
    auto [r0, r1] = inkColumns(right);
    EXPECT_LT(l0, 4);
    // The middle of the ink is compared with the middle of the 200-pixel field, with 4 pixels to
    // spare for margins and rounding.
    EXPECT_NEAR((c0 + c1) / 2, 100, 4);
    EXPECT_GT(r1, 194);
    // Equal widths show that alignment moves the text without changing it.
    EXPECT_EQ(l1 - l0, c1 - c0);
    // A click on the centred text finds its characters where they are drawn.
    Click(centre, c0 - 20, 5);
    EXPECT_EQ(SelectionOf(centre), std::make_pair(0, 0));
    Click(centre, c1 + 20, 5);
    EXPECT_EQ(SelectionOf(centre), std::make_pair(3, 3));
}

TEST_F(EditTest, ScrollingMessagesAndTheFirstVisibleLine) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "last";
    HWND e = Multi(WS_BORDER | WS_VSCROLL, text.c_str(), 200, 60);
    // Forty lines that end in a break and the last one without make 41.
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 41);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The low word holds the lines and the high word the columns to scroll.
    SendMessage(e, EM_LINESCROLL, 0, MAKELPARAM(5, 0));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    SendMessage(e, EM_LINESCROLL, 0, MAKELPARAM(static_cast<WORD>(-2), 0));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    // The low word of the answer is the number of lines really scrolled.
    EXPECT_EQ(LOWORD(SendMessage(e, EM_SCROLL, SB_LINEDOWN, 0)), 1);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    SendMessage(e, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The notice comes from WM_VSCROLL; the scrolling by messages above has added none.
    EXPECT_EQ(CountOf(e, EN_VSCROLL), 1);
    // Moving the caret to the end brings the last line into view.
    {
        Held control({VK_CONTROL});
        Press(e, VK_END);
    }
    LRESULT first = SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(first, 30);
    EXPECT_LE(first, 40);
}

TEST_F(EditTest, DialogCodes) {
    HWND single = Make("EDIT", "", WS_BORDER, 1);
    HWND multi = Make("EDIT", "", ES_MULTILINE, 2);
    HWND wantsReturn = Make("EDIT", "", ES_MULTILINE | ES_WANTRETURN, 3);
    const LRESULT base = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    EXPECT_EQ(SendMessage(single, WM_GETDLGCODE, 0, 0), base);
    EXPECT_EQ(SendMessage(multi, WM_GETDLGCODE, 0, 0), base | DLGC_WANTALLKEYS);
    // A dialog passes the key message along in lParam to ask about that key alone. Without
    // ES_WANTRETURN the edit gives up Enter and Tab, so the dialog can press its default button or
    // move the focus.
    MSG enter{multi, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    MSG tab{multi, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_EQ(SendMessage(multi, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&enter)), base);
    EXPECT_EQ(SendMessage(multi, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&tab)), base);
    // The message is pointed at the other edit before it is used again.
    enter.hwnd = wantsReturn;
    EXPECT_EQ(SendMessage(wantsReturn, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&enter)),
              base | DLGC_WANTALLKEYS);
}

TEST_F(EditTest, ThirtyThousandCharactersEditAsExpected) {
    std::string text;
    while (text.size() < 29000) text += "Shake with ice and strain into a glass. ";
    text.resize(29000);
    HWND e = Multi(WS_BORDER | WS_VSCROLL, "", 300, 200);
    // The limit is set explicitly, so the test does not depend on the default one.
    SendMessage(e, EM_LIMITTEXT, 30000, 0);
    SetWindowText(e, text.c_str());
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(15000, 15000));
    for (int i = 0; i < 200; ++i) Char(e, 'x');
    std::string now = TextOf(e);
    // 29000 characters and 200 typed ones. The size is asserted first because substr throws when
    // its start lies beyond the end.
    ASSERT_EQ(now.size(), 29200u);
    EXPECT_EQ(now.substr(15000, 200), std::string(200, 'x'));
    EXPECT_EQ(now.substr(0, 15000), text.substr(0, 15000));
    // There is room for 800 of the 2000 characters; the rest must be refused.
    Type(e, std::string(2000, 'y'));
    EXPECT_EQ(GetWindowTextLength(e), 30000);  // the limit holds
}

TEST_F(EditTest, PictureOfFieldsWithASelection) {
    HWND single = Make("EDIT", "Harvey Wallbanger", ES_AUTOHSCROLL | WS_BORDER, 1, 10, 10, 160, 22);
    HWND multi = Make("EDIT", "Fill a highball glass with ice.\r\nAdd vodka and orange juice, float Galliano.",
                      ES_MULTILINE | WS_BORDER | WS_VSCROLL, 2, 10, 40, 200, 80);
    // An edit normally hides its selection while it lacks the focus, so the focus must be set
    // before the picture is taken.
    SetFocus(single);
    // Positions 7 to 17 are "Wallbanger", up to the end of the text.
    SendMessage(single, EM_SETSEL, 0, MAKELPARAM(7, 17));
    Picture one(single);
    EXPECT_TRUE(one.Save("control_edit_single.png"));
    int highlight = 0;
    RECT r{};
    GetClientRect(single, &r);
    for (int x = 0; x < r.right; ++x)
        for (int y = 0; y < r.bottom; ++y) highlight += one.At(x, y) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(highlight, 100);
    SetFocus(multi);
    Picture two(multi);
    EXPECT_TRUE(two.Save("control_edit_multi.png"));
    EXPECT_FALSE(g_colorQuestions.empty());
    // The last question belongs to the multi-line edit, which was painted last.
    EXPECT_EQ(g_colorQuestions.back().type, static_cast<UINT>(CTLCOLOR_EDIT));
}

}  // namespace
