#include "engine/query/wildcard.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vn::engine {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The first position in text[from, last) holding exactly c.
std::size_t FindByte(std::string_view text, std::size_t from, std::size_t last, char c) {
    if (from >= last) return kNone;
    const void* at = std::memchr(text.data() + from, c, last - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : kNone;
}

struct Exact {
    static char Of(char c) { return c; }

    // Finds the characters that fold to c in text[from, last), one after the
    // other.
    class Finder {
    public:
        Finder(std::string_view text, std::size_t from, std::size_t last, char c)
            : text_(text), last_(last), c_(c), next_(FindByte(text, from, last, c)) {}
        std::size_t Next() const { return next_; }
        void Advance() { next_ = FindByte(text_, next_ + 1, last_, c_); }

    private:
        std::string_view text_;
        std::size_t last_;
        char c_;
        std::size_t next_;
    };
};

struct Upper {
    static char Of(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

    // A letter is looked for in both cases, each with memchr, taking the
    // nearer one; any other character is only itself.
    class Finder {
    public:
        Finder(std::string_view text, std::size_t from, std::size_t last, char c)
            : text_(text), last_(last), upper_(Of(c)) {
            letter_ = upper_ >= 'A' && upper_ <= 'Z';
            lower_ = letter_ ? static_cast<char>(upper_ - 'A' + 'a') : upper_;
            nextUpper_ = FindByte(text, from, last, upper_);
            nextLower_ = letter_ ? FindByte(text, from, last, lower_) : kNone;
        }
        std::size_t Next() const { return nextUpper_ < nextLower_ ? nextUpper_ : nextLower_; }
        void Advance() {
            const std::size_t at = Next();
            if (at == nextUpper_) nextUpper_ = FindByte(text_, at + 1, last_, upper_);
            if (at == nextLower_) nextLower_ = FindByte(text_, at + 1, last_, lower_);
        }

    private:
        std::string_view text_;
        std::size_t last_;
        char upper_;
        char lower_ = 0;
        bool letter_ = false;
        std::size_t nextUpper_ = kNone;
        std::size_t nextLower_ = kNone;
    };
};

// The first '*' of the pattern at or after `from`, or kNone. Patterns are a
// few characters long, where a plain loop is quicker than a library search.
std::size_t FindStar(std::string_view pattern, std::size_t from) {
    for (std::size_t i = from; i < pattern.size(); ++i)
        if (pattern[i] == '*') return i;
    return kNone;
}

// Whether a piece of pattern without '*' matches the text at `at` ('?'
// matching any one character).
template <class Fold>
bool PieceAt(std::string_view text, std::size_t at, std::string_view piece) {
    for (std::size_t k = 0; k < piece.size(); ++k)
        if (piece[k] != '?' && Fold::Of(piece[k]) != Fold::Of(text[at + k])) return false;
    return true;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

#if defined(__SSE2__)
// Bit k set when positions at + k and at + k + 1 hold the two letters whose
// lower cases are in wantA and wantB (bytes at to at + 16 are read).
unsigned LetterPairMask(const unsigned char* at, __m128i wantA, __m128i wantB) {
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, bit5), wantA),
                                       _mm_cmpeq_epi8(_mm_or_si128(b, bit5), wantB));
    return static_cast<unsigned>(_mm_movemask_epi8(both));
}
#endif

// Without regard to case, the first position in [from, last] where the two
// letters a and b (upper case) follow each other and the piece matches. A
// letter with bit 5 set is its lower case and no other byte is, so one test
// per byte covers both cases. The byte after `last` is read (the piece is
// at least two characters long). Where SSE2 is there, sixteen positions at a
// time, thirty-two while no candidate turns up, and a range of sixteen or
// more positions ends with the sixteen that end at `last` (those already
// looked at masked off), so no position is tested one by one.
std::size_t FindLetterPairUpper(std::string_view text, std::size_t from, std::size_t last,
                                std::string_view piece) {
    const auto lowerA = static_cast<unsigned char>(piece[0] | 0x20);
    const auto lowerB = static_cast<unsigned char>(piece[1] | 0x20);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = from;
#if defined(__SSE2__)
    if (last - from >= 15) {
        const __m128i wantA = _mm_set1_epi8(static_cast<char>(lowerA));
        const __m128i wantB = _mm_set1_epi8(static_cast<char>(lowerB));
        // The candidates of a mask of positions at, at + 1, ..., lowest first.
        auto place = [&](std::size_t at, unsigned mask) {
            for (; mask != 0; mask &= mask - 1) {
                const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
                if (PieceAt<Upper>(text, candidate, piece)) return candidate;
            }
            return kNone;
        };
        for (; i + 31 <= last; i += 32) {
            const unsigned low = LetterPairMask(bytes + i, wantA, wantB);
            const unsigned high = LetterPairMask(bytes + i + 16, wantA, wantB);
            if ((low | high) == 0) continue;
            if (const std::size_t at = place(i, low | high << 16); at != kNone) return at;
        }
        for (; i + 15 <= last; i += 16)
            if (const std::size_t at = place(i, LetterPairMask(bytes + i, wantA, wantB)); at != kNone)
                return at;
        if (i > last) return kNone;
        const std::size_t start = last - 15;
        return place(start, LetterPairMask(bytes + start, wantA, wantB) & (~0u << (i - start)));
    }
#endif
    for (; i <= last; ++i)
        if ((bytes[i] | 0x20) == lowerA && (bytes[i + 1] | 0x20) == lowerB && PieceAt<Upper>(text, i, piece))
            return i;
    return kNone;
}

