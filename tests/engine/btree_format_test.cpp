// Index files byte for byte: a new file, a root split, a merge back to one
// root, the reuse of freed pages, and the layout rules of ComputeLayout.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "btree_test_support.h"
#include "engine/storage/btree_page.h"

namespace vn::engine::testing {
namespace {

using BtreeFormat = BtreeTest;

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Entry `slot` (1-based) of the page at `page`.
std::string EntryAt(const std::string& file, const BtreeHeader& h, uint32_t page, uint32_t slot) {
    uint32_t e = h.keyWidth + 4 + 4 * h.rowRefCount;
    return file.substr(page + 8 + (slot - 1) * e, e);
}

std::string KeyAt(const std::string& file, const BtreeHeader& h, uint32_t page, uint32_t slot) {
    return EntryAt(file, h, page, slot).substr(0, h.keyWidth);
}

BtreeHeader HeaderOf(const std::string& file) {
    return DecodeBtreeHeader(reinterpret_cast<const uint8_t*>(file.data()));
}

// The keys of a page, up to the first empty entry.
std::vector<std::string> PageKeys(const std::string& file, const BtreeHeader& h, uint32_t page) {
    std::vector<std::string> keys;
    for (uint32_t slot = 1; slot <= 2u * h.order; ++slot) {
        std::string key = KeyAt(file, h, page, slot);
        if (key == std::string(h.keyWidth, ' ')) break;
        keys.push_back(key);
    }
    return keys;
}

TEST_F(BtreeFormat, NewFileHoldsHeaderNamesAndAnEmptyRoot) {
    TreeFile& t = NewTree({{"DRINK.NAME", 10}, {"DRINK.TOWN", 5}});
    const std::string file = Bytes(t);
    // w 15, e 23, d = 1991 div 46 = 43, page 86 x 23 + 8 = 1986, root at 512.
    EXPECT_EQ(Hex(file.substr(0, 23)),
              "11 27 00 02 2B 0F C2 07 01 00 00 02 00 00 00 00 00 00 00 00 00 00 02");
    EXPECT_EQ(file.substr(23, 22), "\x0A" "DRINK.NAME" "\x0A" "DRINK.TOWN");
    ASSERT_EQ(file.size(), 512u + 1986u);
    EXPECT_EQ(Le32(file, 512), 512u);  // self reference
    EXPECT_EQ(Le32(file, 516), 0u);    // leftmost child: a leaf
    const std::string empty = std::string(15, ' ') + std::string(8, '\0');
    for (uint32_t slot = 0; slot < 86; ++slot)
        ASSERT_EQ(file.substr(520 + slot * 23, 23), empty) << "entry " << slot + 1;
    EXPECT_EQ(t.tree->tag, 3);
    EXPECT_EQ(t.tree->header.keyCount, 0u);
    EXPECT_EQ(t.tree->header.firstDeleted, 0u);
    EXPECT_EQ(t.tree->pageBuffer.size(), 1986u);
}

TEST_F(BtreeFormat, OpenReadsTheHeaderBack) {
    TreeFile& t = NewTree({{"DRINK.NAME", 10}, {"DRINK.TOWN", 5}});
    ASSERT_TRUE(Add(t, "GIN       LONDN", 7));
    Btree opened;
    opened.keyColumns = t.tree->keyColumns;
    ASSERT_TRUE(OpenBtreeFile(S(), t.path, opened, 3)) << Errors();
    EXPECT_EQ(opened.header, t.tree->header);
    EXPECT_EQ(opened.tag, 3);
    FindResult r;
    ASSERT_TRUE(FindKey(S(), *t.file, opened, "=", "gin       londn", r));
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.rowRefs, std::vector<uint32_t>{7});
}

// Layouts: key width w, order d and page size from the key columns.
struct LayoutCase {
    std::vector<uint16_t> widths;
    bool unique;
    int width;  // -1: refused
    int order;
    int pageSize;
};

class BtreeLayout : public BtreeTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BtreeLayout, FollowsTheEntrySize) {
    const LayoutCase& c = GetParam();
    Btree tree;
    for (uint16_t w : c.widths) tree.keyColumns.push_back({"T.C", w});
    tree.unique = c.unique;
    tree.header.rowRefCount = 1;
    bool ok = ComputeLayout(S(), tree);
    if (c.width < 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(TakeMessages(), Messages{"Size of a Btree key must be less than 250 bytes"});
        EXPECT_TRUE(tree.pageBuffer.empty());
        // Creating refuses the same way and leaves no usable descriptor.
        Btree created;
        created.keyColumns = tree.keyColumns;
        created.unique = c.unique;
        EXPECT_FALSE(CreateBtreeFile(S(), PathOf("REFUSED.001"), created, 1, 3));
        EXPECT_EQ(TakeMessages(), (Messages{"Size of a Btree key must be less than 250 bytes",
                                        "Create Btree error 5."}));
        return;
    }
    ASSERT_TRUE(ok) << Errors();
    EXPECT_EQ(tree.header.keyWidth, c.width);
    EXPECT_EQ(tree.header.order, c.order);
    EXPECT_EQ(tree.header.pageSize, c.pageSize);
    EXPECT_EQ(tree.header.magic, kBtreeMagic);
    EXPECT_EQ(tree.header.columnCount, c.widths.size());
    EXPECT_EQ(tree.pageBuffer.size(), static_cast<std::size_t>(c.pageSize));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, BtreeLayout,
    ::testing::Values(LayoutCase{{10}, true, 10, 55, 1988},       // e 18
                      LayoutCase{{10}, false, 14, 45, 1988},      // e 22
                      LayoutCase{{8, 30, 5}, true, 43, 19, 1946}, // e 51
                      LayoutCase{{250}, true, 250, 3, 1556},      // e 258: 1991 div 516
                      LayoutCase{{246}, false, 250, 3, 1556},
                      LayoutCase{{200, 50}, true, 250, 3, 1556},
                      LayoutCase{{251}, true, -1, 0, 0},
                      LayoutCase{{247}, false, -1, 0, 0},
                      LayoutCase{{200, 51}, true, -1, 0, 0}));

