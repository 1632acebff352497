// The LISTBOX control: items and their order, searching, single, multiple
// and extended selection by messages, mouse and keys, notifications, tab
// stops, redraw control and a long sorted list.
#include "tests/platform/control_test_support.h"

#include <cctype>

using namespace controltest;

namespace {

// Drives list boxes by sending them messages directly and checks their answers, the notices and
// questions their parent receives, and the pixels they paint. List makes the control, Add fills
// it, and Items, Selected and ItemText read its state back through messages, so that a test can
// compare whole lists at once. Clicks are aimed by row from the list's own top index and item
// height. The parent's side is kept in globals: g_notices and g_colorQuestions gather what it was
// sent, and g_parentReaction lets a test answer in its place. Tests clear the first two where
// earlier steps would spoil a count.
class ListBoxTest : public ControlTest {
protected:
    // The height is that of the window with its border. Lists made here share one place and one
    // id; a test that clicks in two lists makes the second with Make, further to the right.
    HWND List(DWORD style, int height = 100) {
        return Make("LISTBOX", "", style | WS_BORDER, 46, 10, 10, 150, height);
    }
    // The answers are not looked at, and in a sorted list the items may end up in another order
    // than given here.
    static void Add(HWND list, std::initializer_list<const char*> items) {
        for (const char* item : items) SendMessage(list, LB_ADDSTRING, 0, Text(item));
    }
    // Asks for the length first and makes room for one character more, the closing zero, which the
    // last resize cuts off again. For "b" the length is 1, the buffer 2 and the result 1. A bad
    // index gives "<err>", so a comparison fails with a readable text.
    static std::string ItemText(HWND list, int index) {
        LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (n == LB_ERR) return "<err>";
        std::string s(static_cast<size_t>(n) + 1, '\0');
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), Text(s.data()));
        s.resize(static_cast<size_t>(n));
        return s;
    }
    static std::vector<std::string> Items(HWND list) {
        std::vector<std::string> out;
        LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) out.push_back(ItemText(list, i));
        return out;
    }
    // Reads at most 64 indices, each 16 bits wide. A list that refuses the question gives -99,
    // which can't be an index, so a refusal differs from an empty selection.
    static std::vector<int16_t> Selected(HWND list) {
        int16_t items[64] = {};
        LRESULT n = SendMessage(list, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(items));
        if (n == LB_ERR) return {-99};
        return std::vector<int16_t>(items, items + n);
    }
    static int ClientHeight(HWND w) {
        RECT r{};
        GetClientRect(w, &r);
        // A client rectangle starts at 0, so its bottom is its height.
        return r.bottom;
    }
    static int ItemHeight(HWND list) { return static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)); }
    // A click on item `index` as the list shows it now.
    static void ClickItem(HWND list, int index) {
        int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
        // With top index 3 and rows of 16, item 5 is clicked at y 34, in the third row shown. An
        // item above the top would give a negative y, so the caller must name one that is in view.
        Click(list, 5, (index - top) * ItemHeight(list) + 2);
    }
};

TEST_F(ListBoxTest, SortedListsOrderWithoutRegardToCaseAndKeepEqualsInArrivalOrder) {
    HWND list = List(LBS_SORT);
    // The underscore (0x5F) lies below 'a' but above 'Z', so its first place shows that letters
    // are compared as small ones. The literal with \xc9 is split because the 'c' after it would
    // otherwise be read as another hex digit.
    Add(list, {"martini", "Gimlet", "Alexander", "gimlet", "Zombie", "_under", "\xc9" "clair"});
    EXPECT_EQ(Items(list), (std::vector<std::string>{"_under", "Alexander", "Gimlet", "gimlet", "martini",
                                                      "Zombie", "\xc9" "clair"}));
    // Goes in behind "_under" and "Alexander".
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, Text("Bellini")), 2);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0, Text("zzz first")), 0);  // no sorting for inserts
    EXPECT_EQ(ItemText(list, 0), "zzz first");
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, 0), 0);  // a null text is an empty item, first of all
}

