// Catalogs after they are written: load (and sharing between sessions),
// open (data files made, pending files committed), close, unload, DB_EXIT,
// the table and index paths and where the files end up.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>
#include <win/kernel.h>
#include <win/user.h>

#include <string>
#include <vector>

#include "catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/schema_rules.h"
#include "engine/core/table_def.h"

namespace vn::engine::testing {
namespace {

// Byte sizes of the two table entries in the written standard catalog, which follow each other:
// "Drink" from offset 118 to 970, "Glass" from 970 to 1369. They depend on the columns, keys and
// index that WriteStandardCatalog defines, so a change there can shift both the sizes and the
// offsets.
constexpr std::size_t kStandardDrinkEntrySize = 852;
constexpr std::size_t kStandardGlassEntrySize = 399;

// The log is a function-local static because a window procedure is a plain function with no
// fixture to write to. It outlives a single test, so a test must clear it before the calls it
// wants to observe.
std::vector<UINT>& NotifyLog() {
    static std::vector<UINT> log;
    return log;
}

// Records notifications in arrival order, and just those from DBN_BUSY to DBN_DONE with wParam 0
// and lParam -1; a message with other parameters is not logged and so shows up as a missing entry.
// Every message, logged or not, still goes to DefWindowProc, which window creation and destruction
// rely on.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= DBN_BUSY && message <= DBN_DONE && wParam == 0 && lParam == -1)
        NotifyLog().push_back(message);
    return DefWindowProc(window, message, wParam, lParam);
}

// Each test starts with the standard catalog file on disk but not loaded in the session, so it
// must call Load before it uses Catalog(). Names are passed in differing case ("BAR", "bar",
// "Bar") on purpose, since lookups are expected to ignore case.
class LifecycleTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        path_ = folder().Dos("bar.sc");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // catalog file that was not written.
        ASSERT_TRUE(WriteStandardCatalog(path_)) << TakeErrors();
    }

    const std::string& path() const { return path_; }
    int16_t Load(UserHandle user) { return DB_LOADCATALOG(user, "BAR", path_.c_str()); }
    CatalogHandle Bar() const { return FindLoadedCatalog("bar"); }
    // Looks the catalog up again on each call, so it holds no pointer across an unload. The result
    // is dereferenced at once, which makes a loaded "BAR" a precondition.
    CatalogRecord& Catalog() { return *LockCatalog(Bar()); }

    // The catalog entry of a table inside the standard catalog file.
    Bytes EntryInCatalogFile(std::size_t at, std::size_t size) {
        Bytes file = ReadBytes(folder().Host("bar.sc"));
        return Bytes(file.begin() + static_cast<long>(at),
                     file.begin() + static_cast<long>(at + size));
    }

    // Files of the folder whose names begin with "@@@VN@@@".
    std::vector<std::string> TemporaryFiles(const fs::path& where) {
        // The search is recursive, so a temporary file left in a subfolder such as a table path is
        // found too.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(where))
            if (entry.path().filename().string().starts_with("@@@VN@@@"))
                names.push_back(entry.path().string());
        return names;
    }

private:
    std::string path_;
};

// ---- Load and sharing ----------------------------------------------------------

TEST_F(LifecycleTest, LoadRulesHaveTheirMessagesAndNoClosingLine) {
    struct Case {
        const char* name;
        const char* path;
        std::string message;
    };
    // The cases keep raw pointers from p.c_str(), so this string has to outlive the vector and
    // stay unchanged.
    const std::string p = path();
    // Order of the checks matters here: the second case lacks both name and path and must get the
    // path message. A null name and an empty name have different messages, and "BARBARBAR" is one
    // character over the limit of 8.
    const std::vector<Case> cases = {
        {"BAR", nullptr, "Attempt to load a catalog without supplying the catalog file name."},
        {nullptr, "", "Attempt to load a catalog without supplying the catalog file name."},
        {nullptr, p.c_str(), "Name of the Catalog has not been specified."},
        {"", p.c_str(),
         "Catalog name must be at least 1 and not more than 8 characters in length."},
        {"BARBARBAR", p.c_str(),
         "Catalog name must be at least 1 and not more than 8 characters in length."},
        {"B*R", p.c_str(), "Catalog name must contain only valid DOS file-name characters."},
        {"PUB", p.c_str(),
         "The file \"" + p + "\" does not contain the system catalog for \"PUB\"."},
    };
    HCURSOR before = GetCursor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_LOADCATALOG(user(), c.name, c.path), 0);
        // The whole text is compared, so an added "Error in ..." line, as the other calls produce,
        // would fail the test. TakeErrors also clears the text, so each case starts empty.
        EXPECT_EQ(TakeErrors(), c.message);
        EXPECT_EQ(Session(user()).loadedCatalogs.Count(), 0);
    }
    // None of the refused loads may leave a changed cursor behind, including the last one, which
    // gets as far as looking for "PUB" in the file.
    EXPECT_EQ(GetCursor(), before);
}

