// WildcardMatch: the pattern rules, agreement with the plain recursive
// definition over random texts, and bounded cost on hostile patterns.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

#include "engine/query/wildcard.h"

namespace vn::engine {
namespace {

// Checks WildcardMatch in three ways: a table of fixed cases, a comparison with Reference on short
// random strings, and long inputs that plain backtracking could not finish. In a pattern * stands
// for a run of characters, which may be empty, and ? for exactly one; a backslash is an ordinary
// character and case counts. Reference is slow but follows the definition directly, so it can
// judge the faster function.
struct MatchCase {
    const char* text;
    const char* pattern;
    bool matches;
};

TEST(WildcardMatchTest, PatternRules) {
    const MatchCase cases[] = {
        {"", "", true},          {"", "*", true},         {"", "***", true},
        {"", "?", false},        {"A", "", false},        {"A", "*", true},
        {"ABC", "A*", true},     {"ABC", "*C", true},     {"ABC", "*B*", true},
        {"ABC", "A?C", true},    {"ABC", "??", false},    {"ABC", "????", false},
        {"ABC", "ABC", true},    {"ABC", "abc", false},   {"ABC", "A*B*C*", true},
        {"ABC", "*A*D*", false}, {"A*C", "A\\*C", false}, {"A*C", "A*C", true},
        {"X", "*?", true},       {"", "*?", false},       {"ABAB", "*AB", true},
        {"ABA", "*AB", false},   {"12.50", "1?.5*", true}, {"19.55", "1?.5*", true},
        {"13.05", "1?.5*", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.matches)
            << '"' << c.text << "\" ~ \"" << c.pattern << '"';
}

// The recursive definition, memoised.
class Reference {
public:
    Reference(std::string text, std::string pattern)
        : s_(std::move(text)), p_(std::move(pattern)) {}
    // Tells whether the text from i on matches the pattern from j on. The memo keeps one answer
    // for each pair, so the work stays bounded by the two lengths instead of growing with the ways
    // to place the stars.
    bool Match(std::size_t i, std::size_t j) {
        auto key = std::make_pair(i, j);
        if (auto found = memo_.find(key); found != memo_.end()) return found->second;
        bool result;
        if (i == s_.size()) {
            result = p_.find_first_not_of('*', j) == std::string::npos;
        } else if (j == p_.size()) {
            result = false;
        } else if (p_[j] == '*') {
            result = j + 1 == p_.size();
            // k stops before the end of the text without losing a match: a rest of the pattern
            // that matches nothing is all stars, and that already succeeds at k = i.
            for (std::size_t k = i; !result && k < s_.size(); ++k) result = Match(k, j + 1);
        } else {
            result = (p_[j] == '?' || p_[j] == s_[i]) && Match(i + 1, j + 1);
        }
        return memo_[key] = result;
    }

private:
    std::string s_, p_;
    std::map<std::pair<std::size_t, std::size_t>, bool> memo_;
};

TEST(WildcardMatchTest, AgreesWithRecursiveDefinition) {
    std::mt19937 random(20240611);
    const std::string textAlphabet = "AB*?";
    const std::string patternAlphabet = "AB*?";
    for (int round = 0; round < 20000; ++round) {
        std::string text, pattern;
        const int textLength = static_cast<int>(random() % 9);
        const int patternLength = static_cast<int>(random() % 8);
        for (int k = 0; k < textLength; ++k) text += textAlphabet[random() % 2 + (random() % 8 == 0 ? 2 : 0)];
        for (int k = 0; k < patternLength; ++k) pattern += patternAlphabet[random() % 4];
        ASSERT_EQ(WildcardMatch(text, pattern), Reference(text, pattern).Match(0, 0))
            << '"' << text << "\" ~ \"" << pattern << '"';
    }
}

TEST(WildcardMatchTest, ManyStarsAgainstALongTextFinish) {
    const std::string text(20000, 'A');
    std::string pattern;
    for (int k = 0; k < 200; ++k) pattern += "*A";
    // No B occurs in the text, so plain backtracking would try every way to spread 200 stars
    // before it gave up.
    EXPECT_FALSE(WildcardMatch(text, pattern + "B"));
    EXPECT_TRUE(WildcardMatch(text, pattern));
    EXPECT_TRUE(WildcardMatch(text + "B", pattern + "*?"));
}

}  // namespace
}  // namespace vn::engine
