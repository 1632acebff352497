// DB_ADDROW: values expressions in add form, conversion by column kind,
// AutoKeys, defaults and the checks of a new row.
#include "engine/core/row_write.h"
#include "shop_catalog.h"

namespace vn::engine::testing {
namespace {

using AddRowTest = ShopTest;

// Adds six rows one after another and compares each with its expected text. Inside carets, commas,
// equal signs and leading blanks belong to the value; without carets the blanks around it are
// dropped.
TEST_F(AddRowTest, ValuesAreTakenAsWrittenBetweenCaretsAndTrimmedWithout) {
    struct Case {
        const char* values;
        const char* row;  // Name|Price|Tip|Made|Num|Kind|Glass|Note
    };
    // Num counts from 1 to 6, so the cases depend on their order. Text between a closing caret and
    // the next comma is dropped. A caret in the middle of a value still protects the comma but
    // stays in the text, so x^y, z^ is stored whole. An empty pair of carets gives a blank Note,
    // where leaving Note out gives "none".
    const Case cases[] = {
        {"NAME = ^A, B^, KIND = SOUR", "A, B|0|||    1|SOUR|STD|none"},
        {"Name = Gin Fizz , Kind=FIZZ", "Gin Fizz|0|||    2|FIZZ|STD|none"},
        {"  name=^  padded^,kind = HOT,", "  padded|0|||    3|HOT|STD|none"},
        {"Drink.Name = Qualified, Drink . Kind = SOUR", "Qualified|0|||    4|SOUR|STD|none"},
        {"Name = ^Eq = sign^ ignored, Kind = SOUR, Note = ^^", "Eq = sign|0|||    5|SOUR|STD|"},
        {"Name = x^y, z^, Kind = SOUR", "x^y, z^|0|||    6|SOUR|STD|none"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        ASSERT_EQ(AddDrink(c.values), 1) << TakeErrors();
        EXPECT_EQ(Current(drink_), c.row);
        expected.push_back(c.row);
    }
    EXPECT_EQ(Rows(drink_), expected);
    ExpectAllSound();
}

TEST_F(AddRowTest, MalformedExpressionsFailWithTheirMessageAndTheClosingLine) {
    struct Case {
        const char* values;
        std::string message;
    };
    // The unclosed caret takes in the comma and Kind, so the caret is what gets reported.
    // Glass.Glass fails although Drink has a Glass column, because the qualifier must name the
    // table being added to.
    const Case cases[] = {
        {"NAME Gin", "Error adding row to \"Drink\" - \"=\" expected in set expression."},
        {"Name = Gin, Kind", "Error adding row to \"Drink\" - \"=\" expected in set expression."},
        {"Name = ^Gin, Kind = SOUR", "Closing ^ character expected in set expression."},
        {"Nope = 1", "Column \"Nope\" does not exist in table \"Drink\"."},
        {"Glass.Glass = STD", "Column \"Glass.Glass\" does not exist in table \"Drink\"."},
        {"Num = 7, Name = Gin, Kind = SOUR",
         "Column \"Num\" is an auto key column and will derive its value automatically."},
        {"Name = 123456789012345678901, Kind = SOUR", "Data is too wide for column \"Name\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        EXPECT_EQ(AddDrink(c.values), 0);
        EXPECT_EQ(TakeErrors(), Joined({c.message, Closing("DB_AddRow", "Drink")}));
    }
    EXPECT_EQ(Count(drink_), 0);
    EXPECT_EQ(LastAutoKey("Drink"), 0u);
    ExpectAllSound();
}

TEST_F(AddRowTest, EmptyOrMissingValuesAreRefused) {
    // The null entry is passed on as an empty string here; the direct DB_ADDROW call below the
    // loop is the one that hands over a real null.
    for (const char* values : {static_cast<const char*>(nullptr), "", "   "}) {
        EXPECT_EQ(AddDrink(values ? values : ""), 0);
        EXPECT_EQ(TakeErrors(),
                  Joined({"A values expression must be specified when adding a row to a table.",
                          Closing("DB_AddRow", "Drink")}));
    }
    EXPECT_EQ(DB_ADDROW(user(), drink_, nullptr), 0);
    EXPECT_NE(TakeErrors().find("A values expression must be specified"), std::string::npos);
}

TEST_F(AddRowTest, NumbersAreWrittenWithTheColumnWidthAndDecimals) {
    struct Case {
        const char* value;
        const char* stored;  // Price: width 6, 2 decimals
    };
    // 0.125 is a tie and goes up to 0.13, while -0.001 rounds to zero and loses its sign. 999.994
    // rounds down to 999.99, which fills the six characters; rounded up to 1000.00 it would need
    // seven.
    const Case cases[] = {
        {"3.5", "  3.50"},  {" 7 ", "  7.00"},  {"0.125", "  0.13"}, {"-0.001", "  0.00"},
        {"1e2", "100.00"},  {"-2.5", " -2.50"}, {"", ""},            {"999.994", "999.99"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Name is the primary key, so each value needs a row name of its own, D1 to D8.
        const std::string name = "D" + std::to_string(++n);
        ASSERT_EQ(AddDrink("Name = " + name + ", Kind = SOUR, Price = " + c.value), 1) << TakeErrors();
        char buffer[16] = "";
        ASSERT_EQ(DB_GETTEXT(user(), drink_, "Price", buffer), 1);
        EXPECT_EQ(std::string(buffer), (std::string(c.stored) + "      ").substr(0, 6));
    }
    ExpectSound("Drink");
}

// A value that is no number is reported with its data and column, one that is too wide with the
// column alone. 1.5 becomes 1.50, four characters, and fits. The final count of 1 shows that the
// two refused adds stored nothing.
TEST_F(AddRowTest, BadOrTooWideNumbersFail) {
    EXPECT_EQ(AddDrink("Name = Gin, Kind = SOUR, Price = abc"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Numeric conversion error of data: \r     abc",
                                    "Error formatting the data in column \"Price\".",
                                    Closing("DB_AddRow", "Drink")}));
    // 12.3 with two decimals is five characters: too wide for Tip (4.2).
    EXPECT_EQ(AddDrink("Name = Gin, Kind = SOUR, Tip = 12.3"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Data is too wide for column \"Tip\".", Closing("DB_AddRow", "Drink")}));
    EXPECT_EQ(AddDrink("Name = Gin, Kind = SOUR, Tip = 1.5"), 1) << TakeErrors();
    char buffer[8] = "";
    ASSERT_EQ(DB_GETTEXT(user(), drink_, "Tip", buffer), 1);
    EXPECT_STREQ(buffer, "1.50");
    EXPECT_EQ(Count(drink_), 1);
}

// The stored form is year, month, day whatever the session format, so 27/03/1993 becomes 19930327.
// The same day written as 1993-03-27 is refused, because input has to follow the session format.
TEST_F(AddRowTest, DatesAreReadInTheSessionFormatAndStoredCanonical) {
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user(), "DD/MM/YYYY"), 1) << TakeErrors();
    ASSERT_EQ(AddDrink("Name = Gin, Kind = SOUR, Made = 27/03/1993"), 1) << TakeErrors();
    char buffer[32] = "";
    ASSERT_EQ(DB_GETTEXT(user(), drink_, "Made", buffer), 1);
    EXPECT_STREQ(buffer, "19930327");

