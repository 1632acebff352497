// The matchers on texts as long as stored values (up to a few hundred
// characters), where a piece of two letters or more is looked for many
// positions at a time: every length of text and every place of an
// occurrence (at the edges of those runs of positions above all) must give
// what a plain dynamic-programming match of the upper-cased texts gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "engine/query/wildcard.h"

namespace vn::engine {
namespace {

// '*' any run, '?' any one character, every other byte itself.
bool ReferenceMatch(std::string_view text, std::string_view pattern) {
    // matched[j]: pattern[0, i) matches text[0, j).
    std::vector<char> matched(text.size() + 1, 0);
    matched[0] = 1;
    for (char p : pattern) {
        std::vector<char> next(text.size() + 1, 0);
        if (p == '*') {
            char any = 0;
            for (std::size_t j = 0; j <= text.size(); ++j) {
                any = static_cast<char>(any | matched[j]);
                next[j] = any;
            }
        } else {
            for (std::size_t j = 1; j <= text.size(); ++j)
                next[j] = static_cast<char>(matched[j - 1] && (p == '?' || p == text[j - 1]));
        }
        matched.swap(next);
    }
    return matched[text.size()] != 0;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

void ExpectAllAgree(const std::string& text, const std::string& pattern) {
    const std::string upperText = text::UpperCase(text);
    const std::string upperPattern = text::UpperCase(pattern);
    const bool exact = ReferenceMatch(text, pattern);
    const bool folded = ReferenceMatch(upperText, upperPattern);
    const bool trimmed = ReferenceMatch(Trimmed(upperText), upperPattern);
    ASSERT_EQ(WildcardMatch(text, pattern), exact)
        << "exact, text \"" << text << "\" pattern \"" << pattern << "\"";
    ASSERT_EQ(WildcardMatchUpper(text, pattern), folded)
        << "folded, text \"" << text << "\" pattern \"" << pattern << "\"";
    ASSERT_EQ(WildcardMatchUpperTrimmed(text, pattern), trimmed)
        << "trimmed, text \"" << text << "\" pattern \"" << pattern << "\"";
}

// One occurrence of "gin" in any case at every position of blank texts of
// every length up to 100, and none: the runs of 16 and 32 positions, the
// last run that overlaps the one before, and ranges too short for a run.
TEST(LikeLongTextTest, AnOccurrenceAtEveryPositionOfEveryLength) {
    const std::string spellings[] = {"gin", "GIN", "gIn", "Gi?"};
    const std::string patterns[] = {"*GIN*", "*gin*", "*GIN", "*G?N*", "*GIN *", "*GI*N*"};
    for (std::size_t length = 0; length <= 100; ++length) {
        const std::string blank(length, ' ');
        for (const std::string& pattern : patterns) ExpectAllAgree(blank, pattern);
        for (std::size_t at = 0; at + 3 <= length; ++at)
            for (const std::string& spelling : spellings) {
                std::string text = blank;
                text.replace(at, 3, spelling);
                for (const std::string& pattern : patterns) ExpectAllAgree(text, pattern);
            }
    }
}

// A first pair of letters that turns up often without the rest of the
// piece (many candidates in one run), with the whole piece at the end.
TEST(LikeLongTextTest, ManyNearMissesBeforeTheOccurrence) {
    for (std::size_t misses = 0; misses <= 40; ++misses) {
        std::string text;
        for (std::size_t i = 0; i < misses; ++i) text += (i % 2 ? "gi" : "GI");
        for (const std::string ending : {"gin", "gix", "g", ""}) {
            const std::string value = text + ending + std::string(misses % 7, ' ');
            for (const std::string pattern : {"*GIN*", "*GIGIN*", "*IG*IN*", "*GI", "GI*GIN*"})
                ExpectAllAgree(value, pattern);
        }
    }
}

// Random texts of stored-value lengths over a small alphabet (so that the
// pieces occur, overlap and nearly occur), with patterns of pieces taken
// from the text itself as well as made up.
TEST(LikeLongTextTest, AgreesWithTheReferenceOnRandomLongTexts) {
    std::mt19937 random(20261220);
    const std::string alphabet = "gGiInN ,\t\xE9";
    const std::string patternAlphabet = "gGiInN?*";
    for (int round = 0; round < 4000; ++round) {
        std::string text(std::uniform_int_distribution<int>(0, 260)(random), ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        text.append(std::uniform_int_distribution<int>(0, 40)(random), ' ');
        std::string pattern;
        const int pieces = std::uniform_int_distribution<int>(0, 3)(random);
        if (random() % 2) pattern += '*';
        for (int p = 0; p < pieces; ++p) {
            if (!text.empty() && random() % 2) {
                const std::size_t from = random() % text.size();
                const std::size_t size = 2 + random() % 4;
                std::string piece = text.substr(from, size);
                for (char& c : piece)
                    if (c == '*') c = '?';
                pattern += piece;
            } else {
                const std::size_t size = 1 + random() % 4;
                for (std::size_t k = 0; k < size; ++k)
                    pattern += patternAlphabet[random() % patternAlphabet.size()];
            }
            pattern += '*';
        }
        ExpectAllAgree(text, pattern);
    }
}

}  // namespace
}  // namespace vn::engine
