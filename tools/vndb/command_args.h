// The arguments of the shell's dot-commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vndb {

// Splits arguments at blanks; an argument in double quotes may hold blanks.
// False (with the reason) for an unclosed double quote.
bool SplitArguments(std::string_view text, std::vector<std::string>& args, std::string& error);

// The first argument (possibly in double quotes) and the raw text after it,
// trimmed. False for an empty text or an unclosed double quote.
bool FirstArgument(std::string_view text, std::string& first, std::string_view& rest,
                   std::string& error);

// The text trimmed, without double quotes around it.
std::string Unquoted(std::string_view text);

// A delimiter of a text transfer: one character, or "tab", "space", "comma".
bool ParseDelimiter(const std::string& text, int16_t& delimiter);

}  // namespace vndb
