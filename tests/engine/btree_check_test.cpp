// CheckBtree as an oracle: sound files pass, and each kind of damage is
// found and named.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "btree_test_support.h"

namespace vn::engine::testing {
namespace {

using BtreeCheck = BtreeTest;

// A tree of order 1 over 10..29 (several levels) with a freed page, and
// the positions the damage cases patch.
struct Layout {
    // All but the last two are offsets into the file. inner is the parent of leaf, sparse a page
    // whose entry 2 is empty, freed the head of the deleted chain.
    uint32_t root, inner, leaf, sparse, freed, pageSize, keyWidth;
};

class CheckedDamage : public BtreeTest {
protected:
    // Preconditions use EXPECT because the ASSERT macros need a function returning void, so Build
    // runs on after a failed one.
    Layout Build(TreeFile*& out) {
        TreeFile& t = NewTree(4, true, 1);
        t.damaged = true;  // each case damages it
        // Of these 20 keys two are deleted again, which leaves the 18 named by the KeyCount case.
        // The deletions must also free a page, which the check of l.freed below confirms.
        for (int i = 10; i < 30; ++i) EXPECT_TRUE(Add(t, std::to_string(i)));
        EXPECT_TRUE(Delete(t, "10"));
        EXPECT_TRUE(Delete(t, "11"));
        out = &t;
        const std::string f = Bytes(t);
        Layout l;
        l.root = t.tree->header.rootPosition;
        l.keyWidth = t.tree->header.keyWidth;
        // Down the leftmost children: the first leaf and its parent.
        l.inner = l.root;
        // Offset 4 of a page holds its leftmost child, and 0 there marks a leaf, which ends the
        // loop.
        l.leaf = Le32(f, l.root + 4);
        while (Le32(f, l.leaf + 4) != 0) {
            l.inner = l.leaf;
            l.leaf = Le32(f, l.leaf + 4);
        }
        // With two levels the leaf would already be the root's child, and the UnequalDepth patch
        // would change nothing.
        EXPECT_NE(l.inner, l.root) << "wanted three levels";
        // A page on that path with entry 2 empty.
        l.sparse = 0;
        // The tested byte is the first of entry 2's key, where a blank means unused. Later matches
        // overwrite earlier ones, so a root with a free entry 2 wins over the leaf.
        for (uint32_t page : {l.leaf, l.inner, l.root})
            if (f[page + 8 + l.keyWidth + 8] == ' ') l.sparse = page;
        EXPECT_NE(l.sparse, 0u);
        l.freed = t.tree->header.firstDeleted;
        l.pageSize = t.tree->header.pageSize;
        EXPECT_NE(l.freed, 0u);
        // The image must be sound before it is patched, or a problem found later could not be put
        // down to the patch.
        EXPECT_EQ(CheckBtreeImage(f), Problems{});
        return l;
    }
    static std::string Joined(const Problems& problems) {
        std::string all;
        for (const std::string& p : problems) all += p + "\n";
        return all;
    }
};

struct DamageCase {
    const char* name;
    std::function<void(std::string&, const Layout&)> change;
    const char* expected;  // a part of one problem's text
};

class CheckFinds : public CheckedDamage, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(CheckFinds, TheDamage) {
    TreeFile* t = nullptr;
    Layout l = Build(t);
    std::string f = Bytes(*t);
    GetParam().change(f, l);
    Problems problems = CheckBtreeImage(f);
    // One patch can raise several problems: emptying a leaf, for example, also upsets the key
    // count. It is enough that the expected text occurs among them.
    EXPECT_NE(Joined(problems).find(GetParam().expected), std::string::npos) << Joined(problems);
}

// Entry `slot` of the page at `page` starts here.
std::size_t Entry(const Layout& l, uint32_t page, uint32_t slot) {
    // Slots count from 1. An entry is the key, then four bytes of child and four of row reference;
    // with 4-byte keys entry 1 starts at page + 8 and entry 2 at page + 20.
    return page + 8 + (slot - 1) * (l.keyWidth + 8);
}

// The plain numbers are header offsets: 1 lies in the magic number, 6 in the page size, 10 is the
// root position, 14 the key count, 18 the head of the deleted chain. Within a page, 0 holds the
// page's own position, 4 the leftmost child or the deleted mark 0xFFFFFFFF, and 8, on a deleted
// page, the next one of the chain.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckFinds,
    ::testing::Values(
        DamageCase{"Magic", [](std::string& f, const Layout&) { f[1] = 0; }, "magic number"},
        DamageCase{"PageSize", [](std::string& f, const Layout&) { f[6] = 1; }, "page size"},
        DamageCase{"RootOutside", [](std::string& f, const Layout&) { PutLe32(f, 10, 1u << 30); },
                   "root page"},
        DamageCase{"KeyCount", [](std::string& f, const Layout&) { PutLe32(f, 14, 99); },
                   "the header counts 99 keys, the tree holds 18"},
        DamageCase{"KeyOrder",
                   [](std::string& f, const Layout& l) {
                       // The leaf's first key becomes larger than everything.
                       f.replace(Entry(l, l.leaf, 1), 4, "ZZZZ");
                   },
                   "does not follow"},
        DamageCase{"SelfReference",
                   [](std::string& f, const Layout& l) { PutLe32(f, l.leaf, l.leaf + 1); },
                   "has self reference"},
        DamageCase{"LiveMarkedDeleted",
                   [](std::string& f, const Layout& l) { PutLe32(f, l.leaf + 4, 0xFFFFFFFFu); },
                   "is live but marked deleted"},
        DamageCase{"ReachedTwice",
                   [](std::string& f, const Layout& l) {
                       // The inner page's second child becomes its first.
                       PutLe32(f, Entry(l, l.inner, 1) + l.keyWidth, l.leaf);
                   },
                   "is reached twice"},
        DamageCase{"ChildLoop",
                   [](std::string& f, const Layout& l) { PutLe32(f, l.inner + 4, l.root); },
                   "is reached twice"},
        DamageCase{"ChildOutside",
                   [](std::string& f, const Layout& l) { PutLe32(f, l.inner + 4, 0xFFFFFF00u); },
                   "is not a page of the file"},
        DamageCase{"Underfilled",
                   [](std::string& f, const Layout& l) {
                       // Empty the leaf's only key: the page holds none.
                       f.replace(Entry(l, l.leaf, 1), l.keyWidth, std::string(l.keyWidth, ' '));
                       f.replace(Entry(l, l.leaf, 2), l.keyWidth, std::string(l.keyWidth, ' '));
                   },
                   "fewer than the order 1"},
        DamageCase{"Gap",
                   [](std::string& f, const Layout& l) {
                       // Entry 1 emptied cleanly, entry 2 used.
                       f.replace(Entry(l, l.leaf, 2), l.keyWidth + 8, f.substr(Entry(l, l.leaf, 1), l.keyWidth + 8));
                       // Entry 1 is cleared only after it was copied to entry 2. Its child and row
                       // reference are zeroed as well, or it would also be a dirty empty entry.
                       f.replace(Entry(l, l.leaf, 1), l.keyWidth + 8,
                                 std::string(l.keyWidth, ' ') + std::string(8, '\0'));
                   },
                   "is used after an empty one"},
        DamageCase{"DirtyEmptyEntry",
                   [](std::string& f, const Layout& l) {
                       PutLe32(f, Entry(l, l.sparse, 2) + l.keyWidth, 7);
                   },
                   "has a child or row reference"},
        DamageCase{"LeafWithChild",
                   [](std::string& f, const Layout& l) {
                       PutLe32(f, Entry(l, l.leaf, 1) + l.keyWidth, l.root);
                   },
                   "has a child"},
        DamageCase{"UnequalDepth",
                   [](std::string& f, const Layout& l) {
                       // The root's leftmost child becomes a leaf one level up.
                       PutLe32(f, l.root + 4, l.leaf);
                   },
                   "lies at depth"},
        DamageCase{"ChainNotDeleted",
                   [](std::string& f, const Layout& l) { PutLe32(f, 18, l.leaf); },
                   "is not marked deleted"},
        DamageCase{"ChainLoop",
                   [](std::string& f, const Layout& l) { PutLe32(f, l.freed + 8, l.freed); },
                   "deleted chain loops"},
        DamageCase{"ChainOutside",
                   [](std::string& f, const Layout& l) { PutLe32(f, l.freed + 8, 12345); },
                   "deleted chain: page 12345 is not a page of the file"},
        DamageCase{"LiveAndDeleted",
                   [](std::string& f, const Layout& l) {
                       // A live page hangs on the chain, marked deleted.
                       PutLe32(f, l.freed + 8, l.leaf);
                       // Without the mark the chain would report a page that is not marked
                       // deleted, as in ChainNotDeleted. The inner page still points to the leaf,
                       // so it is reached as a live page too.
                       PutLe32(f, l.leaf + 4, 0xFFFFFFFFu);
                   },
                   "is both live and on the deleted chain"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(BtreeCheck, ASoundFileHasNoProblemsAndAShortOneSaysSo) {
    TreeFile& t = NewTree(8);
    EXPECT_EQ(Check(t), Problems{});
    ASSERT_TRUE(Add(t, "GIN"));
    EXPECT_EQ(Check(t), Problems{});
    // Five bytes cannot hold the fixed header, so the check must answer before it reads the
    // header's fields.
    EXPECT_EQ(CheckBtreeImage("short"), Problems{"the file is shorter than its header"});
}

TEST_F(BtreeCheck, ListsAtMostAHundredProblems) {
    TreeFile& t = NewTree(4, true, 1);
    t.damaged = true;
    for (int i = 1000; i < 1400; ++i) ASSERT_TRUE(Add(t, std::to_string(i)));
    std::string f = Bytes(t);
    // Every key the same: no key follows the one before.
    const BtreeHeader& h = t.tree->header;
    for (std::size_t at = 256; at + h.pageSize <= f.size(); at += h.pageSize)
        for (uint32_t slot = 0; slot < 2; ++slot) {
            // An entry is 4 key bytes plus 8 for child and row reference, hence 12. Unused entries
            // stay blank, since filling them would also change the number of keys.
            std::size_t key = at + 8 + slot * 12;
            if (f[key] != ' ') f.replace(key, 4, "0000");
        }
    // 400 equal keys break the order far more than 100 times, so exactly 100 shows the limit at
    // work.
    EXPECT_EQ(CheckBtreeImage(f).size(), 100u);
}

}  // namespace
}  // namespace vn::engine::testing