TEST_F(BtreeFormat, ComputeLayoutNeedsKeyColumns) {
    Btree tree;
    tree.header.rowRefCount = 1;
    EXPECT_FALSE(ComputeLayout(S(), tree));
    EXPECT_EQ(TakeMessages(), Messages{"The column list has not yet been created"});
    EXPECT_FALSE(CreateBtreeFile(S(), PathOf("NONE.001"), tree, 1, 3));
    EXPECT_EQ(TakeMessages(),
              (Messages{"The column list has not yet been created", "Create Btree error 5."}));
    EXPECT_FALSE(fs::exists(PathOf("NONE.001")));
}

TEST_F(BtreeFormat, RowReferenceCountsOutsideOneToAHundredAreRefused) {
    for (uint16_t r : {0, 101}) {
        Btree tree;
        tree.keyColumns = {{"T.K", 10}};
        EXPECT_FALSE(CreateBtreeFile(S(), PathOf("R.001"), tree, r, 3)) << r;
        EXPECT_EQ(TakeMessages(), (Messages{"Btree error - invalid number of row references.",
                                            "Create Btree error 5."}));
    }
}

TEST_F(BtreeFormat, ComputeLayoutKeepsAPresetOrder) {
    Btree tree;
    tree.keyColumns = {{"T.K", 10}};
    tree.header.rowRefCount = 1;
    tree.header.order = 2;
    ASSERT_TRUE(ComputeLayout(S(), tree));
    EXPECT_EQ(tree.header.order, 2);
    EXPECT_EQ(tree.header.pageSize, 4 * 18 + 8);
}

// Adding 2d keys fills the root; the next one splits it: the old root keeps
// the d smallest, a new page takes the d largest, a new root the middle one.
class RootSplit : public BtreeTest, public ::testing::WithParamInterface<int> {};

