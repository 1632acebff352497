// AddKey and DeleteKey: duplicates, missing keys, keys that cannot be
// stored, and long random sequences checked against a std::map and by
// CheckBtree.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "btree_test_support.h"

namespace vn::engine::testing {
namespace {

using BtreeAddDelete = BtreeTest;

// Keys are upper-cased and padded to the key width before they are compared, so "gin" meets the
// stored "GIN" with its seven blanks. The byte comparison shows that a refused add leaves pages
// and header as they were.
TEST_F(BtreeAddDelete, ADuplicateKeyIsRefusedAndTheFileUnchanged) {
    TreeFile& t = NewTree(10);
    ASSERT_TRUE(Add(t, "GIN", 1));
    ASSERT_TRUE(Add(t, "RUM", 2));
    const std::string before = Bytes(t);
    EXPECT_FALSE(Add(t, "gin", 3));
    EXPECT_EQ(TakeMessages(), Messages{"Btree error - attempt to add a duplicate key \"GIN       \"."});
    EXPECT_EQ(Bytes(t), before);
    EXPECT_EQ(t.tree->header.keyCount, 2u);
    // The first row reference survives: the refused add must not replace 1 with 3.
    EXPECT_EQ(Find(t, "=", "GIN").rowRefs, std::vector<uint32_t>{1});
}

// A column of 6 gives keys of 10 bytes here: the text padded to 6, then the row reference in the
// last 4. Rows 1 and 2 therefore make different keys of the same text, and only text and row
// together can be a duplicate.
TEST_F(BtreeAddDelete, ANonUniqueTreeTakesTheSameTextWithAnotherRowRef) {
    TreeFile& t = NewTree(6, false);
    ASSERT_TRUE(Add(t, KeyWithRef("GIN", 10, 1), 1));
    EXPECT_TRUE(Add(t, KeyWithRef("GIN", 10, 2), 2)) << Errors();
    const std::string before = Bytes(t);
    EXPECT_FALSE(Add(t, KeyWithRef("gin", 10, 2), 2));
    EXPECT_EQ(TakeMessages(), Messages{"Btree error - attempt to add a duplicate key \"" +
                                       KeyWithRef("GIN", 10, 2) + "\"."});
    EXPECT_EQ(Bytes(t), before);
    EXPECT_EQ(t.tree->header.keyCount, 2u);
}

TEST_F(BtreeAddDelete, DeletingAMissingKeyChangesNothing) {
    TreeFile& t = NewTree(8, true, 1);
    for (const char* k : {"B", "D", "F", "H", "J"}) ASSERT_TRUE(Add(t, k));
    const std::string before = Bytes(t);
    // "" and A sort before the first key, E and DD between D and F, Z after the last, so the
    // searches end at different places of the tree.
    for (const char* k : {"A", "E", "DD", "Z", ""}) {
        EXPECT_FALSE(Delete(t, k)) << k;
        EXPECT_EQ(TakeMessages(), Messages{"Deleting a key that does not exist"}) << k;
    }
    EXPECT_EQ(Bytes(t), before);
}

TEST_F(BtreeAddDelete, DeletingTakesTheWholeKeyNotAPrefix) {
    TreeFile& t = NewTree(8);
    ASSERT_TRUE(Add(t, "GINGER"));
    EXPECT_FALSE(Delete(t, "GIN"));
    EXPECT_EQ(TakeMessages(), Messages{"Deleting a key that does not exist"});
    EXPECT_TRUE(Delete(t, "ginger")) << Errors();
    // An empty text with ">=" would match whichever key comes first, so finding none shows that
    // the tree is empty.
    EXPECT_FALSE(Find(t, ">=", "").found);
}

// Blanks in the key mark an unused entry on a page, so a stored key of blanks could not be told
// from a free entry.
TEST_F(BtreeAddDelete, AKeyOfBlanksIsRefused) {
    TreeFile& t = NewTree(6, true, 1);
    for (const char* k : {"B", "D"}) ASSERT_TRUE(Add(t, k));
    const std::string before = Bytes(t);
    for (const char* k : {"", "   ", "      "}) {
        EXPECT_FALSE(Add(t, k)) << '"' << k << '"';
        EXPECT_EQ(TakeMessages(), Messages{"Btree error - attempt to add an empty key."});
    }
    EXPECT_EQ(Bytes(t), before);
    EXPECT_EQ(AllKeys(t), (std::vector<std::string>{"B     ", "D     "}));
}

TEST_F(BtreeAddDelete, LongKeysAreCutAndShortOnesPadded) {
    TreeFile& t = NewTree(4);
    ASSERT_TRUE(Add(t, "ABCDEFG", 1));
    ASSERT_TRUE(Add(t, "XY", 2));
    EXPECT_EQ(AllKeys(t), (std::vector<std::string>{"ABCD", "XY  "}));
    // Cutting comes before the comparison: ABCDZZ becomes ABCD and is a duplicate, and ABCDQ below
    // deletes that same ABCD.
    EXPECT_FALSE(Add(t, "ABCDZZ", 3));
    TakeMessages();
    EXPECT_TRUE(Delete(t, "ABCDQ"));
}

TEST_F(BtreeAddDelete, TheWidestKeysWorkInATreeOfOrderThree) {
    TreeFile& t = NewTree(250);
    ASSERT_EQ(t.tree->header.order, 3);
    ASSERT_TRUE(t.file->Open());
    std::map<std::string, uint32_t> model;
    for (uint32_t i = 0; i < 400; ++i) {
        // 7919 and 1000 share no factor, so the 400 numbers differ and no key repeats. Keys of the
        // same letter differ only after 240 bytes: i = 1 ends in 919 and i = 27 in 813, both
        // behind 240 times B.
        std::string key = Padded(std::string(240, 'A' + i % 26) + std::to_string(i * 7919 % 1000), 250);
        ASSERT_TRUE(Add(t, key, i)) << Errors();
        model[key] = i;
    }
    EXPECT_EQ(Check(t), Problems{});
    std::vector<std::string> keys;
    for (const auto& [k, v] : model) keys.push_back(k);
    EXPECT_EQ(AllKeys(t), keys);
    for (const auto& [k, v] : model) {
        // Rows 0 to 399 were added; the 200 even ones go, which leaves the 200 counted below.
        if (v % 2) continue;
        ASSERT_TRUE(Delete(t, k)) << Errors();
    }
    EXPECT_EQ(Check(t), Problems{});
    EXPECT_EQ(t.tree->header.keyCount, 200u);
}

// Random sequences of adds and deletes against a model.
struct SequenceCase {
    const char* name;
    // A non-unique tree adds four bytes for the row reference, so 246 here already gives a key
    // width of 250.
    uint16_t columnWidth;
    bool unique;
    uint8_t order;  // 0: computed
    int steps;
    // Steps between full checks; must not be 0, as it is used as a divisor.
    int checkEvery;
    int alphabet;   // letters the key texts are made of
};

class BtreeSequence : public BtreeTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(BtreeSequence, AgreesWithAModelAndStaysSound) {
    const SequenceCase& c = GetParam();
    TreeFile& t = NewTree(c.columnWidth, c.unique, c.order);
    ASSERT_TRUE(t.file->Open());
    const uint32_t w = t.tree->header.keyWidth;
    const uint32_t textWidth = c.unique ? w : w - 4;
    // The seed comes from the case alone, so a failure repeats. A change to the number or order of
    // draws, even in the sampling of big trees below, changes the steps that follow.
    std::mt19937 random(static_cast<uint32_t>(c.steps * 31 + c.columnWidth));
    std::map<std::string, uint32_t> model;

