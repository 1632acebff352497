// The pages a descriptor keeps between operations (its inner pages and the
// path of its last search): kept across the tree's own writes, dropped by
// every other change of the file. Every result is checked against a
// descriptor that keeps nothing (a search from the root reading every page).
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/btree_test_support.h"

namespace vn::engine::testing {
namespace {

std::string KeyText(int n) { return "K" + std::to_string(10000 + n); }

class BtreeCacheKeep : public BtreeTest {
protected:
    // FindKey on a descriptor that keeps nothing from before.
    FindResult FreshFind(TreeFile& t, Btree& tree, const std::string& action,
                         const std::string& key) {
        tree.pageStack.Release();
        tree.innerPages.Release();
        FindResult r;
        EXPECT_TRUE(FindKey(S(), *t.file, tree, action, key, r)) << Errors();
        return r;
    }
    static void ExpectSame(const FindResult& kept, const FindResult& fresh, const std::string& at) {
        EXPECT_EQ(kept.found, fresh.found) << at;
        EXPECT_EQ(kept.key, fresh.key) << at;
        EXPECT_EQ(kept.rowRefs, fresh.rowRefs) << at;
    }
};

struct RandomCase {
    uint8_t order;
    int keys;      // the range of key numbers
    int rounds;
    unsigned seed;
};

class BtreeCacheRandom : public BtreeCacheKeep, public ::testing::WithParamInterface<RandomCase> {};

// The same inserts, deletes and finds on two trees: one keeps its pages from
// one operation to the next, the other drops them before every operation.
// Every result and, at the end, the files' bytes must be the same.
TEST_P(BtreeCacheRandom, KeptPagesGiveWhatFreshDescentsGive) {
    const RandomCase c = GetParam();
    TreeFile& kept = NewTree(10, true, c.order);
    TreeFile& fresh = NewTree(10, true, c.order);
    ASSERT_TRUE(kept.file->Open());
    ASSERT_TRUE(fresh.file->Open());
    auto dropKept = [&] {
        fresh.tree->pageStack.Release();
        fresh.tree->innerPages.Release();
    };
    std::mt19937 random(c.seed);
    std::set<int> present;
    const std::vector<std::string> actions = {"=", ">=", ">", "<", "<=", ":="};
    for (int round = 0; round < c.rounds; ++round) {
        const int n = static_cast<int>(random() % c.keys);
        const std::string key = KeyText(n);
        const uint32_t refs[1] = {static_cast<uint32_t>(n + 1)};
        const unsigned what = random() % 10;
        if (what < 5) {
            // An insert; half of them from the path of a find that found
            // nothing, as the primary-key check before an add does.
            const bool afterFind = what < 2;
            bool keptOk = false;
            if (afterFind) {
                FindResult r;
                ASSERT_TRUE(FindKey(S(), *kept.file, *kept.tree, "=", Padded(key, 10), r)) << Errors();
                dropKept();
                FindResult f;
                ASSERT_TRUE(FindKey(S(), *fresh.file, *fresh.tree, "=", Padded(key, 10), f)) << Errors();
                ExpectSame(r, f, "= " + key);
                keptOk = AddKeyAfterFind(S(), *kept.file, *kept.tree, key, refs);
            } else {
                keptOk = AddKey(S(), *kept.file, *kept.tree, key, refs);
            }
            dropKept();
            const bool freshOk = AddKey(S(), *fresh.file, *fresh.tree, key, refs);
            ASSERT_EQ(keptOk, freshOk) << key;
            ASSERT_EQ(keptOk, !present.count(n)) << key;
            present.insert(n);
        } else if (what < 7) {
            const bool keptOk = DeleteKey(S(), *kept.file, *kept.tree, key);
            dropKept();
            const bool freshOk = DeleteKey(S(), *fresh.file, *fresh.tree, key);
            ASSERT_EQ(keptOk, freshOk) << key;
            ASSERT_EQ(keptOk, present.count(n) == 1) << key;
            present.erase(n);
        } else {
            // A find, then a few steps from what it settled on.
            std::string action = actions[random() % actions.size()];
            std::string probe = key;
            for (int step = 0; step < 4; ++step) {
                FindResult r, f;
                ASSERT_TRUE(FindKey(S(), *kept.file, *kept.tree, action, probe, r)) << Errors();
                dropKept();
                ASSERT_TRUE(FindKey(S(), *fresh.file, *fresh.tree, action, probe, f)) << Errors();
                ExpectSame(r, f, action + " " + probe);
                if (!r.found) break;
                action = random() % 3 == 0 ? "<" : ">";
                probe = r.key;
            }
        }
        ClearErrors(S());
    }
    kept.file->Close();
    fresh.file->Close();
    EXPECT_EQ(Bytes(kept), Bytes(fresh));
    EXPECT_EQ(kept.tree->header, fresh.tree->header);
}

INSTANTIATE_TEST_SUITE_P(Trees, BtreeCacheRandom,
                         ::testing::Values(RandomCase{0, 400, 1500, 1},  // one or two levels
                                           RandomCase{1, 300, 2500, 2},  // deep, many inner pages
                                           RandomCase{2, 600, 3000, 3},
                                           RandomCase{3, 150, 2000, 4}));

// What changes the file behind a descriptor whose pages are current.
class BtreeCacheDrop;
struct DropCase {
    const char* name;
    std::function<void(BtreeCacheDrop&, TreeFile&)> change;
};

class BtreeCacheDrop : public BtreeCacheKeep, public ::testing::WithParamInterface<int> {
public:
    // For the changes of the table below.
    using BtreeCacheKeep::Errors;
    using BtreeCacheKeep::S;
    using BtreeCacheKeep::Session;
    using BtreeCacheKeep::Start;
    using BtreeCacheKeep::user_;

