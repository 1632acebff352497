#include "engine/query/wildcard.h"

#include <cstddef>

namespace vn::engine {

namespace {

struct Exact {
    static char Of(char c) { return c; }
};

struct Upper {
    static char Of(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
};

// Whether a piece of pattern without '*' matches the text at `at` ('?'
// matching any one character).
template <class Fold>
bool PieceAt(std::string_view text, std::size_t at, std::string_view piece) {
    for (std::size_t k = 0; k < piece.size(); ++k)
        if (piece[k] != '?' && Fold::Of(piece[k]) != Fold::Of(text[at + k])) return false;
    return true;
}

// The pattern is cut at its stars into pieces. The piece before the first
// star must begin the text and the piece after the last one end it; each
// piece between them is taken where it first occurs after the one before.
// Taking the first occurrence is never wrong: a later one leaves less text
// for the pieces that follow, and the stars around a piece absorb whatever
// lies between. So one pass decides, in at most |text| * |pattern| steps.
template <class Fold>
bool Match(std::string_view text, std::string_view pattern) {
    const std::size_t firstStar = pattern.find('*');
    if (firstStar == std::string_view::npos)
        return text.size() == pattern.size() && PieceAt<Fold>(text, 0, pattern);
    const std::size_t lastStar = pattern.rfind('*');
    const std::string_view head = pattern.substr(0, firstStar);
    const std::string_view tail = pattern.substr(lastStar + 1);
    if (head.size() + tail.size() > text.size()) return false;
    if (!PieceAt<Fold>(text, 0, head) || !PieceAt<Fold>(text, text.size() - tail.size(), tail)) return false;
    std::size_t from = head.size();
    const std::size_t end = text.size() - tail.size();
    for (std::size_t p = firstStar + 1; p < lastStar;) {
        const std::size_t star = pattern.find('*', p);
        const std::string_view piece = pattern.substr(p, star - p);
        p = star + 1;
        if (piece.empty()) continue;
        const char first = piece[0];
        bool found = false;
        for (std::size_t i = from; i + piece.size() <= end; ++i) {
            if (first != '?' && Fold::Of(first) != Fold::Of(text[i])) continue;
            if (PieceAt<Fold>(text, i, piece)) {
                from = i + piece.size();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern) { return Match<Exact>(text, pattern); }

bool WildcardMatchUpper(std::string_view text, std::string_view pattern) {
    return Match<Upper>(text, pattern);
}

}  // namespace vn::engine