    EXPECT_EQ(AddDrink("Name = Ale, Kind = SOUR, Made = 31/02/1993"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Error formatting the date in column \"Made\" - More than 28 days in the month.",
                      Closing("DB_AddRow", "Drink")}));
    EXPECT_EQ(AddDrink("Name = Ale, Kind = SOUR, Made = 1993-03-27"), 0);
    EXPECT_NE(TakeErrors().find("Error formatting the date in column \"Made\" - "), std::string::npos);
    // An empty date is accepted and stored as eight blanks. The name Ale is still free because
    // both adds before this one failed.
    ASSERT_EQ(AddDrink("Name = Ale, Kind = SOUR, Made = "), 1) << TakeErrors();
    ASSERT_EQ(DB_GETTEXT(user(), drink_, "Made", buffer), 1);
    EXPECT_STREQ(buffer, "        ");
}

TEST_F(AddRowTest, AutoKeysCountFromTheHeaderAndColumnsNotNamedGetDefaults) {
    ASSERT_EQ(AddDrink("Name = Gin, Kind = SOUR"), 1) << TakeErrors();
    ASSERT_EQ(AddDrink("Name = Ale, Kind = FIZZ, Note = mine"), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|0|||    1|SOUR|STD|none",
                                                       "Ale|0|||    2|FIZZ|STD|mine"}));
    EXPECT_EQ(LastAutoKey("Drink"), 2u);
    // A refused row issues no number.
    EXPECT_EQ(AddDrink("Name = Gin, Kind = SOUR"), 0);
    TakeErrors();
    ASSERT_EQ(AddDrink("Name = Rum, Kind = HOT"), 1) << TakeErrors();
    EXPECT_EQ(Current(drink_), "Rum|0|||    3|HOT|STD|none");
    ExpectAllSound();
}

