#include "engine/query/wildcard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

// Sixteen positions at a time, thirty-two while no candidate turns up; the
// range ends with the sixteen positions that end at `last` (those already
// looked at masked off), so no position is tested one by one. Needs
// last - from >= 15.
std::size_t FindLetterPairSse2(std::string_view text, std::size_t from, std::size_t last,
                               std::string_view piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(piece[0] | 0x20));
    const __m128i wantB = _mm_set1_epi8(static_cast<char>(piece[1] | 0x20));
    // The candidates of a mask of positions at, at + 1, ..., lowest first.
    auto place = [&](std::size_t at, unsigned mask) {
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (PieceAt<Upper>(text, candidate, piece)) return candidate;
        }
        return kNone;
    };
    std::size_t i = from;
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

#if defined(__x86_64__)
// LetterPairMask over thirty-two positions (bytes at to at + 32 are read).
__attribute__((target("avx2"))) inline unsigned LetterPairMask32(const unsigned char* at,
                                                                 __m256i wantA, __m256i wantB) {
    const __m256i bit5 = _mm256_set1_epi8(0x20);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, bit5), wantA),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(b, bit5), wantB));
    return static_cast<unsigned>(_mm256_movemask_epi8(both));
}

// FindLetterPairSse2 with runs of thirty-two and sixty-four positions.
// Needs last - from >= 31.
__attribute__((target("avx2"))) std::size_t FindLetterPairAvx2(std::string_view text,
                                                               std::size_t from, std::size_t last,
                                                               std::string_view piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const __m256i wantA = _mm256_set1_epi8(static_cast<char>(piece[0] | 0x20));
    const __m256i wantB = _mm256_set1_epi8(static_cast<char>(piece[1] | 0x20));
    auto place = [&](std::size_t at, uint64_t mask) {
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (PieceAt<Upper>(text, candidate, piece)) return candidate;
        }
        return kNone;
    };
    std::size_t i = from;
    for (; i + 63 <= last; i += 64) {
        const uint64_t low = LetterPairMask32(bytes + i, wantA, wantB);
        const uint64_t high = LetterPairMask32(bytes + i + 32, wantA, wantB);
        if ((low | high) == 0) continue;
        if (const std::size_t at = place(i, low | high << 32); at != kNone) return at;
    }
    for (; i + 31 <= last; i += 32)
        if (const std::size_t at = place(i, LetterPairMask32(bytes + i, wantA, wantB)); at != kNone)
            return at;
    if (i > last) return kNone;
    const std::size_t start = last - 31;
    return place(start, LetterPairMask32(bytes + start, wantA, wantB) & (~uint64_t{0} << (i - start)));
}

bool CpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();  // may run before the constructors that would do it
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// Without regard to case, the first position in [from, last] where the two
// letters a and b (upper case) follow each other and the piece matches. A
// letter with bit 5 set is its lower case and no other byte is, so one test
// per byte covers both cases. The byte after `last` is read (the piece is
// at least two characters long).
std::size_t FindLetterPairOneByOne(std::string_view text, std::size_t from, std::size_t last,
                                   std::string_view piece) {
    const auto lowerA = static_cast<unsigned char>(piece[0] | 0x20);
    const auto lowerB = static_cast<unsigned char>(piece[1] | 0x20);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = from; i <= last; ++i)
        if ((bytes[i] | 0x20) == lowerA && (bytes[i + 1] | 0x20) == lowerB && PieceAt<Upper>(text, i, piece))
            return i;
    return kNone;
}

// FindLetterPairOneByOne by the search asked for; a range too short for its
// vectors goes to the next narrower one.
inline std::size_t FindLetterPairUpper(std::string_view text, std::size_t from, std::size_t last,
                                       std::string_view piece, PairSearch search) {
    switch (search) {
    case PairSearch::Avx2:
#if defined(__x86_64__)
        if (last - from >= 31 && CpuHasAvx2()) return FindLetterPairAvx2(text, from, last, piece);
#endif
        [[fallthrough]];
    case PairSearch::Sse2:
#if defined(__SSE2__)
        if (last - from >= 15) return FindLetterPairSse2(text, from, last, piece);
#endif
        [[fallthrough]];
    case PairSearch::OneByOne:
        break;
    }
    return FindLetterPairOneByOne(text, from, last, piece);
}

