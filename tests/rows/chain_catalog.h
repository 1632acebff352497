// Three tables in a chain of foreign keys, with the rules given by the test:
//
//   Kind    Kind Char 4 (PK)
//   Drink   Drink Char 12 (PK), Kind Char 4 (FK to Kind, `drinkRule`),
//           Glass Char 8 (default "STD"; FK to Glass, nulls allowed,
//           `glassRule`), Price Numeric 5.2; index Price
//   Recipe  Drink Char 12 + Step Numeric 2 (PK), Text Char 10; Drink is a
//           FK to Drink (`recipeRule`)
//   Glass   Glass Char 8 (PK)
//
// Rows: kinds SOUR, FIZZ; glasses STD, FLUTE; drinks Gin (SOUR, FLUTE),
// Ale (FIZZ, STD), Rum (SOUR, FLUTE); recipe steps Gin 1, Gin 2, Rum 1.
#pragma once

#include "rows_test_support.h"

namespace vn::engine::testing {

inline std::vector<TableSpec> ChainTables(int16_t drinkRule, int16_t recipeRule,
                                          int16_t glassRule = kNullsAllowed | kDeleteDefault |
                                                              kUpdateDefault) {
    return {
        {"Kind", {Column("Kind", DB_CHARACTER, 4)}, "Kind", {}, {}},
        {"Drink",
         {Column("Drink", DB_CHARACTER, 12), Column("Kind", DB_CHARACTER, 4),
          Column("Glass", DB_CHARACTER, 8, 0, "STD"), Column("Price", DB_NUMERIC, 5, 2)},
         "Drink",
         {{"Kind", "Kind", drinkRule}, {"Glass", "Glass", glassRule}},
         {"Price"}},
        {"Recipe",
         {Column("Drink", DB_CHARACTER, 12), Column("Step", DB_NUMERIC, 2),
          Column("Text", DB_CHARACTER, 10)},
         "Drink + Step",
         {{"Drink", "Drink", recipeRule}},
         {}},
        {"Glass", {Column("Glass", DB_CHARACTER, 8)}, "Glass", {}, {}},
    };
}

class ChainTest : public RowsTest {
protected:
    void BuildChain(int16_t drinkRule, int16_t recipeRule,
                    int16_t glassRule = kNullsAllowed | kDeleteDefault | kUpdateDefault) {
        ASSERT_NO_FATAL_FAILURE(Build(ChainTables(drinkRule, recipeRule, glassRule)));
        kind_ = Open("Kind");
        drink_ = Open("Drink");
        recipe_ = Open("Recipe");
        glass_ = Open("Glass");
        const std::pair<TableHandle, const char*> rows[] = {
            {kind_, "Kind = SOUR"},
            {kind_, "Kind = FIZZ"},
            {glass_, "Glass = STD"},
            {glass_, "Glass = FLUTE"},
            {drink_, "Drink = Gin, Kind = SOUR, Glass = FLUTE, Price = 3"},
            {drink_, "Drink = Ale, Kind = FIZZ, Price = 2.5"},
            {drink_, "Drink = Rum, Kind = SOUR, Glass = FLUTE, Price = 4"},
            {recipe_, "Drink = Gin, Step = 1, Text = shake"},
            {recipe_, "Drink = Gin, Step = 2, Text = pour"},
            {recipe_, "Drink = Rum, Step = 1, Text = stir"},
        };
        for (const auto& [table, values] : rows)
            ASSERT_EQ(DB_ADDROW(user(), table, values), 1) << values << ": " << TakeErrors();
    }

    // Deletes the row of `table` whose `column` holds `value`.
    int16_t DeleteWhere(TableHandle table, const std::string& column, const std::string& value) {
        EXPECT_TRUE(Seek(table, column, value)) << value;
        uint8_t moved = 9;
        return DB_DELETEROW(user(), table, &moved);
    }

    int16_t UpdateWhere(TableHandle table, const std::string& column, const std::string& value,
                        const std::string& values) {
        EXPECT_TRUE(Seek(table, column, value)) << value;
        return DB_UPDATEROW(user(), table, values.c_str());
    }

    TableHandle kind_ = 0;
    TableHandle drink_ = 0;
    TableHandle recipe_ = 0;
    TableHandle glass_ = 0;
};

}  // namespace vn::engine::testing
