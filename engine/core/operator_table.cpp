/*
 * Translates between operator keywords and operator numbers using one constant array, scanning it
 * for a keyword and indexing it directly for a number.
 */
#include "engine/core/operator_table.h"

#include "engine/core/names.h"

namespace vn::engine {

// Inserting or reordering rows renumbers the operators that existing expressions refer to.
const std::array<OperatorEntry, kOperatorCount> kOperatorTable = {{
    {"RESTRICT", "Restrict ( )", "RESTRICT (  )", 1, 0, 0},
    {"PROJECT", "Project", "PROJECT", 1, 0, 0},
    {"PRODUCT", "Product", "PRODUCT", 2, 0, 0},
    {"UNION", "Union", "UNION", 2, 0, 0},
    {"DIFFERENCE", "Difference", "DIFFERENCE", 2, 1, 0},
    {"INTERSECT", "Intersect", "INTERSECT", 2, 1, 1},
    {"DIVIDE", "Divide", "DIVIDE", 2, 1, 1},
    {"NJOIN", "Natural Join", "NJOIN", 2, 1, 1},
    {"INNERJOIN", "Inner Join", "INNERJOIN", 2, 0, 1},
    {"LOJOIN", "Left Outer Join", "LOJOIN", 2, 0, 1},
    {"ROJOIN", "Right Outer Join", "ROJOIN", 2, 0, 1},
    {"FULLOUTERJOIN", "Full Outer Join", "FULLOUTERJOIN", 2, 0, 1},
    {"ORDER", "Set Order ( )", "SET ORDER (  )", 1, 0, 0},
}};

// Returns index plus one, which keeps 0 free for "not found": PROJECT sits at index 1 and gives 2.
int FindOperator(std::string_view keyword) {
    for (int i = 0; i < kOperatorCount; ++i)
        if (SameName(kOperatorTable[i].keyword, keyword)) return i + 1;
    return 0;
}

const OperatorEntry* OperatorAt(int number) {
    // The 0 that FindOperator gives for an unknown keyword ends here as null.
    if (number < 1 || number > kOperatorCount) return nullptr;
    return &kOperatorTable[number - 1];
}

}  // namespace vn::engine
