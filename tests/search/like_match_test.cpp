// WildcardMatchUpperTrimmed, the Like test's matcher of stored values: it
// must agree with WildcardMatchUpper on the value without its trailing
// characters of codes up to 32, for every pattern, whether or not it ends
// in '*' (the form matched without trimming first).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "engine/query/wildcard.h"

namespace vn::engine {
namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

bool General(std::string_view text, std::string_view pattern) {
    return WildcardMatchUpper(Trimmed(text), pattern);
}

TEST(LikeMatchTrimmedTest, TableOfCases) {
    struct Case {
        std::string text;
        std::string pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Gin, tonic        ", "*GIN*", true},
        {"lemon, GIN        ", "*GIN*", true},
        {"vodka, ginger     ", "*GIN*", true},
        {"vodka, tonic      ", "*GIN*", false},
        {"gin               ", "*GIN *", false},      // the blank after it is padding
        {"gin and tonic     ", "*GIN *", true},
        {"gin\t\t", "*GIN?*", false},                  // '?' may not take trailing white
        {"gin\tx", "*GIN?*", true},
        {"gi", "*GIN*", false},
        {"", "*", true},
        {"      ", "*", true},
        {"      ", "*?*", false},
        {" a    ", "*?*", true},
        {"ABC   ", "ABC*", true},
        {"ABC   ", "ABC *", false},
        {"abcabc", "A*C*", true},
        {"abc   ", "A**C*", true},
        {"gGgGgin ", "*GGIN*", true},
        {"ggigigin", "*GIN*", true},
        {"golden dawn   ", "GOLDEN*", true},
        {"old golden    ", "GOLDEN*", false},
        {"a b c         ", "*B*C*", true},
        {"a c b         ", "*B*C*", false},
        {"x\xE9gin  ", "*GIN*", true},                 // a byte above 127 is no white
        {"gin \xE9", "*GIN \xE9*", true},
        {"campari ", "*campari*", true},               // a pattern in lower case folds too
        {"CAMPARI ", "*c?mpari*", true},
        {"tonic   ", "TONIC", true},                   // no star: trimmed, then exact
        {"tonic   ", "*TONIC", true},
        {"tonic x ", "*TONIC", false},
        {"[gin]   ", "*[GIN]*", true},
        {"12.50", "*.5*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WildcardMatchUpperTrimmed(c.text, c.pattern), c.matches)
            << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
        EXPECT_EQ(General(c.text, c.pattern), c.matches)
            << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
    }
}

// Small alphabets make occurrences, near misses and overlaps frequent; the
// trailing white of the texts varies in length and kind.
TEST(LikeMatchTrimmedTest, AgreesWithTheGeneralMatchOnRandomCases) {
    std::mt19937 random(20240611);
    const std::string textAlphabet = "aAbB \t\x01\xE9";
    const std::string patternAlphabet = "aAbB ?**";
    auto pick = [&](const std::string& alphabet, int max) {
        std::string out(std::uniform_int_distribution<int>(0, max)(random), ' ');
        for (char& c : out)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return out;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string text = pick(textAlphabet, 10);
        text.append(std::uniform_int_distribution<int>(0, 3)(random), i % 2 ? ' ' : '\t');
        std::string pattern = pick(patternAlphabet, 6);
        if (i % 3 == 0) pattern.push_back('*');
        ASSERT_EQ(WildcardMatchUpperTrimmed(text, pattern), General(text, pattern))
            << "text \"" << text << "\" pattern \"" << pattern << "\"";
    }
}

// A plain recursive matcher, written without the matchers' searches.
bool Reference(const std::string& text, std::size_t t, const std::string& pattern, std::size_t p) {
    if (p == pattern.size()) return t == text.size();
    if (pattern[p] == '*') {
        for (std::size_t k = t; k <= text.size(); ++k)
            if (Reference(text, k, pattern, p + 1)) return true;
        return false;
    }
    if (t == text.size()) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return (pattern[p] == '?' || upper(pattern[p]) == upper(text[t])) && Reference(text, t + 1, pattern, p + 1);
}

// Long texts, so that the letter-pair search runs its sixteen-at-a-time
// part, with bytes next to the letters' codes.
TEST(LikeMatchTrimmedTest, AgreesWithAPlainMatcherOnLongTexts) {
    std::mt19937 random(99);
    const std::string textAlphabet = "gGiInN@`![{ ";
    const std::string patternPieces[] = {"GI", "gin", "iN", "G?N", "NG", "I", "@G", "[I"};
    for (int i = 0; i < 20000; ++i) {
        std::string text(std::uniform_int_distribution<int>(0, 70)(random), ' ');
        for (char& c : text) c = textAlphabet[random() % textAlphabet.size()];
        std::string pattern = i % 4 ? "*" : "";
        for (int k = std::uniform_int_distribution<int>(1, 2)(random); k > 0; --k)
            pattern += patternPieces[random() % std::size(patternPieces)] + "*";
        if (i % 5 == 0) pattern.pop_back();
        std::string trimmed = text;
        while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 32) trimmed.pop_back();
        const bool expected = Reference(trimmed, 0, pattern, 0);
        ASSERT_EQ(WildcardMatchUpperTrimmed(text, pattern), expected) << "\"" << text << "\" " << pattern;
        ASSERT_EQ(WildcardMatchUpper(trimmed, pattern), expected) << "\"" << trimmed << "\" " << pattern;
    }
}

// The letter search of the pieces: both cases, repeated near misses.
TEST(LikeMatchTrimmedTest, PiecesFoundInBothCasesAfterNearMisses) {
    const std::string text = std::string(300, 'g') + "Gi" + std::string(50, 'G') + "gIn" +
                             std::string(100, ' ');
    EXPECT_TRUE(WildcardMatchUpperTrimmed(text, "*GIN*"));
    EXPECT_TRUE(WildcardMatchUpper(text, "*GIN*"));
    EXPECT_FALSE(WildcardMatchUpperTrimmed(text, "*GIN*GIN*"));
    EXPECT_FALSE(WildcardMatch(text, "*GIN*"));
    EXPECT_TRUE(WildcardMatch(text, "*gIn*"));
}

}  // namespace
}  // namespace vn::engine