TEST_P(RootSplit, KeepsTheSmallestMovesTheLargestAndPromotesTheMiddle) {
    TreeFile& t = NewTree(6, true, static_cast<uint8_t>(GetParam()));
    const uint32_t d = t.tree->header.order;
    const uint32_t ps = t.tree->header.pageSize;
    // Keys K0002, K0004, ... in descending order of insertion; then K0005
    // lands in the middle of the run.
    auto key = [](int n) {
        char text[8];
        std::snprintf(text, sizeof text, "K%04d", n);
        return Padded(text, 6);
    };
    for (uint32_t i = 2 * d; i >= 1; --i) ASSERT_TRUE(Add(t, key(2 * i), 100 + i)) << Errors();
    std::string full = Bytes(t);
    BtreeHeader h = HeaderOf(full);
    EXPECT_EQ(h.rootPosition, 256u);
    EXPECT_EQ(full.size(), 256u + ps);
    EXPECT_EQ(PageKeys(full, h, 256).size(), 2 * d);

    const int middle = 2 * static_cast<int>(d) + 1;  // between key(2d) and key(2d + 2)
    ASSERT_TRUE(Add(t, key(middle), 999)) << Errors();
    std::string split = Bytes(t);
    h = HeaderOf(split);
    const uint32_t added = 256 + ps, root = 256 + 2 * ps;
    EXPECT_EQ(split.size(), 256u + 3 * ps);
    EXPECT_EQ(h.rootPosition, root);
    EXPECT_EQ(h.keyCount, 2 * d + 1);

    std::vector<std::string> smallest, largest;
    std::set<int> run;
    for (uint32_t i = 1; i <= 2 * d; ++i) run.insert(2 * i);
    run.insert(middle);
    std::vector<int> ordered(run.begin(), run.end());
    for (uint32_t i = 0; i < d; ++i) smallest.push_back(key(ordered[i]));
    for (uint32_t i = d + 1; i <= 2 * d; ++i) largest.push_back(key(ordered[i]));
    EXPECT_EQ(PageKeys(split, h, 256), smallest);
    EXPECT_EQ(PageKeys(split, h, added), largest);
    EXPECT_EQ(PageKeys(split, h, root), std::vector<std::string>{key(ordered[d])});

    EXPECT_EQ(Le32(split, 256), 256u);
    EXPECT_EQ(Le32(split, 260), 0u);
    EXPECT_EQ(Le32(split, added), added);
    EXPECT_EQ(Le32(split, added + 4), 0u);
    EXPECT_EQ(Le32(split, root), root);
    EXPECT_EQ(Le32(split, root + 4), 256u);  // leftmost child: the old root
    const std::string promoted = EntryAt(split, h, root, 1);
    EXPECT_EQ(Le32(promoted, 6), added);  // right child: the new page
    // The promoted entry keeps its row reference.
    uint32_t promotedRef = ordered[d] == middle ? 999 : 100 + ordered[d] / 2;
    EXPECT_EQ(Le32(promoted, 10), promotedRef);
}

INSTANTIATE_TEST_SUITE_P(Orders, RootSplit, ::testing::Values(1, 2, 3, 0));

TEST_F(BtreeFormat, DeletingMergesBackIntoOneRootAndChainsTheFreedPage) {
    TreeFile& t = NewTree(4, true, 2);
    const uint32_t ps = t.tree->header.pageSize;
    for (const char* k : {"B", "D", "F", "H", "E"}) ASSERT_TRUE(Add(t, k)) << Errors();
    // Root E over [B D] and [F H].
    const uint32_t right = 256 + ps, oldRoot = 256 + 2 * ps;
    ASSERT_EQ(t.tree->header.rootPosition, oldRoot);

    ASSERT_TRUE(Delete(t, "H")) << Errors();
    const std::string file = Bytes(t);
    BtreeHeader h = HeaderOf(file);
    EXPECT_EQ(h.rootPosition, 256u);
    EXPECT_EQ(h.keyCount, 4u);
    EXPECT_EQ(h.firstDeleted, right);
    EXPECT_EQ(PageKeys(file, h, 256), (std::vector<std::string>{"B   ", "D   ", "E   ", "F   "}));
    EXPECT_EQ(Le32(file, right), right);            // the self reference stays
    EXPECT_EQ(Le32(file, right + 4), 0xFFFFFFFFu);  // deleted
    EXPECT_EQ(Le32(file, right + 8), 0u);           // end of the chain
    EXPECT_EQ(file.size(), 256u + 3 * ps);          // the old root stays where it was
    EXPECT_EQ(AllKeys(t), (std::vector<std::string>{"B   ", "D   ", "E   ", "F   "}));

    // Deleting the rest leaves an empty leaf root.
    for (const char* k : {"B", "F", "D", "E"}) ASSERT_TRUE(Delete(t, k)) << k << Errors();
    EXPECT_EQ(HeaderOf(Bytes(t)).keyCount, 0u);
    EXPECT_EQ(PageKeys(Bytes(t), h, 256).size(), 0u);
    EXPECT_FALSE(Find(t, ">=", "").found);
}

