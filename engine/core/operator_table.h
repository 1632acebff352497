// OperatorTable: the 13 relational operators of the expression language.
//
// An operator's number is its position in the table, 1 to 13; expressions
// refer to operators by that number. The engine looks operators up by
// keyword only; the other columns are for callers that present operators.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vn::engine {

struct OperatorEntry {
    std::string_view keyword;
    std::string_view displayName;
    std::string_view templateText;
    int16_t operands;
    uint8_t flagA;
    uint8_t flagB;
};

constexpr int kOperatorCount = 13;
// The longest keyword, display name or template text.
constexpr std::size_t kOperatorTextMax = 40;

extern const std::array<OperatorEntry, kOperatorCount> kOperatorTable;

// The operator number (1 to 13) of the keyword, compared without regard to
// case; 0 when it names no operator.
int FindOperator(std::string_view keyword);
// The entry of operator number 1 to 13; null for any other number.
const OperatorEntry* OperatorAt(int number);

}  // namespace vn::engine