// The first position in [from, end - |piece|] where the piece matches, or
// kNone. A piece that begins with a character other than '?' is looked for
// by that character first.
template <class Fold>
std::size_t FindPiece(std::string_view text, std::size_t from, std::size_t end,
                      std::string_view piece) {
    if (from + piece.size() > end) return kNone;
    const std::size_t lastStart = end - piece.size();
    if constexpr (std::is_same_v<Fold, Upper>) {
        if (piece.size() >= 2 && IsLetter(piece[0]) && IsLetter(piece[1]))
            return FindLetterPairUpper(text, from, lastStart, piece);
    }
    if (piece[0] == '?') {
        for (std::size_t i = from; i <= lastStart; ++i)
            if (PieceAt<Fold>(text, i, piece)) return i;
        return kNone;
    }
    for (typename Fold::Finder finder(text, from, lastStart + 1, piece[0]); finder.Next() != kNone;
         finder.Advance())
        if (PieceAt<Fold>(text, finder.Next(), piece)) return finder.Next();
    return kNone;
}

// Places the pieces between the first and the last star of the pattern, each
// where it first occurs in text[from, end) after the one before. Taking the
// first occurrence is never wrong: a later one leaves less text for the
// pieces that follow, and the stars around a piece absorb whatever lies
// between. So one pass decides, in at most |text| * |pattern| steps. `from`
// ends behind the last piece placed; false when one is missing.
template <class Fold>
bool PlaceMiddle(std::string_view text, std::string_view pattern, std::size_t firstStar,
                 std::size_t lastStar, std::size_t end, std::size_t& from) {
    for (std::size_t p = firstStar + 1; p < lastStar;) {
        const std::size_t star = FindStar(pattern, p);
        const std::string_view piece = pattern.substr(p, star - p);
        p = star + 1;
        if (piece.empty()) continue;
        const std::size_t at = FindPiece<Fold>(text, from, end, piece);
        if (at == kNone) return false;
        from = at + piece.size();
    }
    return true;
}

// The pattern is cut at its stars into pieces. The piece before the first
// star must begin the text and the piece after the last one end it; the
// pieces between are placed by PlaceMiddle.
template <class Fold>
bool Match(std::string_view text, std::string_view pattern) {
    const std::size_t firstStar = FindStar(pattern, 0);
    if (firstStar == kNone) return text.size() == pattern.size() && PieceAt<Fold>(text, 0, pattern);
    const std::size_t lastStar = pattern.rfind('*');
    const std::string_view head = pattern.substr(0, firstStar);
    const std::string_view tail = pattern.substr(lastStar + 1);
    if (head.size() + tail.size() > text.size()) return false;
    if (!PieceAt<Fold>(text, 0, head) || !PieceAt<Fold>(text, text.size() - tail.size(), tail)) return false;
    std::size_t from = head.size();
    return PlaceMiddle<Fold>(text, pattern, firstStar, lastStar, text.size() - tail.size(), from);
}

bool IsTrailingWhite(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimTrailingWhite(std::string_view text) {
    while (!text.empty() && IsTrailingWhite(text.back())) text.remove_suffix(1);
    return text;
}

// Whether the trimmed text is at least `end` characters long: the
// character before `end`, or one after it, is not trailing white.
bool TrimmedReaches(std::string_view text, std::size_t end) {
    if (end == 0) return true;
    for (std::size_t i = end - 1; i < text.size(); ++i)
        if (!IsTrailingWhite(text[i])) return true;
    return false;
}

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern) { return Match<Exact>(text, pattern); }

bool WildcardMatchUpper(std::string_view text, std::string_view pattern) {
    return Match<Upper>(text, pattern);
}

// With the pattern ending in '*', the pieces are placed in the whole text
// at their first occurrences. Each lies within the trimmed text exactly
// when the last one ends there: an occurrence within it would be found
// first, and the pieces are placed left to right.
bool WildcardMatchUpperTrimmed(std::string_view text, std::string_view pattern) {
    if (pattern.empty() || pattern.back() != '*') return Match<Upper>(TrimTrailingWhite(text), pattern);
    const std::size_t firstStar = FindStar(pattern, 0);
    const std::size_t lastStar = pattern.size() - 1;
    const std::string_view head = pattern.substr(0, firstStar);
    if (head.size() > text.size() || !PieceAt<Upper>(text, 0, head)) return false;
    std::size_t from = head.size();
    if (!PlaceMiddle<Upper>(text, pattern, firstStar, lastStar, text.size(), from)) return false;
    return TrimmedReaches(text, from);
}

}  // namespace vn::engine