TEST_F(LifecycleTest, LoadingTwiceInOneSessionIsRefused) {
    ASSERT_EQ(Load(user()), 1) << TakeErrors();
    // The path names a file that does not exist, yet the message is about the duplicate name: the
    // duplicate is reported before any trouble with the file.
    EXPECT_EQ(DB_LOADCATALOG(user(), "bar", "elsewhere.sc"), 0);
    EXPECT_EQ(TakeErrors(), "Catalog \"bar\" is already loaded.");
    EXPECT_EQ(Session(user()).loadedCatalogs.Count(), 1);
}

TEST_F(LifecycleTest, ASecondSessionSharesTheLoadedCatalogWithoutReadingTheFile) {
    ASSERT_EQ(Load(user()), 1) << TakeErrors();
    // With the file gone and a wrong path given below, the second load can succeed only by using
    // the catalog already in memory.
    fs::remove(folder().Host("bar.sc"));
    UserHandle other = Start("Other");
    DB_ENABLEERRORHANDLING(other, 0);
    EXPECT_EQ(DB_LOADCATALOG(other, "Bar", "nowhere.sc"), 1) << TakeErrors(other);
    EXPECT_EQ(Session(other).loadedCatalogs.Get(1), Session(user()).loadedCatalogs.Get(1));
}

TEST_F(LifecycleTest, ExitOfOneSessionKeepsTheCatalogForTheOther) {
    // Baseline of live global blocks before the first load. The count must return to it once the
    // last session has let go, which shows that sharing leaks nothing.
    DWORD blocks = PlatformGlobalLiveCount();
    ASSERT_EQ(Load(user()), 1) << TakeErrors();
    UserHandle other = DB_INIT("Other", 0);
    ASSERT_NE(other, 0);
    ASSERT_EQ(Load(other), 1);
    DB_EXIT(other);
    ASSERT_NE(Bar(), 0);
    EXPECT_EQ(Catalog().tables.Count(), 2);
    EXPECT_EQ(Catalog().TableAt(1)->name, "Drink");

    // Loaded by the other session only, the catalog goes with it.
    other = DB_INIT("Other", 0);
    ASSERT_NE(other, 0);
    ASSERT_EQ(Load(other), 1);
    // Unloading drops this session's hold only. The other session still has the catalog, so it
    // stays findable until that session exits below.
    EXPECT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 1) << TakeErrors();
    EXPECT_NE(Bar(), 0);
    DB_EXIT(other);
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(PlatformGlobalLiveCount(), blocks);
}

TEST_F(LifecycleTest, UnloadTakesTheCatalogOutOfTheSession) {
    EXPECT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Catalog \"BAR\" does not exist or is not open.",
                                    "Error in \"DB_UnloadCatalog\"."}));
    // Taken after the refused unload, so the comparison covers exactly one load and unload pair.
    DWORD blocks = PlatformGlobalLiveCount();
    ASSERT_EQ(Load(user()), 1);
    EXPECT_EQ(DB_UNLOADCATALOG(user(), "bar"), 1);
    EXPECT_EQ(Session(user()).loadedCatalogs.Count(), 0);
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(PlatformGlobalLiveCount(), blocks);
    EXPECT_EQ(Load(user()), 1) << TakeErrors();
}

// ---- Open and close --------------------------------------------------------------

