// The shell's query command: a relational expression, optionally followed
// by an order and a limit, which the shell applies itself:
//
//   drink RESTRICT (ingred ~^*Gin*^) PROJECT (drink, glass) SET ORDER (glass) LIMIT 5
//
// "SET ORDER (columns)" (or "ORDER (columns)") orders the rows through
// DB_SETORDER, as the engine asks for instead of an order inside an
// expression; "LIMIT n" prints no more than n rows. Both are recognised only
// at the end of the text, outside brackets and carets; a text whose carets or
// brackets do not balance is left whole for the engine to report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vndb {

struct QueryText {
    std::string expression;
    std::optional<std::string> order;  // the columns, "A + B"
    std::optional<int64_t> limit;
};

QueryText SplitQuery(std::string_view text);

}  // namespace vndb
