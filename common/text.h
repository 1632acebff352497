// Text helpers shared by the parsers and the date unit.
//
// Two families live here:
// - cursor helpers for the parsers (items, words, runs of a character set):
//   the cursor is a std::string_view that each call advances past what it
//   consumed; a helper that finds nothing returns std::nullopt, never an
//   empty string, so "no item" and "an item" are told apart by type;
// - helpers on length-prefixed texts (trims, upper case, number conversion)
//   and their NUL-terminated counterparts.
//
// Letters are the ASCII letters; bytes of 128 and above are never letters,
// digits or blanks. "Blank" means the space character; "white" means any
// character with a code up to 32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::text {

// The longest length-prefixed text.
constexpr std::size_t kShortTextMax = 255;

// The first 255 characters of a text, as a length-prefixed text would keep.
std::string_view CutToShortText(std::string_view text);

// Inline: key comparisons and the parses call these per character.
inline bool IsWhite(char c) { return static_cast<unsigned char>(c) <= 32; }  // code 0..32
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// a-z upper-cased, every other byte unchanged.
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// --- Cursor helpers -------------------------------------------------------

// True for a null or empty text.
bool IsEmpty(const char* text);
bool IsEmpty(std::string_view text);

// Drops leading and trailing characters with codes up to 32.
inline std::string_view TrimWhite(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsWhite(text[first])) ++first;
    std::size_t last = text.size();
    while (last > first && IsWhite(text[last - 1])) --last;
    return text.substr(first, last - first);
}
void TrimWhiteInPlace(std::string& text);

// Takes everything up to the next `delimiter`, looking at no more than the
// first `limit` characters of the cursor; trims it (TrimWhite) and advances
// the cursor past the delimiter, or to the limit or the end when there is
// none. std::nullopt when the trimmed item is empty (the cursor still moves).
// Key lists ("name + town") are split with the delimiter '+'.
std::optional<std::string> NextItem(std::string_view& cursor, char delimiter,
                                    std::size_t limit = std::string_view::npos);

// Takes the longest run of letters, digits, '_' and '-' that starts at the
// cursor (blanks are not skipped) and advances past it; std::nullopt when the
// run is empty.
std::optional<std::string> NextWord(std::string_view& cursor);

// Takes the longest run of characters of `set` that starts at the cursor and
// advances past it; std::nullopt when the run is empty.
std::optional<std::string> NextRun(std::string_view& cursor, std::string_view set);

// Advances over characters of `allowed` until a character of `stop` (which
// wins when a character is in both sets), leaving the cursor on it, and
// returns what it passed over (possibly empty). Running out of text also ends
// the scan successfully (the cursor is then empty). A character in neither set
// fails the scan: std::nullopt, and the cursor is left where it was.
std::optional<std::string> ScanUntil(std::string_view& cursor, std::string_view allowed,
                                     std::string_view stop);

// --- Length-prefixed texts --------------------------------------------------

std::string UpperCase(std::string_view text);
// The text between double quotes, as messages quote names and values.
std::string Quoted(std::string_view text);
void UpperCaseInPlace(std::string& text);

// Drops leading blanks but never the last character ("   " keeps one blank).
inline std::string_view TrimLeft(std::string_view text) {
    std::size_t first = 0;
    while (first + 1 < text.size() && text[first] == ' ') ++first;
    return text.substr(first);
}
// Drops trailing blanks ("   " becomes empty).
inline std::string_view TrimRight(std::string_view text) {
    std::size_t last = text.size();
    while (last > 0 && text[last - 1] == ' ') --last;
    return text.substr(0, last);
}
// TrimRight, then TrimLeft ("   " becomes empty).
inline std::string_view Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

// The standard decimal integer conversion: leading blanks are skipped, one
// sign is allowed, then one or more digits and nothing else. An empty field,
// any other character or a value outside 32 bits makes it fail. `value` (may
// be null) receives the number, or 0 on failure.
bool ReadDecimalInteger(std::string_view field, int32_t* value);

// Trim the text; an empty text is valid and gives 0. Otherwise the whole text
// must convert: TextToInteger with ReadDecimalInteger, TextToReal as a decimal
// real (optional sign, digits with an optional fraction, optional exponent; no
// "inf", "nan" or hexadecimal forms, at least one digit before the exponent).
// On failure the value is 0 and the result false; `value` may be null. The
// NUL-terminated forms treat a null pointer as the empty text.
bool TextToInteger(std::string_view text, int32_t* value);
bool TextToInteger(const char* text, int32_t* value);
bool TextToReal(std::string_view text, double* value);
bool TextToReal(const char* text, double* value);

// The number right-aligned in `width` characters (a wider number is written
// whole); the width is capped at 50 characters.
constexpr std::size_t kIntegerTextMax = 50;
std::string IntegerToText(int32_t value, int width);

// --- NUL-terminated texts, trimmed in place (a null pointer is ignored) -----

void TrimLeftCString(char* text);   // drops leading blanks
void TrimRightCString(char* text);  // drops trailing characters with codes up to 32
void TrimCString(char* text);       // right, then left

// --- File names -------------------------------------------------------------

// The part of a DOS path after the last '\' or, failing that, after the last
// ':'; the whole text when there is neither.
std::string_view FileNamePart(std::string_view path);

// True when the text is non-empty and every character is a letter, a digit or
// one of ! # $ % & ' ( ) - ^ _ { } ~ ` @. A null pointer is not valid.
bool IsValidFileNameText(std::string_view text);
bool IsValidFileNameText(const char* text);

}  // namespace vn::text
