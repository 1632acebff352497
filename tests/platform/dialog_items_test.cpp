// The dialog item calls: texts and numbers of controls, check states, radio
// groups and messages to controls found by id.
#include "tests/platform/dialog_test_support.h"

using namespace dlgtest;

namespace {

// The ids tie the script to the tests: 101 is the edit for texts and numbers, 201 the check box,
// 301 to 303 one radio group, 401 the list box. No control may get the id 555 or 999, as the tests
// use these for missing items.
const char kItems[] = R"(
ITEMS DIALOG 0, 0, 160, 80
STYLE WS_POPUP
BEGIN
    EDITTEXT 101, 4, 4, 60, 12
    CHECKBOX "&Check", 201, 4, 20, 60, 10
    RADIOBUTTON "&One", 301, 4, 32, 60, 10, WS_GROUP
    RADIOBUTTON "&Two", 302, 4, 44, 60, 10
    RADIOBUTTON "T&hree", 303, 4, 56, 60, 10
    LISTBOX 401, 80, 4, 60, 60
END)";

class DialogItems : public PlatformUiTest {
protected:
    void SetUp() override {
        PlatformUiTest::SetUp();
        // The script has to be registered first, as CreateDialog looks the template up by its
        // name.
        Register({Text(RT_DIALOG, "ITEMS", kItems)});
        dialog_ = CreateDialog(kInstance, "ITEMS", 0, DialogProcId());
        ASSERT_NE(dialog_, 0);
        // TearDown destroys what is in created_, so the tests need no cleanup of their own.
        created_.push_back(dialog_);
    }
    HWND dialog_ = 0;
};

// A value must fit 16 bits: 0 to 65535 unsigned, -32768 to 32767 signed. Negative results come
// back as their 16-bit pattern, so -17 reads as 65519.
TEST_F(DialogItems, NumbersReadBackOnlyWhenTheWholeTextIsOne) {
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    const Case cases[] = {
        {"42", FALSE, TRUE, 42},
        {"  42  ", FALSE, TRUE, 42},
        {"-17", TRUE, TRUE, static_cast<UINT>(static_cast<uint16_t>(-17))},
        {"+17", TRUE, TRUE, 17},
        {"-17", FALSE, FALSE, 0},
        {"65535", FALSE, TRUE, 65535},
        {"65536", FALSE, FALSE, 0},
        {"32767", TRUE, TRUE, 32767},
        {"32768", TRUE, FALSE, 0},
        {"-32768", TRUE, TRUE, 0x8000},
        {"", FALSE, FALSE, 0},
        {"   ", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},
        {"1 2", FALSE, FALSE, 0},
        {"99999999999999999999", FALSE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemText(dialog_, 101, c.text);
        // 99 is neither TRUE nor FALSE, so the check below also proves that the call wrote the
        // flag when it failed.
        BOOL translated = 99;
        EXPECT_EQ(GetDlgItemInt(dialog_, 101, &translated, c.isSigned), c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    // The edit still holds the last text of the table, the overlong number, so 0 is the right
    // answer here and only the null flag pointer is new.
    EXPECT_EQ(GetDlgItemInt(dialog_, 101, nullptr, FALSE), 0u);
    BOOL translated = TRUE;
    EXPECT_EQ(GetDlgItemInt(dialog_, 999, &translated, FALSE), 0u);
    EXPECT_FALSE(translated);

    char buffer[16];
    // -5 as 16 bits is 65531, the number set next; only the signed flag makes one "-5" and the
    // other "65531".
    SetDlgItemInt(dialog_, 101, static_cast<UINT>(static_cast<uint16_t>(-5)), TRUE);
    GetDlgItemText(dialog_, 101, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "-5");
    SetDlgItemInt(dialog_, 101, 65531, FALSE);
    GetDlgItemText(dialog_, 101, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "65531");
}

TEST_F(DialogItems, TextsAreCutToTheBufferAndMissingItemsGiveNothing) {
    SetDlgItemText(dialog_, 101, "Bloody Mary");
    // Room for six characters and the terminator; the returned length leaves the terminator out.
    char buffer[7];
    EXPECT_EQ(GetDlgItemText(dialog_, 101, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "Bloody");
    EXPECT_EQ(GetDlgItemText(dialog_, 555, buffer, sizeof buffer), 0);
    // The buffer held "Bloody" before, so the call for a missing item must have emptied it.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetDlgItemText(dialog_, 101, nullptr, 10), 0);
    SetDlgItemText(dialog_, 101, nullptr);
    EXPECT_EQ(GetWindowTextLength(GetDlgItem(dialog_, 101)), 0);
    SetDlgItemText(dialog_, 555, "nowhere");
}

TEST_F(DialogItems, CheckStatesAndRadioGroups) {
    EXPECT_TRUE(CheckDlgButton(dialog_, 201, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 201), 1u);
    EXPECT_FALSE(CheckDlgButton(dialog_, 555, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 555), 0u);

    EXPECT_TRUE(CheckRadioButton(dialog_, 301, 303, 302));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 301), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 302), 1u);
    // Checking 303 has to clear 302, which the call before had set.
    EXPECT_TRUE(CheckRadioButton(dialog_, 301, 303, 303));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 302), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 303), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 201), 1u) << "outside the range: untouched";
    EXPECT_FALSE(CheckRadioButton(0x7777, 301, 303, 301));
}

TEST_F(DialogItems, MessagesGoToTheItemWithThatId) {
    EXPECT_EQ(SendDlgItemMessage(dialog_, 401, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Gin")), 0);
    EXPECT_EQ(SendDlgItemMessage(dialog_, 401, LB_GETCOUNT, 0, 0), 1);
    // The list box holds one string by now, so 0 shows that the message did not end up there.
    EXPECT_EQ(SendDlgItemMessage(dialog_, 555, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessage(0x7777, 401, LB_GETCOUNT, 0, 0), 0);
}

}  // namespace
