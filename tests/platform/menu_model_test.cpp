// Menus as data: building, changing and asking them, stale handles, the
// menu bar's place in the frame, class menus and the system menu.
#include "tests/platform/dialog_test_support.h"

using namespace dlgtest;

namespace {

using MenuModel = PlatformUiTest;

// Builds menus, changes them and reads them back through the menu calls, without opening them on
// the screen. Items are addressed by position in one menu or by command, and a command is also
// looked for in the popups below the menu given. Ownership runs downwards: a window takes its bar
// along and a bar its popups, so popups in a bar need no DestroyMenu of their own. ItemText reads
// through 64 bytes, so a longer text comes back as 63 characters.
std::string ItemText(HMENU menu, UINT id, UINT flags = MF_BYCOMMAND) {
    char buffer[64];
    GetMenuString(menu, id, buffer, sizeof buffer, flags);
    return buffer;
}

// A bar with "&File" (New 10, Open 11, separator, Exit 12) and "&Edit"
// (Undo 20, Cut 21).
HMENU MakeBar(HMENU* file = nullptr, HMENU* edit = nullptr) {
    // The caller owns the bar and must destroy it or give it to a window. The popups go with it,
    // so the handles passed out through file and edit become stale at the same time.
    HMENU bar = CreateMenu();
    HMENU f = CreatePopupMenu();
    AppendMenu(f, MF_STRING, 10, "&New");
    AppendMenu(f, MF_STRING, 11, "&Open...");
    AppendMenu(f, MF_SEPARATOR, 0, nullptr);
    AppendMenu(f, MF_STRING, 12, "E&xit");
    HMENU e = CreatePopupMenu();
    AppendMenu(e, MF_STRING, 20, "&Undo\tCtrl+Z");
    AppendMenu(e, MF_STRING, 21, "Cu&t");
    AppendMenu(bar, MF_POPUP, f, "&File");
    AppendMenu(bar, MF_POPUP, e, "&Edit");
    if (file) *file = f;
    if (edit) *edit = e;
    return bar;
}

TEST_F(MenuModel, ItemsAreFoundByPositionAndByCommandThroughThePopups) {
    HMENU file, edit;
    HMENU bar = MakeBar(&file, &edit);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetSubMenu(bar, 1), edit);
    // The bar has positions 0 and 1, so 2 is one past the end and gives 0, the same answer as for
    // an item that is no popup.
    EXPECT_EQ(GetSubMenu(bar, 2), 0);
    EXPECT_EQ(GetSubMenu(file, 0), 0) << "not a popup";
    EXPECT_EQ(GetMenuItemID(file, 3), 12u);
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFu) << "a popup item has no id";
    EXPECT_EQ(GetMenuItemID(file, 9), 0xFFFFu);
    EXPECT_EQ(ItemText(bar, 21), "Cu&t") << "by command, inside a popup";
    EXPECT_EQ(ItemText(bar, 1, MF_BYPOSITION), "&Edit");
    EXPECT_EQ(ItemText(edit, 20), "&Undo\tCtrl+Z");
    // Four bytes hold three characters and the terminator. The result is 3, so the terminator is
    // not counted.
    char small[4];
    EXPECT_EQ(GetMenuString(edit, 20, small, sizeof small, MF_BYCOMMAND), 3);
    EXPECT_STREQ(small, "&Un");
    // A failed lookup also empties the buffer, which still held "&Un" from the call before.
    EXPECT_EQ(GetMenuString(edit, 99, small, sizeof small, MF_BYCOMMAND), 0);
    EXPECT_STREQ(small, "");

    // File has four items, so the state is 4 * 256 plus the MF_POPUP bit.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>((4 << 8) | MF_POPUP))
        << "a popup: its item count in the high byte";
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // Zero is a real state, enabled and unchecked, so a missing item is reported as 0xFFFF.
    EXPECT_EQ(GetMenuState(bar, 12, MF_BYCOMMAND), 0u);
    EXPECT_EQ(GetMenuState(bar, 99, MF_BYCOMMAND), 0xFFFFu);
    DestroyMenu(bar);
}

TEST_F(MenuModel, EnableAndCheckReturnThePreviousState) {
    HMENU file;
    HMENU bar = MakeBar(&file);
    // The same item, Open, goes through three changes, and each call returns what the one before
    // it set. Disabled replaces grayed and is not added to it, as the state read in between shows.
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_BYCOMMAND | MF_DISABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(file, 11, MF_BYCOMMAND), static_cast<UINT>(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(file, 1, MF_BYPOSITION | MF_ENABLED), MF_DISABLED);
    EXPECT_EQ(CheckMenuItem(bar, 10, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 10, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(bar, 10, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(file, 0, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(bar, 10, MF_BYCOMMAND), 0u);
    // MF_ENABLED and MF_UNCHECKED are 0, so a missing item has to give -1 to be told from a valid
    // previous state.
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(file, 7, MF_BYPOSITION | MF_CHECKED), -1);
    // From here the bar belongs to the window, so this test does not destroy it.
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, bar);
    EXPECT_TRUE(HiliteMenuItem(w, bar, 1, MF_BYPOSITION | MF_HILITE));
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE, static_cast<UINT>(MF_HILITE));
    EXPECT_TRUE(HiliteMenuItem(w, bar, 1, MF_BYPOSITION | MF_UNHILITE));
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE, 0u);
}

