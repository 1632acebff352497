// MakeKey lays the key columns' texts into the key, byte by byte: these
// tests spell out the bytes, since the index tests take MakeKey itself as
// their oracle.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/btree.h"
#include "engine/storage/make_key.h"

namespace vn::engine {
namespace {

Btree TreeOf(std::vector<uint16_t> widths, bool unique) {
    Btree tree;
    for (uint16_t width : widths) tree.keyColumns.push_back({"T.C", width});
    tree.unique = unique;
    return tree;
}

TEST(MakeKeyTest, LaysEachColumnIntoItsWidthUpperCased) {
    const Btree tree = TreeOf({6, 3}, true);
    struct Case {
        std::vector<std::string_view> texts;
        std::string_view expected;
    };
    const Case cases[] = {
        {{"gin", "ab"}, "GIN   AB "},
        {{"Campari", "xyzw"}, "CAMPARXYZ"},  // cut to the column widths
        {{"", ""}, "         "},
        {{"a1-z~"}, "A1-Z~    "},            // a missing text counts as blank
        {{}, "         "},
        {{"\xe4gin", "{|}"}, "\xe4GIN  {|}"},  // only a-z change case
        {{"ABCDEF", "GHI", "extra"}, "ABCDEFGHI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeKey(tree, c.texts, 7), c.expected);
        std::string reused = "a key buffer holding much longer text than any key";
        MakeKeyInto(tree, c.texts, 7, reused);
        EXPECT_EQ(reused, c.expected);
        std::string shorter = "x";
        MakeKeyInto(tree, c.texts, 7, shorter);
        EXPECT_EQ(shorter, c.expected);
    }
    EXPECT_EQ(KeyWidthOf(tree), 9u);
}

TEST(MakeKeyTest, NonUniqueKeysEndWithTheRowRefLittleEndian) {
    const Btree tree = TreeOf({4}, false);
    const std::vector<std::string_view> texts{"rum"};
    const std::string key = MakeKey(tree, texts, 0x01020304u);
    EXPECT_EQ(key, std::string("RUM \x04\x03\x02\x01", 8));
    std::string reused(40, 'q');
    MakeKeyInto(tree, texts, 0xA0B0C0D0u, reused);
    EXPECT_EQ(reused, std::string("RUM \xD0\xC0\xB0\xA0", 8));
    EXPECT_EQ(KeyWidthOf(tree), 8u);
    EXPECT_TRUE(IsBlankKey(tree, MakeKey(tree, std::vector<std::string_view>{""}, 9)));
    EXPECT_FALSE(IsBlankKey(tree, key));
}

}  // namespace
}  // namespace vn::engine
