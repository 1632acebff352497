// DB_UPDATEROW and DB_UPDATEROWS: values evaluated on the row, the checks
// of an update, the update rules of the foreign keys that reference a
// changed primary key, and the re-read after a failure.
#include "chain_catalog.h"
#include "shop_catalog.h"

namespace vn::engine::testing {
namespace {

// Drives the update calls through open table cursors and compares rows as text, with column values
// joined by "|" and numbers padded to their width, as in these lists. The chain tests first build
// their tables with the delete and update rules they need, while the shop tests start from the
// catalog that SetUp opens. A single-row update acts on the cursor's current row, so a seek or an
// add has to come first; the set form picks its rows by a condition. Where an update must fail,
// the tests read the messages and, in the chain tests, compare a snapshot taken before the call
// with one taken after it.
const std::vector<std::string> kDrinks = {"Gin|SOUR|FLUTE| 3.00", "Ale|FIZZ|STD| 2.50",
                                          "Rum|SOUR|FLUTE| 4.00"};
const std::vector<std::string> kRecipes = {"Gin| 1|shake", "Gin| 2|pour", "Rum| 1|stir"};

using UpdateRowTest = ChainTest;

TEST_F(UpdateRowTest, ValuesAreExpressionsOnTheRowAppliedInOrder) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    struct Case {
        const char* values;
        const char* row;
    };
    // The cases share one stored row, so their order matters: each starts from what the one before
    // it left. The first turns 3.00 into 3.30; the second adds 1 to get 4.30 and then doubles that
    // to 8.60, which shows that a later pair sees the result of an earlier one. The third rounds
    // -1.125 to -1.13, away from zero. The last divides 5 by 2 without dropping the fraction, and
    // accepts a qualified name and a trailing comma.
    const Case cases[] = {
        {"Price = Price * 1.1", "Gin|SOUR|FLUTE| 3.30"},
        {"Price = Price + 1, Price = Price * 2", "Gin|SOUR|FLUTE| 8.60"},
        {"Glass = ^STD^, Price = -1.125", "Gin|SOUR|STD|-1.13"},
        {"Glass = Kind", "Gin|SOUR|SOUR|-1.13"},
        {"Drink.Price = (2 + 3) / 2,", "Gin|SOUR|SOUR| 2.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        ASSERT_TRUE(Seek(drink_, "Drink", "Gin"));
        ASSERT_EQ(DB_UPDATEROW(user(), drink_, c.values), 1) << TakeErrors();
        EXPECT_EQ(Current(drink_), c.row);
        // Seeking again reads the row through the key, so the second comparison covers what was
        // stored and not just what the cursor held after the update.
        ASSERT_TRUE(Seek(drink_, "Drink", "Gin"));
        EXPECT_EQ(Current(drink_), c.row);
    }
    ExpectAllSound();
}

TEST_F(UpdateRowTest, FailuresReadTheStoredRowAgain) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    const std::string violation = "Updating this row in \"Drink\" would violate database integrity restrictions.";
    struct Case {
        const char* values;
        std::vector<std::string> messages;
    };
    // The two key cases reach the integrity checks and so expect the general violation message as
    // well. The others stop at the values themselves. In "Price = 1, Drink" the first pair is
    // good, yet Price must keep its 3.00.
    const Case cases[] = {
        {"Drink = ^ale^", {"Updated Primary Key value \"ALE\" already exists in the table.", violation}},
        {"Kind = ^HOT^",
         {"The updated Foreign Key value \"HOT\" does not exist in the referenced table \"Kind\".",
          violation}},
        {"Price = 1000", {"Data is too wide for column \"Price\"."}},
        {"Price = 1, Drink", {"Error adding row to \"Drink\" - \"=\" expected in set expression."}},
        {"Price = ^1^", {"Error updating column \"Price\"."}},
        {"Nope = 1", {"Column \"Nope\" does not exist in table \"Drink\"."}},
        {"Glass = ^STD", {"Closing ^ character expected in set expression."}},
        {"", {"A values expression must be specified when updating a table row."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        ASSERT_TRUE(Seek(drink_, "Drink", "Gin"));
        const Snapshot before = Take();
        EXPECT_EQ(DB_UPDATEROW(user(), drink_, c.values), 0);
        std::string errors = TakeErrors();
        // The closing message must be the last line. With a single line, rfind gives npos, and
        // adding 1 wraps it to 0, so the whole text is compared.
        EXPECT_EQ(errors.substr(errors.rfind('\n') + 1), Closing("DB_UpdateRow", "Drink"));
        for (const std::string& message : c.messages)
            EXPECT_NE(errors.find(message), std::string::npos) << errors;
        // The cursor must show the stored row again, with none of the refused values left in it.
        EXPECT_EQ(Current(drink_), kDrinks[0]);
        EXPECT_EQ(Take(), before);
    }
    ExpectAllSound();
}

TEST_F(UpdateRowTest, PrimaryKeyChangeCascadesIntoReferencingKeys) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kUpdateCascade | kDeleteRestrict, kUpdateCascade | kDeleteRestrict));
    // Kind SOUR becomes TART in both drinks; Gin becomes Gimlet in its two
    // recipe steps (part of their primary key).
    ASSERT_EQ(UpdateWhere(kind_, "Kind", "SOUR", "Kind = ^TART^"), 1) << TakeErrors();
    ASSERT_EQ(UpdateWhere(drink_, "Drink", "Gin", "Drink = ^Gimlet^"), 1) << TakeErrors();
    EXPECT_EQ(Rows(kind_), (std::vector<std::string>{"TART", "FIZZ"}));
    // Rows come back in neither name nor price order: Gimlet keeps the place Gin had, ahead of
    // Ale.
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gimlet|TART|FLUTE| 3.00", "Ale|FIZZ|STD| 2.50",
                                                       "Rum|TART|FLUTE| 4.00"}));
    EXPECT_EQ(Rows(recipe_), (std::vector<std::string>{"Gimlet| 1|shake", "Gimlet| 2|pour", "Rum| 1|stir"}));
    ExpectAllSound();
}