TEST_F(ListBoxTest, AddInsertDeleteAndTheirErrors) {
    HWND list = List(0);
    Add(list, {"b", "a"});
    EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 1, Text("m")), 1);
    // For an insert, -1 means the end: the list is b, m, a, so the new item gets index 3.
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), Text("end")), 3);
    // With four items, 9 is past the end and is refused rather than taken as an append.
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 9, Text("x")), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3);  // the count left
    EXPECT_EQ(Items(list), (std::vector<std::string>{"m", "a", "end"}));
    // Three items are left, so 3 is the first index out of range.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 3, 0), LB_ERR);
    // Unlike in an insert, -1 does not stand for the last item here.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 5, 0), LB_ERR);
    char buffer[8];
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 7, Text(buffer)), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, ItemDataAndItemGeometry) {
    HWND list = List(0, 100);
    Add(list, {"one", "two", "three"});
    EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 1, 0xCAFEF00D), LB_OKAY);
    // The cast to DWORD compares the 32 bits as unsigned; the top bit is set, so a signed result
    // would be negative.
    EXPECT_EQ(static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, 1, 0)), 0xCAFEF00Du);
    // Data that was not set reads as 0, which differs from the LB_ERR of a bad index below.
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 3, 0), LB_ERR);
    // Data stays with its item when others come before it.
    SendMessage(list, LB_INSERTSTRING, 0, Text("zero"));
    // "two" has moved from index 1 to 2 and took its data along.
    EXPECT_EQ(static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, 2, 0)), 0xCAFEF00Du);
    int h = ItemHeight(list);
    EXPECT_GT(h, 8);
    RECT r{};
    EXPECT_EQ(SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), LB_OKAY);
    // Rectangles count from the top of the client area and the list is not scrolled: with rows of
    // 16, item 2 spans 32 to 48.
    EXPECT_EQ(r.top, 2 * h);
    EXPECT_EQ(r.bottom, 3 * h);
    EXPECT_EQ(SendMessage(list, LB_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&r)), LB_ERR);
}

TEST_F(ListBoxTest, WithoutNoIntegralHeightTheListShowsWholeItemsOnly) {
    HWND cut = List(0, 100);
    HWND free = Make("LISTBOX", "", LBS_NOINTEGRALHEIGHT | WS_BORDER, 47, 200, 10, 150, 100);
    RECT a{}, b{};
    GetClientRect(cut, &a);
    GetClientRect(free, &b);
    // With rows of 16, a client height of 98 would be cut to 96, six whole rows.
    EXPECT_EQ(a.bottom % ItemHeight(cut), 0);
    // The window's 100 less one pixel of border at the top and one at the bottom.
    EXPECT_EQ(b.bottom, 98);
}

TEST_F(ListBoxTest, FindStringMatchesPrefixesWithoutCaseFromAfterTheStartAndWraps) {
    HWND list = List(0);
    Add(list, {"Gin Fizz", "Rum Punch", "gin sling", "Gimlet", "Rum"});
    // `start` is the item after which the search begins; -1 begins at the first item.
    struct Case {
        int start;
        const char* text;
        LRESULT found;
    };
    // The start item itself is looked at last. From 2, "GIN" passes Gimlet and Rum and wraps to 0.
    // A start past the end, such as 99, searches from the top. The text must be a prefix of the
    // item and not the other way round, so "Gin Fizz and more" finds nothing, while an empty text
    // fits the first item.
    const Case cases[] = {
        {-1, "gin", 0},      {0, "gin", 2},   {2, "GIN", 0},  // wraps round
        {-1, "rum", 1},      {1, "rum", 4},   {4, "rum", 1},
        {-1, "Gim", 3},      {-1, "x", LB_ERR}, {-1, "", 0},
        {99, "rum", 1},      {-1, "Gin Fizz and more", LB_ERR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(c.start), Text(c.text)), c.found)
            << c.start << " " << c.text;
    }
    // "Rum Punch" at 1 begins with the text but is not equal to it, so the answer is 4.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text("RUM")), 4);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text("Ru")), LB_ERR);
    // A null text finds the first item, as an empty text does.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 0), 0);
    EXPECT_EQ(SendMessage(List(0), LB_FINDSTRING, static_cast<WPARAM>(-1), Text("a")), LB_ERR);
}

