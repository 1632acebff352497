// Wildcard patterns of the Like operator: '*' matches any run of characters
// (also none), '?' any one character, every other character itself (exactly:
// callers upper-case both sides first). There is no escape character.
#pragma once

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

}  // namespace vn::engine
