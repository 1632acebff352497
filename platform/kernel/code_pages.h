// The two character sets of the platform: ANSI (Windows code page 1252) and
// OEM (DOS code page 437), each as a 256-entry map onto Unicode, plus the
// conversions between OEM text and the UTF-8 the host file system speaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kernel {

// Unicode of a byte; 0 for the five bytes that code page 1252 leaves
// undefined. Bytes below 0x80 are ASCII in both sets.
char32_t AnsiToUnicode(uint8_t byte);
char32_t OemToUnicode(uint8_t byte);

// OEM bytes to UTF-8 (ASCII, control bytes included, unchanged).
std::string OemToUtf8(std::string_view oem);
// UTF-8 to OEM bytes; a character with no OEM form, or a byte that is not
// valid UTF-8, becomes '?'.
std::string Utf8ToOem(std::string_view utf8);

// Decodes the code point at text[i] and advances i. A byte that does not
// start a valid sequence is returned as 0xDC00 + byte (a lone surrogate, which
// valid UTF-8 never yields) so that it compares equal only to itself.
char32_t NextCodePoint(std::string_view text, size_t& i);

// Upper-case form used for comparing names without regard to case: ASCII,
// Latin-1, the letters of code page 1252 above 0x80 and basic Greek.
char32_t FoldCase(char32_t c);

// True when two UTF-8 names are equal without regard to case.
bool Utf8EqualFolded(std::string_view a, std::string_view b);

}  // namespace kernel
