// Small text helpers of the shell. Blanks are the space and the tab; letters
// are ASCII letters (bytes of 128 and above are never letters or blanks).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vndb {

bool IsBlank(char c);

std::string_view Trim(std::string_view text);
std::string_view TrimRight(std::string_view text);

// The runs of non-blank characters.
std::vector<std::string_view> SplitWords(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The position of the last occurrence of `needle`, compared without regard
// to case; npos when there is none.
std::size_t FindLastIgnoringCase(std::string_view text, std::string_view needle);

// Digits only, at most `maximum`.
std::optional<int> ParseWholeNumber(std::string_view text, int maximum);

// The position of the ")" that closes the "(" at `open`, brackets between
// carets not counting (the query languages write texts between carets);
// npos when it is not closed.
std::size_t MatchingBracket(std::string_view text, std::size_t open);

// Replaces every CR LF (and lone CR) by LF.
std::string WithUnixLineEnds(std::string_view text);

}  // namespace vndb
