// Names of users, catalogs, tables, columns, keywords and operators compare
// without regard to the case of ASCII letters.
#pragma once

#include <string_view>

#include "common/text.h"

namespace vn::engine {

inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (text::UpperChar(a[i]) != text::UpperChar(b[i])) return false;
    return true;
}

}  // namespace vn::engine
