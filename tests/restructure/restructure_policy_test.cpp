// The three conversion policies of a changed table, applied to the values of
// existing rows when the catalog opens.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <string>
#include <vector>

#include "restructure_test_support.h"

namespace vn::engine::testing {
namespace {

// Opens changed versions of the table Item over rows written under the first version, and checks
// that each open either converts the values or fails and leaves the files alone. A case pairs a
// change function with the rows it meets and with the expected texts or messages; the test picks
// its branch by whether messages is empty. The change functions take the policy as a number: in
// these cases 1 refuses the value, 2 stores the column's default and 3 cuts the text to the width.
struct PolicyCase {
    const char* label;
    std::vector<std::string> rows;  // of the first version
    void (*change)(TableLayout&);
    int32_t column;                    // Id of the column looked at
    std::vector<std::string> fields;   // its texts in the copied rows, when the open succeeds
    std::vector<std::string> messages; // in order, when it fails
};

std::ostream& operator<<(std::ostream& out, const PolicyCase& c) { return out << c.label; }

// Name narrowed from 10 to 4 (default "none").
void NarrowName(TableLayout& t, int16_t policy) {
    ColumnById(t, 2).width = 4;
    ColumnById(t, 2).defaultText = "none";
    t.characterOverflows = policy;
}

// Price narrowed from 6.2 to 4.2 (default "0").
void NarrowPrice(TableLayout& t, int16_t policy) {
    // The two decimals stay, so 3.50 still fits with its four characters while 14.00 needs five.
    // The default 0 is expected back as 0.00.
    ColumnById(t, 3).width = 4;
    ColumnById(t, 3).defaultText = "0";
    t.numericOverflows = policy;
}

// Code turned from Character 6 into Numeric 6.0 (default "0").
void CodeToNumber(TableLayout& t, int16_t policy) {
    ColumnLayout& code = ColumnById(t, 1);
    code.type = kNumeric;
    code.defaultText = "0";
    t.conversionErrors = policy;
}

// The cases run this with policy 1 and with policy 2 and expect the same refusal, so asking for
// the default does not let the change through.
void PriceToAutoKey(TableLayout& t, int16_t policy) {
    ColumnLayout& price = ColumnById(t, 3);
    price.type = kAutoKey;
    price.decimals = 0;
    t.conversionErrors = policy;
    t.numericOverflows = policy;
}

// 12 and 7 convert and A1 does not, so one copy shows converted values next to the default.
std::vector<std::string> CodeRows() {
    return {ItemRow("12", "Gin", "3.50", "19930101", "1"),
            ItemRow("A1", "Martini", "4.00", "19930202", "2"),
            ItemRow("7", "Negroni", "1.00", "19930303", "3")};
}

// Both texts must stay above kCases, which copies them: objects at namespace scope are initialized
// in the order of their definitions.
const std::string kFailed = "Error restructuring table \"Item\".";
const std::string kNotOpen = "Could not open system catalog.";

// ItemRowsV1 holds four rows but three texts are expected, since the deleted Zombie is not copied.
// The message for 14.00 is matched in two pieces, which leaves room for the blank that pads the
// stored value to six characters.
const PolicyCase kCases[] = {
    {"CharacterOverflowTruncates", ItemRowsV1(), [](TableLayout& t) { NarrowName(t, 3); }, 2,
     {"Gin ", "Mart", "Negr"}, {}},
    {"CharacterOverflowTakesTheDefault", ItemRowsV1(), [](TableLayout& t) { NarrowName(t, 2); }, 2,
     {"Gin ", "none", "none"}, {}},
    {"CharacterOverflowIsAnError", ItemRowsV1(), [](TableLayout& t) { NarrowName(t, 1); }, 2, {},
     {"Data is too wide to fit in column.",
      "Error converting data \"Martini\" in column \"Name\".", kFailed, kNotOpen}},
    {"NumericOverflowTakesTheDefault",
     {ItemRow("A1", "Gin", "3.50", "19930101", "1"), ItemRow("B2", "Ale", "14.00", "", "2")},
     [](TableLayout& t) { NarrowPrice(t, 2); }, 3, {"3.50", "0.00"}, {}},
    {"NumericOverflowIsAnError",
     {ItemRow("A1", "Gin", "3.50", "19930101", "1"), ItemRow("B2", "Ale", "14.00", "", "2")},
     [](TableLayout& t) { NarrowPrice(t, 1); }, 3, {},
     {"Data is too wide to fit in column.", "Error converting data \"", "14.00\" in column \"Price\".",
      kFailed, kNotOpen}},
    {"ConversionErrorTakesTheDefault", CodeRows(), [](TableLayout& t) { CodeToNumber(t, 2); }, 1,
     {"    12", "     0", "     7"}, {}},
    {"ConversionErrorIsAnError", CodeRows(), [](TableLayout& t) { CodeToNumber(t, 1); }, 1, {},
     {"Data is not a valid numeric value.", "Error converting data \"A1\" in column \"Code\".",
      kFailed, kNotOpen}},
    {"NumericToAutoKeyIsRefused", ItemRowsV1(), [](TableLayout& t) { PriceToAutoKey(t, 1); }, 3, {},
     {"Restructure of existing data to an AutoKey is not allowed.", "in column \"Price\".",
      kFailed, kNotOpen}},
    {"NumericToAutoKeyIsRefusedWhateverThePolicy", ItemRowsV1(),
     [](TableLayout& t) { PriceToAutoKey(t, 2); }, 3, {},
     {"Restructure of existing data to an AutoKey is not allowed.", kFailed, kNotOpen}},
};

class RestructurePolicyTest : public RestructureTest,
                              public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(RestructurePolicyTest, ValuesFollowThePolicyOrTheOpenFailsUntouched) {
    const PolicyCase& c = GetParam();
    MakeData(ItemV1(), c.rows, 9);
    // Catalog files are left out of this snapshot, so the shop2.sc written by ReopenWith does not
    // count as a change.
    const auto before = DataFiles();
    TableLayout after = ItemV1();
    c.change(after);
    const int16_t opened = ReopenWith(after);
    const std::string errors = TakeErrors();
    if (c.messages.empty()) {
        ASSERT_EQ(opened, 1) << errors;
        std::vector<std::string> fields;
        // The rows are cut by the new layout: with Name narrowed to 4, Price begins at offset 11
        // instead of 17.
        for (const std::string& row : ItemRows()) fields.push_back(FieldOf(After(), row, c.column));
        EXPECT_EQ(fields, c.fields);
        EXPECT_TRUE(ShopOpen());
    } else {
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(MessagesInOrder(errors, c.messages));
        EXPECT_EQ(DataFiles(), before) << "a data or index file changed";
        EXPECT_FALSE(ShopOpen());
        EXPECT_EQ(DB_OPENTABLE(user(), "Item"), 0);
    }
    EXPECT_TRUE(PendingFilesLeft().empty());
}

INSTANTIATE_TEST_SUITE_P(Policies, RestructurePolicyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vn::engine::testing