// The first position in [from, end - |piece|] where the piece matches, or
// kNone. A piece that begins with a character other than '?' is looked for
// by that character first.
template <class Fold>
std::size_t FindPiece(std::string_view text, std::size_t from, std::size_t end,
                      std::string_view piece, PairSearch search) {
    if (from + piece.size() > end) return kNone;
    const std::size_t lastStart = end - piece.size();
    if constexpr (std::is_same_v<Fold, Upper>) {
        if (piece.size() >= 2 && IsLetter(piece[0]) && IsLetter(piece[1]))
            return FindLetterPairUpper(text, from, lastStart, piece, search);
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
                 std::size_t lastStar, std::size_t end, std::size_t& from, PairSearch search) {
    for (std::size_t p = firstStar + 1; p < lastStar;) {
        const std::size_t star = FindStar(pattern, p);
        const std::string_view piece = pattern.substr(p, star - p);
        p = star + 1;
        if (piece.empty()) continue;
        const std::size_t at = FindPiece<Fold>(text, from, end, piece, search);
        if (at == kNone) return false;
        from = at + piece.size();
    }
    return true;
}

// The pattern is cut at its stars into pieces. The piece before the first
// star must begin the text and the piece after the last one end it; the
// pieces between are placed by PlaceMiddle.
template <class Fold>
bool Match(std::string_view text, std::string_view pattern, PairSearch search) {
    const std::size_t firstStar = FindStar(pattern, 0);
    if (firstStar == kNone) return text.size() == pattern.size() && PieceAt<Fold>(text, 0, pattern);
    const std::size_t lastStar = pattern.rfind('*');
    const std::string_view head = pattern.substr(0, firstStar);
    const std::string_view tail = pattern.substr(lastStar + 1);
    if (head.size() + tail.size() > text.size()) return false;
    if (!PieceAt<Fold>(text, 0, head) || !PieceAt<Fold>(text, text.size() - tail.size(), tail)) return false;
    std::size_t from = head.size();
    return PlaceMiddle<Fold>(text, pattern, firstStar, lastStar, text.size() - tail.size(), from,
                             search);
}

// A pattern ending in '*' placed in the whole text: the head at its start,
// the pieces between at their first occurrences. `from` ends behind the
// last piece placed (or the head).
bool PlaceUpToLastStar(std::string_view text, std::string_view pattern, std::size_t& from,
                       PairSearch search) {
    const std::size_t firstStar = FindStar(pattern, 0);
    const std::size_t lastStar = pattern.size() - 1;
    const std::string_view head = pattern.substr(0, firstStar);
    if (head.size() > text.size() || !PieceAt<Upper>(text, 0, head)) return false;
    from = head.size();
    return PlaceMiddle<Upper>(text, pattern, firstStar, lastStar, text.size(), from, search);
}

bool IsTrailingWhite(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimTrailingWhite(std::string_view text) {
    while (!text.empty() && IsTrailingWhite(text.back())) text.remove_suffix(1);
    return text;
}

// Whether the trimmed text is at least `end` characters long: the
// character before `end`, or one after it, is not trailing white. With
// `stopAtZero` the text ends at its first zero byte.
bool TrimmedReaches(std::string_view text, std::size_t end, bool stopAtZero) {
    if (end == 0) return true;
    for (std::size_t i = end - 1; i < text.size(); ++i) {
        if (stopAtZero && text[i] == '\0') return false;
        if (!IsTrailingWhite(text[i])) return true;
    }
    return false;
}

// Whether pieces placed in a whole field up to `end` lie within its text
// (up to the first zero byte) and reach into that text trimmed.
bool FieldTextReaches(std::string_view field, std::size_t end) {
    if (end > 0 && std::memchr(field.data(), '\0', end) != nullptr) return false;
    return TrimmedReaches(field, end, true);
}

std::string_view BeforeZero(std::string_view field) {
    const std::size_t zero = field.find('\0');
    return zero == std::string_view::npos ? field : field.substr(0, zero);
}

}  // namespace

bool HasPairSearch(PairSearch search) {
    switch (search) {
    case PairSearch::OneByOne:
        return true;
    case PairSearch::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case PairSearch::Avx2:
#if defined(__x86_64__)
        return CpuHasAvx2();
#else
        return false;
#endif
    }
    return false;
}

PairSearch FastestPairSearch() {
    static const PairSearch fastest = HasPairSearch(PairSearch::Avx2)   ? PairSearch::Avx2
                                      : HasPairSearch(PairSearch::Sse2) ? PairSearch::Sse2
                                                                        : PairSearch::OneByOne;
    return fastest;
}

bool WildcardMatch(std::string_view text, std::string_view pattern) {
    return Match<Exact>(text, pattern, PairSearch::OneByOne);
}

bool WildcardMatchUpper(std::string_view text, std::string_view pattern) {
    return Match<Upper>(text, pattern, FastestPairSearch());
}

bool WildcardMatchUpperTrimmed(std::string_view text, std::string_view pattern) {
    return WildcardMatchUpperTrimmed(text, pattern, FastestPairSearch());
}

// With the pattern ending in '*', the pieces are placed in the whole text
// at their first occurrences. Each lies within the trimmed text exactly
// when the last one ends there: an occurrence within it would be found
// first, and the pieces are placed left to right.
bool WildcardMatchUpperTrimmed(std::string_view text, std::string_view pattern, PairSearch search) {
    if (pattern.empty() || pattern.back() != '*')
        return Match<Upper>(TrimTrailingWhite(text), pattern, search);
    std::size_t from = 0;
    return PlaceUpToLastStar(text, pattern, from, search) && TrimmedReaches(text, from, false);
}

bool WildcardMatchUpperField(std::string_view field, std::string_view pattern) {
    return WildcardMatchUpperField(field, pattern, FastestPairSearch());
}

// The same argument as above with the text ending at the first zero byte:
// the pieces are placed in the whole field, and they lie within the text
// exactly when no zero byte comes before the end of the last one. So the
// field is looked through for a zero byte only up to there, and only when
// the pieces were all found.
bool WildcardMatchUpperField(std::string_view field, std::string_view pattern, PairSearch search) {
    if (pattern.empty() || pattern.back() != '*')
        return WildcardMatchUpperTrimmed(BeforeZero(field), pattern, search);
    std::size_t from = 0;
    return PlaceUpToLastStar(field, pattern, from, search) && FieldTextReaches(field, from);
}

void FieldMatcher::Prepare(std::string_view pattern, PairSearch search) {
    pattern_.assign(pattern);
    search_ = search;
    prepared_ = true;
    const std::size_t size = pattern_.size();
    containsPair_ = size >= 4 && pattern_[0] == '*' && pattern_[size - 1] == '*' &&
                    FindStar(pattern_, 1) == size - 1 && IsLetter(pattern_[1]) &&
                    IsLetter(pattern_[2]);
}

// "*piece*" is the one piece looked for from the start of the field, as
// WildcardMatchUpperField places it.
bool FieldMatcher::Matches(std::string_view field) const {
    if (!containsPair_) return WildcardMatchUpperField(field, pattern_, search_);
    const std::string_view piece = std::string_view(pattern_).substr(1, pattern_.size() - 2);
    if (field.size() < piece.size()) return false;
    const std::size_t at = FindLetterPairUpper(field, 0, field.size() - piece.size(), piece, search_);
    return at != kNone && FieldTextReaches(field, at + piece.size());
}

}  // namespace vn::engine