TEST_F(ListBoxTest, SelectStringSelectsTheFoundItem) {
    HWND list = List(LBS_SORT);
    Add(list, {"Negroni", "Manhattan", "Margarita"});
    // Sorted, the list is Manhattan, Margarita, Negroni; "mar" passes over Manhattan at its third
    // letter.
    EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), Text("mar")), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), Text("zz")), LB_ERR);
    // A search that fails leaves the earlier selection as it was.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, TenThousandSortedEntriesFillAndSearchCorrectly) {
    HWND list = List(LBS_SORT | WS_VSCROLL);
    // A fixed shuffle: 7919 is prime to 10000.
    for (int i = 0; i < 10000; ++i) {
        // Each number from 0 to 9999 comes up once: 0, 7919, 5838 and so on. The largest product,
        // 9999 * 7919, is about 79 million and fits an int.
        int n = (i * 7919) % 10000;
        char name[32];
        // The five digits with leading zeros make the order of the text that of the numbers, so
        // item n belongs at index n. Even and odd numbers differ in the capital; a sort that
        // minded case would part them into two halves.
        std::snprintf(name, sizeof name, "%s%05d", n % 2 ? "drink " : "Drink ", n);
        ASSERT_GE(SendMessage(list, LB_ADDSTRING, 0, Text(name)), 0);
    }
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 10000);
    // Looks at eleven items, 0 to 9970, with even and odd numbers in turn.
    for (int i = 0; i < 10000; i += 997) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%05d", i % 2 ? "drink " : "Drink ", i);
        EXPECT_EQ(ItemText(list, i), name);
        EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text(name)), i);
    }
    // The prefix fits the items 05000 to 05999. After 5000 comes 5001, and after 5999 the search
    // has to go round to 5000 again.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), Text("DRINK 05")), 5000);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, 5000, Text("DRINK 05")), 5001);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, 5999, Text("DRINK 05")), 5000);  // wrapped
    // Numbers below 10000 all begin with a 0 here, so no item fits.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), Text("drink 1")), LB_ERR);
    auto lower = [](std::string t) {
        // tolower needs a value in the range of unsigned char; a plain char above 127 could be
        // negative.
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    for (int i = 1; i < 10000; i += 101) {
        // No two names are equal even without case, so each must be strictly less than the next.
        EXPECT_LT(lower(ItemText(list, i - 1)), lower(ItemText(list, i)));
    }
    SendMessage(list, LB_SETCURSEL, 9999, 0);
    // Selecting the last item scrolls it into view. Some six rows fit, which puts the top near
    // 9994.
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 9990);
}

// ---- Single selection -------------------------------------------------------------

