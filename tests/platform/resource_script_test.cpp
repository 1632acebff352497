// The resource script parser: what each statement gives, default and
// removed styles, texts and escapes, statement spans, and the errors a
// damaged script gets.
//
// The parser is plain C++; it is built into this test from its sources, as
// it is into the resource compiler, since the platform library keeps it to
// itself.
#include "platform/resources/resource_script.cpp"
#include "platform/resources/resource_symbols.cpp"

#include <win/windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
// failed parse the script is still returned, so callers assert the size of a list before they
// index into it.
res::Script Parse(const std::string& text, bool unnamed = false) {
    res::Script s;
    std::string error;
    res::ParseOptions options;
    options.allowUnnamed = unnamed;
    EXPECT_TRUE(res::ParseScript(text, options, &s, &error)) << error << "\n" << text;
    return s;
}

// The counterpart of Parse: the text must be refused, and the message comes back for an exact
// comparison. A script that parses by mistake is printed with the failure.
std::string ErrorOf(const std::string& text, bool allowFiles = true) {
    res::Script s;
    std::string error;
    res::ParseOptions options;
    options.allowFiles = allowFiles;
    EXPECT_FALSE(res::ParseScript(text, options, &s, &error)) << text;
    return error;
}

TEST(ResourceScript, MenuWithPopupsOptionsAndSeparators) {
    // In a raw string the "\t" stays a backslash and a letter, so it is the parser that turns it
    // into a tab. The script also mixes BEGIN/END with braces, and options with and without a
    // comma before them.
    res::Script s = Parse(R"(
        // The main menu.
        MainWindow_Menu MENU
        BEGIN
            POPUP "&File"
            BEGIN
                MENUITEM "E&xit", 101
                MENUITEM SEPARATOR
                MENUITEM "&About\tF1", 104, CHECKED, GRAYED
            END
            POPUP "&Print", INACTIVE { MENUITEM "Print &Drink", 107 MENUBARBREAK }
            MENUITEM "&Help", 105, HELP
        END)");
    ASSERT_EQ(s.menus.size(), 1u);
    const res::MenuTemplate& m = s.menus[0];
    EXPECT_EQ(m.name.text, "MainWindow_Menu");
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[0].text, "&File");
    // Flags are compared whole rather than bit by bit, so an extra flag would fail the test too.
    EXPECT_EQ(m.items[0].flags, MF_POPUP);
    ASSERT_EQ(m.items[0].items.size(), 3u);
    EXPECT_EQ(m.items[0].items[0].id, 101);
    EXPECT_EQ(m.items[0].items[1].flags, MF_SEPARATOR);
    EXPECT_EQ(m.items[0].items[2].text, "&About\tF1");
    EXPECT_EQ(m.items[0].items[2].flags, MF_CHECKED | MF_GRAYED);
    // INACTIVE becomes MF_DISABLED, while GRAYED above becomes MF_GRAYED; the two are kept apart.
    EXPECT_EQ(m.items[1].flags, MF_POPUP | MF_DISABLED);
    EXPECT_EQ(m.items[1].items[0].flags, MF_MENUBARBREAK);
    EXPECT_EQ(m.items[2].id, 105);
    EXPECT_EQ(m.items[2].flags, MF_HELP);
}

