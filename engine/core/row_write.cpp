// QuoteValue: the one door through which a value from outside enters a
// values expression or a condition.
#include "engine/core/row_write.h"

namespace vn::engine {

bool QuoteValue(std::string_view value, std::string& quoted) {
    quoted.clear();
    // The languages have no escape: a caret would end the literal and let the
    // rest of the value act as more of the expression.
    if (value.find('^') != std::string_view::npos) return false;
    quoted.reserve(value.size() + 2);
    quoted += '^';
    quoted += value;
    quoted += '^';
    return true;
}

}  // namespace vn::engine