TEST_F(ListBoxTest, SingleSelectionByMessagesIsNotEchoedToTheParent) {
    // LBS_NOTIFY is on, so the empty list of notices further down shows that messages cause none,
    // not that the style was lacking.
    HWND list = List(LBS_NOTIFY);
    Add(list, {"a", "b", "c"});
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 0);
    // A bad index is refused and the selection stays.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // -1 takes the selection away. The answer is LB_ERR although it worked, so the next line has
    // to ask for the state.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // Messages of multiple selection are refused.
    EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(Selected(list), std::vector<int16_t>{-99});
    EXPECT_TRUE(CodesFrom(list).empty());
    // Deleting the selected item leaves none; items before it move it.
    SendMessage(list, LB_SETCURSEL, 2, 0);
    // The selected "c" moves from 2 to 1 when "a" goes; then it is deleted itself.
    SendMessage(list, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    SendMessage(list, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, ClicksSelectAndNotifyOnlyWithLbsNotify) {
    HWND quiet = List(0);
    HWND told = Make("LISTBOX", "", LBS_NOTIFY | WS_BORDER, 48, 200, 10, 150, 100);
    for (HWND list : {quiet, told}) {
        Add(list, {"a", "b", "c"});
        ClickItem(list, 2);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(GetFocus(), list);
        // y 2 lies in item 0, so the double click also moves the selection away from item 2.
        DoubleClick(list, 5, 2);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    }
    EXPECT_TRUE(CodesFrom(quiet).empty());
    // The first change is the click on item 2, the second is the first press of the double click
    // on item 0.
    EXPECT_EQ(CodesFrom(told), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
    SetFocus(parent_);
    EXPECT_EQ(CodesFrom(told).back(), LBN_KILLFOCUS);
    // A click on the selected item is no change.
    g_notices.clear();
    // The click brings the focus back too, so the count is for LBN_SELCHANGE alone.
    ClickItem(told, 0);
    EXPECT_EQ(CountOf(told, LBN_SELCHANGE), 0);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndALetterJumpsToTheNextItemWithIt) {
    // Room for five rows of 16 and the border. With ten items the list must scroll to show the
    // last.
    HWND list = List(LBS_NOTIFY, 5 * 16 + 2);
    Add(list, {"Bamboo", "Bellini", "Cobbler", "Daisy", "Eggnog", "Fizz", "Flip", "Grog", "Highball", "Julep"});
    SetFocus(list);
    // SetFocus has sent a notice of its own; clearing makes what follows the keys' own.
    g_notices.clear();
    Press(list, VK_DOWN);  // with nothing selected the first arrow selects the first item
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    Press(list, VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    Press(list, VK_HOME);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    Press(list, VK_END);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 9);
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);  // scrolled into view
    Press(list, VK_PRIOR);
    LRESULT afterPageUp = SendMessage(list, LB_GETCURSEL, 0, 0);
    EXPECT_LT(afterPageUp, 9);
    // The exact step of a page depends on the rows that fit, so the test asks for a range, 3 to 8,
    // and goes on from the answer.
    EXPECT_GT(afterPageUp, 2);
    Press(list, VK_UP);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), afterPageUp - 1);
    Press(list, VK_HOME);
    // The search begins after the selected item: from 0 it finds Fizz at 5, from 5 Flip at 6, and
    // from 6 it goes round to 5.
    Char(list, 'f');
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);
    Char(list, 'F');
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 6);
    Char(list, 'f');
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);  // wraps round
    Char(list, 'z');
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);
    // Seven moves by the arrow, Home, End and page keys and three by letters; the 'z' that found
    // nothing sends no notice.
    EXPECT_EQ(CountOf(list, LBN_SELCHANGE), 10);
}

// ---- Multiple and extended selection ----------------------------------------------------

TEST_F(ListBoxTest, ExtendedSelectionFollowsClickShiftClickAndCtrlClick) {
    HWND list = List(LBS_EXTENDEDSEL | LBS_NOTIFY, 200);
    Add(list, {"a", "b", "c", "d", "e", "f"});
    ClickItem(list, 1);
    EXPECT_EQ(Selected(list), std::vector<int16_t>{1});
    {
        // Held keeps the key down for the length of the block, so the braces decide which clicks
        // see it.
        Held shift({VK_SHIFT});
        ClickItem(list, 4);
    }
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);  // the focus item
    {
        Held control({VK_CONTROL});
        ClickItem(list, 2);
    }
    // Ctrl toggles the one item and leaves the others alone, so 2 drops out of 1 to 4.
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{1, 3, 4}));
    {
        Held shift({VK_SHIFT});  // the anchor moved to the Ctrl-clicked item
        ClickItem(list, 0);
    }
    // The range runs from the anchor 2 to 0 and replaces what was selected, so 3 and 4 are gone.
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{0, 1, 2}));
    {
        Held both({VK_SHIFT, VK_CONTROL});  // adds a range to what is selected
        ClickItem(list, 5);
    }
    // The anchor is still 2: the range 2 to 5 joins 0 to 2.
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{0, 1, 2, 3, 4, 5}));
    ClickItem(list, 3);
    EXPECT_EQ(Selected(list), std::vector<int16_t>{3});
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 1);
    // Dragging from an item selects the run.
    MouseDown(list, 5, 2);
    // The press was in item 0; y 2h + 2 is in item 2, and the run takes in the item between.
    MouseMove(list, 5, 2 * ItemHeight(list) + 2);
    MouseUp(list, 5, 2 * ItemHeight(list) + 2);
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{0, 1, 2}));
    // Six clicks and one drag; the drag counts once, however many items it passes.
    EXPECT_EQ(CountOf(list, LBN_SELCHANGE), 7);
}

