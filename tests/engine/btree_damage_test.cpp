// Damaged index files and failing disks: every operation fails cleanly with
// a message, never loops, never writes outside the file's pages.
#include <gtest/gtest.h>
#include <win/dos.h>

#include <functional>
#include <string>

#include "btree_test_support.h"

namespace vn::engine::testing {
namespace {

using BtreeDamage = BtreeTest;

// A three-level tree of order 1 over the keys 10..49, and the positions of
// its root and of a leaf.
struct Built {
    TreeFile* tree;
    uint32_t root;
    uint32_t pageSize;
};

class DamagedTree : public BtreeTest {
protected:
    Built Build() {
        TreeFile& t = NewTree(4, true, 1);
        for (int i = 10; i < 50; ++i) EXPECT_TRUE(Add(t, std::to_string(i)));
        return {&t, t.tree->header.rootPosition, t.tree->header.pageSize};
    }
    // Rewrites the file with `change` applied and opens a fresh descriptor
    // on it.
    void Damage(TreeFile& t, const std::function<void(std::string&)>& change) {
        std::string bytes = Bytes(t);
        change(bytes);
        WriteHostFile(t.path, bytes);
        t.damaged = true;
        Btree reopened;
        reopened.keyColumns = t.tree->keyColumns;
        ASSERT_TRUE(OpenBtreeFile(S(), t.path, reopened, 3)) << Errors();
        *t.tree = std::move(reopened);
    }
    // Find, add and delete all fail with `message` among their messages and
    // leave the file's size as it was.
    void ExpectEveryOperationFails(TreeFile& t, const std::string& message) {
        const std::size_t size = Bytes(t).size();
        FindResult r;
        for (const char* action : {"=", ">=", "<", ">"}) {
            EXPECT_FALSE(FindKey(S(), *t.file, *t.tree, action, "12", r)) << action;
            EXPECT_FALSE(r.found);
            Messages messages = TakeMessages();
            EXPECT_NE(std::find(messages.begin(), messages.end(), message), messages.end())
                << action << ": " << ::testing::PrintToString(messages);
        }
        EXPECT_FALSE(Add(t, "11a"));
        Messages added = TakeMessages();
        EXPECT_NE(std::find(added.begin(), added.end(), message), added.end())
            << ::testing::PrintToString(added);
        EXPECT_FALSE(Delete(t, "12"));
        Messages deleted = TakeMessages();
        EXPECT_NE(std::find(deleted.begin(), deleted.end(), message), deleted.end())
            << ::testing::PrintToString(deleted);
        EXPECT_EQ(Bytes(t).size(), size);
    }
};

TEST_F(DamagedTree, AChildPointingBackAtTheRootEndsTheDescent) {
    Built b = Build();
    Damage(*b.tree, [&](std::string& f) { PutLe32(f, b.root + 4, b.root); });
    ExpectEveryOperationFails(*b.tree, "Btree file is damaged.");
}

TEST_F(DamagedTree, AChildLoopBelowTheRootEndsTheDescent) {
    Built b = Build();
    const std::string f = Bytes(*b.tree);
    const uint32_t inner = Le32(f, b.root + 4);
    // The inner page's leftmost child leads back to the inner page itself:
    // the self reference agrees, so only the depth bound stops it.
    Damage(*b.tree, [&](std::string& g) { PutLe32(g, inner + 4, inner); });
    ExpectEveryOperationFails(*b.tree, "Btree file is damaged.");
}

TEST_F(DamagedTree, ChildPointersOutsideThePagesAreRefused) {
    for (int64_t offset : {int64_t(1u << 30), int64_t(0xFFFFFFF0u), int64_t(1), int64_t(-256)}) {
        Built b = Build();
        Damage(*b.tree, [&](std::string& f) {
            uint32_t target = offset == -256 ? 23 : offset == 1 ? b.root + 1 : uint32_t(offset);
            PutLe32(f, b.root + 4, target);
        });
        ExpectEveryOperationFails(*b.tree, "Btree file is damaged.");
    }
}

TEST_F(DamagedTree, ASelfReferenceThatDisagreesIsDamage) {
    Built b = Build();
    const uint32_t inner = Le32(Bytes(*b.tree), b.root + 4);
    Damage(*b.tree, [&](std::string& f) { PutLe32(f, inner, inner + b.pageSize); });
    ExpectEveryOperationFails(*b.tree, "Btree file is damaged.");
}

TEST_F(DamagedTree, AChildThatIsADeletedPageIsNotRead) {
    Built b = Build();
    const uint32_t inner = Le32(Bytes(*b.tree), b.root + 4);
    Damage(*b.tree, [&](std::string& f) { PutLe32(f, inner + 4, 0xFFFFFFFFu); });
    ExpectEveryOperationFails(*b.tree, "Attempt to read a deleted page");
}

TEST_F(DamagedTree, AnInnerPageWithoutAChildStopsTheDescent) {
    Built b = Build();
    Damage(*b.tree, [&](std::string& f) {
        // Entry 1's right child of the root becomes 0.
        PutLe32(f, b.root + 8 + 4, 0);
    });
    FindResult r;
    EXPECT_FALSE(FindKey(S(), *b.tree->file, *b.tree->tree, "=", "49", r));
    EXPECT_EQ(TakeMessages(), Messages{"no key found but not stopped on a leaf page"});
}

// Headers that lie: OpenBtreeFile fails with the damage message, and the
// descriptor refuses finds afterwards.
struct LyingHeader {
    const char* name;
    std::function<void(std::string&)> change;
};

class LyingHeaders : public BtreeTest, public ::testing::WithParamInterface<LyingHeader> {};

TEST_P(LyingHeaders, FailTheOpenCleanly) {
    TreeFile& t = NewTree(8);
    ASSERT_TRUE(Add(t, "GIN"));
    std::string bytes = Bytes(t);
    GetParam().change(bytes);
    WriteHostFile(t.path, bytes);
    t.damaged = true;

    Btree opened;
    opened.keyColumns = t.tree->keyColumns;
    EXPECT_FALSE(OpenBtreeFile(S(), t.path, opened, 3));
    EXPECT_EQ(TakeMessages(), Messages{"Btree file is damaged."});
    FindResult r;
    EXPECT_FALSE(FindKey(S(), *t.file, opened, "=", "GIN", r));
    EXPECT_FALSE(AddKey(S(), *t.file, opened, "RUM", std::vector<uint32_t>{1}));
    EXPECT_FALSE(DeleteKey(S(), *t.file, opened, "GIN"));
    EXPECT_EQ(TakeMessages(), (Messages{"Btree file is damaged.", "Btree file is damaged.",
                                        "Btree file is damaged."}));
    EXPECT_EQ(Bytes(t), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LyingHeaders,
    ::testing::Values(
        LyingHeader{"Magic", [](std::string& f) { f[0] = 0x12; }},
        LyingHeader{"OrderZero", [](std::string& f) { f[4] = 0; }},
        LyingHeader{"OrderTooLarge", [](std::string& f) { f[4] = static_cast<char>(200); }},
        LyingHeader{"WidthTooLarge", [](std::string& f) { f[5] = static_cast<char>(251); }},
        LyingHeader{"WidthOfOtherColumns", [](std::string& f) { f[5] = 9; }},
        LyingHeader{"PageSize", [](std::string& f) { f[6] = 0; }},
        LyingHeader{"RowRefsZero", [](std::string& f) { f[8] = 0; }},
        LyingHeader{"RowRefsHuge", [](std::string& f) { f[8] = 0; f[9] = 0x40; }},
        LyingHeader{"RootOutside", [](std::string& f) { PutLe32(f, 10, 0x7FFFFF00); }},
        LyingHeader{"RootInNames", [](std::string& f) { PutLe32(f, 10, 23); }},
        LyingHeader{"RootUnaligned", [](std::string& f) { PutLe32(f, 10, 257); }},
        LyingHeader{"ColumnCount", [](std::string& f) { f[22] = 2; }},
        LyingHeader{"ColumnArea", [](std::string& f) { f[2] = 0; f[3] = 2; }},
        LyingHeader{"Truncated", [](std::string& f) { f.resize(20); }},
        LyingHeader{"Empty", [](std::string& f) { f.clear(); }},
        LyingHeader{"PageCutShort", [](std::string& f) { f.resize(f.size() - 1); }}),
    [](const ::testing::TestParamInfo<LyingHeader>& info) { return info.param.name; });

// Keys planted where they do not belong: the structural checks of AddKey
// and DeleteKey name the fault, and a failed deletion leaves the header as
// it was. Trees of four-byte keys (order 2, order 1 for the add); the key of
// entry `slot` of one page is replaced: page 0 is the root, 1 its leftmost
// child, 2 its second child.
struct PlantedCase {
    const char* name;
    std::vector<std::string> keys;
    int page;
    uint32_t slot;
    std::string planted;
    bool add;
    std::string key;
    std::string message;
};

class PlantedKeys : public BtreeTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedKeys, AreNamedByTheStructuralChecks) {
    const PlantedCase& c = GetParam();
    TreeFile& t = NewTree(4, true, c.add ? 1 : 2);
    for (const std::string& k : c.keys) ASSERT_TRUE(Add(t, k)) << Errors();
    std::string f = Bytes(t);
    const uint32_t root = t.tree->header.rootPosition;
    const uint32_t page = c.page == 0   ? root
                          : c.page == 1 ? Le32(f, root + 4)
                                        : Le32(f, root + 8 + 4);  // entry 1's right child
    f.replace(page + 8 + (c.slot - 1) * 12, 4, Padded(c.planted, 4));
    WriteHostFile(t.path, f);
    t.damaged = true;