TEST_F(LifecycleTest, OpenCreatesMissingDataFilesWithTheirHeader) {
    ASSERT_EQ(Load(user()), 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "CatalogOpenRecorder";
    RegisterClass(&wc);
    HWND recorder = CreateWindow("CatalogOpenRecorder", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(recorder, 0);
    DB_SETNOTIFYWINDOW(user(), recorder);
    // Discards whatever was logged earlier, so that the comparison below sees just the messages of
    // the open.
    NotifyLog().clear();

    ASSERT_EQ(DB_OPENCATALOG(user(), "bar"), 1) << TakeErrors();
    EXPECT_TRUE(Catalog().open);
    // One busy and done pair covers the whole open, although two data files are created.
    EXPECT_EQ(NotifyLog(), (std::vector<UINT>{DBN_BUSY, DBN_DONE}));
    struct Table {
        const char* file;
        std::size_t entryAt;
        std::size_t entrySize;
    };
    // A new data file is a 10-byte header followed by a copy of the table's catalog entry. For
    // "drink.dat" that is 10 + 852 = 862 bytes, for "glass.dat" 10 + 399 = 409.
    for (const Table& t :
         {Table{"drink.dat", 118, kStandardDrinkEntrySize},
          Table{"glass.dat", 118 + kStandardDrinkEntrySize, kStandardGlassEntrySize}}) {
        SCOPED_TRACE(t.file);
        Bytes data = ReadBytes(folder().Host(t.file));
        ASSERT_EQ(data.size(), 10 + t.entrySize);
        Bytes header(10, 0);
        // Bytes 8 and 9 hold the offset where the header area ends, low byte first: 862 is 0x035E,
        // stored as 5E 03. The other eight bytes of a fresh file are zero.
        PutLe16(header, 8, static_cast<uint16_t>(10 + t.entrySize));
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 10), header);
        EXPECT_EQ(Bytes(data.begin() + 10, data.end()), EntryInCatalogFile(t.entryAt, t.entrySize));
    }
    // The header image in memory must agree with the file. The shift binds tighter than the
    // bitwise or, so this reads 0x5E | 0x0300 = 862.
    EXPECT_EQ(Catalog().TableAt(1)->headerImage[8] | Catalog().TableAt(1)->headerImage[9] << 8,
              static_cast<int>(10 + kStandardDrinkEntrySize));
    EXPECT_TRUE(TemporaryFiles(folder().Path()).empty());

    // A second open changes nothing.
    WriteBytes(folder().Host("drink.dat"), {1, 2, 3});
    NotifyLog().clear();
    EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 1);
    // Three bytes are too short for a valid header, so their survival together with a successful
    // return shows that the second open did not touch the file.
    EXPECT_EQ(ReadBytes(folder().Host("drink.dat")), Bytes({1, 2, 3}));
    EXPECT_TRUE(NotifyLog().empty());
    // Gives the session its own window back before the recorder is destroyed, so that it does not
    // keep a handle to a dead window.
    DB_SETNOTIFYWINDOW(user(), Session(user()).ownNotifyWindow);
    DestroyWindow(recorder);
}

TEST_F(LifecycleTest, OpenRefusesUnloadedCatalogsAndOtherUsersOpenCatalogs) {
    EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Catalog \"BAR\" has not been loaded.", "Error in \"DB_OpenCatalog\"."}));
    ASSERT_EQ(Load(user()), 1);
    ASSERT_EQ(DB_OPENCATALOG(user(), "BAR"), 1);
    UserHandle other = Start("Other");
    DB_ENABLEERRORHANDLING(other, 0);
    // This session has not loaded "BAR", yet the message is the one for a catalog in use, not the
    // "has not been loaded" seen above. After its own load, the same call succeeds.
    EXPECT_EQ(DB_OPENCATALOG(other, "BAR"), 0);
    EXPECT_EQ(TakeErrors(other),
              Joined({"Catalog \"BAR\" is already open and in use by another user.",
                      "Error in \"DB_OpenCatalog\"."}));
    ASSERT_EQ(Load(other), 1);
    EXPECT_EQ(DB_OPENCATALOG(other, "BAR"), 1);
}

TEST_F(LifecycleTest, CloseChecksAndLeavesTheCatalogOpen) {
    EXPECT_EQ(DB_CLOSECATALOG(user(), "BAR"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Catalog \"BAR\" has not been loaded.", "Error in \"DB_CloseCatalog\"."}));
    ASSERT_EQ(Load(user()), 1);
    EXPECT_EQ(DB_CLOSECATALOG(user(), "BAR"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Catalog \"BAR\" is not open.", "Error in \"DB_CloseCatalog\"."}));
    ASSERT_EQ(DB_OPENCATALOG(user(), "BAR"), 1);
    EXPECT_EQ(DB_CLOSECATALOG(user(), "bar"), 1);
    // Close reports success but the open flag stays set, so the next open takes the already-open
    // route and returns 1.
    EXPECT_TRUE(Catalog().open);
    EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 1);
}