TEST_F(ListBoxTest, ExtendedSelectionByKeys) {
    HWND list = List(LBS_EXTENDEDSEL, 200);
    Add(list, {"a", "b", "c", "d", "e"});
    SetFocus(list);
    // The focus starts on item 0 without selecting it, so the first Down selects 1. A list of
    // single selection would select 0.
    Press(list, VK_DOWN);
    EXPECT_EQ(Selected(list), std::vector<int16_t>{1});
    {
        // The anchor stays at 1 while the focus goes to 2 and then 3.
        Held shift({VK_SHIFT});
        Press(list, VK_DOWN);
        Press(list, VK_DOWN);
    }
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{1, 2, 3}));
    {
        Held control({VK_CONTROL});  // moves the focus only
        Press(list, VK_DOWN);
    }
    // In a list of multiple selection LB_GETCURSEL gives the item with the focus, selected or not.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{1, 2, 3}));
    Press(list, VK_HOME);
    EXPECT_EQ(Selected(list), std::vector<int16_t>{0});
}

TEST_F(ListBoxTest, MultipleSelectionTogglesAndTheSelectionMessagesWork) {
    HWND list = List(LBS_MULTIPLESEL, 200);
    Add(list, {"a", "b", "c", "d", "e"});
    ClickItem(list, 1);
    ClickItem(list, 3);
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{1, 3}));
    // A second click on a selected item turns it off, and the focus stays on it; the Down key
    // below starts from 1.
    ClickItem(list, 1);
    EXPECT_EQ(Selected(list), std::vector<int16_t>{3});
    SetFocus(list);
    Press(list, VK_DOWN);  // the focus moves from the last item clicked; Space toggles it
    Press(list, VK_SPACE);
    EXPECT_EQ(Selected(list), (std::vector<int16_t>{2, 3}));
    // The two ends of the range are both included: 0 and 1 join 2 and 3, which makes four.
    EXPECT_EQ(SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 1)), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 4);
    // An index of -1 stands for all the items.
    EXPECT_EQ(SendMessage(list, LB_SETSEL, FALSE, static_cast<LPARAM>(-1)), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 4), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);  // the focus follows LB_SETSEL
    EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 5), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), LB_ERR);  // single selection only
    // LB_GETSELITEMS fills no more than the room it is given.
    SendMessage(list, LB_SETSEL, TRUE, static_cast<LPARAM>(-1));
    // One slot more than the list is told of; it must keep its -1 to show that nothing was written
    // past the room. All five items are selected, yet the answer is 2.
    int16_t two[3] = {-1, -1, -1};
    EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(two)), 2);
    EXPECT_EQ(two[2], -1);
}

// ---- Notifications to the parent -----------------------------------------------------------

TEST_F(ListBoxTest, WantKeyboardInputAsksTheParentFirst) {
    HWND list = List(LBS_WANTKEYBOARDINPUT);
    Add(list, {"a", "b", "c", "d"});
    std::vector<std::pair<UINT, WPARAM>> asked;
    // Answers in the parent's place; nullopt leaves a message to its usual handling. The answer to
    // a key steers the list: -2 means that nothing more is to be done, 0 or more names the item to
    // go to, and -1 asks for the list's own action. The lambda holds locals by reference, so it
    // must not be called once the test has returned.
    g_parentReaction = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_VKEYTOITEM && message != WM_CHARTOITEM) return std::nullopt;
        EXPECT_EQ(static_cast<HWND>(LOWORD(lParam)), list);
        asked.push_back({message, wParam});
        if (wParam == VK_DOWN) return -2;  // the parent did it all
        if (wParam == 'x') return 3;       // go to item 3
        return -1;
    };
    SetFocus(list);
    Press(list, VK_DOWN);
    // The list did nothing for Down, as the parent claimed it.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    Char(list, 'x');
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
    Press(list, VK_HOME);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    // Each key asks once, in the order of the keys, and characters come by a message of their own.
    EXPECT_EQ(asked, (std::vector<std::pair<UINT, WPARAM>>{
                         {WM_VKEYTOITEM, VK_DOWN}, {WM_CHARTOITEM, 'x'}, {WM_VKEYTOITEM, VK_HOME}}));
}

