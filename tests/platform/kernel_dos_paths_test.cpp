// DOS paths onto host paths: drives, separators, rooted and relative paths,
// case-insensitive resolution, OEM names and the current directory.
#include <win/dos.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Returns an empty path on failure, which callers must check. The path is made canonical because
// tests compare it with the current directory, which the system reports with links resolved.
fs::path MakeTempDir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return fs::path();
    return fs::canonical(pattern);
}

void Touch(const fs::path& path, const std::string& content = "x") { std::ofstream(path) << content; }

std::string Host(const std::string& dos) {
    char buffer[4096];
    // The call returns the length without the terminator, and 0 on failure, so an unresolvable
    // path comes back as an empty string.
    uint32_t n = PlatformHostPath(dos.c_str(), buffer, sizeof buffer);
    return std::string(buffer, n);
}

// A tree in a temporary folder, mapped as drive Q:
//   Data/Drink.SC  Data/sub/  Mix/abc Mix/AbC Mix/ABC  café/Ärger.txt
class DosPaths : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir("vn_dospaths_");
        ASSERT_FALSE(root_.empty());
        // Saved before anything changes it, because the working directory belongs to the whole
        // process and some tests move it.
        savedCwd_ = fs::current_path();
        fs::create_directories(root_ / "Data" / "sub");
        fs::create_directories(root_ / "Mix");
        fs::create_directories(root_ / "caf\xC3\xA9");
        Touch(root_ / "Data" / "Drink.SC", "drinks");
        // These three names can coexist only on a case-sensitive host file system, which the tests
        // for exact and first matches need.
        for (const char* name : {"abc", "AbC", "ABC"}) Touch(root_ / "Mix" / name, name);
        Touch(root_ / "caf\xC3\xA9" / "\xC3\x84rger.txt");
        ASSERT_TRUE(PlatformSetDrive('Q', root_.c_str()));
    }
    void TearDown() override {
        // Leaves the temporary tree before deleting it, so that the process is not left in a
        // removed directory.
        fs::current_path(savedCwd_);
        PlatformSetDrive('Q', nullptr);
        PlatformSetDrive('C', nullptr);
        fs::remove_all(root_);
    }
    // Takes the host spelling and joins it as text, without resolving case or dots, so the
    // expected values do not depend on the code under test.
    std::string Under(const std::string& relative) const { return (root_ / relative).string(); }

    fs::path root_;
    fs::path savedCwd_;
};

TEST_F(DosPaths, ResolvesEachComponentWithoutRegardToCase) {
    // In the last case no name matches aBc exactly. Capitals sort before small letters, so the
    // candidates order as ABC, AbC, abc and ABC is taken. Dots are resolved along the way: sub
    // followed by .. drops out, and .. at the root stays there.
    const struct {
        const char* dos;
        const char* host;  // below the drive root
    } cases[] = {
        {"Q:\\Data\\Drink.SC", "Data/Drink.SC"},
        {"Q:\\data\\drink.sc", "Data/Drink.SC"},
        {"q:/DATA/DRINK.SC", "Data/Drink.SC"},
        {"Q:\\Data/sub\\..\\.\\DRINK.sc", "Data/Drink.SC"},
        {"Q:\\..\\..\\data\\drink.sc", "Data/Drink.SC"},  // never above the drive root
        {"Q:\\\\data\\\\\\SUB\\", "Data/sub"},
        {"Q:\\data\\new.txt", "Data/new.txt"},           // missing: kept as written
        {"Q:\\DATA\\NewDir\\X.TXT", "Data/NewDir/X.TXT"},
        {"Q:\\nothere\\SUB\\x", "nothere/SUB/x"},
        {"Q:\\mix\\abc", "Mix/abc"},                     // exact spelling wins
        {"Q:\\MIX\\AbC", "Mix/AbC"},
        {"Q:\\mix\\aBc", "Mix/ABC"},                     // else the first in byte order
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Host(c.dos), Under(c.host)) << c.dos;
    }
    // The bare root resolves without a trailing separator.
    EXPECT_EQ(Host("Q:\\"), root_.string());
    EXPECT_EQ(Host("Q:\\.."), root_.string());
}

