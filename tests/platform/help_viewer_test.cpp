// Help files and the help viewer: reading the format (and damaged files),
// the commands of WinHelp, showing topics word-wrapped, links and Back.
#include "paint_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace painttest;

// The tests lean on this text: three topics numbered 1 to 3, a comment line, keyword lists split
// by semicolons, and links written as a topic number and a label. Topic 2 ends its lines with CR
// LF while the rest use LF, so both endings get read.
constexpr const char* kHelpText =
    "; The help of a test program\n"
    "#title Test Help\n"
    "#topic 1 Using the program\n"
    "#keywords start; basics\n"
    "The program keeps recipes. It has a list, a recipe panel and a search window which\n"
    "all work together so that a long paragraph has to be broken over several lines.\n"
    "\n"
    "See [[2|Printing]] and [[3|Searching]].\n"
    "#topic 2 Printing\r\n"
    "Choose Print from the File menu.\r\n"
    "#topic 3 Searching\n"
    "#keywords find\n"
    "Choose the search criteria. Back to [[1|the start]].\n";

// The returned count sets the length of the string, so nothing here depends on a terminator. The
// count must not exceed the 4096 bytes of the buffer.
std::string Shown() {
    char buffer[4096];
    DWORD n = PlatformHelpViewerText(buffer, sizeof buffer);
    return std::string(buffer, n);
}

// Searches by window class with any title, so it finds the viewer whatever file it shows and gives
// 0 when there is none.
HWND Viewer() { return FindWindow("VNHelpViewer", nullptr); }

std::string Caption(HWND w) {
    char buffer[256];
    GetWindowText(w, buffer, sizeof buffer);
    return buffer;
}

// Gives each test its own copy of the help text on disk and records the message boxes, so that a
// test can check a complaint without anyone pressing OK.
class HelpViewer : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        // Test programs run side by side: a file of this process and test.
        path_ = ::testing::TempDir() + "help_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".hlp";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before WinHelp opens it. Binary mode keeps the mixed line endings as written.
        std::ofstream(path_, std::ios::binary) << kHelpText;
        PlatformSetMessageBoxResponder(&Responder);
        // The list is static and outlives the fixture object, so boxes of an earlier test have to
        // be dropped here.
        boxes_.clear();
    }
    void TearDown() override {
        // The viewer is told to quit before its file is removed and before the base class cleans
        // up, so that no viewer is carried into the next test.
        WinHelp(0, path_.c_str(), HELP_QUIT, 0);
        std::remove(path_.c_str());
        PaintTest::TearDown();
    }
    // Passed as a plain function pointer, so it has to be static, and so does the list it fills.
    // IDOK answers the box at once.
    static int Responder(HWND, const char* text, const char*, UINT) {
        boxes_.push_back(text);
        return IDOK;
    }
    std::string path_;
    static inline std::vector<std::string> boxes_;
};

TEST(HelpFile, CountsTopicsAndRefusesWhatIsNoHelpFile) {
    EXPECT_EQ(PlatformCheckHelpText(kHelpText, static_cast<DWORD>(std::strlen(kHelpText))), 3);
    struct Case {
        const char* name;
        std::string text;
        int32_t topics;
    };
    // A result of -1 means that no valid topic was found; otherwise distinct numbers count, so 5,
    // 5, 6 gives 2. The largest number taken is that of a signed 32-bit integer. The NUL case
    // states its length because the string would otherwise end at the first NUL; its 24 bytes are
    // 23 characters and the terminator of the literal.
    const Case cases[] = {
        {"empty", "", -1},
        {"text without topics", "just words\nand more\n", -1},
        {"topic without a number", "#topic Printing\ntext\n", -1},
        {"number out of range", "#topic 2147483648 Big\ntext\n", -1},
        {"largest number", "#topic 2147483647 Big\ntext\n", 1},
        {"repeated number", "#topic 5 A\n#topic 5 B\n#topic 6 C\n", 2},
        {"negative number", "#topic -1 A\n", -1},
        {"unknown directive", "#colour red\n#topic 1 A\n", 1},
        {"NUL bytes", std::string("#topic 1 A\0B\ntext\0more\n", 24), 1},
        {"no final newline", "#topic 7 Last", 1},
        {"unclosed link", "#topic 1 A\nsee [[2|there\n", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformCheckHelpText(c.text.data(), static_cast<DWORD>(c.text.size())), c.topics) << c.name;
    }
    // A null pointer is refused even when the length claims ten bytes, and also with length zero.
    EXPECT_EQ(PlatformCheckHelpText(nullptr, 10), -1);
    EXPECT_EQ(PlatformCheckHelpText(nullptr, 0), -1);
}