    // A tree of keys 0, 2, 4, ... so that the changes below can put keys
    // between them and split pages that its inner pages point at.
    TreeFile& Filled() {
        TreeFile& t = NewTree(10, true, 2);
        for (int n = 0; n < 400; n += 2) EXPECT_TRUE(Add(t, KeyText(n), n + 1)) << Errors();
        return t;
    }
    // Adds the odd keys from..to and removes some even ones through `tree`
    // and `file` (pages split and merge below the root).
    void Reshape(SessionRecord& session, FileRecord& file, Btree& tree, int from, int to) {
        for (int n = from | 1; n < to; n += 2) {
            const uint32_t refs[1] = {static_cast<uint32_t>(5000 + n)};
            EXPECT_TRUE(AddKey(session, file, tree, KeyText(n), refs)) << session.errorText;
        }
        for (int n = from; n < to; n += 6) EXPECT_TRUE(DeleteKey(session, file, tree, KeyText(n)));
    }
    std::unique_ptr<Btree> OpenAnother(SessionRecord& session, const std::string& path,
                                       const Btree& like) {
        std::unique_ptr<Btree> other = NewBtree();
        other->keyColumns = like.keyColumns;
        other->unique = like.unique;
        EXPECT_TRUE(OpenBtreeFile(session, path, *other, 3)) << session.errorText;
        return other;
    }
    // A second tree file of other keys, to truncate into or replace with.
    TreeFile& OtherTree() {
        TreeFile& o = NewTree(10, true, 2);
        for (int n = 1; n < 300; n += 3) EXPECT_TRUE(Add(o, KeyText(n), n + 7)) << Errors();
        return o;
    }
};

const std::vector<DropCase>& DropCases() {
    static const std::vector<DropCase> cases = {
        {"AnotherDescriptorOfTheSameRecord",
         [](BtreeCacheDrop& self, TreeFile& t) {
             auto other = self.OpenAnother(self.S(), t.path, *t.tree);
             self.Reshape(self.S(), *t.file, *other, 100, 220);
         }},
        {"AnotherRecordOfTheFile",
         [](BtreeCacheDrop& self, TreeFile& t) {
             auto other = self.OpenAnother(self.S(), t.path, *t.tree);
             FileRecordPtr record = MakeFileRecord(self.S(), t.path);
             ASSERT_TRUE(record->Open());
             self.Reshape(self.S(), *record, *other, 40, 200);
             record->Close();
         }},
        {"AnotherSession",
         [](BtreeCacheDrop& self, TreeFile& t) {
             SessionRecord& second = self.Session(self.Start("SECOND"));
             second.errorHandlingEnabled = false;
             auto other = self.OpenAnother(second, t.path, *t.tree);
             FileRecordPtr record = MakeFileRecord(second, t.path);
             self.Reshape(second, *record, *other, 150, 330);
         }},
        {"TheTreesOwnRolledBackWrites",
         [](BtreeCacheDrop& self, TreeFile& t) {
             ASSERT_EQ(DB_BEGINWORK(self.user_), 1);
             self.Reshape(self.S(), *t.file, *t.tree, 60, 260);
             ASSERT_EQ(DB_ROLLBACKWORK(self.user_), 1);
         }},
        {"AnotherDescriptorsCommittedWrites",
         [](BtreeCacheDrop& self, TreeFile& t) {
             auto other = self.OpenAnother(self.S(), t.path, *t.tree);
             FileRecordPtr record = MakeFileRecord(self.S(), t.path);
             ASSERT_EQ(DB_BEGINWORK(self.user_), 1);
             self.Reshape(self.S(), *record, *other, 0, 160);
             ASSERT_EQ(DB_COMMITWORK(self.user_), 1) << self.Errors();
             ReleaseFileRecord(self.S(), std::move(record));
         }},
        {"Truncation",
         [](BtreeCacheDrop& self, TreeFile& t) {
             auto other = self.OpenAnother(self.S(), t.path, *t.tree);
             ASSERT_TRUE(CreateBtreeFile(self.S(), t.path, *other, 1, 3, 2)) << self.Errors();
             FileRecordPtr record = MakeFileRecord(self.S(), t.path);
             for (int n = 1; n < 300; n += 3) {
                 const uint32_t refs[1] = {static_cast<uint32_t>(n)};
                 ASSERT_TRUE(AddKey(self.S(), *record, *other, KeyText(n), refs)) << self.Errors();
             }
         }},
        {"Replace",
         [](BtreeCacheDrop& self, TreeFile& t) {
             TreeFile& o = self.OtherTree();
             o.file->Close();
             o.damaged = true;  // it is gone: nothing to check at the end
             ASSERT_EQ(ReplaceTableFile(o.path, t.path), DOSERR_NONE);
         }},
    };
    return cases;
}

TEST_P(BtreeCacheDrop, FindsAfterTheChangeAgreeWithFreshDescents) {
    const DropCase& c = DropCases()[GetParam()];
    TreeFile& t = Filled();
    ASSERT_TRUE(t.file->Open());
    // The descriptor's pages are current: every inner page is kept.
    for (int n = 0; n < 400; n += 7) ASSERT_TRUE(Find(t, "=", Padded(KeyText(n), 10)).found || n % 2);
    FindResult before = Find(t, "=", Padded(KeyText(200), 10));
    ASSERT_TRUE(before.found);

    c.change(*this, t);
    ClearErrors(S());
    // The header as the file now has it; the kept pages stay as they are.
    std::unique_ptr<Btree> reference = OpenAnother(S(), t.path, *t.tree);
    t.tree->header = reference->header;

    const std::vector<std::string> actions = {"=", ">=", ">", "<", "<=", ":="};
    for (int n = -1; n < 402; ++n) {
        const std::string probe = n < 0 ? std::string("") : KeyText(n);
        const std::string& action = actions[static_cast<std::size_t>(n + 1) % actions.size()];
        const FindResult fresh = FreshFind(t, *reference, action, probe);
        ExpectSame(Find(t, action, probe), fresh, std::string(c.name) + " " + action + probe);
        // The step from the last find, too.
        if (fresh.found) {
            const FindResult freshStep = FreshFind(t, *reference, ">", fresh.key);
            ExpectSame(Find(t, ">", fresh.key), freshStep, std::string(c.name) + " > " + fresh.key);
        }
    }
    EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, BtreeCacheDrop, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(DropCases()[info.param].name);
                         });

// The tree's own writes leave its inner pages current: after a run of adds
// in one place a find reads only the leaf (one read; the next would fail).
TEST_F(BtreeCacheKeep, OwnWritesKeepTheInnerPages) {
    TreeFile& t = NewTree(10, true, 2);
    ASSERT_TRUE(t.file->Open());
    for (int n = 0; n < 400; n += 2) ASSERT_TRUE(Add(t, KeyText(n), n + 1)) << Errors();
    for (int n = 1; n < 400; n += 4) ASSERT_TRUE(Add(t, KeyText(n), n + 1)) << Errors();
    for (int n = 0; n < 400; n += 8) ASSERT_TRUE(Delete(t, KeyText(n))) << Errors();
    for (int n = 0; n < 400; n += 5) {
        PlatformDosInjectFault(DOS_FAULT_READ, 2, 0);
        const FindResult r = Find(t, "=", Padded(KeyText(n), 10));
        PlatformDosClearFaults();
        const bool there = n % 8 != 0 && (n % 2 == 0 || n % 4 == 1);
        EXPECT_EQ(r.found, there) << n;
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
}  // namespace vn::engine::testing
