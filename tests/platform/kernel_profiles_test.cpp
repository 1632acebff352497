// WIN.INI and private profile files: location and defaults, the Windows 3.1
// reading rules, line-preserving writes, edits made on disk by others, and
// hostile file content.
#include <win/dos.h>
#include <win/kernel.h>
#include <win/platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Reads around the profile code, in binary so that carriage returns and NULs arrive as stored. A
// file that cannot be opened gives an empty string.
std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the content is in the file before
// the next profile call. An existing file is truncated in place and keeps its inode.
void WriteHost(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A file replaced by another of the same name gets a different inode number, which is how a test
// can notice a replacement. A failed stat gives 0.
ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

// The 256-byte buffer cuts longer values to 255 characters. The length check suits single values
// only: for a key list the returned count includes the NULs between the keys.
std::string Get(const char* section, const char* key, const char* fallback = "") {
    char buffer[256];
    int16_t n = GetProfileString(section, key, fallback, buffer, sizeof buffer);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buffer));
    return buffer;
}

// Changes an environment variable for one scope and then restores it; a null value removes it. The
// optional keeps "was not set" apart from "was set to an empty text", and the old value is copied
// because setenv may invalidate the pointer from getenv.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Gives each test its own folder and points WIN.INI into it. The file itself is not created here,
// since the first-use test depends on its absence.
class Profiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vn_profiles_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable data(), and
        // pattern names the real folder afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = fs::canonical(pattern);
        winIni_ = root_ / "WIN.INI";
        PlatformSetWinIniPath(winIni_.c_str());
    }
    void TearDown() override {
        // The override is process-wide, so it is cleared before the folder it points into is
        // removed.
        PlatformSetWinIniPath(nullptr);
        fs::remove_all(root_);
    }

    fs::path root_;
    fs::path winIni_;
};

constexpr char kSample[] =
    "; Vorn settings\n"
    "[Colors]\n"
    "Background = 192 192 192  \n"
    "; a comment inside\n"
    "quoted=\"  spaced  \"\n"
    "\n"
    "[Other]\n"
    "key=other\n"
    "garbage line without equals\n"
    "[colors]\n"
    "Background=second section of the name is not read\n"
    "Hidden=1\n";

TEST_F(Profiles, WinIniIsCreatedOnFirstUseWithADefaultPrinter) {
    ASSERT_FALSE(fs::exists(winIni_));
    char buffer[64];
    // "PDF Printer,PDF,FILE:" is 11 + 1 + 3 + 1 + 5 = 21 characters; the NUL is not counted.
    EXPECT_EQ(GetProfileString("windows", "device", "", buffer, sizeof buffer), 21);
    EXPECT_STREQ(buffer, "PDF Printer,PDF,FILE:");
    EXPECT_TRUE(fs::exists(winIni_));
    EXPECT_EQ(Get("Devices", "pdf printer"), "PDF,FILE:");
    EXPECT_EQ(Get("PRINTERPORTS", "PDF Printer"), "PDF,FILE:,15,45");

    // An existing file is the user's: nothing is added to it.
    WriteHost(winIni_, "[windows]\n");
    EXPECT_EQ(Get("windows", "device", "none"), "none");
}