TEST(HelpFile, HugeInputStaysWithinTheLimits) {
    std::string many;
    // The numbers 0 to 4999 are all different, so repeats cannot explain the lower count: it stops
    // at 4096.
    for (int i = 0; i < 5000; ++i) many += "#topic " + std::to_string(i) + " T\n";
    EXPECT_EQ(PlatformCheckHelpText(many.data(), static_cast<DWORD>(many.size())), 4096);
    // One title of 100000 characters and one text line of 200000 must neither fail nor split into
    // further topics.
    std::string longLine = "#topic 1 " + std::string(100000, 'x') + "\n" + std::string(200000, 'y') + "\n";
    EXPECT_EQ(PlatformCheckHelpText(longLine.data(), static_cast<DWORD>(longLine.size())), 1);
}

TEST_F(HelpViewer, IndexShowsTheContentsInAWindowTitledAfterTheFile) {
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_INDEX, 0));
    PlatformPumpMessages();
    HWND v = Viewer();
    ASSERT_TRUE(v);
    EXPECT_TRUE(IsWindowVisible(v));
    EXPECT_EQ(GetActiveWindow(), v);
    EXPECT_EQ(Caption(v), "Test Help");
    // The contents page is a heading followed by the topic titles in the order of the file, with a
    // blank line between entries.
    EXPECT_EQ(Shown(), "Contents\n\nUsing the program\n\nPrinting\n\nSearching");
}

TEST_F(HelpViewer, ContextShowsTheTopicWordWrapped) {
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_CONTEXT, 1));
    PlatformPumpMessages();
    std::string text = Shown();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". The other tests use the same idiom.
    EXPECT_EQ(text.rfind("Using the program\n\nThe program keeps recipes.", 0), 0u) << text;
    EXPECT_NE(text.find("\n\nSee Printing and Searching."), std::string::npos) << text;
    // The long paragraph took several lines, none of them wider than the
    // view, and no word was lost on the way.
    size_t start = text.find("The program");
    size_t end = text.find("\n\nSee");
    std::string paragraph = text.substr(start, end - start);
    EXPECT_GE(std::count(paragraph.begin(), paragraph.end(), '\n'), 2);
    // With each line break turned back into a space the paragraph must equal the source, which
    // shows that a break replaces exactly one space. The source's own line end counts as a space
    // too.
    for (char& c : paragraph) c = c == '\n' ? ' ' : c;
    EXPECT_EQ(paragraph,
              "The program keeps recipes. It has a list, a recipe panel and a search window which all work "
              "together so that a long paragraph has to be broken over several lines.");
}

TEST_F(HelpViewer, LinksAndBackMoveBetweenTopics) {
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_CONTEXT, 1));
    PlatformPumpMessages();
    // Each Tab moves on by one link: the first press reaches Printing, the second Searching, and
    // Return then follows the selected link.
    PlatformKey(VK_TAB, TRUE);
    PlatformKey(VK_TAB, FALSE);
    PlatformKey(VK_TAB, TRUE);
    PlatformKey(VK_TAB, FALSE);  // the second link: Searching
    PlatformKey(VK_RETURN, TRUE);
    PlatformKey(VK_RETURN, FALSE);
    PlatformPumpMessages();
    EXPECT_EQ(Shown().rfind("Searching\n", 0), 0u) << Shown();
    // The Back button, in the bar at the top of the viewer.
    HWND v = Viewer();
    // The point is in client coordinates of the viewer, and PlatformClick takes screen
    // coordinates, hence the conversion.
    POINT back{100, 15};
    ClientToScreen(v, &back);
    PlatformClick(back.x, back.y);
    PlatformPumpMessages();
    EXPECT_EQ(Shown().rfind("Using the program\n", 0), 0u) << Shown();
    POINT contents{20, 15};
    ClientToScreen(v, &contents);
    PlatformClick(contents.x, contents.y);
    PlatformPumpMessages();
    EXPECT_EQ(Shown().rfind("Contents\n", 0), 0u);
}