TEST_F(DosPaths, RelativePathsFollowTheCurrentDirectoryWhichIsTheHostOne) {
    // Changing to a path with a drive letter also makes Q: the current drive, which the relative
    // names below depend on.
    ASSERT_EQ(DosSetCurrentDirectory("Q:\\DATA"), DOSERR_NONE);
    EXPECT_EQ(fs::current_path(), root_ / "Data") << "the host directory changes too";

    EXPECT_EQ(Host("drink.sc"), Under("Data/Drink.SC"));
    EXPECT_EQ(Host("C:DRINK.SC"), Under("Data/Drink.SC")) << "C: is the current drive";
    EXPECT_EQ(Host("..\\data\\SUB"), Under("Data/sub"));
    EXPECT_EQ(Host("."), Under("Data"));
    // Climbs from Data/sub to Data and then to the root before going down into Mix, so .. may
    // leave the current directory but not the drive.
    EXPECT_EQ(Host("sub\\..\\..\\MIX\\abc"), Under("Mix/abc"));

    DOSFILE file = 0;
    ASSERT_EQ(DosOpen("DRINK.SC", DOS_OPEN_READ, &file), DOSERR_NONE);
    // One byte more than is read and zeroed, so the text is terminated for the string comparison.
    char text[7] = {};
    uint32_t done = 0;
    EXPECT_EQ(DosRead(file, text, 6, &done), DOSERR_NONE);
    EXPECT_STREQ(text, "drinks");
    DosClose(file);

    char current[512];
    ASSERT_EQ(DosGetCurrentDirectory(current, sizeof current), DOSERR_NONE);
    EXPECT_STREQ(current, "Q:\\Data") << "names keep their host spelling";
    // Moves away and back again, which shows that the reported directory is itself a valid
    // argument for the setter.
    ASSERT_EQ(DosSetCurrentDirectory("sub"), DOSERR_NONE);
    ASSERT_EQ(DosSetCurrentDirectory(current), DOSERR_NONE);
    EXPECT_EQ(fs::current_path(), root_ / "Data");

    EXPECT_EQ(DosSetCurrentDirectory("Q:\\nothere"), DOSERR_PATH_NOT_FOUND);
    // A file is no directory, and it gives the same code as a missing name.
    EXPECT_EQ(DosSetCurrentDirectory("Q:\\data\\drink.sc"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(fs::current_path(), root_ / "Data") << "a failed change leaves the directory";
    // "Q:\Data" needs 8 bytes with its terminator. In 4 the call must fail and store an empty
    // string, not a cut-off path.
    char tiny[4];
    EXPECT_NE(DosGetCurrentDirectory(tiny, sizeof tiny), DOSERR_NONE);
    EXPECT_STREQ(tiny, "");
}

TEST_F(DosPaths, ARootedPathStartsAtTheRootOfTheCurrentDrive) {
    // This test has not moved onto Q:, so rooted names without a letter follow the mapping of C:.
    ASSERT_TRUE(PlatformSetDrive('C', root_.c_str()));
    EXPECT_EQ(Host("\\data\\drink.sc"), Under("Data/Drink.SC"));
    EXPECT_EQ(Host("/Data/SUB"), Under("Data/sub"));
    EXPECT_EQ(Host("\\..\\..\\mix\\ABC"), Under("Mix/ABC"));
    EXPECT_EQ(Host("C:\\"), root_.string());

    // By default every drive is the host root, so host paths work as DOS paths.
    ASSERT_TRUE(PlatformSetDrive('C', nullptr));
    EXPECT_EQ(Host(root_.string() + "/data/DRINK.SC"), Under("Data/Drink.SC"));
    // Turns the host path into DOS form, so that /tmp/x becomes C:\tmp\x, and checks that it leads
    // back to the same folder.
    std::string dosForm = "C:" + root_.string() + "\\DATA";
    for (char& ch : dosForm) {
        if (ch == '/') ch = '\\';
    }
    EXPECT_EQ(Host(dosForm), Under("Data"));
}

TEST_F(DosPaths, InvalidPathsAndDrivesFailCleanly) {
    // The text put in beforehand must be gone at the end, because a failing call stores an empty
    // string and leaves no old path to be used by mistake.
    char buffer[64] = "unchanged";
    EXPECT_EQ(PlatformHostPath(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(PlatformHostPath("", buffer, sizeof buffer), 0u);
    EXPECT_EQ(PlatformHostPath("1:\\x", buffer, sizeof buffer), 0u);
    EXPECT_EQ(PlatformHostPath("Q:\\data", nullptr, 10), 0u);
    EXPECT_EQ(PlatformHostPath(std::string(4000, 'a').c_str(), buffer, sizeof buffer), 0u) << "too long for the buffer";
    EXPECT_STREQ(buffer, "");

    DOSFILE file = 99;
    EXPECT_EQ(DosOpen("1:\\x", DOS_OPEN_READ, &file), DOSERR_INVALID_DRIVE);
    EXPECT_EQ(file, 0);
    EXPECT_FALSE(PlatformSetDrive('1', "/"));
    EXPECT_FALSE(PlatformSetDrive('Q', ""));
    // Maps the drive to the folder it already had, so the fixture's cleanup still applies.
    EXPECT_TRUE(PlatformSetDrive('q', root_.c_str())) << "letters in either case";
}

TEST_F(DosPaths, OemNamesAreUtf8OnTheHost) {
    // 0x82 é, 0x90 É, 0x84 ä, 0x8E Ä, 0x81 ü in code page 437.
    const std::string file = Under("caf\xC3\xA9/\xC3\x84rger.txt");
    // One OEM byte becomes two bytes in UTF-8: 0x82 turns into C3 A9. Names therefore have to be
    // converted before they are compared with host names.
    EXPECT_EQ(Host("Q:\\caf\x82\\\x8Erger.txt"), file);
    EXPECT_EQ(Host("Q:\\CAF\x90\\\x84RGER.TXT"), file) << "accented letters fold too";

    DOSFILE created = 0;
    // The literal is split because b is a hex digit and would otherwise become part of the escape.
    ASSERT_EQ(DosCreate("Q:\\\x81" "ber.txt", &created), DOSERR_NONE);
    DosClose(created);
    EXPECT_TRUE(fs::exists(root_ / "\xC3\xBC" "ber.txt"));

    ASSERT_EQ(DosSetCurrentDirectory("Q:\\CAF\x90"), DOSERR_NONE);
    char current[512];
    ASSERT_EQ(DosGetCurrentDirectory(current, sizeof current), DOSERR_NONE);
    // The folder was entered as CAF with a capital accented letter, 0x90, but it reads back with
    // the host's small one, 0x82.
    EXPECT_STREQ(current, "Q:\\caf\x82");

    // A host name with no OEM form reads back with '?'.
    fs::create_directories(root_ / "\xE6\x97\xA5\xE6\x9C\xAC");
    // The directory is changed through the host and not through a DOS call, so the getter has to
    // derive its answer from the real working directory. Each of the two characters takes three
    // bytes in UTF-8 but gives just one '?'.
    fs::current_path(root_ / "\xE6\x97\xA5\xE6\x9C\xAC");
    ASSERT_EQ(DosGetCurrentDirectory(current, sizeof current), DOSERR_NONE);
    EXPECT_STREQ(current, "Q:\\??");
}

TEST_F(DosPaths, CreatesThroughAMixedCaseSpellingOfExistingFolders) {
    DOSFILE file = 0;
    // The existing folders are matched to Data/sub, while the new last name is created exactly as
    // written.
    ASSERT_EQ(DosCreate("Q:\\DATA\\SUB\\NEW.DAT", &file), DOSERR_NONE);
    DosClose(file);
    EXPECT_TRUE(fs::exists(root_ / "Data" / "sub" / "NEW.DAT"));
    EXPECT_FALSE(fs::exists(root_ / "DATA")) << "no second folder";

    // Creating an existing file under another spelling truncates that file.
    ASSERT_EQ(DosCreate("Q:\\data\\DRINK.SC", &file), DOSERR_NONE);
    DosClose(file);
    EXPECT_EQ(fs::file_size(root_ / "Data" / "Drink.SC"), 0u);
    EXPECT_FALSE(fs::exists(root_ / "Data" / "DRINK.SC"));

    EXPECT_EQ(DosMakeDirectory("Q:\\DATA\\Sub2"), DOSERR_NONE);
    EXPECT_TRUE(fs::is_directory(root_ / "Data" / "Sub2"));
    // The name differs from Sub2 only in case, so it counts as existing and no second folder
    // appears.
    EXPECT_EQ(DosMakeDirectory("Q:\\data\\SUB2"), DOSERR_FILE_EXISTS);
    // Only the last component is created; a missing parent is an error.
    EXPECT_EQ(DosMakeDirectory("Q:\\none\\deeper"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosMakeDirectory(nullptr), DOSERR_PATH_NOT_FOUND);
}

TEST_F(DosPaths, TellsFilesFromDirectories) {
    // Neither answer is true for a missing name, nor for a path that runs through a file as if it
    // were a folder.
    const struct {
        const char* dos;
        bool file;
        bool directory;
    } cases[] = {
        {"Q:\\data\\drink.sc", true, false},
        {"Q:\\DATA", false, true},
        {"Q:\\", false, true},
        {"Q:\\data\\missing", false, false},
        {"Q:\\data\\drink.sc\\x", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DosFileExists(c.dos), c.file) << c.dos;
        EXPECT_EQ(DosDirectoryExists(c.dos), c.directory) << c.dos;
    }
    EXPECT_FALSE(DosFileExists(nullptr));
    EXPECT_FALSE(DosDirectoryExists(nullptr));
}

// The drive table reads VN_DRIVE_<letter> once, at first use; a fresh
// process (the death-test child re-runs this test alone) shows that.
TEST(DosDriveEnvironment, DriveVariablesAreReadAtFirstUse) {
    // This style starts the test program afresh for the child. A plain fork would copy a drive
    // table that earlier tests may already have filled, and the variable would then be ignored.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child inherits the folder made by the parent.
    const char* inherited = std::getenv("VN_TEST_DRIVE_PROBE");
    // The child runs this body from the top, so without the inherited variable it would make a
    // second folder and compare against the wrong one.
    const fs::path dir = inherited ? fs::path(inherited) : MakeTempDir("vn_drive_env_");
    ASSERT_FALSE(dir.empty());
    if (!inherited) {
        Touch(dir / "Probe.txt");
        setenv("VN_TEST_DRIVE_PROBE", dir.c_str(), 1);
        // Must be set before the child starts, because the child gets its environment from this
        // process.
        setenv("VN_DRIVE_P", dir.c_str(), 1);
    }
    const std::string expected = (dir / "Probe.txt").string();
    // The comparison runs in the child and returns as its exit code. _Exit ends the child there,
    // so the cleanup below is left to the parent.
    EXPECT_EXIT(std::_Exit(Host("P:\\PROBE.TXT") == expected ? 0 : 1), ::testing::ExitedWithCode(0), "");
    unsetenv("VN_DRIVE_P");
    unsetenv("VN_TEST_DRIVE_PROBE");
    fs::remove_all(dir);
}

}  // namespace