TEST_F(MenuModel, InsertModifyDeleteAndRemove) {
    HMENU file, edit;
    HMENU bar = MakeBar(&file, &edit);
    // File starts as 10, 11, separator, 12. Save goes before 11, First to the front, and 0xFFFF
    // puts Last at the end: 16, 10, 15, 11, separator, 12, 17. That is why 17 is found at position
    // 6.
    EXPECT_TRUE(InsertMenu(file, 11, MF_BYCOMMAND, 15, "&Save"));
    EXPECT_EQ(GetMenuItemID(file, 1), 15u) << "before the item named";
    EXPECT_TRUE(InsertMenu(file, 0, MF_BYPOSITION, 16, "First"));
    EXPECT_TRUE(InsertMenu(file, 0xFFFF, MF_BYPOSITION, 17, "Last"));
    EXPECT_EQ(GetMenuItemID(file, 0), 16u);
    EXPECT_EQ(GetMenuItemID(file, 6), 17u);
    EXPECT_FALSE(InsertMenu(file, 99, MF_BYCOMMAND, 18, "Nowhere"));

    // The item is found through the bar and changed in place: it keeps position 0 while id, text
    // and state are all replaced.
    EXPECT_TRUE(ModifyMenu(bar, 16, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 19, "Changed"));
    EXPECT_EQ(GetMenuItemID(file, 0), 19u);
    EXPECT_EQ(ItemText(file, 0, MF_BYPOSITION), "Changed");
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED));

    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 30, "Deep");
    EXPECT_TRUE(ModifyMenu(edit, 21, MF_BYCOMMAND | MF_POPUP, sub, "&More"));
    EXPECT_EQ(GetSubMenu(edit, 1), sub);
    EXPECT_EQ(ItemText(bar, 30), "Deep") << "by command through two levels";
    // Removing detaches the popup without destroying it, so it can be appended again. It has to be
    // back in Edit for the DeleteMenu below to show that destruction reaches two levels down.
    EXPECT_TRUE(RemoveMenu(edit, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub)) << "RemoveMenu leaves the popup";
    EXPECT_TRUE(AppendMenu(edit, MF_POPUP, sub, "&More"));
    EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(edit)) << "DeleteMenu destroys the popup";
    EXPECT_FALSE(IsMenu(sub)) << "and its popups";
    EXPECT_FALSE(DeleteMenu(bar, 99, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(bar), 1);

    // Lookups by command and DestroyMenu go down through the popups, so a ring of menus would give
    // them no end. The bar is refused for the same reason, as it already holds File.
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, file, "Itself")) << "a popup never holds itself";
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, bar, "Its holder"));
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, 0x1234, "No menu"));
    DestroyMenu(bar);
    EXPECT_FALSE(IsMenu(file));
}

TEST_F(MenuModel, StaleAndForeignHandlesFailCleanly) {
    HMENU bar = MakeBar();
    DestroyMenu(bar);
    // One handle that was valid until just now, then zero and two values that were not handed out
    // here. The loop also destroys the stale bar a second time, which must fail.
    const HMENU bad[] = {bar, 0, 1, 0xFFFF};
    for (HMENU m : bad) {
        EXPECT_FALSE(IsMenu(m));
        EXPECT_EQ(GetMenuItemCount(m), -1);
        EXPECT_FALSE(AppendMenu(m, MF_STRING, 1, "x"));
        EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), 0xFFFFu);
        EXPECT_EQ(EnableMenuItem(m, 0, MF_BYPOSITION), -1);
        EXPECT_FALSE(DestroyMenu(m));
        EXPECT_EQ(GetSubMenu(m, 0), 0);
    }
    HMENU fresh = CreateMenu();
    // With instant reuse, an old copy of the handle would silently work on the new menu.
    EXPECT_NE(fresh, bar) << "a freed handle is not given out again at once";
    DestroyMenu(fresh);
    HMENU m = CreateMenu();
    std::string longText(5000, 'x');
    EXPECT_TRUE(AppendMenu(m, MF_STRING, 1, longText.c_str()));
    EXPECT_EQ(ItemText(m, 1).size(), 63u);
    // A null text is accepted and makes an ordinary item that reads back as an empty string.
    EXPECT_TRUE(AppendMenu(m, MF_STRING, 2, nullptr));
    EXPECT_EQ(ItemText(m, 2), "");
    DestroyMenu(m);
}

