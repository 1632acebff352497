/*
 * Scans and converts text for the shell: it takes argument lines apart and readies text for
 * printing. The functions keep no state between calls. Those that return string views point into
 * the caller's text, which must outlive the result. Trimming and word splitting share one test for
 * a blank, and the search uses the same comparison as EqualsIgnoringCase, which folds only A to Z.
 */
#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return TrimRight(text);
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        std::size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos])) ++pos;
        if (pos > start) words.push_back(text.substr(start, pos - start));
    }
    return words;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::size_t FindLastIgnoringCase(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return std::string_view::npos;
    // Starts at the last place the needle fits. The test precedes the decrement, so position 0 is
    // tried without the unsigned index wrapping. An empty needle is found at text.size().
    for (std::size_t pos = text.size() - needle.size() + 1; pos-- > 0;)
        if (EqualsIgnoringCase(text.substr(pos, needle.size()), needle)) return pos;
    return std::string_view::npos;
}

std::optional<int> ParseWholeNumber(std::string_view text, int maximum) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long text cannot overflow value: with a maximum of 99,
        // 1000 is refused at its third digit.
        if (value > maximum) return std::nullopt;
    }
    return static_cast<int>(value);
}

std::size_t MatchingBracket(std::string_view text, std::size_t open) {
    std::size_t depth = 0;
    bool inLiteral = false;
    for (std::size_t pos = open; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '^') {
            inLiteral = !inLiteral;
        } else if (!inLiteral && c == '(') {
            ++depth;
        } else if (!inLiteral && c == ')') {
            // Can happen only when the character at open is not an opening bracket.
            if (depth == 0) return std::string_view::npos;
            if (--depth == 0) return pos;
        }
    }
    return std::string_view::npos;
}

std::string WithUnixLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair, so the pair gives one line end and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace vndb
