#include "engine/query/wildcard.h"

#include <cstddef>

namespace vn::engine {

// Greedy matching with one backtrack point: the last '*' seen. A later '*'
// makes every earlier one irrelevant (whatever the earlier one would absorb
// in a different split, the later one can absorb instead), so retrying only
// from the last star gives the answers of full backtracking in at most
// |text| * |pattern| steps.
bool WildcardMatch(std::string_view text, std::string_view pattern) {
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t s = 0;
    std::size_t p = 0;
    std::size_t star = kNone;  // pattern position of the last '*'
    std::size_t resume = 0;    // text position that star currently stops at
    while (s < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = s;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[s])) {
            ++s;
            ++p;
        } else if (star != kNone) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace vn::engine
