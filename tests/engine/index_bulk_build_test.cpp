// The bottom-up build of an index file from all of its keys: the tree it
// writes passes the checker, holds the same keys in the same order as the
// tree AddKey builds one key at a time, refuses what AddKey refuses with the
// same message, and takes adds and deletes afterwards. The catalog open's
// rebuild from the rows goes through it.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "btree_test_support.h"
#include "common/text.h"
#include "cursor_test_support.h"
#include "engine/core/index_check.h"
#include "engine/storage/btree_bulk.h"
#include "engine/storage/make_key.h"

namespace vn::engine::testing {
namespace {

// Every key of a tree in both directions, each list in ascending order.
struct Walk {
    std::vector<std::string> forward;
    std::vector<std::string> backward;
};

Walk WalkTree(SessionRecord& s, FileRecord& file, Btree& tree) {
    Walk walk;
    FindResult r;
    EXPECT_TRUE(FindKey(s, file, tree, ">=", "", r)) << s.errorText;
    while (r.found && walk.forward.size() <= tree.header.keyCount) {
        walk.forward.push_back(r.key);
        const std::string key = r.key;
        EXPECT_TRUE(FindKey(s, file, tree, ">", key, r)) << s.errorText;
    }
    EXPECT_TRUE(FindKey(s, file, tree, "<=", std::string(tree.header.keyWidth, '\xFF'), r));
    while (r.found && walk.backward.size() <= tree.header.keyCount) {
        walk.backward.push_back(r.key);
        const std::string key = r.key;
        EXPECT_TRUE(FindKey(s, file, tree, "<", key, r)) << s.errorText;
    }
    std::reverse(walk.backward.begin(), walk.backward.end());
    return walk;
}

// Both trees hold the same keys, the built one passes the checker and its
// header counts its keys.
void ExpectSameTrees(SessionRecord& s, TreeFile& built, TreeFile& oneByOne) {
    EXPECT_EQ(CheckBtree(s, *built.file), std::vector<std::string>{});
    const Walk a = WalkTree(s, *built.file, *built.tree);
    const Walk b = WalkTree(s, *oneByOne.file, *oneByOne.tree);
    EXPECT_EQ(a.forward, b.forward);
    EXPECT_EQ(a.backward, a.forward);
    EXPECT_EQ(built.tree->header.keyCount, a.forward.size());
    EXPECT_EQ(built.tree->header.keyCount, oneByOne.tree->header.keyCount);
}

// Key texts with runs of equal ones and ones differing only in case or in
// trailing blanks.
std::vector<std::string> MixedTexts(std::size_t count, uint32_t seed) {
    static const char* const kWords[] = {"gin", "Gin", "GIN ", "rum", "Rum  ", "ale", "Bock",
                                         "campari", "Zombie", "martini", "a", "~top", "z"};
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = kWords[random() % std::size(kWords)];
        if (random() % 3 != 0) text += std::to_string(random() % 700);
        texts.push_back(text);
    }
    return texts;
}

class BulkBuildTest : public BtreeTest {
protected:
    // Builds `built` from the keys, with the file open for the build.
    bool Build(TreeFile& built, const std::vector<BulkKey>& keys) {
        std::vector<BulkKey> copy = keys;
        EXPECT_TRUE(built.file->Open());
        const bool ok = BuildBtreeFromKeys(S(), *built.file, *built.tree, copy);
        built.file->Close();
        return ok;
    }
};

struct ShapeCase {
    const char* name;
    bool unique;
    uint8_t order;  // 0: computed from the entry size
    std::size_t count;
    uint16_t width = 12;  // past 16, every text starts with the same 17 characters
};

class BulkShapeTest : public BulkBuildTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(BulkShapeTest, BuiltTreeHoldsTheKeysOfTheOneByOneTreeAndTakesChangesAfterwards) {
    const ShapeCase& c = GetParam();
    const uint16_t width = c.width;
    TreeFile& built = NewTree(width, c.unique, c.order);
    TreeFile& oneByOne = NewTree(width, c.unique, c.order);
    const uint32_t w = built.tree->header.keyWidth;

    // Unique keys: distinct after upper-casing and padding; non-unique ones
    // repeat their texts and carry their row.
    std::vector<BulkKey> keys;
    std::vector<std::string> texts = MixedTexts(c.count * 3, 7);
    if (width > 16)
        for (std::string& text : texts) text = "Seventeen letters" + text;
    std::vector<std::string> seen;
    for (uint32_t row = 1; keys.size() < c.count && row <= texts.size(); ++row) {
        const std::string& word = texts[row - 1];
        if (c.unique) {
            std::string folded = Padded(word, width);
            for (char& ch : folded) ch = text::UpperChar(ch);
            if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
            seen.push_back(folded);
            keys.push_back({word, row});
        } else {
            keys.push_back({KeyWithRef(word, w, row), row});
        }
    }
    ASSERT_EQ(keys.size(), c.count);
    for (const BulkKey& key : keys) ASSERT_TRUE(Add(oneByOne, key.key, key.rowRef)) << Errors();
    ASSERT_TRUE(Build(built, keys)) << Errors();
    ExpectSameTrees(S(), built, oneByOne);