    auto randomText = [&] {
        std::string text;
        // The text never exceeds textWidth: at most 12 letters, plus textWidth - 12 for the long
        // ones. For a width of 250 that is up to 12 + 238.
        std::size_t length = 1 + random() % std::min<uint32_t>(textWidth, 12);
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % c.alphabet);
        if (textWidth > 12 && random() % 4 == 0) text += std::string(textWidth - 12, 'q');
        return text;
    };
    // The model's key as it should lie in the file. The row reference is appended after
    // upper-casing, so its bytes are not changed by it.
    auto stored = [&](const std::string& text, uint32_t ref) {
        std::string upper = text;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return c.unique ? Padded(upper, w) : KeyWithRef(upper, w, ref);
    };
    auto lookupKey = [&](const std::string& text, uint32_t ref) {
        // Lower case on the way in: stored upper-cased.
        return c.unique ? text : KeyWithRef(text, w, ref);
    };

    for (int step = 0; step < c.steps; ++step) {
        // Grow for the first third, shrink for the second, then mix.
        int phase = step * 3 / c.steps;
        int addPercent = phase == 0 ? 80 : phase == 1 ? 20 : 50;
        // With an empty model this must be false: the branch that picks an existing key takes a
        // remainder by model.size().
        bool deleteExisting = !model.empty() && random() % 4 != 0;
        if (static_cast<int>(random() % 100) < addPercent) {
            uint32_t ref = 1 + random() % 5000;
            std::string text = randomText();
            std::string key = stored(text, ref);
            bool fresh = !model.count(key);
            ASSERT_EQ(Add(t, lookupKey(text, ref), ref), fresh) << "step " << step << Errors();
            if (fresh) {
                model[key] = ref;
                ASSERT_EQ(Errors(), "") << "step " << step;
            } else {
                ASSERT_EQ(TakeMessages().size(), 1u);
            }
        } else if (deleteExisting) {
            auto at = model.begin();
            std::advance(at, random() % model.size());
            std::string key = at->first;
            ASSERT_TRUE(Delete(t, key)) << "step " << step << Errors();
            model.erase(at);
        } else {
            uint32_t ref = 1 + random() % 5000;
            std::string text = randomText();
            bool present = model.count(stored(text, ref));
            ASSERT_EQ(Delete(t, lookupKey(text, ref)), present) << "step " << step << Errors();
            if (present) {
                model.erase(stored(text, ref));
            } else {
                TakeMessages();
            }
        }
        ASSERT_EQ(t.tree->header.keyCount, model.size()) << "step " << step;

        // The last step is checked whatever checkEvery is, so the end state is verified too.
        if (step % c.checkEvery == 0 || step == c.steps - 1) {
            ASSERT_EQ(Check(t), Problems{}) << "step " << step;
            std::vector<std::string> keys;
            for (const auto& [k, ref] : model) keys.push_back(k);
            ASSERT_EQ(AllKeys(t), keys) << "step " << step;
            for (const auto& [k, ref] : model) {
                if (model.size() > 300 && random() % 8) continue;  // a sample of big trees
                // A non-unique tree is searched by the text alone, without the four reference
                // bytes, so several rows may match.
                FindResult r = Find(t, "=", c.unique ? k : k.substr(0, w - 4));
                ASSERT_TRUE(r.found) << k;
                if (c.unique) {
                    ASSERT_EQ(r.rowRefs, std::vector<uint32_t>{ref});
                } else {
                    // The first row of the text: the first model key with it.
                    ASSERT_EQ(r.key, model.lower_bound(k.substr(0, w - 4))->first);
                }
            }
        }
    }
}

// Forced orders of 1 to 3 keep pages small, so a few keys already cause splits and merges, and
// small alphabets make duplicates likely. The costly full check runs less often in the long or
// wide cases.
INSTANTIATE_TEST_SUITE_P(
    Sequences, BtreeSequence,
    ::testing::Values(
        SequenceCase{"UniqueOrder1", 6, true, 1, 1500, 1, 6},
        SequenceCase{"UniqueOrder2", 8, true, 2, 2000, 1, 4},
        SequenceCase{"UniqueOrder3", 10, true, 3, 3000, 25, 8},
        SequenceCase{"UniqueComputed", 10, true, 0, 12000, 500, 26},
        SequenceCase{"NonUniqueOrder2", 6, false, 2, 2000, 1, 3},
        SequenceCase{"NonUniqueComputed", 12, false, 0, 8000, 400, 5},
        SequenceCase{"WideUnique", 250, true, 0, 2500, 50, 3},
        SequenceCase{"WideNonUniqueOrder2", 246, false, 2, 1500, 50, 3}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vn::engine::testing