// Freed pages are used again, the most recently freed first, before the
// file grows.
TEST_F(BtreeFormat, SplitsReuseFreedPagesMostRecentFirst) {
    TreeFile& t = NewTree(4, true, 2);
    const uint32_t ps = t.tree->header.pageSize;
    auto key = [](int n) { return Padded(std::to_string(1000 + n), 4); };
    for (int n = 0; n < 60; ++n) ASSERT_TRUE(Add(t, key(n))) << Errors();
    for (int n = 0; n < 55; ++n) ASSERT_TRUE(Delete(t, key(n))) << n << Errors();

    std::string file = Bytes(t);
    const std::size_t size = file.size();
    std::vector<uint32_t> chain;
    for (uint32_t p = HeaderOf(file).firstDeleted; p != 0; p = Le32(file, p + 8)) {
        ASSERT_LT(chain.size(), 100u);
        chain.push_back(p);
    }
    ASSERT_GE(chain.size(), 3u);
    // The chain is in order of freeing, most recent first: walk it as adds
    // take pages and see each head go in turn.
    std::size_t used = 0;
    for (int n = 100; used < chain.size(); ++n) {
        ASSERT_LT(n, 400);
        ASSERT_TRUE(Add(t, key(n))) << Errors();
        file = Bytes(t);
        uint32_t head = HeaderOf(file).firstDeleted;
        while (used < chain.size() && head != chain[used]) {
            // chain[used] went live: it holds keys now, with its own position.
            ASSERT_EQ(Le32(file, chain[used]), chain[used]);
            ASSERT_NE(Le32(file, chain[used] + 4), 0xFFFFFFFFu);
            ++used;
        }
        if (used < chain.size()) {
            ASSERT_EQ(file.size(), size) << "grew with pages still free";
        }
        ASSERT_EQ(Check(t), Problems{});
    }
    EXPECT_EQ(HeaderOf(Bytes(t)).firstDeleted, 0u);
    EXPECT_EQ(size % ps, 256u % ps);
}

TEST_F(BtreeFormat, KeysAreStoredUpperCasedButRowRefsOfAKeyAreNot) {
    TreeFile& u = NewTree(8, true);
    ASSERT_TRUE(Add(u, "gin tOn\xe9", 5));
    BtreeHeader h = HeaderOf(Bytes(u));
    EXPECT_EQ(KeyAt(Bytes(u), h, 256, 1), "GIN TON\xe9");

    TreeFile& n = NewTree(4, false);  // 4 text bytes and the RowRef
    const std::string key = std::string("ab") + "  " + std::string("a\0b\0", 4);
    ASSERT_TRUE(Add(n, key, 0x00620061));
    h = HeaderOf(Bytes(n));
    EXPECT_EQ(KeyAt(Bytes(n), h, 256, 1), std::string("AB  a\0b\0", 8));
}

TEST_F(BtreeFormat, LongColumnNamesEndBeforeThePageArea) {
    const std::string longName(300, 'N');
    TreeFile& t = NewTree({{longName, 4}});
    const std::string file = Bytes(t);
    EXPECT_EQ(static_cast<uint8_t>(file[23]), 232);
    EXPECT_EQ(file.substr(24, 232), std::string(232, 'N'));
    EXPECT_EQ(Le32(file, 256), 256u);
}

}  // namespace
}  // namespace vn::engine::testing