TEST_F(UpdateRowTest, RestrictedUpdateRefusesOnlyARealChange) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kUpdateRestrict | kDeleteRestrict, kUpdateRestrict | kDeleteRestrict));
    const Snapshot before = Take();
    EXPECT_EQ(UpdateWhere(kind_, "Kind", "SOUR", "Kind = ^TART^"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Row with Primary Key \"SOUR\" in table \"Kind\" has a linked row in table "
                      "\"Drink\" but the Foreign Key integrity rule specifies deletions restricted.",
                      Closing("DB_UpdateRow", "Kind")}));
    EXPECT_EQ(Take(), before);
    // The same key again (its case aside) changes nothing that is referenced.
    EXPECT_EQ(UpdateWhere(kind_, "Kind", "SOUR", "Kind = ^sour^"), 1) << TakeErrors();
    // The new spelling is still stored in the Kind row, even though the restricted rule let the
    // update through.
    EXPECT_EQ(Rows(kind_), (std::vector<std::string>{"sour", "FIZZ"}));
    ExpectAllSound();
}

TEST_F(UpdateRowTest, SetToDefaultOnUpdate) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteRestrict | kUpdateRestrict, kDeleteRestrict | kUpdateRestrict));
    // Both rule sets passed to BuildChain are restrictive, yet this update succeeds: the reference
    // to Glass follows its own rule, set to default. Gin and Rum fall back to STD, which has to
    // exist as a glass.
    ASSERT_EQ(UpdateWhere(glass_, "Glass", "FLUTE", "Glass = ^TALL^"), 1) << TakeErrors();
    EXPECT_EQ(Rows(glass_), (std::vector<std::string>{"STD", "TALL"}));
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|SOUR|STD| 3.00", "Ale|FIZZ|STD| 2.50",
                                                       "Rum|SOUR|STD| 4.00"}));
    ExpectAllSound();
}