    const bool ok = c.add ? Add(t, c.key) : Delete(t, c.key);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TakeMessages(), Messages{c.message});
    EXPECT_EQ(Bytes(t).substr(0, 23), f.substr(0, 23)) << "the header was rewritten";
}

INSTANTIATE_TEST_SUITE_P(
    Checks, PlantedKeys,
    ::testing::Values(
        // [B D] E [F H]: the leaf before E loses D, so E's predecessor page
        // is short.
        PlantedCase{"ShortPredecessorLeaf", {"B", "D", "F", "H", "E"}, 1, 2, "", false, "E",
                    "\"DeleteKey\" : \"smaller leaf page has underflow\""},
        // [B C D] E [E H]: H leaves, [E] borrows E from its parent.
        PlantedCase{"RotationDuplicate", {"B", "D", "F", "H", "E", "C"}, 2, 1, "E", false, "H",
                    "\"DeleteKey\" : \"underflow page contains a duplicate ancestor key\""},
        // [B E] E [F H]: H leaves, [F] merges into [B E] with E.
        PlantedCase{"MergeDuplicate", {"B", "D", "F", "H", "E"}, 1, 2, "E", false, "H",
                    "\"DeleteKey\" : \"merge - underflow page contains a duplicate ancestor key\""},
        // Order 1: [D] over [A] and [C D]; E splits [C D] and promotes D,
        // which the root holds already.
        PlantedCase{"PromotedDuplicate", {"A", "B", "C", "D"}, 0, 1, "D", true, "E",
                    "Duplicate Key \"D\"."}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return info.param.name; });

TEST_F(BtreeDamage, AMissingFileIsNotFound) {
    Btree tree;
    tree.keyColumns = {{"T.K", 4}};
    EXPECT_FALSE(OpenBtreeFile(S(), PathOf("NOWHERE.001"), tree, 3));
    EXPECT_EQ(TakeMessages(), Messages{"Btree file not found."});
    EXPECT_FALSE(fs::exists(PathOf("NOWHERE.001")));
}

TEST_F(BtreeDamage, ADescriptorNeverBoundRefusesWork) {
    Btree tree;
    tree.keyColumns = {{"T.K", 4}};
    FileRecordPtr file = MakeFileRecord(S(), PathOf("X.001"));
    FindResult r;
    EXPECT_FALSE(FindKey(S(), *file, tree, "=", "A", r));
    EXPECT_EQ(TakeMessages(), Messages{"Btree file is damaged."});
}

// The head of the deleted-page chain is a live page: taking it would
// overwrite that page. The message is given, the chain dropped and the
// file grows instead.
TEST_F(BtreeDamage, AChainHeadThatIsNotADeletedPageIsAbandoned) {
    TreeFile& t = NewTree(4, true, 1);
    for (int i = 10; i < 30; ++i) ASSERT_TRUE(Add(t, std::to_string(i)));
    const uint32_t live = t.tree->header.rootPosition;
    t.tree->header.firstDeleted = live;  // as a damaged header would say
    const std::string before = Bytes(t);
    const std::string rootBefore = before.substr(live, t.tree->header.pageSize);

    // Add until a page is taken.
    int added = 30;
    while (Bytes(t).size() == before.size() && added < 200)
        ASSERT_TRUE(Add(t, std::to_string(added++))) << Errors();
    EXPECT_EQ(TakeMessages(), Messages{"First deleted page is not a deleted page"});
    EXPECT_EQ(t.tree->header.firstDeleted, 0u);
    EXPECT_GT(Bytes(t).size(), before.size());
    EXPECT_EQ(Check(t), Problems{});
    std::vector<std::string> keys;
    for (int i = 10; i < added; ++i) keys.push_back(Padded(std::to_string(i), 4));
    EXPECT_EQ(AllKeys(t), keys);
}

TEST_F(BtreeDamage, AChainHeadOutsideTheFileIsAbandoned) {
    TreeFile& t = NewTree(4, true, 1);
    t.tree->header.firstDeleted = 0x7FFFFFF0;
    for (const char* k : {"A", "B", "C"}) ASSERT_TRUE(Add(t, k)) << Errors();
    EXPECT_EQ(TakeMessages(), Messages{"First deleted page is not a deleted page"});
    EXPECT_EQ(Check(t), Problems{});
}

// Fault injection: the nth write (or read) of the disk fails. Trees of
// order 1 (two keys a page): A B C D give the root [B] over [A] and [C D];
// A B C give [B] over [A] and [C].
struct FaultCase {
    const char* name;
    int16_t kind;
    uint32_t nth;
    uint32_t shortBy;
    std::vector<std::string> keys;
    enum Operation { kAdd, kDelete, kFind } operation;
    std::string key;
    Messages messages;
};

class BtreeFaults : public BtreeTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BtreeFaults, GiveTheFileLayerMessageAndFail) {
    const FaultCase& c = GetParam();
    TreeFile& t = NewTree(4, true, 1);
    for (const std::string& k : c.keys) ASSERT_TRUE(Add(t, k)) << Errors();
    ASSERT_TRUE(t.file->Open());
    PlatformDosInjectFault(c.kind, c.nth, c.shortBy);
    bool ok = false;
    FindResult r;
    switch (c.operation) {
    case FaultCase::kAdd: ok = Add(t, c.key); break;
    case FaultCase::kDelete: ok = Delete(t, c.key); break;
    case FaultCase::kFind: ok = FindKey(S(), *t.file, *t.tree, "=", c.key, r); break;
    }
    PlatformDosClearFaults();
    EXPECT_FALSE(ok);
    EXPECT_EQ(TakeMessages(), c.messages);
    // Whatever was written, the file still ends on a page boundary.
    t.damaged = true;
    EXPECT_EQ(Bytes(t).size() % t.tree->header.pageSize, 256u % t.tree->header.pageSize);
}