// Sets the counter in the table's header image by hand instead of adding 99999 rows. The next
// number, 100000, has six characters and no longer fits Num; the refusal must leave the counter
// and the row count as they were.
TEST_F(AddRowTest, AutoKeyThatOutgrowsItsColumnIsRefused) {
    TableDef& def = Def("Drink");
    TableHeader header = TableHeader::Decode(def.headerImage);
    header.lastAutoKey = 99999;
    header.EncodeInto(def.headerImage);
    EXPECT_EQ(AddDrink("Name = Gin, Kind = SOUR"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Data is too wide for column \"Num\".", Closing("DB_AddRow", "Drink")}));
    EXPECT_EQ(LastAutoKey("Drink"), 99999u);
    EXPECT_EQ(Count(drink_), 0);
}

// Keys are compared without regard to case, so gin fizz collides with the stored Gin Fizz and is
// reported as GIN FIZZ. A Name left out and a Name given as blank are both refused, but with
// different messages.
TEST_F(AddRowTest, PrimaryKeyMustBeGivenUniqueAndNotBlank) {
    ASSERT_EQ(AddDrink("Name = Gin Fizz, Kind = FIZZ"), 1) << TakeErrors();
    const std::string violation = "Adding this row to \"Drink\" would violate database integrity restrictions.";
    struct Case {
        const char* values;
        const char* message;
    };
    const Case cases[] = {
        {"Name = gin fizz, Kind = SOUR", "Primary Key value \"GIN FIZZ\" is not unique."},
        {"Kind = SOUR", "One of the Primary Key columns has not been specified."},
        {"Name = , Kind = SOUR", "The Primary Key of a row must not be blank."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        EXPECT_EQ(AddDrink(c.values), 0);
        EXPECT_EQ(TakeErrors(), Joined({c.message, violation, Closing("DB_AddRow", "Drink")}));
    }
    // A key that only begins like a stored one is a different key.
    EXPECT_EQ(AddDrink("Name = Gin, Kind = SOUR"), 1) << TakeErrors();
    EXPECT_EQ(Count(drink_), 2);
    ExpectAllSound();
}

// Kind must hold a key of the table Kind, so leaving it out and giving sou, the mere beginning of
// SOUR, are both refused. The accepted row keeps sour as typed and gets Num 1, since the two
// refusals used no number.
TEST_F(AddRowTest, ForeignKeysWithoutNullsMustExistThoseWithNullsAllowedAreNotChecked) {
    const std::string violation = "Adding this row to \"Drink\" would violate database integrity restrictions.";
    EXPECT_EQ(AddDrink("Name = Gin"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"A Foreign Key which has been defined as \"nulls not allowed\" has a blank column.",
                      violation, Closing("DB_AddRow", "Drink")}));
    EXPECT_EQ(AddDrink("Name = Gin, Kind = sou"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"The Foreign Key value \"SOU\" does not exist in the referenced table \"Kind\".",
                      violation, Closing("DB_AddRow", "Drink")}));
    // Found without regard to case; Glass may hold a value that exists nowhere.
    ASSERT_EQ(AddDrink("Name = Gin, Kind = sour, Glass = NOWHERE"), 1) << TakeErrors();
    EXPECT_EQ(Current(drink_), "Gin|0|||    1|sour|NOWHERE|none");
    EXPECT_EQ(Count(drink_), 1);
    ExpectAllSound();
}