TEST_F(MenuModel, TheBarTakesItsRowsFromTheClientArea) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The client height without a menu is the base for the later measurements. The client area
    // starts at 0, so bottom is its height.
    RECT plain;
    GetClientRect(w, &plain);
    HMENU bar = MakeBar();
    EXPECT_TRUE(SetMenu(w, bar));
    EXPECT_EQ(GetMenu(w), bar);
    RECT withMenu;
    GetClientRect(w, &withMenu);
    EXPECT_EQ(plain.bottom - withMenu.bottom, GetSystemMetrics(SM_CYMENU));

    // Many items in a narrow window wrap into more rows.
    for (int i = 0; i < 12; ++i) AppendMenu(bar, MF_STRING, 100 + i, "&Something");
    // The items were added to a bar already in use, so the frame is laid out again before the
    // client area is measured.
    DrawMenuBar(w);
    RECT wrapped;
    GetClientRect(w, &wrapped);
    // Two rows share a border line: if SM_CYMENU were 19, two rows would take 2 * 18 + 1 = 37
    // pixels. More rows pass too.
    EXPECT_GE(plain.bottom - wrapped.bottom, 2 * (GetSystemMetrics(SM_CYMENU) - 1) + 1);

    // A menu destroyed under a window leaves it without a bar.
    DestroyMenu(bar);
    EXPECT_EQ(GetMenu(w), 0);
    RECT after;
    GetClientRect(w, &after);
    EXPECT_EQ(after.bottom, plain.bottom);
    EXPECT_FALSE(SetMenu(w, bar)) << "a stale menu";
    // For a child window the menu argument is its id, here 7, which GetMenu must not give back as
    // a menu.
    HWND child = Make(WS_CHILD | WS_VISIBLE, 7, 0, 0, 50, 50, w);
    EXPECT_FALSE(SetMenu(child, MakeBar())) << "child windows have no menu bar";
    EXPECT_EQ(GetMenu(child), 0);
}

TEST_F(MenuModel, SystemMenuHoldsWhatTheStylesAllow) {
    // The commands are listed in menu order, and 0 stands for the separator.
    struct Case {
        const char* what;
        DWORD style;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {"main window", WS_OVERLAPPEDWINDOW,
         {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE}},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, {SC_MOVE, 0, SC_CLOSE}},
        {"minimizable only", WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX, {SC_RESTORE, SC_MOVE, SC_MINIMIZE, 0, SC_CLOSE}},
    };
    for (const Case& c : cases) {
        HWND w = Make(c.style);
        HMENU system = GetSystemMenu(w, FALSE);
        ASSERT_NE(system, 0) << c.what;
        EXPECT_EQ(GetSystemMenu(w, FALSE), system) << "one copy per window";
        std::vector<UINT> got;
        for (int i = 0; i < GetMenuItemCount(system); ++i) {
            UINT id = GetMenuItemID(system, static_cast<int16_t>(i));
            // The separator's id is replaced by 0, so the list can be compared with the table
            // whatever id it reports.
            got.push_back(GetMenuState(system, i, MF_BYPOSITION) & MF_SEPARATOR ? 0 : id);
        }
        EXPECT_EQ(got, c.commands) << c.what;
        EXPECT_EQ(ItemText(system, SC_CLOSE), "&Close\tAlt+F4");
        EXPECT_EQ(GetSystemMenu(w, TRUE), 0);
        EXPECT_FALSE(IsMenu(system)) << "reverting drops the copy";
        // After the revert a new copy is asked for, so that there is one left to vanish with the
        // window.
        HMENU again = GetSystemMenu(w, FALSE);
        DestroyWindow(w);
        EXPECT_FALSE(IsMenu(again)) << "the copy goes with its window";
    }
    EXPECT_EQ(GetSystemMenu(Make(WS_POPUP), FALSE), 0) << "no WS_SYSMENU";
}

TEST_F(MenuModel, AClassMenuComesFromTheResources) {
    // The resource is called "TestMenu" while the class asks for "testmenu": the name has to be
    // found regardless of case.
    Register({Text(RT_MENU, "TestMenu", "TestMenu MENU BEGIN POPUP \"&File\" { MENUITEM \"E&xit\", 101 } "
                                        "MENUITEM \"&Help\", 105 END")});
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = "MenuClassTest";
    wc.lpszMenuName = "testmenu";
    ASSERT_NE(RegisterClass(&wc), 0);
    // The menu argument is 0, which is what makes the window take the menu of its class.
    HWND w = CreateWindow("MenuClassTest", "With class menu", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0,
                          kInstance, nullptr);
    ASSERT_NE(w, 0);
    HMENU menu = GetMenu(w);
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 1), 105u);
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(menu)) << "a window's menu goes with it";
    // A class cannot be unregistered while a window of it exists, so the window is destroyed
    // first.
    EXPECT_TRUE(UnregisterClass("MenuClassTest", kInstance));
}

}  // namespace
