// Message boxes, beeps, cursors and icons.
#include "tests/platform/user_test_support.h"

using namespace usertest;

namespace {

using MessageBoxTest = UserTest;

// Checks what MessageBox returns and reports when no person is there to press a button, along with
// the beep counter and the cursor and icon calls. With a responder installed, the box's arguments
// go to it and its answer comes back; without one, the default button is chosen and the text goes
// to standard error. This record keeps one such call, with the strings copied so that they can be
// compared afterwards.
struct Asked {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};
// The responder is a plain function without a context argument, so it leaves its records in a
// global that the test has to clear first.
std::vector<Asked> g_asked;

int AnswerNo(HWND owner, const char* text, const char* caption, UINT style) {
    // A std::string cannot be built from a null pointer, so MessageBox has to hand over empty
    // strings for missing text and caption.
    g_asked.push_back({owner, text, caption, style});
    return IDNO;
}

TEST_F(MessageBoxTest, ResponderAnswersWithWhatWasShown) {
    g_asked.clear();
    HWND owner = Make(WS_POPUP);
    PlatformSetMessageBoxResponder(AnswerNo);
    EXPECT_EQ(MessageBox(owner, "Are you sure?", "Delete", MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2),
              IDNO);
    // The answer is passed on unchanged, even IDNO for a box that has only an OK button.
    EXPECT_EQ(MessageBox(0, nullptr, nullptr, MB_OK), IDNO);
    ASSERT_EQ(g_asked.size(), 2u);
    EXPECT_EQ(g_asked[0].owner, owner);
    EXPECT_EQ(g_asked[0].text, "Are you sure?");
    EXPECT_EQ(g_asked[0].caption, "Delete");
    EXPECT_EQ(g_asked[0].style, MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2);
    EXPECT_EQ(g_asked[1].text, "");
    EXPECT_EQ(g_asked[1].caption, "");
}

TEST_F(MessageBoxTest, WithoutResponderTheDefaultButtonAnswers) {
    PlatformSetMessageBoxResponder(nullptr);
    struct Case {
        UINT style;
        int16_t answer;
    };
    // The MB_DEFBUTTON flag counts positions within the button set: the third button of
    // MB_YESNOCANCEL is Cancel, so IDCANCEL. Icon and modality flags must not affect the choice.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // no second button: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONHAND, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Each box prints a line, which is captured and dropped to keep the test output readable.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(0, "Text", "Caption", c.style), c.answer) << std::hex << c.style;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(MessageBoxTest, WithoutResponderTheBoxIsOneLineOnStandardError) {
    testing::internal::CaptureStderr();
    MessageBox(0, "Table \"drink\" not found.\r\nError in \"DB_OpenTable\".", "RDBMS", MB_OK);
    MessageBox(0, nullptr, "Only caption", MB_OK);
    std::string err = testing::internal::GetCapturedStderr();
    // The line is the caption, a colon, a space and the text. Line breaks inside the text are
    // kept, and a null text counts as empty.
    EXPECT_EQ(err,
              "RDBMS: Table \"drink\" not found.\r\nError in \"DB_OpenTable\".\n"
              "Only caption: \n");
}

TEST_F(MessageBoxTest, BeepsAreCounted) {
    DWORD before = PlatformBeepCount();
    MessageBeep(0);
    MessageBeep(MB_ICONASTERISK);
    // Only the difference is compared, since earlier tests may have beeped already.
    EXPECT_EQ(PlatformBeepCount(), before + 2);
}

TEST_F(MessageBoxTest, PredefinedCursorsAndIconsHaveStableHandles) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    EXPECT_NE(arrow, 0);
    EXPECT_NE(wait, 0);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursor(0, IDC_SIZENS), 0);
    HICON application = LoadIcon(0, IDI_APPLICATION);
    EXPECT_NE(application, 0);
    EXPECT_NE(application, arrow);  // the same number names a different resource
    EXPECT_EQ(LoadIcon(0, IDI_APPLICATION), application);
    // Unknown numbers, names and a null name all give 0 instead of some default handle.
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1234)), 0);
    EXPECT_EQ(LoadCursor(kInstance, "APPCURSOR"), 0);
    EXPECT_EQ(LoadIcon(kInstance, "MAINWINDOW"), 0);
    EXPECT_EQ(LoadCursor(0, "ARROW"), 0);
    EXPECT_EQ(LoadIcon(0, nullptr), 0);

    // SetCursor returns the cursor it replaces, which lets the next lines put the old one back.
    HCURSOR old = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(old), wait);
    EXPECT_EQ(GetCursor(), old);

    // ShowCursor returns the new display count. The four calls give count, count + 1, count and
    // count - 1, which is where the counter began.
    int16_t count = ShowCursor(TRUE);
    EXPECT_EQ(ShowCursor(TRUE), count + 1);
    EXPECT_EQ(ShowCursor(FALSE), count);
    EXPECT_EQ(ShowCursor(FALSE), count - 1);
}

TEST_F(MessageBoxTest, HeadlessUntilADisplayHostRuns) { EXPECT_TRUE(PlatformIsHeadless()); }

}  // namespace
