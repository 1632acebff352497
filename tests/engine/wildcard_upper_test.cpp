// WildcardMatchUpper folds the case of both sides as it compares: it gives
// what WildcardMatch gives on the upper-cased texts, for texts and patterns
// of letters of both cases, '?', '*' and bytes that have no case.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/text.h"
#include "engine/query/wildcard.h"

namespace vn::engine {
namespace {

TEST(WildcardMatchUpperTest, AgreesWithMatchingTheUpperCasedTexts) {
    std::mt19937 random(20240611);
    const std::string letters = "aAbBgGnN?*\xE9\xC9 1";
    auto make = [&](std::size_t most, bool pattern) {
        std::string s(random() % (most + 1), ' ');
        for (char& c : s) {
            c = letters[random() % letters.size()];
            if (!pattern && (c == '*' || c == '?')) c = 'x';
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string text = make(12, false);
        const std::string pattern = make(6, true);
        ASSERT_EQ(WildcardMatchUpper(text, pattern),
                  WildcardMatch(text::UpperCase(text), text::UpperCase(pattern)))
            << "text \"" << text << "\" pattern \"" << pattern << "\"";
    }
}

TEST(WildcardMatchUpperTest, Examples) {
    EXPECT_TRUE(WildcardMatchUpper("2 oz Gin, 1 oz tonic", "*gin*"));
    EXPECT_TRUE(WildcardMatchUpper("Golden Mule 00012", "GOLDEN*"));
    EXPECT_FALSE(WildcardMatchUpper("Goldfish", "golden*"));
    EXPECT_TRUE(WildcardMatchUpper("abc", "A?C"));
    EXPECT_FALSE(WildcardMatchUpper("\xE9t\xE9", "\xC9T\xC9")) << "only a to z fold";
}

}  // namespace
}  // namespace vn::engine