TEST(ResourceScript, DialogStylesDefaultsAndControls) {
    res::Script s = Parse(R"(
        SETUP DIALOG 41, 40, 185, 76
        STYLE WS_POPUP | DS_MODALFRAME | WS_SYSMENU
        CAPTION "Printer Setup"
        FONT 8, "Helv"
        BEGIN
            LTEXT "&Printer", -1, 4, 4, 40, 8
            LISTBOX 101, 4, 14, 125, 60, LBS_SORT | NOT WS_BORDER
            DEFPUSHBUTTON "&OK", IDOK, 138, 10, 40, 14
            PUSHBUTTON "&Setup...", 102, 138, 57, 40, 14, NOT WS_TABSTOP | WS_DISABLED
            CONTROL "", 100, "Edit", ES_MULTILINE | WS_TABSTOP, 1, 2, 3, 4, WS_EX_NOPARENTNOTIFY
            ICON "VORN", 103, 5, 6
        END
        PLAIN DIALOG 0, 0, 10, 10 BEGIN END)");
    ASSERT_EQ(s.dialogs.size(), 2u);
    const res::DialogTemplate& d = s.dialogs[0];
    EXPECT_EQ(d.name.text, "SETUP");
    EXPECT_EQ(d.x, 41);
    EXPECT_EQ(d.cy, 76);
    EXPECT_EQ(d.caption, "Printer Setup");
    // The STYLE line gives only the first three bits. CAPTION adds WS_CAPTION and FONT adds
    // DS_SETFONT.
    EXPECT_EQ(d.style, WS_POPUP | DS_MODALFRAME | WS_SYSMENU | WS_CAPTION | DS_SETFONT);
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.faceName, "Helv");
    ASSERT_EQ(d.controls.size(), 6u);
    // The bits that each of these controls gets without the script naming them.
    const DWORD base = WS_CHILD | WS_VISIBLE;
    EXPECT_EQ(d.controls[0].className, "STATIC");
    EXPECT_EQ(d.controls[0].id, -1);
    EXPECT_EQ(d.controls[0].style, base | SS_LEFT | WS_GROUP);
    // LBS_NOTIFY and WS_VSCROLL come from the LISTBOX defaults, LBS_SORT from the script.
    // WS_BORDER would be a default as well, had NOT not taken it out.
    EXPECT_EQ(d.controls[1].style, base | LBS_NOTIFY | WS_VSCROLL | LBS_SORT) << "NOT removes a default bit";
    EXPECT_EQ(d.controls[2].id, IDOK);
    EXPECT_EQ(d.controls[2].style, base | BS_DEFPUSHBUTTON | WS_TABSTOP);
    // NOT reaches only the symbol right after it: WS_TABSTOP goes, while WS_DISABLED after the bar
    // is still added.
    EXPECT_EQ(d.controls[3].style, base | BS_PUSHBUTTON | WS_DISABLED);
    EXPECT_EQ(d.controls[4].className, "Edit");
    // A CONTROL statement gets nothing for its class beyond the base bits; the rest is what the
    // script wrote.
    EXPECT_EQ(d.controls[4].style, base | ES_MULTILINE | WS_TABSTOP);
    EXPECT_EQ(d.controls[4].exStyle, static_cast<DWORD>(WS_EX_NOPARENTNOTIFY));
    // The extended style follows the height, so cy still being 4 shows that the optional last
    // value did not shift the numbers.
    EXPECT_EQ(d.controls[4].cy, 4);
    // For an ICON the text is the name of the icon, and the size may be left out after x and y.
    EXPECT_EQ(d.controls[5].text, "VORN");
    EXPECT_EQ(d.controls[5].style, base | SS_ICON);
    EXPECT_EQ(s.dialogs[1].style, WS_POPUP | WS_BORDER | WS_SYSMENU) << "no STYLE: the default";
}

TEST(ResourceScript, StringsKeepEveryEscapeAndByte) {
    res::Script s = Parse("STRINGTABLE\nBEGIN\n"
                          "  1, \"say \"\"hi\"\" \\\"now\\\"\"\n"
                          "  2 \"tab\\tcr\\rlf\\nbs\\\\x\\x41\\a\"\n"
                          "  0xFFFF, \"caf\xe9\"\n"
                          "  3, \"\"\n"
                          "END\n");
    ASSERT_EQ(s.stringTables.size(), 1u);
    const auto& t = s.stringTables[0];
    ASSERT_EQ(t.size(), 4u);
    // A doubled quote and a backslash before a quote both give one quote character.
    EXPECT_EQ(t[0].text, "say \"hi\" \"now\"");
    EXPECT_EQ(t[1].text, "tab\tcr\rlf\nbs\\xA\x08");
    EXPECT_EQ(t[2].id, 0xFFFF);
    EXPECT_EQ(t[2].text, "caf\xe9");
    // An empty text still makes an entry, which is why four are counted.
    EXPECT_EQ(t[3].text, "");
}

TEST(ResourceScript, NamesFilesAndStatementSpans) {
    // The path has two backslashes by the time the parser sees it, and its escape rule makes them
    // one. MOVEABLE and DISCARDABLE must be passed over without being taken for the path.
    const std::string text =
        "\"ZORB TIMER 1\" BITMAP MOVEABLE DISCARDABLE \"zorb\\\\timer1.bmp\"\n"
        "7 ICON \"seven.ico\"\n"
        "Pointer CURSOR \"hand.cur\" Blob RCDATA \"blob.bin\"\n"
        "m MENU { MENUITEM \"x\", 1 }\n";
    res::Script s = Parse(text);
    ASSERT_EQ(s.files.size(), 4u);
    EXPECT_EQ(s.files[0].name.text, "ZORB TIMER 1");
    EXPECT_EQ(s.files[0].path, "zorb\\timer1.bmp");
    EXPECT_EQ(s.files[0].kind, res::FileKind::kBitmap);
    EXPECT_TRUE(s.files[1].name.numeric);
    EXPECT_EQ(s.files[1].name.id, 7);
    EXPECT_EQ(s.files[2].kind, res::FileKind::kCursor);
    EXPECT_EQ(s.files[3].kind, res::FileKind::kData);
    // The four files and the menu share this list in the order of the text, so the menu is number
    // 4 here although it is number 0 in menus.
    ASSERT_EQ(s.statements.size(), 5u);
    const res::Statement& menu = s.statements[4];
    EXPECT_EQ(menu.line, 4);
    // The span is half open: it begins at the name and ends just after the closing brace, without
    // the line break.
    EXPECT_EQ(text.substr(menu.begin, menu.end - menu.begin), "m MENU { MENUITEM \"x\", 1 }");
    EXPECT_EQ(s.statements[2].line, 3);
}

