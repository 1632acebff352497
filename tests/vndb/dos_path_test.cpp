#include "tools/vndb/dos_path.h"

#include <gtest/gtest.h>

namespace vndb {
namespace {

// Every drive at "/", as the platform starts by default.
std::string AllAtRoot(char) { return "/"; }

// D at /mnt/data, E relative to the current directory, the rest at "/".
std::string Mapped(char letter) {
    // Ends in a slash, unlike the folder OnlyD gives for D; either form must convert without a
    // doubled or missing separator.
    if (letter == 'D') return "/mnt/data/";
    if (letter == 'E') return "shared";
    return "/";
}

// Only D is mapped, to a folder the others do not reach.
std::string OnlyD(char letter) { return letter == 'D' ? "/mnt/data" : "/nowhere"; }

struct PathCase {
    const char* given;
    std::string (*drives)(char);
    const char* dosPath;
};

class DosPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(DosPathTest, ConvertsLinuxPaths) {
    DosPathResult result = ToDosPath(GetParam().given, "/home/ann/work", GetParam().drives);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.path, GetParam().dosPath);
}

// Where several drives reach a path, the deeper folder wins: /mnt/data/cat/drink.sc also lies
// under C's "/" but becomes D:\cat\drink.sc. Folders match by whole names, so /mnt/database stays
// on C. Four ".." from the three-level /home/ann/work stop at the root and give C:\x.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosPathTest,
    testing::Values(PathCase{"/srv/bar/drink.sc", AllAtRoot, "C:\\srv\\bar\\drink.sc"},
                    PathCase{"drink.sc", AllAtRoot, "C:\\home\\ann\\work\\drink.sc"},
                    PathCase{"./data/../drink.sc", AllAtRoot, "C:\\home\\ann\\work\\drink.sc"},
                    PathCase{"../../../../x", AllAtRoot, "C:\\x"},
                    PathCase{"/srv//bar/./t.txt", AllAtRoot, "C:\\srv\\bar\\t.txt"},
                    PathCase{"/", AllAtRoot, "C:\\"},
                    PathCase{"/mnt/data/cat/drink.sc", Mapped, "D:\\cat\\drink.sc"},
                    PathCase{"/mnt/data", Mapped, "D:\\"},
                    PathCase{"/mnt/database/x", Mapped, "C:\\mnt\\database\\x"},
                    PathCase{"shared/x", Mapped, "E:\\x"},
                    PathCase{"/mnt/data/a b.txt", OnlyD, "D:\\a b.txt"},
                    // DOS paths pass unchanged.
                    PathCase{"C:\\bar\\drink.sc", AllAtRoot, "C:\\bar\\drink.sc"},
                    PathCase{"d:drink.sc", AllAtRoot, "d:drink.sc"},
                    PathCase{"data\\drink.sc", AllAtRoot, "data\\drink.sc"}));

TEST(DosPathRefusalTest, RefusesWhatTheEngineCannotName) {
    struct Refusal {
        const char* given;
        std::string (*drives)(char);
        const char* reason;
    };
    // The colon in a/b:c doesn't follow a leading drive letter, so the path isn't passed through
    // as a DOS one and is refused.
    const Refusal refusals[] = {
        {"", AllAtRoot, "a file name is needed"},
        {"caf\xc3\xa9.sc", AllAtRoot, "outside printable ASCII"},
        {"tab\there", AllAtRoot, "outside printable ASCII"},
        {"a/b:c", AllAtRoot, "holds a \":\""},
        {"/home/ann/x", OnlyD, "no drive reaches"},
    };
    for (const Refusal& refusal : refusals) {
        DosPathResult result = ToDosPath(refusal.given, "/home/ann/work", refusal.drives);
        EXPECT_EQ(result.path, "") << refusal.given;
        EXPECT_NE(result.error.find(refusal.reason), std::string::npos) << result.error;
    }
}

TEST(DosPathTest, RecognisesDosPaths) {
    // One letter and a colon at the start are enough, and so is a backslash further on; a digit or
    // two letters before the colon are not.
    EXPECT_TRUE(LooksLikeDosPath("C:"));
    EXPECT_TRUE(LooksLikeDosPath("z:\\x"));
    EXPECT_TRUE(LooksLikeDosPath("a\\b"));
    EXPECT_FALSE(LooksLikeDosPath("/a/b"));
    EXPECT_FALSE(LooksLikeDosPath("1:x"));
    EXPECT_FALSE(LooksLikeDosPath("ab:c"));
}

}  // namespace
}  // namespace vndb
