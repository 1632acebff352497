// Opening, closing and dropping tables, row counts, column descriptions and
// row references.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <cstring>
#include <string>

#include "cursor_test_support.h"
#include "engine/core/session.h"

namespace vn::engine::testing {
namespace {

// The line the engine puts between two messages when one call reports more than one.
constexpr const char* kSeparator = "\r\n-----------------------------------------------\r\n";

// Joins messages in the order they are reported: the specific reason first, the line naming the
// routine after it.
std::string Then(const std::string& a, const std::string& b) { return a + kSeparator + b; }

class CursorTablesTest : public CursorTest {};

// The limit of one cursor per table counts per session. A second open of Drink in the same session
// is refused even with the name in other capitals, while another session gets a handle of its own
// with a different value.
TEST_F(CursorTablesTest, OneCursorPerTablePerSession) {
    TableHandle table = OpenStandardDrink();
    EXPECT_EQ(DB_OPENTABLE(user(), "DRINK"), 0);
    EXPECT_EQ(TakeErrors(), Then("The table \"DRINK\" is already open.", "Error in \"DB_OpenTable\"."));
    UserHandle other = Start("Other");
    DB_ENABLEERRORHANDLING(other, 0);
    TableHandle second = DB_OPENTABLE(other, "Drink");
    EXPECT_NE(second, 0) << TakeErrors(other);
    EXPECT_NE(second, table);
    EXPECT_EQ(Session(user()).openTables.Count(), 1);
    EXPECT_EQ(Session(other).openTables.Count(), 1);
    EXPECT_EQ(DB_CLOSETABLE(user(), table), 1);
    EXPECT_EQ(Session(user()).openTables.Count(), 0);
    // The handle is dead after the first close, so a second close is refused instead of being
    // accepted as already done.
    EXPECT_EQ(DB_CLOSETABLE(user(), table), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    EXPECT_NE(DB_OPENTABLE(user(), "Drink"), 0) << "open again after closing";
}

// SetUp has loaded CELLAR but not opened it. A loaded catalog is enough for definition lookups but
// not for a cursor, so the same name fails here and opens once OpenCellar has run.
TEST_F(CursorTablesTest, OpeningNeedsAnOpenedCatalog) {
    EXPECT_EQ(DB_OPENTABLE(user(), "Drink"), 0);
    EXPECT_EQ(TakeErrors(), Then("The table \"Drink\" does not exist in any of the opened catalogs.",
                                 "Error in \"DB_OpenTable\"."));
    OpenCellar();
    // A null name is treated as an empty one, so it ends in the ordinary lookup failure with empty
    // quotes in the message.
    EXPECT_EQ(DB_OPENTABLE(user(), nullptr), 0);
    EXPECT_EQ(TakeErrors(), Then("The table \"\" does not exist in any of the opened catalogs.",
                                 "Error in \"DB_OpenTable\"."));
}

TEST_F(CursorTablesTest, DropClosesTheCursorsOfEverySession) {
    TableHandle mine = OpenStandardDrink();
    UserHandle other = Start("Other");
    DB_ENABLEERRORHANDLING(other, 0);
    TableHandle theirs = DB_OPENTABLE(other, "Drink");
    ASSERT_NE(theirs, 0);
    uint8_t found = 0;
    // The other session's cursor is put on a row first, so that the failing DB_GETNEXTROW below
    // comes from the drop and not from a cursor without a position.
    ASSERT_EQ(DB_GETFIRSTROW(other, theirs, &found), 1);
    // Fetched before the drop, to show below that a definition handle kept by the caller stops
    // working as well.
    TableDefHandle def = DB_VNTABLEHANDLE("Drink");
    ASSERT_NE(def, 0);

    EXPECT_EQ(DB_DROPTABLE(user(), "drink"), 1) << TakeErrors();
    EXPECT_EQ(DB_GETNEXTROW(other, theirs, &found), 0);
    EXPECT_EQ(TakeErrors(other), "Invalid table handle or table is not open.");
    char buffer[64];
    EXPECT_EQ(DB_GETTEXT(other, theirs, "Name", buffer), 0);
    EXPECT_EQ(DB_CLOSETABLE(user(), mine), 0);
    // Clears the message of the failed DB_GETTEXT, which belongs to the other session. The check
    // after it reads the first session's own error from DB_CLOSETABLE.
    TakeErrors(other);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    EXPECT_EQ(Session(other).openTables.Count(), 0);
    EXPECT_EQ(DB_VNTABLEHANDLE("Drink"), 0);
    EXPECT_EQ(DB_VNNUMCOLUMNS(def), 0) << "a kept definition handle is dead";
    EXPECT_TRUE(FileThere(folder().Dos("drink.dat"))) << "an ordinary data file stays";
    EXPECT_EQ(DB_OPENTABLE(user(), "Drink"), 0);
    TakeErrors();
    // Dropping a table that is already gone gives just the line with the routine's name, without a
    // reason before it.
    EXPECT_EQ(DB_DROPTABLE(user(), "Drink"), 0);
    EXPECT_EQ(TakeErrors(), "Error in \"DB_DropTable\".");
}

TEST_F(CursorTablesTest, UnloadingTheLastListingClosesTheCursorsOnItsTables) {
    TableHandle table = OpenStandardDrink();
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    // CELLAR is the one catalog this fixture loads, so unloading it takes away the last listing of
    // Drink. The cursor goes with it, and its handle then fails like a closed one.
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "CELLAR"), 1) << TakeErrors();
    EXPECT_EQ(Session(user()).openTables.Count(), 0);
    EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
}

TEST_F(CursorTablesTest, DropOfATableNotYetOpened) {
    // Glass is known from loading the catalog, so it can be dropped before the catalog is opened.
    // Opening makes the data files of the tables still defined, which is why glass.dat must not
    // appear afterwards.
    EXPECT_EQ(DB_DROPTABLE(user(), "Glass"), 1);
    OpenCellar();
    EXPECT_FALSE(FileThere(folder().Dos("glass.dat"))) << "a dropped table gets no data file";
    EXPECT_EQ(DB_OPENTABLE(user(), "Glass"), 0);
}

TEST_F(CursorTablesTest, TableType) {
    int16_t type = 0;
    // The type is looked up by table name, in any capitals, so no cursor is needed.
    EXPECT_EQ(DB_TABLETYPE(user(), "glass", &type), 1) << "loaded, not open";
    EXPECT_EQ(type, 1);
    EXPECT_EQ(DB_TABLETYPE_C(user(), "Nope", &type), 0);
    EXPECT_EQ(TakeErrors(), Then("The table \"Nope\" does not exist in any loaded catalog.",
                                 "Error in \"DB_TableType\"."));
}

TEST_F(CursorTablesTest, RowCountsAndDeletions) {
    TableHandle table = OpenStandardDrink();
    // Starts at a value no count can have, so a call that leaves it unwritten shows up.
    int32_t count = -1;
    EXPECT_EQ(DB_GETNUMROWS(user(), table, &count), 1);
    // Eight rows are stored: six live and two marked deleted. The row count leaves the deleted
    // ones out.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(DB_GETNUMDELETIONS_C(user(), table, &count), 1);
    EXPECT_EQ(count, 2);
    // One live and one deleted row go straight into the data file while the cursor is open. The
    // live count rises from 6 to 7 and the deleted count from 2 to 3, so the counts follow the
    // file and not a figure kept from the open.
    AppendDrinkRows({{"Rum", "  1.00", "19940101", 9}, {"Sour", "  1.00", "19940101", 10, true}});
    EXPECT_EQ(DB_GETNUMROWS_C(user(), table, &count), 1);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(DB_GETNUMDELETIONS(user(), table, &count), 1);
    EXPECT_EQ(count, 3);
}

TEST_F(CursorTablesTest, ColumnDescriptions) {
    TableHandle table = OpenStandardDrink();
    char buffer[128];
    int16_t value = 0;
    EXPECT_EQ(DB_NUMCOLUMNS(user(), table), 4);
    EXPECT_EQ(DB_COLUMNNAME(user(), table, 2, buffer), 1);
    EXPECT_STREQ(buffer, "Price");
    EXPECT_EQ(DB_QUALIFIEDCOLUMNNAME(user(), table, 3, buffer), 1);
    EXPECT_STREQ(buffer, "Drink.Made");
    // The lookup takes a qualified name in any capitals and gives a position counted from 1, so
    // Num, the last of four columns, is 4.
    EXPECT_EQ(DB_COLUMNPOS(user(), table, "drink.num", &value), 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(DB_COLUMNTYPE_C(user(), table, 3, &value), 1);
    EXPECT_EQ(value, DB_DATE);
    // Made was defined with width 0. The reported width is that of the stored date, eight
    // characters.
    EXPECT_EQ(DB_COLUMNWIDTH(user(), table, 3, &value), 1);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(DB_COLUMNWIDTH_C(user(), table, 2, &value), 1);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(TakeErrors(), "");

    // Pairs a routine's name, as its message spells it, with a call of one common shape, so that
    // one loop can try the same bad column numbers on four routines.
    struct Refused {
        const char* display;
        int16_t (*call)(UserHandle, TableHandle, int16_t);
    };
    // Static because the lambdas below become plain function pointers, which rules out captures.
    // They can still name variables of static storage.
    static char out[128];
    static int16_t number;
    const Refused refused[] = {
        {"DB_ColumnName", [](UserHandle u, TableHandle t, int16_t n) { return DB_COLUMNNAME(u, t, n, out); }},
        {"DB_QualifiedColumnName",
         [](UserHandle u, TableHandle t, int16_t n) { return DB_QUALIFIEDCOLUMNNAME(u, t, n, out); }},
        {"DB_ColumnType", [](UserHandle u, TableHandle t, int16_t n) { return DB_COLUMNTYPE(u, t, n, &number); }},
        {"DB_ColumnWidth", [](UserHandle u, TableHandle t, int16_t n) { return DB_COLUMNWIDTH(u, t, n, &number); }},
    };
    // With four columns the valid numbers are 1 to 4, so 0 and 5 lie just outside either end and
    // -1 checks that the number is taken as signed.
    for (const Refused& r : refused)
        for (int16_t n : {0, 5, -1}) {
            SCOPED_TRACE(std::string(r.display) + " " + std::to_string(n));
            EXPECT_EQ(r.call(user(), table, n), 0);
            EXPECT_EQ(TakeErrors(),
                      "Error in \"" + std::string(r.display) + "\" - column number is out of range.");
        }
    // An unknown name gives only the closing line here, whereas the value getters put a line about
    // the nonexistent column before it.
    EXPECT_EQ(DB_COLUMNPOS(user(), table, "Colour", &value), 0);
    EXPECT_EQ(TakeErrors(), "Error in \"DB_ColumnPos\".");
    EXPECT_EQ(DB_NUMCOLUMNS(user(), 0x7F31), 0);
    TakeErrors();
}

// These functions take a definition handle, so they work on a table that is loaded but not open.
// They return the answer itself, with 0 for failure, and leave no message and no box behind.
TEST_F(CursorTablesTest, DefinitionLevelColumnFunctions) {
    TableDefHandle def = DB_VNTABLEHANDLE("DRINK");  // loaded, not open
    ASSERT_NE(def, 0);
    char buffer[128] = "x";
    EXPECT_EQ(DB_VNNUMCOLUMNS(def), 4);
    EXPECT_EQ(DB_VNCOLPOS(user(), def, "price"), 2);
    EXPECT_EQ(DB_VNCOLPOS(user(), def, "Drink.Num"), 4);
    // Positions start at 1, which leaves 0 free to mean that no column has this name.
    EXPECT_EQ(DB_VNCOLPOS(user(), def, "Colour"), 0);
    EXPECT_EQ(DB_VNCOLNAME(def, 1, buffer), 1);
    EXPECT_STREQ(buffer, "Name");
    EXPECT_EQ(DB_VNQUALIFIEDCOLNAME(def, 4, buffer), 1);
    EXPECT_STREQ(buffer, "Drink.Num");
    // One past the last column. The buffer still holds "Drink.Num" from the call before, so the
    // empty string checked next shows that a failure clears it.
    EXPECT_EQ(DB_VNCOLNAME(def, 5, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(DB_VNCOLTYPE(user(), def, 4), DB_AUTOKEY);
    EXPECT_EQ(DB_VNCOLWIDTH(def, 3), 8);
    EXPECT_EQ(DB_VNCOLDECIMALS(def, 2), 2);
    EXPECT_EQ(DB_VNCOLDECIMALS(def, 1), 0);
    EXPECT_EQ(DB_VNCOLWIDTH(0x7F31, 1), 0);
    EXPECT_EQ(DB_VNTABLEHANDLE("Nope"), 0);
    EXPECT_EQ(DB_VNTABLEHANDLE(nullptr), 0);
    EXPECT_EQ(TakeErrors(), "") << "no messages";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CursorTablesTest, RowReferencesReadRowsBackAndKeepTheOrder) {
    TableHandle table = OpenStandardDrink();
    EXPECT_EQ(DB_GETREFSIZE(user(), table), 5);
    char ref[8];
    // Filled with a visible character so that the zero found in the first byte must come from the
    // refused call.
    std::memset(ref, 'x', sizeof ref);
    // The cursor has been opened but not moved, so there is no row to refer to yet.
    EXPECT_EQ(DB_MAKEROWREF(user(), table, ref), 0);
    EXPECT_EQ(ref[0], 0);
    EXPECT_EQ(TakeErrors(),
              "Error in \"DB_MakeRowRef\". Before making a reference to a table row, you must "
              "move the table cursor to point to a particular row (e.g. by calling one of the "
              "\"DB_Get...\" routines).");
    ASSERT_EQ(DB_SETORDER(user(), table, "Name"), 1);
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);  // Ale, row 3
    ASSERT_EQ(DB_MAKEROWREF(user(), table, ref), 1);
    // The reference carries the row number in the file, 3 for Ale, not its place in the Name
    // order, which is 1. The lengths are given because the zero bytes would otherwise end the
    // strings early.
    EXPECT_EQ(std::string(ref, 5), std::string("\x03\0\0\0\0", 5));
    // Moves to Martini, the other end of the Name order, so the read by reference has to bring the
    // cursor back.
    ASSERT_EQ(DB_GETLASTROW(user(), table, &found), 1);
    ASSERT_EQ(DB_GETROWBYREF(user(), table, ref), 1) << TakeErrors();
    EXPECT_EQ(Text(table, "Name"), "Ale       ");
    // After Ale comes Blank in Name order but Bloody in file order, since row 4 is deleted.
    // Getting Blank shows that reading by reference also sets the place in the index.
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
    EXPECT_EQ(Text(table, "Name"), "Blank     ") << "next continues from the row read";

    struct Bad {
        char ref[5];
        const char* message;
    };
    // Row 99 lies past the eight stored rows, row 0 before the first one, and row 4 is Zombie,
    // which is stored but marked deleted and so gets a message of its own.
    const Bad bad[] = {{{99, 0, 0, 0, 0}, "Missing row in GetRowByRef."},
                       {{0, 0, 0, 0, 0}, "Missing row in GetRowByRef."},
                       {{4, 0, 0, 0, 0}, "Attempt to read a deleted row in GetRowByRef."}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        EXPECT_EQ(DB_GETROWBYREF(user(), table, b.ref), 0);
        EXPECT_EQ(TakeErrors(), Then(b.message, "Error in \"DB_GetRowByRef\"."));
        EXPECT_EQ(Text(table, "Name"), "Blank     ") << "a failure leaves the cursor";
    }
}

}  // namespace
}  // namespace vn::engine::testing