TEST_F(ListBoxTest, ScrollBarMessagesMoveTheTopIndex) {
    HWND list = List(WS_VSCROLL, 4 * 16);
    // The string made by to_string lives until SendMessage has returned, which is long enough for
    // the list to read it.
    for (int i = 0; i < 20; ++i) SendMessage(list, LB_ADDSTRING, 0, Text(std::to_string(i).c_str()));
    SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
    LRESULT bottom = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    // The last top index leaves a full page below it. With three rows in view it is 20 - 3 = 17.
    EXPECT_EQ(bottom, 20 - ClientHeight(list) / ItemHeight(list));
    // The position of the thumb travels in the low word of lParam.
    SendMessage(list, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(3, 0));
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 100, 0), LB_ERR);
    // 19 is a valid item, so the answer is LB_OKAY, though the top stops short of it; 100 is no
    // item and is refused.
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 19, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), bottom);  // never past a full last page
}

TEST_F(ListBoxTest, TheScrollBarShowsOnlyWhenNeededUnlessDisableNoScroll) {
    HWND list = List(WS_VSCROLL, 4 * 16);
    HWND kept = Make("LISTBOX", "", WS_VSCROLL | LBS_DISABLENOSCROLL | WS_BORDER, 49, 200, 10, 150, 4 * 16);
    // The list takes the WS_VSCROLL bit out of its own style when it hides the bar, so the style
    // tells what shows.
    auto barShown = [](HWND w) { return (GetWindowLong(w, GWL_STYLE) & WS_VSCROLL) != 0; };
    EXPECT_FALSE(barShown(list));
    EXPECT_TRUE(barShown(kept));
    for (int i = 0; i < 12; ++i) {
        SendMessage(list, LB_ADDSTRING, 0, Text("item"));
        SendMessage(kept, LB_ADDSTRING, 0, Text("item"));
    }
    EXPECT_TRUE(barShown(list));
    // Neither end of the range can be -1, so a call that wrote nothing would fail the checks.
    int16_t low = -1, high = -1;
    GetScrollRange(list, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    // The range ends at the largest top index: with three rows in view, 12 - 3 = 9.
    EXPECT_EQ(high, 12 - ClientHeight(list) / ItemHeight(list));
    SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), high);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(kept, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(barShown(list));
    EXPECT_TRUE(barShown(kept));
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
    // Turned off and on again, the list puts its bar right.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 12; ++i) SendMessage(list, LB_ADDSTRING, 0, Text("item"));
    // While redraw is off the bar is not brought up to date, even with twelve items in the list.
    EXPECT_FALSE(barShown(list));
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(barShown(list));
}

TEST_F(ListBoxTest, TabStopsAreDialogUnitsOfTheFont) {
    HWND plain = List(0);
    HWND tabbed = List(LBS_USETABSTOPS);
    int16_t stops[] = {40, 80};
    // Without LBS_USETABSTOPS the list refuses tab stops.
    EXPECT_EQ(SendMessage(plain, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)), FALSE);
    EXPECT_EQ(SendMessage(tabbed, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)), TRUE);
    // A null array is refused, although the count says 2.
    EXPECT_EQ(SendMessage(tabbed, LB_SETTABSTOPS, 2, 0), FALSE);
    SendMessage(tabbed, LB_ADDSTRING, 0, Text("a\tb"));
    Picture p(tabbed);
    // The field after the tab starts 40 dialog units (10 average characters) in.
    TEXTMETRIC tm{};
    HDC dc = CreateCompatibleDC(0);
    // The list was given no font and draws in the system font, so the widths must be measured in
    // the same one. It is a stock object and needs no deleting.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(dc, &tm);
    DeleteDC(dc);
    // A horizontal dialog unit is a quarter of the average character width. With a width of 8 the
    // stop is at 2 + 320 / 4 = 82. Multiplying first keeps what a width not divisible by 4 would
    // lose.
    int stop = 2 + 40 * tm.tmAveCharWidth / 4;
    int inkBefore = 0, inkAt = 0;
    for (int y = 0; y < ItemHeight(tabbed); ++y) {
        // Counts the pixels that are not white in the six columns on each side of the stop: none
        // may be inked before it, and "b" must ink some after it.
        for (int x = stop - 6; x < stop; ++x) inkBefore += p.At(x, y) != RGB(255, 255, 255);
        for (int x = stop; x < stop + 6; ++x) inkAt += p.At(x, y) != RGB(255, 255, 255);
    }
    EXPECT_EQ(inkBefore, 0);
    EXPECT_GT(inkAt, 0);
}