    // Row references travel with their keys.
    if (!keys.empty()) {
        const BulkKey& probe = keys[keys.size() / 2];
        FindResult r = Find(built, "=", c.unique ? probe.key : probe.key.substr(0, w));
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.rowRefs, std::vector<uint32_t>{probe.rowRef});
    }

    // Adds and deletes on both trees keep them equal.
    std::mt19937 random(11);
    for (std::size_t i = 0; i < keys.size(); i += 3) {
        ASSERT_TRUE(Delete(built, keys[i].key)) << Errors();
        ASSERT_TRUE(Delete(oneByOne, keys[i].key)) << Errors();
    }
    for (uint32_t i = 0; i < 200; ++i) {
        const uint32_t row = 100000 + i;
        const std::string text = "new" + std::to_string(random() % 100000);
        const std::string key = c.unique ? text + "#" + std::to_string(i) : KeyWithRef(text, w, row);
        ASSERT_TRUE(Add(built, key, row)) << Errors();
        ASSERT_TRUE(Add(oneByOne, key, row)) << Errors();
    }
    ExpectSameTrees(S(), built, oneByOne);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BulkShapeTest,
    ::testing::Values(ShapeCase{"Empty", true, 0, 0}, ShapeCase{"OneKey", true, 2, 1},
                      ShapeCase{"FullRoot", true, 2, 4}, ShapeCase{"RootSplits", true, 2, 5},
                      ShapeCase{"TwoLevels", false, 2, 24}, ShapeCase{"ThreeLevels", false, 2, 26},
                      ShapeCase{"OrderOneDeep", false, 1, 700},
                      ShapeCase{"UniqueDeep", true, 3, 2500},
                      ShapeCase{"NonUniqueComputedOrder", false, 0, 4000},
                      ShapeCase{"UniqueComputedOrder", true, 0, 3000},
                      ShapeCase{"WideUnique", true, 3, 2500, 30},
                      ShapeCase{"WideNonUnique", false, 0, 3000, 26}),
    [](const auto& info) { return std::string(info.param.name); });

// The message of the first key a one-by-one run of AddKey refuses.
std::string FirstRefusal(BtreeTest& test, SessionRecord& s, TreeFile& t,
                         const std::vector<BulkKey>& keys) {
    (void)test;
    for (const BulkKey& key : keys) {
        const uint32_t refs[1] = {key.rowRef};
        if (!AddKey(s, *t.file, *t.tree, key.key, refs)) return s.errorText;
    }
    return {};
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> texts;
};