TEST(ResourceScript, OneResourceTextMayLeaveOutItsName) {
    // With unnamed allowed, a MENU that is followed by BEGIN is taken as the type, and the name
    // stays empty.
    res::Script s = Parse("MENU BEGIN MENUITEM \"&Open\", 5 END", true);
    ASSERT_EQ(s.menus.size(), 1u);
    EXPECT_TRUE(s.menus[0].name.empty());
    res::Script named = Parse("MENU MENU BEGIN END", true);
    ASSERT_EQ(named.menus.size(), 1u);
    EXPECT_EQ(named.menus[0].name.text, "MENU") << "a type word before a type word is a name";
    res::Script dialog = Parse("DIALOG 1, 2, 3, 4 BEGIN END", true);
    ASSERT_EQ(dialog.dialogs.size(), 1u);
    // The third number must still be the width, so none of the four was used up as a name.
    EXPECT_EQ(dialog.dialogs[0].cx, 3);
}

TEST(ResourceScript, DamagedScriptsGiveTheLineAndWhatIsWrong) {
    struct Case {
        const char* text;
        // The whole message, line prefix included, since the comparison is exact.
        const char* error;
    };
    const Case cases[] = {
        {"m MENU BEGIN\n MENUITEM \"open, 1\nEND", "line 2: text not closed"},
        {"m MENU BEGIN MENUITEM \"x\" 1 END", "line 1: expected \",\""},
        {"d DIALOG 1, 2, 3, 4\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN END", "line 2: unknown symbol \"WS_BOGUS\""},
        {"d DIALOG 1, 2, 3, 40000 BEGIN END", "line 1: height out of range"},
        {"d DIALOG 1, 2, 3, 99999999999 BEGIN END", "line 1: number too large"},
        {"STRINGTABLE BEGIN 1 \"a\"\n 1 \"b\" END", "line 2: string 1 given twice"},
        {"x WINDOW BEGIN END", "line 1: expected MENU, DIALOG, STRINGTABLE, BITMAP, ICON, CURSOR or RCDATA"},
        {"/* never closed\n\n", "line 3: comment not closed"},
        {"m MENU BEGIN MENUITEM \"a\\q\", 1 END", "line 1: unknown escape in a text"},
        {"m MENU BEGIN MENUITEM \"a\\x0\", 1 END", "line 1: \\x needs two hexadecimal digits"},
        {"m MENU BEGIN MENUITEM \"a\\x00\", 1 END", "line 1: NUL byte in a text"},
        {"m MENU BEGIN", "line 1: expected MENUITEM, POPUP or END"},
        {"d DIALOG 1, 2, 3, 4 FONT 0, \"Helv\" BEGIN END", "line 1: point size out of range"},
        {"d DIALOG 1, 2, 3, 4 BEGIN BUTTON \"x\", 1, 1, 1, 1, 1 END", "line 1: expected a control or END"},
        {"m MENU BEGIN MENUITEM \"x\", 70000 END", "line 1: id out of range"},
        {"m MENU BEGIN MENUITEM \"x\", 1, CHECKED, END", "line 1: expected a menu option"},
        {"m MENU BEGIN @ END", "line 1: unexpected character"},
        {"0 MENU BEGIN END", "line 1: resource number out of range"},
        {"12abc MENU BEGIN END", "line 1: malformed number"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
    // The same kind of statement parses when files are allowed, as the test of names and files
    // shows; here the option alone makes it an error.
    EXPECT_EQ(ErrorOf("b BITMAP \"b.bmp\"", false), "line 1: a file resource cannot stand here");
}

TEST(ResourceScript, LimitsKeepHostileScriptsSmall) {
    std::string deep = "m MENU BEGIN ";
    // None of the 20 popups is closed, so the depth has to be noticed on the way in, before the
    // missing END could be.
    for (int i = 0; i < 20; ++i) deep += "POPUP \"p\" BEGIN ";
    EXPECT_EQ(ErrorOf(deep), "line 1: popups nested too deeply");

    std::string many = "d DIALOG 0, 0, 9, 9 BEGIN\n";
    for (int i = 0; i < 256; ++i) many += "LTEXT \"t\", -1, 0, 0, 1, 1\n";
    EXPECT_EQ(ErrorOf(many + "END"), "line 257: too many controls");

    std::string longText = "STRINGTABLE BEGIN 1 \"" + std::string(40000, 'a') + "\" END";
    EXPECT_EQ(ErrorOf(longText), "line 1: text too long");
    // The length 34 is given because the text holds a real NUL; without it the string would end
    // after the "a". A raw NUL gets the same error as one written \x00.
    EXPECT_EQ(ErrorOf(std::string("m MENU BEGIN MENUITEM \"a\0b\", 1 END", 34)), "line 1: NUL byte in a text");
}

}  // namespace