TEST_F(Profiles, WinIniLocationFollowsOverrideThenEnvironment) {
    char buffer[512];
    ASSERT_GT(PlatformWinIniPath(buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer, winIni_.string());

    // With the override gone the environment decides: VN_WIN_INI names the file itself, while
    // XDG_CONFIG_HOME and then HOME name a folder to which the rest of the path is added. The
    // blocks for the lower ranks unset the higher variables, or a value from outside the test
    // would win.
    PlatformSetWinIniPath(nullptr);
    const fs::path xdg = root_ / "xdg";
    {
        ScopedEnv ini("VN_WIN_INI", (root_ / "env.ini").c_str());
        ASSERT_GT(PlatformWinIniPath(buffer, sizeof buffer), 0u);
        EXPECT_EQ(buffer, (root_ / "env.ini").string());
    }
    {
        ScopedEnv ini("VN_WIN_INI", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", xdg.c_str());
        ASSERT_GT(PlatformWinIniPath(buffer, sizeof buffer), 0u);
        EXPECT_EQ(buffer, (xdg / "vorn" / "WIN.INI").string());
        EXPECT_FALSE(fs::exists(xdg)) << "asking for the path changes nothing";
        EXPECT_EQ(Get("windows", "device"), "PDF Printer,PDF,FILE:");
        EXPECT_TRUE(fs::exists(xdg / "vorn" / "WIN.INI")) << "the folder is made on first use";
    }
    {
        ScopedEnv ini("VN_WIN_INI", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", (root_ / "home").c_str());
        ASSERT_GT(PlatformWinIniPath(buffer, sizeof buffer), 0u);
        EXPECT_EQ(buffer, (root_ / "home" / ".config" / "vorn" / "WIN.INI").string());
    }
    // A buffer too small for the whole path yields 0 and an empty string, not a cut path that
    // could name a different file.
    char tiny[4] = "abc";
    EXPECT_EQ(PlatformWinIniPath(tiny, sizeof tiny), 0u);
    EXPECT_STREQ(tiny, "");
}

TEST_F(Profiles, ReadsFollowTheWindowsRules) {
    WriteHost(winIni_, kSample);
    const struct {
        const char* section;
        const char* key;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {"Colors", "Background", "", "192 192 192"},   // trimmed
        {"COLORS", "background", "", "192 192 192"},   // names without regard to case
        {" colors ", " BACKGROUND ", "", "192 192 192"},
        {"Colors", "quoted", "", "  spaced  "},         // quotes removed, inside kept
        {"Colors", "Hidden", "no", "no"},               // only the first section counts
        {"Colors", "missing", "fallback", "fallback"},
        {"Colors", "missing", nullptr, ""},
        {"Nowhere", "key", "d", "d"},
        {"Other", "garbage line without equals", "d", "d"},
        {nullptr, "key", "d", "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.section, c.key, c.fallback), c.expected)
            << (c.section ? c.section : "(null)") << " / " << c.key;
    }
}

// Parsing skips leading blanks and stops at the first character that is no digit, so "  17abc"
// gives 17. With no leading digit, as in "-5", the fallback is used. Results keep the low 16 bits:
// 70000 - 65536 = 4464, and a fallback of -1 becomes 0xFFFF.
TEST_F(Profiles, GetProfileIntReadsLeadingDigits) {
    WriteHost(winIni_, "[n]\nplain=42\nmixed=  17abc\nnone=abc\nnegative=-5\nempty=\nbig=70000\n");
    const struct {
        const char* key;
        int16_t fallback;
        UINT expected;
    } cases[] = {
        {"plain", 0, 42},   {"mixed", 0, 17},   {"none", 9, 9},  {"negative", 9, 9},
        {"empty", 9, 9},    {"missing", 3, 3},  {"missing", -1, 0xFFFF}, {"big", 0, 70000 & 0xFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetProfileInt("N", c.key, c.fallback), c.expected) << c.key;
    }
    EXPECT_EQ(GetProfileInt(nullptr, "plain", 5), 5u);
    EXPECT_EQ(GetProfileInt("n", nullptr, 5), 5u);
}

TEST_F(Profiles, CopiesAtMostSizeMinusOneCharacters) {
    WriteHost(winIni_, kSample);
    char buffer[8] = "xxxxxxx";
    // Size 5 takes the 4 characters "192 " and puts the NUL at index 4, so index 5 keeps its old
    // 'x'.
    EXPECT_EQ(GetProfileString("Colors", "Background", "", buffer, 5), 4);
    EXPECT_STREQ(buffer, "192 ");
    EXPECT_EQ(buffer[5], 'x') << "nothing written past the size given";
    EXPECT_EQ(GetProfileString("Colors", "Background", "", buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetProfileString("Colors", "missing", "a long default", buffer, 4), 3);
    EXPECT_STREQ(buffer, "a l");

    // The buffer is refilled so that any write made for size 0 or -3 would show; there is no room
    // even for a NUL.
    std::memcpy(buffer, "xxxxxxx", 8);
    EXPECT_EQ(GetProfileString("Colors", "Background", "", buffer, 0), 0);
    EXPECT_EQ(GetProfileString("Colors", "Background", "", buffer, -3), 0);
    EXPECT_STREQ(buffer, "xxxxxxx");
    EXPECT_EQ(GetProfileString("Colors", "Background", "", nullptr, 10), 0);
}

TEST_F(Profiles, ANullKeyListsTheKeysOfTheSection) {
    WriteHost(winIni_, "[Keys]\nfirst=1\n; not a key\nSecond = 2\nno equals\nthird=\n");
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    // The keys with their NULs take 6 + 7 + 6 = 19 bytes, which is the returned count, and the
    // final NUL makes 20. The explicit length keeps std::string from stopping at the first NUL.
    const std::string all("first\0Second\0third\0\0", 20);
    EXPECT_EQ(GetProfileString("keys", nullptr, "", buffer, sizeof buffer), 19);
    EXPECT_EQ(std::string(buffer, 20), all);

    // Cut short: the last key is cut and the list still ends with two NULs.
    std::memset(buffer, 'x', sizeof buffer);
    // Of the 10 bytes, 2 go to the closing NULs. "first" with its NUL takes 6 of the other 8,
    // which leaves room for "Se".
    EXPECT_EQ(GetProfileString("keys", nullptr, "", buffer, 10), 8);
    EXPECT_EQ(std::string(buffer, 10), std::string("first\0Se\0\0", 10));
    EXPECT_EQ(buffer[10], 'x');

    WriteHost(winIni_, "[Empty]\n[Keys]\nk=v\n");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetProfileString("Empty", nullptr, "", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
}

TEST_F(Profiles, WritesChangeOnlyTheLinesTheyMust) {
    WriteHost(winIni_, kSample);
    // A new key goes after the last non-blank line of the first section of that name, hence before
    // the blank line above [Other]. A changed key keeps the spelling in the file but loses the
    // blanks around its equals sign.
    ASSERT_TRUE(WriteProfileString("colors", "Window", "255 255 255"));
    ASSERT_TRUE(WriteProfileString("COLORS", "background", "0 0 0"));
    EXPECT_EQ(ReadHost(winIni_),
              "; Vorn settings\n"
              "[Colors]\n"
              "Background=0 0 0\n"
              "; a comment inside\n"
              "quoted=\"  spaced  \"\n"
              "Window=255 255 255\n"
              "\n"
              "[Other]\n"
              "key=other\n"
              "garbage line without equals\n"
              "[colors]\n"
              "Background=second section of the name is not read\n"
              "Hidden=1\n");
    EXPECT_EQ(Get("Colors", "Window"), "255 255 255");

    // Writing what is there already leaves the file alone.
    const ino_t before = InodeOf(winIni_);
    ASSERT_TRUE(WriteProfileString("Colors", "Window", "255 255 255"));
    ASSERT_TRUE(WriteProfileString("Colors", "missing", nullptr));
    EXPECT_EQ(InodeOf(winIni_), before);

    // A null text removes one key, a null key the whole section with its comments and blank lines.
    // The comment above the first header belongs to no section and stays. The new section is set
    // off by a blank line.
    ASSERT_TRUE(WriteProfileString("Other", "KEY", nullptr));
    ASSERT_TRUE(WriteProfileString("Colors", nullptr, nullptr));  // every section of the name
    ASSERT_TRUE(WriteProfileString("New", "a", "1"));
    EXPECT_EQ(ReadHost(winIni_),
              "; Vorn settings\n"
              "[Other]\n"
              "garbage line without equals\n"
              "\n"
              "[New]\n"
              "a=1\n");
    EXPECT_EQ(Get("Colors", "Hidden", "gone"), "gone");
    EXPECT_TRUE(WriteProfileString(nullptr, nullptr, nullptr)) << "flushing has nothing to do";
}

TEST_F(Profiles, KeepsTheLineEndsOfTheFile) {
    // The last line has no line end, so "y=2" must get one before "z=3" follows. Added lines use
    // the CR LF found in the file.
    WriteHost(winIni_, "[A]\r\nx=1\r\n[B]\r\ny=2");
    EXPECT_EQ(Get("A", "x"), "1");
    EXPECT_EQ(Get("B", "y"), "2");
    ASSERT_TRUE(WriteProfileString("B", "z", "3"));
    ASSERT_TRUE(WriteProfileString("A", "w", "0"));
    EXPECT_EQ(ReadHost(winIni_), "[A]\r\nx=1\r\nw=0\r\n[B]\r\ny=2\r\nz=3\r\n");
}

// Stored as given, these would read back as something else: "a=b" would split at its equals sign,
// a line break would start a new line, "]" would end the header early, and a leading "[" or ";"
// would make a header or comment. The last row shows that deletion checks the section name too.
TEST_F(Profiles, RefusesWritesThatWouldChangeTheFileStructure) {
    WriteHost(winIni_, kSample);
    const struct {
        const char* section;
        const char* key;
        const char* text;
    } cases[] = {
        {"Colors", "a=b", "x"},    {"Colors", "k", "two\nlines"}, {"Colors", "k\r", "x"},
        {"Col]ors", "k", "x"},     {"", "k", "x"},                {"Colors", "  ", "x"},
        {"Colors", "[k]", "x"},    {"Colors", ";k", "x"},         {nullptr, "k", "x"},
        {"Two\nLines", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WriteProfileString(c.section, c.key, c.text)) << (c.key ? c.key : "(null)");
    }
    EXPECT_EQ(ReadHost(winIni_), kSample);
}

TEST_F(Profiles, EditsMadeOnDiskAreSeen) {
    WriteHost(winIni_, "[Edit]\nvalue=1\n");
    EXPECT_EQ(Get("Edit", "value"), "1");
    // Size and inode stay equal and the time stamp may too, so those alone cannot show that
    // remembered content is out of date.
    WriteHost(winIni_, "[Edit]\nvalue=2\n");  // same size, same file, at once
    EXPECT_EQ(Get("Edit", "value"), "2");

    // Another program writing by rename.
    WriteHost(root_ / "next", "[Edit]\nvalue=3\nmore=yes\n");
    fs::rename(root_ / "next", winIni_);
    EXPECT_EQ(Get("Edit", "more"), "yes");

    // Our own write, then an edit on disk.
    ASSERT_TRUE(WriteProfileString("Edit", "value", "4"));
    // The new text is as long as what the write above left, "value=5" against "value=4", so the
    // program's own write must not hide the edit.
    WriteHost(winIni_, "[Edit]\nvalue=5\nmore=yes\n");
    EXPECT_EQ(Get("Edit", "value"), "5");
    EXPECT_EQ(GetProfileInt("Edit", "value", 0), 5u);

    // Deleted: created again with the defaults.
    fs::remove(winIni_);
    EXPECT_EQ(Get("Edit", "value", "none"), "none");
    EXPECT_EQ(Get("windows", "device"), "PDF Printer,PDF,FILE:");
}

TEST_F(Profiles, PrivateProfilesGoThroughTheDosPathMapping) {
    fs::create_directory(root_ / "conf");
    WriteHost(root_ / "conf" / "app.INI", "[App]\nName=Drink\n");
    // Q: stands for the test folder. \CONF\APP.INI then finds conf/app.INI, because folder and
    // file names are matched without regard to case.
    ASSERT_TRUE(PlatformSetDrive('Q', root_.c_str()));
    char buffer[32];
    EXPECT_EQ(GetPrivateProfileString("app", "name", "", buffer, sizeof buffer, "Q:\\CONF\\APP.INI"), 5);
    EXPECT_STREQ(buffer, "Drink");
    EXPECT_EQ(GetPrivateProfileInt("app", "count", 7, "Q:\\conf\\app.ini"), 7u);
    ASSERT_TRUE(WritePrivateProfileString("App", "Count", "12", "Q:\\Conf\\App.ini"));
    EXPECT_EQ(GetPrivateProfileInt("app", "count", 7, "Q:\\conf\\app.ini"), 12u);
    EXPECT_EQ(ReadHost(root_ / "conf" / "app.INI"), "[App]\nName=Drink\nCount=12\n");

    // A missing file reads as empty and is made by the first write; it gets
    // no defaults.
    EXPECT_EQ(GetPrivateProfileString("windows", "device", "d", buffer, sizeof buffer, "Q:\\NEW.INI"), 1);
    EXPECT_FALSE(fs::exists(root_ / "NEW.INI"));
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", "Q:\\NEW.INI"));
    EXPECT_EQ(ReadHost(root_ / "NEW.INI"), "[S]\nk=v\n");
    // Unlike the folder of WIN.INI, a missing folder is not made here, so the write fails.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "Q:\\nowhere\\NEW.INI"));

    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buffer, sizeof buffer, nullptr), 1);
    EXPECT_STREQ(buffer, "d");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 4, ""), 4u);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
    // The drive is unmapped before TearDown removes the folder behind it.
    PlatformSetDrive('Q', nullptr);
}

TEST_F(Profiles, HostileContentIsReadAndKeptWithoutHarm) {
    std::string hostile;
    // The explicit length of 15 carries the embedded NULs along; from a plain literal the string
    // would end at its first byte.
    hostile += std::string("\0\x01\xFF\xFE binary\0=\0\n", 15);
    hostile += "[unterminated section\n=no key\n[]\n[  ]\r\r\n";
    hostile += "[Good]\nk = v\n";
    hostile += std::string(1 << 20, 'L') + "=" + std::string(1000, 'R') + "\n";
    hostile += "\xE9t\xE9=\xFC\n[\xC9T\xC9]\n\xFC=ok\n";
    hostile += "[Last]\nno end=here";
    WriteHost(winIni_, hostile);

    EXPECT_EQ(Get("Good", "k"), "v");
    EXPECT_EQ(Get("Last", "no end"), "here");
    // The section is stored with C9 and asked for with E9, the key stored with FC and asked for
    // with DC. Each pair differs by 0x20, like upper and lower case in ASCII.
    EXPECT_EQ(Get("\xE9t\xE9", "\xDC"), "ok") << "ANSI letters compare without regard to case";
    EXPECT_EQ(Get("unterminated section", "x", "d"), "d");
    char list[64];
    EXPECT_GE(GetProfileString("Good", nullptr, "", list, sizeof list), 0);
    EXPECT_EQ(std::string(list), "k");
    EXPECT_EQ(Get("Good", std::string(1 << 20, 'L').c_str()), std::string(255, 'R')) << "cut to the buffer";

    ASSERT_TRUE(WriteProfileString("Good", "added", "1"));
    std::string expected = hostile;
    // This is the last line of [Good], so the new key is expected right after it.
    const std::string lastOfGood = "\xE9t\xE9=\xFC\n";
    expected.insert(expected.find(lastOfGood) + lastOfGood.size(), "added=1\n");
    EXPECT_EQ(ReadHost(winIni_), expected) << "everything else is kept byte for byte";
    // "no end=here" has no line end and gets one before the new key. It is a bare line feed,
    // although one line of the file holds carriage returns.
    ASSERT_TRUE(WriteProfileString("Last", "more", "2"));
    EXPECT_EQ(ReadHost(winIni_), expected + "\nmore=2\n");
}

}  // namespace