class BulkRefusalTest : public BulkBuildTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BulkRefusalTest, RefusesTheKeyAddKeyRefusesWithItsMessage) {
    TreeFile& built = NewTree(8, true, 2);
    TreeFile& oneByOne = NewTree(8, true, 2);
    std::vector<BulkKey> keys;
    for (const std::string& text : GetParam().texts)
        keys.push_back({text, static_cast<uint32_t>(keys.size() + 1)});
    const std::string expected = FirstRefusal(*this, S(), oneByOne, keys);
    ASSERT_FALSE(expected.empty());
    ClearErrors(S());
    const std::string before = Bytes(built);
    EXPECT_FALSE(Build(built, keys));
    EXPECT_EQ(Errors(), expected);
    EXPECT_EQ(Bytes(built), before);  // nothing written
    ClearErrors(S());
    // The one-by-one tree stopped part way; only the built file is checked.
    oneByOne.damaged = true;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BulkRefusalTest,
    ::testing::Values(
        RefusalCase{"SameText", {"gin", "rum", "gin"}},
        RefusalCase{"CaseOnly", {"Gin", "ale", "GIN"}},
        RefusalCase{"TrailingBlanks", {"rum", "rum   ", "ale"}},
        RefusalCase{"CutToWidth", {"campari01", "campari02"}},
        // The earliest refusal in arrival order wins, not the smallest key.
        RefusalCase{"EarliestOfTwoRuns", {"zed", "ale", "zed", "ale"}},
        RefusalCase{"BlankKey", {"gin", "    ", "gin"}},
        RefusalCase{"DuplicateBeforeBlank", {"b", "a", "B", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys laid side by side for a tree of another key width are refused before
// anything is written.
TEST_F(BulkBuildTest, KeysStartedForAnotherWidthAreRefused) {
    TreeFile& built = NewTree(8, true, 2);
    TreeFile& wider = NewTree(12, true, 2);
    BulkKeys keys;
    keys.Start(*wider.tree);
    keys.Add("gin", 1);
    const std::string before = Bytes(built);
    ASSERT_TRUE(built.file->Open());
    EXPECT_FALSE(BuildBtreeFromKeys(S(), *built.file, *built.tree, keys));
    built.file->Close();
    EXPECT_EQ(Errors(), "Btree file is damaged.");
    EXPECT_EQ(Bytes(built), before);
    ClearErrors(S());
}

// The built pages are about three quarters full: an add into any leaf
// finds room there, so a key for each leaf goes in without a split (no page
// is added to the file).
TEST_F(BulkBuildTest, BuiltLeavesLeaveRoomForTheNextAdds) {
    TreeFile& built = NewTree(8, true, 4);
    std::vector<BulkKey> keys;
    for (uint32_t i = 0; i < 600; ++i) keys.push_back({"K" + std::to_string(1000 + 2 * i), i + 1});
    ASSERT_TRUE(Build(built, keys)) << Errors();
    const std::size_t size = Bytes(built).size();
    // 600 keys at 6 of 8 a leaf: about 86 leaves of 7; one new key every 14.
    for (uint32_t i = 0; i < 600; i += 14)
        ASSERT_TRUE(Add(built, "K" + std::to_string(1001 + 2 * i), 1000 + i)) << Errors();
    EXPECT_EQ(Bytes(built).size(), size);
    EXPECT_EQ(Check(built), Problems{});
}

// Catalog open rebuilding Drink's indexes from a few thousand rows with
// repeated names, blanks and deleted rows.
class BulkRebuildTest : public CursorTest {
protected:
    void SetUp() override {
        CursorTest::SetUp();
        std::mt19937 random(5);
        const std::vector<std::string> names = MixedTexts(3000, 3);
        for (std::size_t i = 0; i < names.size(); ++i) {
            HandRow row;
            row.name = random() % 17 == 0 ? "" : names[i];
            char price[8];
            std::snprintf(price, sizeof price, "%6.2f", static_cast<double>(random() % 900) / 4);
            row.price = price;
            row.made = "19930101";
            row.num = static_cast<int>(i + 1);
            row.deleted = random() % 9 == 0;
            rows_.push_back(row);
        }
        WriteDrinkRows(rows_);
        OpenCellar();
    }

    // The key of every live row for the index, in file order (a blank key
    // of a unique index left out).
    std::vector<BulkKey> KeysOfLiveRows(IndexDef& index) {
        std::vector<BulkKey> keys;
        for (const HandRow& row : rows_) {
            if (row.deleted) continue;
            std::string bytes = RowBytes(row);
            std::vector<std::string_view> texts;
            for (const ColumnDef* column : index.columns) {
                int offset = 1;
                for (const auto& c : Drink().columns) {
                    if (c.get() == column) break;
                    offset += c->Width();
                }
                texts.push_back(std::string_view(bytes).substr(offset, column->Width()));
            }
            std::string key = MakeKey(*index.btree, texts, static_cast<uint32_t>(row.num));
            if (index.btree->unique && IsBlankKey(*index.btree, key)) continue;
            keys.push_back({key, static_cast<uint32_t>(row.num)});
        }
        return keys;
    }

    std::vector<HandRow> rows_;
};

TEST_F(BulkRebuildTest, RebuiltIndexesEqualTheOneByOneTreesBeforeAndAfterChanges) {
    SessionRecord& s = Session(user());
    for (std::size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE("index " + std::to_string(n));
        IndexDef& index = DrinkIndex(n);
        ASSERT_TRUE(IndexAttached(index));
        TreeFile built;
        built.tree = std::make_unique<Btree>(*index.btree);
        built.file = MakeFileRecord(s, IndexPath(n));
        TreeFile oneByOne;
        oneByOne.tree = NewBtree();
        oneByOne.tree->keyColumns = index.btree->keyColumns;
        oneByOne.tree->unique = index.btree->unique;
        const std::string path = folder().Dos("ONEBYONE.00" + std::to_string(n));
        ASSERT_TRUE(CreateBtreeFile(s, path, *oneByOne.tree, 1, kIndexTag)) << TakeErrors();
        oneByOne.file = MakeFileRecord(s, path);
        ASSERT_TRUE(built.file && oneByOne.file);
        const std::vector<BulkKey> keys = KeysOfLiveRows(index);
        ASSERT_GT(keys.size(), 2000u);
        for (const BulkKey& key : keys) {
            const uint32_t refs[1] = {key.rowRef};
            ASSERT_TRUE(AddKey(s, *oneByOne.file, *oneByOne.tree, key.key, refs)) << TakeErrors();
        }
        ExpectSameTrees(s, built, oneByOne);

        for (std::size_t i = 0; i < keys.size(); i += 2) {
            ASSERT_TRUE(DeleteKey(s, *built.file, *built.tree, keys[i].key)) << TakeErrors();
            ASSERT_TRUE(DeleteKey(s, *oneByOne.file, *oneByOne.tree, keys[i].key)) << TakeErrors();
        }
        for (std::size_t i = 0; i < keys.size(); i += 4) {
            const uint32_t refs[1] = {keys[i].rowRef};
            ASSERT_TRUE(AddKey(s, *built.file, *built.tree, keys[i].key, refs)) << TakeErrors();
            ASSERT_TRUE(AddKey(s, *oneByOne.file, *oneByOne.tree, keys[i].key, refs));
        }
        ExpectSameTrees(s, built, oneByOne);
    }
}

}  // namespace
}  // namespace vn::engine::testing
