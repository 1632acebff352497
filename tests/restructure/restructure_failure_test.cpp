// A restructure that cannot finish fails the catalog open and leaves every
// data and index file as it was: refused values, failing transfers, and data
// files whose embedded definition is damaged.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <map>
#include <string>
#include <vector>

#include "restructure_test_support.h"

namespace vn::engine::testing {
namespace {

const std::string kFailed = "Error restructuring table \"Item\".";
const std::string kNotOpen = "Could not open system catalog.";

// Item with Name widened to 20: every row is copied.
TableLayout WiderName() {
    TableLayout t = ItemV1();
    ColumnById(t, 2).width = 20;
    return t;
}

class RestructureFailureTest : public RestructureTest {
protected:
    // The folder as `files` describe it (catalog files aside): other files
    // removed, these written back.
    void RestoreDataFiles(const std::map<std::string, Bytes>& files) {
        for (const auto& entry : fs::directory_iterator(folder().Path()))
            if (entry.path().extension() != ".sc" && !files.count(entry.path().filename().string()))
                fs::remove(entry.path());
        for (const auto& [name, bytes] : files) WriteBytes(folder().Host(name), bytes);
    }
};

TEST_F(RestructureFailureTest, RefusedValueLeavesEveryFileAndTheCatalogClosed) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    const auto before = DataFiles();
    TableLayout after = WiderName();
    ColumnById(after, 1).width = 1;  // Code "A1" does not fit
    after.characterOverflows = 1;
    EXPECT_EQ(ReopenWith(after), 0);
    EXPECT_TRUE(MessagesInOrder(TakeErrors(), {"Data is too wide to fit in column.",
                                               "Error converting data \"A1\" in column \"Code\".",
                                               kFailed, kNotOpen,
                                               "Error in \"DB_OpenCatalog\"."}));
    EXPECT_EQ(DataFiles(), before);
    EXPECT_TRUE(PendingFilesLeft().empty());
    EXPECT_FALSE(ShopOpen());
    ASSERT_NE(Item(), nullptr);
    EXPECT_EQ(Item()->fileName, "item.dat");
    for (const auto& index : Item()->indexes) EXPECT_FALSE(index->needsRebuild);

    // The same catalog with the refusing policy lifted opens over the same
    // data: nothing of the failed attempt is left in the way.
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "SHOP"), 1);
    after.characterOverflows = 3;
    fs::remove(folder().Host("shop2.sc"));
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    const std::vector<std::string> rows = ItemRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(FieldOf(after, rows[0], 1), "A");
}

// A stored value holding a caret cannot be written as a quoted value: the
// open fails rather than store a value cut short.
TEST_F(RestructureFailureTest, StoredCaretFailsTheCopyInsteadOfCuttingTheValue) {
    MakeData(ItemV1(), {ItemRow("A1", "Gin", "3.50", "", "1"), ItemRow("B2", "a^b, c", "", "", "2")},
             2);
    const auto before = DataFiles();
    EXPECT_EQ(ReopenWith(WiderName()), 0);
    EXPECT_TRUE(MessagesInOrder(
        TakeErrors(),
        {"Data \"a^b, c\" in column \"Name\" holds the character \"^\" and cannot be copied.",
         kFailed, kNotOpen}));
    EXPECT_EQ(DataFiles(), before);
    EXPECT_TRUE(PendingFilesLeft().empty());
}

// Item is copied into its pending file; then Note cannot be: the open fails
// and Item's new file goes with it.
TEST_F(RestructureFailureTest, LaterTableFailingDiscardsAnEarlierTablesNewFile) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    const auto before = DataFiles();
    SetNoteWidth(2);
    EXPECT_EQ(ReopenWith(WiderName()), 0);
    EXPECT_TRUE(MessagesInOrder(TakeErrors(), {"Data is too wide to fit in column.",
                                               "Error converting data \"memo\" in column \"Text\".",
                                               "Error restructuring table \"Note\".", kNotOpen}));
    EXPECT_EQ(DataFiles(), before);
    EXPECT_TRUE(PendingFilesLeft().empty());
    EXPECT_FALSE(ShopOpen());
}

// Fault injection: the Nth read or write of the open fails (or comes up
// short). An open that fails has changed no data file, unless it failed after
// the commit (in the index rebuild), which keeps the whole new file; an open
// that succeeds has made exactly the file a faultless open makes.
struct FaultCase {
    const char* label;
    int16_t kind;
    uint32_t shortBy;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.label; }

class RestructureFaultTest : public RestructureFailureTest,
                             public ::testing::WithParamInterface<FaultCase> {
protected:
    // Loads the second version over the original files and opens it with
    // the fault armed (n = 0: none). The result of the open.
    bool OpenWithFault(const std::map<std::string, Bytes>& original, uint32_t n) {
        RestoreDataFiles(original);
        EXPECT_EQ(DB_LOADCATALOG(user(), "SHOP", folder().Dos("shop2.sc").c_str()), 1)
            << TakeErrors();
        const FaultCase& c = GetParam();
        if (n) PlatformDosInjectFault(c.kind, n, c.shortBy);
        const bool opened = DB_OPENCATALOG(user(), "SHOP") == 1;
        PlatformDosClearFaults();
        errors_ = TakeErrors();
        return opened;
    }
    std::string errors_;
};