TEST_F(UpdateRowTest, UpdateRowsVisitsEachMatchingRowOnce) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    // Price is indexed: an updated row moves forward in the search order.
    ASSERT_EQ(DB_UPDATEROWS(user(), drink_, "Price > 2", "Price = Price + 10"), 1) << TakeErrors();
    // Each price grows by 10 exactly once. Ale at 12.50 still satisfies "Price > 2", so a search
    // that met it again would make it 22.50.
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|SOUR|FLUTE|13.00", "Ale|FIZZ|STD|12.50",
                                                       "Rum|SOUR|FLUTE|14.00"}));
    ASSERT_EQ(DB_UPDATEROWS(user(), recipe_, "Drink = ^Gin^", "Text = ^mix^"), 1) << TakeErrors();
    EXPECT_EQ(Rows(recipe_), (std::vector<std::string>{"Gin| 1|mix", "Gin| 2|mix", "Rum| 1|stir"}));
    // No row matches: not even the values are looked at.
    ASSERT_EQ(DB_UPDATEROWS(user(), recipe_, "Step > 5", "Nope = 1"), 1) << TakeErrors();
    ExpectAllSound();
}

TEST_F(UpdateRowTest, UpdateRowsThatFailsPartWayChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    const Snapshot before = Take();
    // 3.00 and 2.50 times 33 fit the width, 4.00 times 33 does not.
    EXPECT_EQ(DB_UPDATEROWS(user(), drink_, "", "Price = Price * 33"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Data is too wide for column \"Price\".", Closing("DB_UpdateRows", "Drink")}));
    EXPECT_EQ(Take(), before);
    ExpectAllSound();
}

using UpdateShopTest = ShopTest;

TEST_F(UpdateShopTest, AutoKeysCannotBeUpdatedAndDatesCountInDays) {
    ASSERT_EQ(AddDrink("Name = Gin, Kind = SOUR, Made = 19930227"), 1) << TakeErrors();
    // No seek is needed here, because the added row is the cursor's current row. It stays current
    // through the refused updates below.
    EXPECT_EQ(DB_UPDATEROW(user(), drink_, "Num = 5"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Attempt to update the AutoKey column \"Num\". AutoKeys cannot be modified.",
                      Closing("DB_UpdateRow", "Drink")}));
    // 1993 is not a leap year, so two days after February 27 is March 1.
    ASSERT_EQ(DB_UPDATEROW(user(), drink_, "Made = Made + 2"), 1) << TakeErrors();
    char buffer[32] = "";
    ASSERT_EQ(DB_GETTEXT(user(), drink_, "Made", buffer), 1);
    EXPECT_STREQ(buffer, "19930301");
    // A day beyond the calendar is an error, not an empty date.
    EXPECT_EQ(DB_UPDATEROW(user(), drink_, "Made = Made + 9000000"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Error updating column \"Made\".", Closing("DB_UpdateRow", "Drink")}));
    // Zero is the value that empties a date, which then reads as eight blanks.
    ASSERT_EQ(DB_UPDATEROW(user(), drink_, "Made = 0"), 1) << TakeErrors();
    ASSERT_EQ(DB_GETTEXT(user(), drink_, "Made", buffer), 1);
    EXPECT_STREQ(buffer, "        ");
    ExpectAllSound();
}

TEST_F(UpdateShopTest, NoCurrentRowIsRefused) {
    // SetUp adds kinds and glasses but no drink, so the cursor has no row to update. The value
    // itself would fit Note, which leaves the absent row as the reason for the refusal.
    EXPECT_EQ(DB_UPDATEROW(user(), drink_, "Note = ^x^"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Error updating row in table \"Drink\".", Closing("DB_UpdateRow", "Drink")}));
}

}  // namespace
}  // namespace vn::engine::testing