TEST_F(LifecycleTest, AFailedCommitDeletesTheTemporaryFilesAfterIt) {
    ASSERT_EQ(Load(user()), 1);
    // The second rename fails: drink.dat is committed, glass.dat is not.
    PlatformDosInjectFault(DOS_FAULT_RENAME, 2, 0);
    EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 0);
    // Faults are cleared before the retry below, which needs its rename to work.
    PlatformDosClearFaults();
    EXPECT_EQ(TakeErrors(),
              Joined({"Error opening the catalog \"BAR\".", "Could not open system catalog.",
                      "Error in \"DB_OpenCatalog\"."}));
    // A partly committed open counts as not open, even though "drink.dat" now exists. The retry
    // therefore has to accept the existing file and create just the missing one.
    EXPECT_FALSE(Catalog().open);
    EXPECT_TRUE(fs::exists(folder().Host("drink.dat")));
    EXPECT_FALSE(fs::exists(folder().Host("glass.dat")));
    EXPECT_TRUE(TemporaryFiles(folder().Path()).empty());
    // The open can be retried.
    EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
    EXPECT_TRUE(fs::exists(folder().Host("glass.dat")));
}

TEST_F(LifecycleTest, ATableThatFailsCommitsNothing) {
    ASSERT_EQ(Load(user()), 1);
    // drink.dat is missing (a pending file); glass.dat is damaged (a header
    // size below 10).
    Bytes damaged(10, 0);
    // Low byte of the header size at offset 8, giving 5.
    damaged[8] = 5;
    WriteBytes(folder().Host("glass.dat"), damaged);
    EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 0);
    std::string errors = TakeErrors();
    EXPECT_TRUE(errors.ends_with(
        Joined({"Could not open system catalog.", "Error in \"DB_OpenCatalog\"."})))
        << errors;
    EXPECT_FALSE(Catalog().open);
    // Data files are first made under temporary names and renamed once every table has passed, so
    // the failure of "Glass" also keeps "drink.dat" from appearing.
    EXPECT_FALSE(fs::exists(folder().Host("drink.dat")));
    EXPECT_EQ(ReadBytes(folder().Host("glass.dat")), damaged);
    EXPECT_TRUE(TemporaryFiles(folder().Path()).empty());
}

// ---- Paths -------------------------------------------------------------------------

TEST_F(LifecycleTest, PathsAreSetBetweenLoadAndOpen) {
    EXPECT_EQ(DB_SETTABLEPATH(user(), "Drink", "x"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"The table \"Drink\" does not exist in any loaded catalog.",
                                    "Error in \"DB_SetTablePath\"."}));
    ASSERT_EQ(Load(user()), 1);
    fs::create_directory(folder().Host("data"));
    fs::create_directory(folder().Host("index"));
    const std::string data = folder().Dos("data");
    ASSERT_EQ(DB_SETTABLEPATH(user(), "drink", data.c_str()), 1) << TakeErrors();
    // This path already ends in a backslash and gets no second one, while the table path above
    // gains one. The ".." part is kept as written, not resolved.
    ASSERT_EQ(DB_SETINDEXPATH(user(), "DRINK", (data + "\\..\\index\\").c_str()), 1);
    const TableDef& drink = *Catalog().TableAt(1);
    EXPECT_EQ(drink.tablePath, data + "\\");
    EXPECT_EQ(DataFilePath(drink), data + "\\drink.dat");
    EXPECT_EQ(IndexFilePath(drink, 2), data + "\\..\\index\\drink.002");
    const TableDef& glass = *Catalog().TableAt(2);
    // "Glass" was given no path of its own, so its files fall back to the directory of the catalog
    // file. The index number becomes a three-digit extension, such as 1 to ".001".
    EXPECT_EQ(DataFilePath(glass), folder().Dos("glass.dat"));
    EXPECT_EQ(IndexFilePath(glass, 1), folder().Dos("glass.001"));

    ASSERT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
    EXPECT_TRUE(fs::exists(folder().Host("data/drink.dat")));
    EXPECT_FALSE(fs::exists(folder().Host("drink.dat")));

    EXPECT_EQ(DB_SETTABLEPATH(user(), "Drink", data.c_str()), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Table \"Drink\" - table paths should be set before the catalog is opened.",
                      "Error in \"DB_SetTablePath\"."}));
    EXPECT_EQ(DB_SETINDEXPATH(user(), "Drink", data.c_str()), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Table \"Drink\" - index paths should be set before the catalog is opened.",
                      "Error in \"DB_SetIndexPath\"."}));
    EXPECT_EQ(DB_SETTABLEPATHALL(user(), "BAR", data.c_str()), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Catalog \"BAR\" - paths must be set after the catalog has been loaded and "
                      "before the catalog has been opened.",
                      "Error in \"DB_SetTablePathAll\"."}));
}