TEST_F(HelpViewer, ClickingALinkShowsItsTopic) {
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_INDEX, 0));
    PlatformPumpMessages();
    HWND view = GetWindow(Viewer(), GW_CHILD);
    ASSERT_TRUE(view);
    // The contents list its topics as links, one a line below the title:
    // find the second by probing down the left of the view.
    std::string found;
    // Clicks every second pixel row from 30 to 118 and stops once the text no longer begins with
    // the contents heading. If no click hits a link, the string stays empty and the check below
    // fails.
    for (int y = 30; y < 120 && found.empty(); y += 2) {
        POINT p{14, static_cast<int16_t>(y)};
        ClientToScreen(view, &p);
        PlatformClick(p.x, p.y);
        PlatformPumpMessages();
        std::string now = Shown();
        if (now.rfind("Contents\n", 0) != 0) found = now;
    }
    EXPECT_EQ(found.rfind("Using the program\n", 0), 0u) << found;
}

TEST_F(HelpViewer, KeySearchFindsTitlesAndKeywords) {
    // The keyword in the file is in lower case, so this also shows that case is ignored. The
    // string travels as a pointer in the data argument.
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_KEY, reinterpret_cast<LPARAM>("FIND")));
    EXPECT_EQ(Shown().rfind("Searching\n", 0), 0u);
    // Topic 2 has no keywords, so only its title can match.
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_KEY, reinterpret_cast<LPARAM>("printing")));
    EXPECT_EQ(Shown().rfind("Printing\n", 0), 0u);
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_PARTIALKEY, reinterpret_cast<LPARAM>("bas")));
    EXPECT_EQ(Shown().rfind("Using the program\n", 0), 0u);
    // The beep count runs on, so the test compares it with the value before the failing search.
    DWORD beeps = PlatformBeepCount();
    // A partial word is enough for HELP_PARTIALKEY above but not for HELP_KEY. The call still
    // succeeds: it beeps and shows the contents.
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_KEY, reinterpret_cast<LPARAM>("bas")));
    EXPECT_EQ(Shown().rfind("Contents\n", 0), 0u) << "not a whole keyword";
    EXPECT_EQ(PlatformBeepCount(), beeps + 1);
}

TEST_F(HelpViewer, SetContentsAndUnknownTopics) {
    // Topic 3 takes the place of the contents page, which is why the unknown topic 99 below ends
    // up at Searching and not at the generated list.
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_SETCONTENTS, 3));
    EXPECT_EQ(Shown().rfind("Searching\n", 0), 0u);
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_CONTEXT, 99));
    EXPECT_EQ(Shown().rfind("Searching\n", 0), 0u) << "an unknown topic shows the contents";
}

TEST_F(HelpViewer, QuitClosesAndAMissingFileSaysSo) {
    ASSERT_TRUE(WinHelp(0, path_.c_str(), HELP_INDEX, 0));
    ASSERT_TRUE(Viewer());
    EXPECT_TRUE(WinHelp(0, path_.c_str(), HELP_QUIT, 0));
    EXPECT_FALSE(Viewer());
    // With the viewer gone there is no text, and a null buffer of size zero is accepted.
    EXPECT_EQ(PlatformHelpViewerText(nullptr, 0), 0u);
    std::string missing = ::testing::TempDir() + "no_such_file.hlp";
    EXPECT_FALSE(WinHelp(0, missing.c_str(), HELP_INDEX, 0));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Cannot open the help file " + missing + ".");
    EXPECT_FALSE(Viewer());
    // A null or empty file name fails.
    EXPECT_FALSE(WinHelp(0, nullptr, HELP_INDEX, 0));
    EXPECT_FALSE(WinHelp(0, "", HELP_INDEX, 0));
}

}  // namespace