const Messages kPageWrite = {"File write error.", "File error writing to Btree."};
const std::vector<std::string> kFour = {"A", "B", "C", "D"};
const std::vector<std::string> kThree = {"A", "B", "C"};

INSTANTIATE_TEST_SUITE_P(
    Transfers, BtreeFaults,
    ::testing::Values(
        // [A] takes AA: the page, then the header.
        FaultCase{"AddPage", DOS_FAULT_WRITE, 1, 0, kFour, FaultCase::kAdd, "AA", kPageWrite},
        FaultCase{"AddPageDiskFull", DOS_FAULT_WRITE, 1, 3, kFour, FaultCase::kAdd, "AA",
                  {"File write error - possibly disk full.", "File error writing to Btree."}},
        FaultCase{"AddHeader", DOS_FAULT_WRITE, 2, 0, kFour, FaultCase::kAdd, "AA",
                  {"File write error.", "Error writing to Btree."}},
        // [C D] takes CC and splits: the new page, the old one, the root.
        FaultCase{"SplitNewPage", DOS_FAULT_WRITE, 1, 0, kFour, FaultCase::kAdd, "CC", kPageWrite},
        FaultCase{"SplitOldPage", DOS_FAULT_WRITE, 2, 0, kFour, FaultCase::kAdd, "CC", kPageWrite},
        FaultCase{"SplitParent", DOS_FAULT_WRITE, 3, 0, kFour, FaultCase::kAdd, "CC", kPageWrite},
        // [C D] loses C: the leaf, then the header.
        FaultCase{"DeleteLeaf", DOS_FAULT_WRITE, 1, 0, kFour, FaultCase::kDelete, "C",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 7."}},
        FaultCase{"DeleteHeader", DOS_FAULT_WRITE, 2, 0, kFour, FaultCase::kDelete, "C",
                  {"File write error.", "Error writing to Btree."}},
        // [A] borrows from [C D] through the root.
        FaultCase{"RotateLeft", DOS_FAULT_WRITE, 2, 0, kFour, FaultCase::kDelete, "A",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 1."}},
        FaultCase{"RotateRight", DOS_FAULT_WRITE, 3, 0, kFour, FaultCase::kDelete, "A",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 2."}},
        FaultCase{"RotateParent", DOS_FAULT_WRITE, 4, 0, kFour, FaultCase::kDelete, "A",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 3."}},
        // [C] empties and merges into [A]: the freed page, the kept one,
        // both again with the root, then the header for the new root.
        FaultCase{"MergeFreedPage", DOS_FAULT_WRITE, 2, 0, kThree, FaultCase::kDelete, "C",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 4."}},
        FaultCase{"MergeKeptPage", DOS_FAULT_WRITE, 3, 0, kThree, FaultCase::kDelete, "C",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 5."}},
        FaultCase{"MergeParent", DOS_FAULT_WRITE, 5, 0, kThree, FaultCase::kDelete, "C",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 6."}},
        FaultCase{"MergeNewRoot", DOS_FAULT_WRITE, 6, 0, kThree, FaultCase::kDelete, "C",
                  {"File write error.", "Error writing to Btree."}},
        // An inner key replaced by its predecessor: the inner page first.
        FaultCase{"DeleteInner", DOS_FAULT_WRITE, 1, 0, kFour, FaultCase::kDelete, "B",
                  {"File write error.", "File error writing to Btree.", "Btree delete error 6."}},
        FaultCase{"FindRead", DOS_FAULT_READ, 2, 0, kFour, FaultCase::kFind, "D",
                  {"File read error.", "Btree error in find."}},
        FaultCase{"SiblingRead", DOS_FAULT_READ, 3, 0, kFour, FaultCase::kDelete, "A",
                  {"File read error."}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(BtreeDamage, CreateReportsEachFailedStep) {
    struct Step {
        uint32_t nth;
        Messages messages;
    };
    for (const Step& step : std::vector<Step>{
             {1, {"File write error.", "Create Btree error 2."}},  // header
             {2, {"File write error.", "Create Btree error 2."}},  // a column name
             {3, {"File write error.", "Create Btree error 5"}},   // header again
             {4, {"File write error.", "File error writing to Btree.", "Create Btree error 4."}}}) {
        Btree tree;
        tree.keyColumns = {{"DRINK.NAME", 10}};
        PlatformDosInjectFault(DOS_FAULT_WRITE, step.nth, 0);
        EXPECT_FALSE(CreateBtreeFile(S(), PathOf("FAULT.001"), tree, 1, 3)) << step.nth;
        PlatformDosClearFaults();
        EXPECT_EQ(TakeMessages(), step.messages) << step.nth;
    }
    Btree tree;
    tree.keyColumns = {{"DRINK.NAME", 10}};
    EXPECT_FALSE(CreateBtreeFile(S(), PathOf("NO-SUCH-DIR/FAULT.001"), tree, 1, 3));
    EXPECT_EQ(TakeMessages(), (Messages{"File write error.", "Create Btree error 1."}));
}

}  // namespace
}  // namespace vn::engine::testing