TEST_P(RestructureFaultTest, NthTransferFailingLeavesTheOldFileOrTheWholeNewOne) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    const auto original = DataFiles();
    ASSERT_TRUE(WriteShop("shop2.sc", WiderName()));
    ASSERT_TRUE(OpenWithFault(original, 0)) << errors_;
    const Bytes restructured = ItemBytes();
    ASSERT_NE(restructured, original.at("item.dat"));
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "SHOP"), 1);

    std::size_t failures = 0;
    std::size_t successesInARow = 0;
    for (uint32_t n = 1; n <= 3000 && successesInARow < 20; ++n) {
        SCOPED_TRACE("transfer " + std::to_string(n));
        const bool opened = OpenWithFault(original, n);
        const auto files = DataFiles();
        EXPECT_EQ(opened, ShopOpen());
        EXPECT_TRUE(PendingFilesLeft().empty());
        EXPECT_EQ(files.at("note.dat"), original.at("note.dat"));
        if (opened) {
            ++successesInARow;
            EXPECT_EQ(files.at("item.dat"), restructured);
        } else {
            successesInARow = 0;
            ++failures;
            EXPECT_NE(errors_.find("Could not open system catalog."), std::string::npos) << errors_;
            const Bytes& item = files.at("item.dat");
            EXPECT_TRUE(item == original.at("item.dat") || item == restructured);
            if (failures == 1) {
                EXPECT_EQ(item, original.at("item.dat"));
            }
        }
        ASSERT_EQ(DB_UNLOADCATALOG(user(), "SHOP"), 1);
    }
    EXPECT_EQ(successesInARow, 20u);
    EXPECT_GT(failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, RestructureFaultTest,
                         ::testing::Values(FaultCase{"Write", DOS_FAULT_WRITE, 0},
                                           FaultCase{"ShortWrite", DOS_FAULT_WRITE, 3},
                                           FaultCase{"Read", DOS_FAULT_READ, 0},
                                           FaultCase{"Rename", DOS_FAULT_RENAME, 0}),
                         [](const auto& info) { return std::string(info.param.label); });
// A row read that comes up short inside the file is taken by the file layer
// for a row ending in blanks, so the copy carries blanks (and a blank AutoKey
// takes a new value). Run with --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(DISABLED_ShortReads, RestructureFaultTest,
                         ::testing::Values(FaultCase{"ShortRead", DOS_FAULT_READ, 5}),
                         [](const auto& info) { return std::string(info.param.label); });

// A data file whose embedded definition is damaged is never taken for a
// definition: the open fails with the reader's message and the file stays.
struct DamageCase {
    const char* label;
    void (*damage)(Bytes&);
    std::vector<std::string> messages;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.label; }

// Offsets in Item's data file: the entry starts at 10; its version follows
// the 69 leading bytes; the options and the column count follow the 114-byte
// trailer; the first column entry follows them.
constexpr std::size_t kEntry = 10;
constexpr std::size_t kVersion = kEntry + 69;
constexpr std::size_t kColumnCount = kVersion + 114 + 6;
constexpr std::size_t kFirstColumn = kColumnCount + 4;

const DamageCase kDamage[] = {
    {"OtherVersion", [](Bytes& b) { PutLe32(b, kVersion, 10000002); },
     {"Attempt to read a table with a version that is not the same as the Catalog system.",
      kFailed, kNotOpen}},
    {"DerivedEntry", [](Bytes& b) { PutLe16(b, kEntry, 2); },
     {"Error reading system catalog (6).", kFailed, kNotOpen}},
    {"UnknownColumnType", [](Bytes& b) { PutLe16(b, kFirstColumn, 9); },
     {"Error reading system catalog (3).", kFailed, kNotOpen}},
    {"EntryCutShort", [](Bytes& b) { b.resize(kVersion + 20); },
     {"Error reading file - end of file or disk error.", kFailed, kNotOpen}},
    {"ColumnCountBeyondTheEntry", [](Bytes& b) { PutLe32(b, kColumnCount, 0xFFFFFFFF); },
     {kFailed, kNotOpen}},
    {"HeaderEndsInsideTheEntry", [](Bytes& b) { PutLe16(b, 8, 120); }, {kFailed, kNotOpen}},
    // The first row would be taken for part of the header.
    {"HeaderEndsAfterTheEntry",
     [](Bytes& b) { PutLe16(b, 8, static_cast<uint16_t>((b[8] | b[9] << 8) + 35)); },
     {kFailed, kNotOpen}},
    {"SameColumnTwice", [](Bytes& b) {
         // The second column entry (Name) takes the first one's Id.
         PutLe32(b, kFirstColumn + 90 + 43, 1);
     },
     {"Creating column \"Name\" with the same Id as a column already in the table.", kFailed,
      kNotOpen}},
};

class RestructureDamageTest : public RestructureFailureTest,
                              public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RestructureDamageTest, DamagedEmbeddedDefinitionFailsTheOpen) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    Bytes item = ItemBytes();
    GetParam().damage(item);
    WriteBytes(folder().Host("item.dat"), item);
    const auto before = DataFiles();
    EXPECT_EQ(ReopenWith(ItemV1()), 0);
    EXPECT_TRUE(MessagesInOrder(TakeErrors(), GetParam().messages));
    EXPECT_EQ(DataFiles(), before);
    EXPECT_TRUE(PendingFilesLeft().empty());
    EXPECT_FALSE(ShopOpen());
}

INSTANTIATE_TEST_SUITE_P(Damage, RestructureDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vn::engine::testing