TEST_F(ListBoxTest, NoPaintingWhileRedrawIsOffAndARepaintWhenItIsOn) {
    HWND list = List(LBS_SORT);
    Add(list, {"one"});
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    // Drops the questions of earlier paints, so that the counts below belong to the two pictures.
    g_colorQuestions.clear();
    Add(list, {"two", "three"});
    Picture off(list);  // a paint while off draws nothing and asks nothing
    EXPECT_TRUE(g_colorQuestions.empty());
    EXPECT_EQ(off.canvas().Inked(), 0);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    Picture on(list);
    // One paint asks the parent for colours once for the whole list, not once for each of its
    // three items.
    EXPECT_EQ(g_colorQuestions.size(), 1u);
    EXPECT_EQ(g_colorQuestions[0].type, static_cast<UINT>(CTLCOLOR_LISTBOX));
    EXPECT_GT(on.canvas().Inked(), 0);
}

TEST_F(ListBoxTest, SelectedItemsUseTheHighlightColours) {
    HWND list = List(LBS_EXTENDEDSEL, 100);
    Add(list, {"Sidecar", "Stinger", "Screwdriver"});
    // The list is one of extended selection, as LB_SETSEL is refused by a list of single
    // selection.
    SendMessage(list, LB_SETSEL, TRUE, 1);
    SetFocus(list);
    Picture p(list);
    int h = ItemHeight(list);
    // Half a row into item 1, and far enough right to miss the text, so the colour is that of the
    // background.
    EXPECT_EQ(p.At(100, h + h / 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(p.At(100, h / 2), RGB(255, 255, 255));
    // Counts the pixels of the letters in the first 80 columns of the selected row.
    int highlightText = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = h; y < 2 * h; ++y) highlightText += p.At(x, y) == GetSysColor(COLOR_HIGHLIGHTTEXT);
    EXPECT_GT(highlightText, 5);
    EXPECT_TRUE(p.Save("control_listbox.png"));
}

TEST_F(ListBoxTest, OwnerDrawnListsAskTheParentToMeasureAndDraw) {
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<DWORD> deleted;
    // Set before the list is made, because the list asks for its item height while it is being
    // created.
    g_parentReaction = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 30;
            return TRUE;
        }
        // Copies the structure, since the pointer is good only during the message. Both this and
        // the deletion go on to the usual handling.
        if (message == WM_DRAWITEM) drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (message == WM_DELETEITEM) deleted.push_back(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData);
        return std::nullopt;
    };
    HWND list = Make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 60, 10, 10, 100, 90);
    EXPECT_EQ(ItemHeight(list), 30);
    // Without LBS_HASSTRINGS the list keeps the lParam itself as the item's data, so 111 is a
    // value here and not a pointer to text.
    SendMessage(list, LB_ADDSTRING, 0, 111);
    SendMessage(list, LB_ADDSTRING, 0, 222);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 222);
    DWORD data = 0;
    // For such items LB_GETTEXT copies the 32 bits of data, hence the answer 4.
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&data)), 4);
    EXPECT_EQ(data, 111u);
    Picture p(list);
    // An ASSERT, because the lines below read drawn[1]. The 90 pixels hold three rows of 30, so
    // both items are painted.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].itemID, 1u);
    EXPECT_EQ(drawn[1].itemData, 222u);
    EXPECT_EQ(drawn[1].rcItem.top, 30);
    SendMessage(list, LB_DELETESTRING, 0, 0);
    // Destroying the list reports the items still in it, so 222 follows the 111 that was deleted
    // by message.
    DestroyWindow(list);
    EXPECT_EQ(deleted, (std::vector<DWORD>{111, 222}));
}

}  // namespace