TEST_F(LifecycleTest, PathsForAllTablesStopAtADerivedTable) {
    EXPECT_EQ(DB_SETINDEXPATHALL(user(), "BAR", "x"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"The catalog \"BAR\" has not been loaded.",
                                    "Error in \"DB_SetIndexPathAll\"."}));
    ASSERT_EQ(Load(user()), 1);
    ASSERT_NE(DefineDerivedTableFromText(Session(user()), Catalog(), "Cheap", "Drink"), nullptr);
    // Defined after the derived table, so it comes fourth and shows whether the loop goes on past
    // the failure.
    TableDef* late = DefineTable(Session(user()), Catalog(), "Late", "late.dat", "late", 1);
    ASSERT_NE(late, nullptr);

    EXPECT_EQ(DB_SETTABLEPATHALL(user(), "bar", "D:\\DATA"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Table \"Cheap\" - you are not allowed to set a path for a derived table.",
                      "Error in \"DB_SetTablePathAll\"."}));
    // Tables before the derived one keep the new path: the call stops at "Cheap" without undoing
    // its earlier work, and "Late" is never reached.
    EXPECT_EQ(Catalog().TableAt(1)->tablePath, "D:\\DATA\\");
    EXPECT_EQ(Catalog().TableAt(2)->tablePath, "D:\\DATA\\");
    EXPECT_EQ(late->tablePath, "");
    EXPECT_EQ(DB_SETINDEXPATH(user(), "cheap", "x"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Table \"cheap\" - you are not allowed to set a path for a derived table.",
                      "Error in \"DB_SetIndexPath\"."}));
    // An empty directory is the root.
    EXPECT_EQ(DB_SETINDEXPATH(user(), "Late", ""), 1);
    EXPECT_EQ(late->indexPath, "\\");
}

// A catalog path without a directory: the data files go to the root of the
// current drive. Drive C is mapped onto the scratch folder for the test and
// the current directory is a folder inside it.
TEST_F(CatalogTest, ACatalogPathWithoutADirectoryPutsDataFilesAtTheRoot) {
    // The current directory belongs to the whole process, so it is saved here and put back before
    // the final checks.
    fs::path previous = fs::current_path();
    fs::create_directory(folder().Host("work"));
    ASSERT_TRUE(PlatformSetDrive('C', folder().Path().c_str()));
    fs::current_path(folder().Host("work"));

    bool written = WriteStandardCatalog("bar.sc");
    EXPECT_TRUE(written) << TakeErrors();
    EXPECT_EQ(DB_LOADCATALOG(user(), "BAR", "bar.sc"), 1) << TakeErrors();
    CatalogRecord* catalog = LockCatalog(FindLoadedCatalog("BAR"));
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->directory, "");
    EXPECT_EQ(DataFilePath(*catalog->TableAt(1)), "\\drink.dat");
    EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
    // Results are gathered into variables while the mapping and current directory are still in
    // place, and are checked after both have been reset. A failed expectation then cannot disturb
    // the cleanup.
    bool atRoot = fs::exists(folder().Host("drink.dat")) && fs::exists(folder().Host("glass.dat"));
    // The catalog file itself follows the current directory, unlike the data files, which go to
    // the root.
    bool inWork = fs::exists(folder().Host("work/bar.sc"));

    fs::current_path(previous);
    PlatformSetDrive('C', nullptr);
    EXPECT_TRUE(atRoot);
    EXPECT_TRUE(inWork);
}

}  // namespace
}  // namespace vn::engine::testing
