// The catalog most row-write tests use.
//
//   Kind   Kind Char 4 (PK), Label Char 10
//   Glass  Glass Char 10 (PK)
//   Drink  Name Char 20 (PK), Price Numeric 6.2 (default "0"), Tip Numeric
//          4.2, Made Date, Num AutoKey 5, Kind Char 4 (FK to Kind, nulls not
//          allowed, `kindOptions`), Glass Char 10 (default "STD"; FK to Glass,
//          nulls allowed, set to default on delete and update), Note Char 8
//          (default "none"); index Price.
#pragma once

#include "rows_test_support.h"

namespace vn::engine::testing {

inline std::vector<TableSpec> ShopTables(int16_t kindOptions = kDeleteRestrict | kUpdateRestrict) {
    return {
        {"Kind", {Column("Kind", DB_CHARACTER, 4), Column("Label", DB_CHARACTER, 10)}, "Kind", {}, {}},
        {"Glass", {Column("Glass", DB_CHARACTER, 10)}, "Glass", {}, {}},
        {"Drink",
         {Column("Name", DB_CHARACTER, 20),
          Column("Price", DB_NUMERIC, 6, 2, "0"),
          Column("Tip", DB_NUMERIC, 4, 2),
          Column("Made", DB_DATE, 0),
          Column("Num", DB_AUTOKEY, 5),
          Column("Kind", DB_CHARACTER, 4),
          Column("Glass", DB_CHARACTER, 10, 0, "STD"),
          Column("Note", DB_CHARACTER, 8, 0, "none")},
         "Name",
         {{"Kind", "Kind", kindOptions},
          {"Glass", "Glass", kNullsAllowed | kDeleteDefault | kUpdateDefault}},
         {"Price"}},
    };
}

class ShopTest : public RowsTest {
protected:
    void SetUp() override {
        RowsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build(ShopTables()));
        kind_ = Open("Kind");
        glass_ = Open("Glass");
        drink_ = Open("Drink");
        for (const char* k : {"SOUR", "FIZZ", "HOT"})
            ASSERT_EQ(DB_ADDROW(user(), kind_, (std::string("Kind = ") + k).c_str()), 1) << TakeErrors();
        for (const char* g : {"STD", "FLUTE", "TUMBLER"})
            ASSERT_EQ(DB_ADDROW(user(), glass_, (std::string("Glass = ") + g).c_str()), 1) << TakeErrors();
    }

    int16_t AddDrink(const std::string& values) { return DB_ADDROW(user(), drink_, values.c_str()); }

    TableHandle kind_ = 0;
    TableHandle glass_ = 0;
    TableHandle drink_ = 0;
};

}  // namespace vn::engine::testing