// A refused add inside the caller's transaction must neither end it nor undo the row before it:
// the transaction is still open and Count stays 1 until the roll-back takes it to 0.
TEST_F(AddRowTest, AnOpenTransactionIsLeftToItsOwner) {
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    ASSERT_EQ(AddDrink("Name = Gin, Kind = SOUR"), 1) << TakeErrors();
    EXPECT_EQ(AddDrink("Name = Gin, Kind = SOUR"), 0);
    TakeErrors();
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 1);
    EXPECT_EQ(Count(drink_), 1);
    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
    EXPECT_EQ(Count(drink_), 0);
    // Without one, each add commits by itself.
    ASSERT_EQ(AddDrink("Name = Ale, Kind = SOUR"), 1) << TakeErrors();
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 0);
    EXPECT_EQ(Rows("Drink").size(), 1u);
}

// Inside a transaction the keys of adds into an empty table are held back
// until something else uses its indexes: whatever comes between the adds,
// the checks refuse what they refuse without holding, and the committed
// indexes hold exactly the keys of the rows.
enum class Between { kNothing, kKeyedFind, kManyRowDeletes, kManyRowUpdates, kCursorReopened };

class HeldAddTest : public ShopTest, public ::testing::WithParamInterface<Between> {};

// Adds 200 rows in one transaction and tries two bad rows after each of them. The duplicate must
// be found even while the key it repeats is held back, and the row with an unknown Kind must leave
// no key of its own behind.
TEST_P(HeldAddTest, AddsIntoAnEmptyTableInATransactionKeepEveryKey) {
    const std::string violation = "Adding this row to \"Drink\" would violate database integrity restrictions.";
    int32_t removed = 0;
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    for (int i = 0; i < 200; ++i) {
        if (i == 100) {
            // Reached after 100 adds and 200 refusals. Without this check the test could pass with
            // no key held at all; it also shows that the refusals do not end the holding.
            EXPECT_TRUE(AnyHeldKeys()) << "the adds hold their keys back";
            uint8_t found = 0;
            switch (GetParam()) {
            case Between::kNothing:
                break;
            case Between::kKeyedFind:
                ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), drink_, "Name = ^Drink 17^", &found), 1) << TakeErrors();
                EXPECT_EQ(found, 1);
                break;
            case Between::kManyRowDeletes:
                // Prices 0 to 4 of rows 0 to 99: ten rows.
                ASSERT_EQ(DB_DELETEROWS(user(), drink_, "Price < 5"), 1) << TakeErrors();
                // Prices repeat every 50 rows, so rows 0 to 4 and 50 to 54 go. Rows added later at
                // those prices stay, which leaves 190 at the end.
                removed = 10;
                break;
            case Between::kManyRowUpdates:
                // Moves 20 rows to prices from 100 to 109, which still fit the six characters of
                // Price. No row goes, so removed stays 0.
                ASSERT_EQ(DB_UPDATEROWS(user(), drink_, "Price < 10", "Price = Price + 100"), 1)
                    << TakeErrors();
                break;
            case Between::kCursorReopened:
                Close(drink_);
                drink_ = Open("Drink");
                break;
            }
        }
        const std::string number = std::to_string(i);
        ASSERT_EQ(AddDrink("Name = ^Drink " + number + "^, Price = " + std::to_string(i % 50) +
                           ", Kind = SOUR"),
                  1)
            << TakeErrors();
        // The same name in another case, and a kind that does not exist.
        EXPECT_EQ(AddDrink("Name = ^drink " + number + "^, Kind = SOUR"), 0);
        EXPECT_EQ(TakeErrors(), Joined({"Primary Key value \"DRINK " + number + "\" is not unique.",
                                         violation, Closing("DB_AddRow", "Drink")}));
        EXPECT_EQ(AddDrink("Name = ^Other " + number + "^, Kind = NONE"), 0);
        TakeErrors();
    }
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    EXPECT_EQ(Count(drink_), 200 - removed);
    ExpectAllSound();
}

