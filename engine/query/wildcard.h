// Wildcard patterns of the Like operator: '*' matches any run of characters
// (also none), '?' any one character, every other character itself (exactly:
// callers upper-case both sides first). There is no escape character.
#pragma once

#include <string>
#include <string_view>

namespace vn::engine {

// Whether the whole `text` matches `pattern`. Time is bounded by the product
// of the lengths, however many '*' the pattern holds.
bool WildcardMatch(std::string_view text, std::string_view pattern);
// The same with the letters a to z of both sides taken as upper case (as
// matching the upper-cased texts would), without copying them.
bool WildcardMatchUpper(std::string_view text, std::string_view pattern);
// WildcardMatchUpper of `text` without its trailing characters of codes up
// to 32, as the Like test compares a stored value. A pattern ending in '*'
// is matched without looking for the end of the value first: the pieces
// are found in the whole text and the last one must end within the value.
bool WildcardMatchUpperTrimmed(std::string_view text, std::string_view pattern);
// WildcardMatchUpperTrimmed of the text a fixed-width field holds: its
// bytes up to the first zero byte, or all of them.
bool WildcardMatchUpperField(std::string_view field, std::string_view pattern);

// How a piece that begins with two letters is looked for: one position at a
// time, or many at a time with the processor's vector instructions. The
// matchers above use the fastest the processor has; every way gives the
// same answers.
enum class PairSearch { OneByOne, Sse2, Avx2 };
bool HasPairSearch(PairSearch search);
PairSearch FastestPairSearch();
// The matchers above with a given way of searching (one the processor has).
bool WildcardMatchUpperTrimmed(std::string_view text, std::string_view pattern, PairSearch search);
bool WildcardMatchUpperField(std::string_view field, std::string_view pattern, PairSearch search);

// WildcardMatchUpperField of many fields against one pattern, with what
// the matcher works out from the pattern on each call worked out once.
class FieldMatcher {
public:
    void Prepare(std::string_view pattern, PairSearch search = FastestPairSearch());
    // Whether Prepare was last given this pattern.
    bool PreparedFor(std::string_view pattern) const { return prepared_ && pattern == pattern_; }
    bool Matches(std::string_view field) const;

private:
    std::string pattern_;
    PairSearch search_ = PairSearch::OneByOne;
    bool prepared_ = false;
    // "*piece*", the piece without '*' and beginning with two letters.
    bool containsPair_ = false;
};

}  // namespace vn::engine
