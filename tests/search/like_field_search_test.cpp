// The ways of looking for a piece's first two letters (one position at a
// time, sixteen or thirty-two at a time) and the matchers of fixed-width
// fields (the text ending at the first zero byte, the pattern prepared once)
// against the plain matchers, on random texts of stored-value lengths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query/wildcard.h"

namespace vn::engine {
namespace {

std::vector<PairSearch> AvailableSearches() {
    std::vector<PairSearch> searches;
    for (PairSearch search : {PairSearch::OneByOne, PairSearch::Sse2, PairSearch::Avx2})
        if (HasPairSearch(search)) searches.push_back(search);
    return searches;
}

std::string_view BeforeZero(std::string_view field) {
    return field.substr(0, std::min(field.size(), field.find('\0')));
}

std::string Shown(std::string_view text) {
    std::string shown;
    for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

// A field of up to 300 bytes over a small alphabet, so that letter pairs
// turn up often, nearly match and overlap, with a run of blanks behind and
// sometimes zero bytes anywhere.
std::string RandomField(std::mt19937& random) {
    static const std::string alphabet = "gGiInNxX ?,\t\xE9";
    std::string field(std::uniform_int_distribution<int>(0, 260)(random), ' ');
    for (char& c : field) c = alphabet[random() % alphabet.size()];
    field.append(std::uniform_int_distribution<int>(0, 40)(random), ' ');
    const int zeros = random() % 3 == 0 ? 1 + static_cast<int>(random() % 3) : 0;
    for (int k = 0; k < zeros && !field.empty(); ++k) field[random() % field.size()] = '\0';
    return field;
}

// Patterns of pieces taken from the field itself (across a zero byte too)
// or made up, mostly ending in '*' as a scan's patterns do.
std::string RandomPattern(std::mt19937& random, const std::string& field) {
    static const std::string alphabet = "gGiInN?*";
    std::string pattern;
    if (random() % 4 != 0) pattern += '*';
    const int pieces = std::uniform_int_distribution<int>(1, 3)(random);
    for (int p = 0; p < pieces; ++p) {
        if (p > 0) pattern += '*';
        if (!field.empty() && random() % 2) {
            std::string piece = field.substr(random() % field.size(), 2 + random() % 4);
            for (char& c : piece)
                if (c == '*' || c == '\0') c = '?';
            pattern += piece;
        } else {
            const std::size_t size = 1 + random() % 4;
            for (std::size_t k = 0; k < size; ++k) pattern += alphabet[random() % alphabet.size()];
        }
    }
    if (random() % 4 != 0) pattern += '*';
    return pattern;
}

TEST(LikeFieldSearchTest, EverySearchAndTheFieldMatchersAgreeWithThePlainMatcher) {
    const std::vector<PairSearch> searches = AvailableSearches();
    std::mt19937 random(20261221);
    FieldMatcher prepared;
    for (int round = 0; round < 20000; ++round) {
        const std::string field = RandomField(random);
        const std::string pattern = RandomPattern(random, field);
        const bool expected = WildcardMatchUpperTrimmed(BeforeZero(field), pattern, PairSearch::OneByOne);
        for (PairSearch search : searches) {
            SCOPED_TRACE("search " + std::to_string(static_cast<int>(search)) + ", field \"" +
                         Shown(field) + "\", pattern \"" + pattern + "\"");
            ASSERT_EQ(WildcardMatchUpperTrimmed(BeforeZero(field), pattern, search), expected);
            ASSERT_EQ(WildcardMatchUpperField(field, pattern, search), expected);
            if (!prepared.PreparedFor(pattern) || random() % 2) prepared.Prepare(pattern, search);
            ASSERT_EQ(prepared.Matches(field), expected);
        }
    }
}

// One occurrence of a two-letter piece at every position of blank fields of
// every length up to 140 (the edges of the runs of 16, 32 and 64
// positions), with a zero byte just before, inside or just after it.
TEST(LikeFieldSearchTest, AnOccurrenceAtEveryPositionWithAZeroByteAroundIt) {
    const std::vector<PairSearch> searches = AvailableSearches();
    const std::string patterns[] = {"*GI*", "*gin*", "*G?N*", "*GIN", "GI*"};
    for (std::size_t length = 0; length <= 140; ++length)
        for (std::size_t at = 0; at + 3 <= length; ++at)
            for (int zeroAt : {-1, 0, 1, 2, 3, 4}) {
                std::string field(length, ' ');
                field.replace(at, 3, "gIn");
                if (zeroAt >= 0 && at + static_cast<std::size_t>(zeroAt) < length)
                    field[at + static_cast<std::size_t>(zeroAt)] = '\0';
                for (const std::string& pattern : patterns) {
                    const bool expected =
                        WildcardMatchUpperTrimmed(BeforeZero(field), pattern, PairSearch::OneByOne);
                    for (PairSearch search : searches) {
                        SCOPED_TRACE("search " + std::to_string(static_cast<int>(search)) +
                                     ", field \"" + Shown(field) + "\", pattern \"" + pattern + "\"");
                        ASSERT_EQ(WildcardMatchUpperTrimmed(field, pattern, search),
                                  WildcardMatchUpperTrimmed(field, pattern, PairSearch::OneByOne));
                        ASSERT_EQ(WildcardMatchUpperField(field, pattern, search), expected);
                        FieldMatcher prepared;
                        prepared.Prepare(pattern, search);
                        ASSERT_EQ(prepared.Matches(field), expected);
                    }
                }
            }
}

}  // namespace
}  // namespace vn::engine