// A new value of Between needs both a case in the switch and an entry here; without the entry it
// is not run.
INSTANTIATE_TEST_SUITE_P(Rows, HeldAddTest,
                         ::testing::Values(Between::kNothing, Between::kKeyedFind,
                                           Between::kManyRowDeletes, Between::kManyRowUpdates,
                                           Between::kCursorReopened));

// A call that unloads the catalog meets no held keys: they are in the
// transaction's writes before it runs, and the commit after it writes every
// key with its row.
TEST_F(AddRowTest, UnloadingTheCatalogInATransactionKeepsTheHeldKeys) {
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(AddDrink("Name = ^Drink " + std::to_string(i) + "^, Kind = SOUR"), 1) << TakeErrors();
    EXPECT_TRUE(AnyHeldKeys());
    // These handles are spent from here on, so the rows are read by table name after the reload.
    for (TableHandle t : {kind_, glass_, drink_}) Close(t);
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "SHOP"), 1) << TakeErrors();
    // The transaction is still open at this point, and the commit below has to work while the
    // catalog is unloaded.
    EXPECT_FALSE(AnyHeldKeys());
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    const std::string path = folder().Dos("shop.sc");
    ASSERT_EQ(DB_LOADCATALOG(user(), "SHOP", path.c_str()), 1) << TakeErrors();
    ASSERT_EQ(DB_OPENCATALOG(user(), "SHOP"), 1) << TakeErrors();
    EXPECT_EQ(Rows("Drink").size(), 50u);
    ExpectAllSound();
}

// Calls AddRow directly, twice with its last two arguments false and then with the last one true.
// The second Gin, the blank Kind and the Kind NONE would each be refused by DB_ADDROW; here they
// are stored.
TEST_F(AddRowTest, RestructuringLeavesChecksAndIndexesOff) {
    OpenTable& open = *FindOpenTable(drink_);
    // Given AutoKey values are stored and issue no number; keys are neither
    // checked nor written.
    ASSERT_TRUE(AddRow(S(), open, "Name = Gin, Num = 12", false, false)) << TakeErrors();
    ASSERT_TRUE(AddRow(S(), open, "Name = Gin, Num = 3, Kind = NONE", false, false)) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|0|||   12||STD|none", "Gin|0|||    3|NONE|STD|none"}));
    // The given 12 and 3 do not move the counter, so the next row numbered by it gets 1 and not
    // 13.
    EXPECT_EQ(LastAutoKey("Drink"), 0u);
    TableDef& def = Def("Drink");
    for (auto& index : def.indexes) EXPECT_TRUE(Entries(def, *index).empty());
    // Without a given value the counter still numbers the row.
    ASSERT_TRUE(AddRow(S(), open, "Name = Ale", false, true)) << TakeErrors();
    EXPECT_EQ(Current(drink_), "Ale|0|||    1||STD|none");
    EXPECT_EQ(LastAutoKey("Drink"), 1u);
}

// A bad table handle gives a single message without the usual closing line. The last count uses
// the valid handle and shows that the call with user 0 added nothing.
TEST_F(AddRowTest, BadHandlesFailBeforeAnything) {
    EXPECT_EQ(DB_ADDROW(user(), 0, "Name = Gin, Kind = SOUR"), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    EXPECT_EQ(DB_ADDROW(0, drink_, "Name = Gin, Kind = SOUR"), 0);
    EXPECT_EQ(Count(drink_), 0);
}

}  // namespace
}  // namespace vn::engine::testing
