// DB_DO: the command words and clauses and their messages, which failures
// are shown, the table opened and closed around a command, the transaction
// commands, and the commands' effect on the rows.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "search_test_support.h"

namespace vn::engine::testing {
namespace {

// Last line of the error text after a failed command. The tests join it behind the specific
// message, or look for it at the end.
constexpr const char* kClosing = "Error in \"DB_Do\".";

// Runs DB_DO on a catalog with no table open and checks the outcome from outside, through the
// error queue, the open-table count and a fresh cursor over Drink.
class CommandTest : public SearchTest {
protected:
    // The standard rows with the catalog open and no table open.
    void OpenStandardCellar() {
        WriteDrinkRows(StandardRows());
        // The AutoKey counter past the rows written by hand.
        TableHeader header = TableHeader::Decode(Drink().headerImage);
        // Decoding the header image, changing one field and encoding it back leaves the other
        // header fields as they were. The header is written before OpenCellar opens the catalog.
        header.lastAutoKey = 8;
        header.EncodeInto(Drink().headerImage);
        ASSERT_TRUE(WriteTableHeader(Session(user()), Drink())) << TakeErrors();
        OpenCellar();
    }

    static std::string Trimmed(const std::string& text) { return std::string(text::Trim(text)); }

    // Read from the session itself, so a table that a command opened and failed to close shows up
    // as a count above 0.
    uint16_t OpenTableCount() { return Session(user()).openTables.Count(); }

    // The Drink rows as "name:price" in file order, read through a cursor
    // opened for the purpose.
    std::vector<std::string> DrinkRows() {
        // An empty table gives an empty vector, because found stays 0 and the loop never runs. A
        // row with no price comes out with nothing after the colon, as in "Blank:".
        std::vector<std::string> rows;
        TableHandle table = DB_OPENTABLE(user(), "Drink");
        EXPECT_NE(table, 0) << TakeErrors();
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
        while (found) {
            rows.push_back(Trimmed(Text(table, "Name")) + ":" + Trimmed(Text(table, "Price")));
            EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
        }
        // Without this close the next DB_DO on Drink would be refused, as a table that is already
        // open cannot be opened for a command.
        DB_CLOSETABLE(user(), table);
        return rows;
    }
};

// Each malformed command must fail with exactly two lines, the specific message and the closing
// line, and must leave no table open.
TEST_F(CommandTest, SyntaxErrorsGiveTheirMessageAndTheClosingLine) {
    OpenStandardCellar();
    struct Case {
        const char* command;
        const char* message;
    };
    // An unknown word is quoted as typed, while clause messages name the command in capitals. A
    // parenthesis ends a word, so "(UPDATE)" yields an empty one. Text between carets is literal:
    // in "(Name = ^)^ SET (Price = 1)" the first ) does not count and the last one closes the
    // inner parenthesis, so the outer one stays open and ") expected" results.
    const Case cases[] = {
        {"", "No command has been specified."},
        {" \t\r\n", "No command has been specified."},
        {"SELECT x", "\"SELECT\" is not a valid database command."},
        {"select * from drink", "\"select\" is not a valid database command."},
        {"(UPDATE)", "\"\" is not a valid database command."},
        {"UPDATE", "Table name expected in \"UPDATE\" command."},
        {"UPDATE (Drink)", "Table name expected in \"UPDATE\" command."},
        {"UPDATE Drink WHERE", "\"SET\" expected in \"UPDATE\" command."},
        {"UPDATE Drink", "\"SET\" expected in \"UPDATE\" command."},
        {"UPDATE Drink RESTRICT Name = 1 SET (Price = 1)", "( expected in \"UPDATE\" command."},
        {"UPDATE Drink RESTRICT (Name = ^)^ SET (Price = 1)", ") expected in \"UPDATE\" command."},
        {"UPDATE Drink RESTRICT", "( expected in \"UPDATE\" command."},
        {"UPDATE Drink RESTRICT (Name = ^GIN^) (Price = 1)", "\"SET\" expected in \"UPDATE\" command."},
        {"UPDATE Drink SET Price = 1", "( expected in \"UPDATE\" command."},
        {"UPDATE Drink SET (Price = 1", ") expected in \"UPDATE\" command."},
        {"UPDATE Drink SET (Price = 1) RESTRICT (Name = ^GIN^)",
         "Unexpected text after \")\" in \"UPDATE\" command."},
        {"UPDATE Drink RESTRICT ( ) SET (Price = 1)",
         "Condition expected after RESTRICT in \"UPDATE\" command."},
        {"DELETE", "Table name expected in \"DELETE\" command."},
        {"DELETE Drink RESTRICT drink = 1", "( expected in \"DELETE\" command."},
        {"DELETE Drink RESTRICT Name = 1 .AND. (Price = 2)", "( expected in \"DELETE\" command."},
        {"DELETE Drink RESTRICT (Name = ^GIN^", ") expected in \"DELETE\" command."},
        {"DELETE Drink WHERE Name = ^GIN^", "\"RESTRICT\" expected in \"DELETE\" command."},
        {"DELETE Drink (Name = ^GIN^)", "\"RESTRICT\" expected in \"DELETE\" command."},
        {"DELETE Drink RESTRICT (Name = ^GIN^) .OR. (Name = ^ALE^)",
         "Unexpected text after \")\" in \"DELETE\" command."},
        {"DELETE Drink RESTRICT ()", "Condition expected after RESTRICT in \"DELETE\" command."},
        {"INSERT Drink FROM ASCII FILE x", "\"Drink\" is not a valid database command."},
        {"INSERT INTO", "Table name expected in \"INSERT INTO\" command."},
        {"INSERT INTO Drink", "\"\" is not a valid database command."},
        {"INSERT INTO Drink FROM TEXT FILE x", "\"TEXT\" is not a valid database command."},
        {"INSERT INTO Drink FROM ASCII x", "\"x\" is not a valid database command."},
        {"insert into Drink from dbase", "\"\" is not a valid database command."},
        {"BEGIN", "\"\" is not a valid database command."},
        {"BEGIN TRANSACTION", "\"TRANSACTION\" is not a valid database command."},
        {"COMMIT", "\"\" is not a valid database command."},
        {"ROLLBACK WORKS", "\"WORKS\" is not a valid database command."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(DB_DO(user(), c.command), 0);
        EXPECT_EQ(TakeErrors(), Joined({c.message, kClosing}));
        EXPECT_EQ(OpenTableCount(), 0);
    }
    // A null command is treated like an empty one.
    EXPECT_EQ(DB_DO(user(), nullptr), 0);
    EXPECT_EQ(TakeErrors(), Joined({"No command has been specified.", kClosing}));
    EXPECT_EQ(DrinkRows().size(), 6u);  // nothing changed
}

TEST_F(CommandTest, UnknownTableIsNotAValidTableName) {
    OpenStandardCellar();
    // All three commands that take a table give the same message. The INSERT reports only the
    // table, so the name is checked before the import file matters.
    for (const char* command : {"UPDATE Nope SET (Price = 1)", "DELETE Nope",
                                "INSERT INTO Nope FROM ASCII FILE x.txt"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(DB_DO(user(), command), 0);
        EXPECT_EQ(TakeErrors(), Joined({"Table \"Nope\" is not a valid table name.", kClosing}));
    }
}

// With error handling switched on, a shown failure appears as one box holding both of its lines,
// while a transaction command's failure goes to the queue alone.
TEST_F(CommandTest, SyntaxAndRowFailuresAreShownTransactionWarningsAreNot) {
    OpenStandardCellar();
    DB_ENABLEERRORHANDLING(user(), 1);
    EXPECT_EQ(DB_DO(user(), "SELECT x"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Joined({"\"SELECT\" is not a valid database command.", kClosing}));
    EXPECT_EQ(Boxes()[0].caption, "RDBMS");
    EXPECT_EQ(DB_DO(user(), "UPDATE Nope SET (Price = 1)"), 0);
    EXPECT_EQ(Boxes().size(), 2u);

    // Emptied so that the count after COMMIT WORK covers that command only.
    Boxes().clear();
    EXPECT_EQ(DB_DO(user(), "COMMIT WORK"), 0);
    EXPECT_EQ(Boxes().size(), 0u);
    // The exact match also proves that the two failures shown above left nothing in the queue.
    EXPECT_EQ(TakeErrors(), Joined({"A transaction is not currently in progress.", kClosing}));
}

// Walks through the states in order: begin, refused second begin, commit, refused rollback, begin,
// rollback. Keywords match in any case, and blanks or tabs may surround and separate them.
TEST_F(CommandTest, TransactionCommands) {
    OpenStandardCellar();
    EXPECT_EQ(DB_DO(user(), "BEGIN WORK"), 1) << TakeErrors();
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 1);
    EXPECT_EQ(DB_DO(user(), "begin work"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"A transaction is already in progress.", kClosing}));
    // This commit succeeds only because the refused second begin left the first transaction open.
    EXPECT_EQ(DB_DO(user(), " Commit\tWork "), 1) << TakeErrors();
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 0);
    EXPECT_EQ(DB_DO(user(), "ROLLBACK WORK"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"A transaction is not currently in progress.", kClosing}));
    EXPECT_EQ(DB_DO(user(), "BEGIN WORK"), 1);
    EXPECT_EQ(DB_DO(user(), "rollback work"), 1) << TakeErrors();
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 0);
    EXPECT_EQ(TakeErrors(), "");
}

// Handle 0 has no session whose queue could take the message, so a box appears although this test
// never enables error handling. Its caption names the export.
TEST_F(CommandTest, BadUserHandleIsReportedAtOnce) {
    EXPECT_EQ(DB_DO(0, "BEGIN WORK"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].caption.find("DB_Do"), std::string::npos) << Boxes()[0].caption;
}

// The commands cover a plain update, a delete with a condition, a condition on an unknown column
// and an import from a missing file. Whichever way each one ends, it must leave neither a table
// nor a transaction open.
TEST_F(CommandTest, TableOpenedForTheCommandIsClosedAfterIt) {
    OpenStandardCellar();
    for (const char* command : {"UPDATE Drink SET (Price = 1)", "DELETE Drink RESTRICT (Num = 99)",
                                "UPDATE Drink RESTRICT (Nope = 1) SET (Price = 1)",
                                "INSERT INTO Drink FROM ASCII FILE C:\\no\\such\\file.txt"}) {
        SCOPED_TRACE(command);
        // The result is ignored on purpose, since some of these commands succeed and others fail.
        DB_DO(user(), command);
        TakeErrors();
        EXPECT_EQ(OpenTableCount(), 0);
        EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 0);
    }
    // A table the caller has open cannot be opened again for a command.
    TableHandle table = DB_OPENTABLE(user(), "Drink");
    ASSERT_NE(table, 0);
    EXPECT_EQ(DB_DO(user(), "DELETE Drink"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"The table \"Drink\" is already open.", kClosing}));
    // Still 1, so the refused command did not close the table that the caller had opened.
    EXPECT_EQ(OpenTableCount(), 1);
}

// ---- The commands' work -------------------------------------------------

TEST_F(CommandTest, UpdateChangesEveryRowOrTheRestrictedOnes) {
    OpenStandardCellar();
    // The comparison is with the whole name, so Gin changes to 9.00 while Gin Fizz keeps 3.50.
    ASSERT_EQ(DB_DO(user(), "UPDATE Drink RESTRICT (Name = ^Gin^) SET (Price = 9)"), 1)
        << TakeErrors();
    EXPECT_EQ(DrinkRows(), (std::vector<std::string>{"Martini:4.00", "Gin Fizz:3.50", "Ale:2.25",
                                                     "Bloody:3.50", "Gin:9.00", "Blank:"}));
    ASSERT_EQ(DB_DO(user(), "update drink set (price = 5)"), 1) << TakeErrors();
    // Includes the Blank row, whose empty price must also become 5.00.
    for (const std::string& row : DrinkRows()) EXPECT_TRUE(row.ends_with(":5.00")) << row;
}

TEST_F(CommandTest, DeleteRemovesEveryRowOrTheRestrictedOnes) {
    OpenStandardCellar();
    // Matches Gin Fizz and Bloody, both at 3.50, which leaves four of the six rows.
    ASSERT_EQ(DB_DO(user(), "DELETE Drink RESTRICT (Price = 3.5)"), 1) << TakeErrors();
    EXPECT_EQ(DrinkRows(), (std::vector<std::string>{"Martini:4.00", "Ale:2.25", "Gin:3.00", "Blank:"}));
    // Text after the table name that is not a RESTRICT clause deletes nothing.
    EXPECT_EQ(DB_DO(user(), "DELETE Drink WHERE Price = 4"), 0);
    TakeErrors();
    EXPECT_EQ(DrinkRows().size(), 4u);
    // With no RESTRICT clause at all, the command deletes every row.
    ASSERT_EQ(DB_DO(user(), "delete drink"), 1) << TakeErrors();
    EXPECT_EQ(DrinkRows(), std::vector<std::string>{});
}

// The same update is run twice inside a transaction, first rolled back and then committed, so the
// only difference between the two outcomes is how the work ends.
TEST_F(CommandTest, RolledBackUpdateLeavesTheRowsCommittedOneKeepsThem) {
    OpenStandardCellar();
    const std::vector<std::string> before = DrinkRows();
    ASSERT_EQ(DB_DO(user(), "BEGIN WORK"), 1);
    ASSERT_EQ(DB_DO(user(), "UPDATE Drink SET (Price = 7)"), 1) << TakeErrors();
    EXPECT_EQ(DrinkRows()[0], "Martini:7.00");  // the session reads its own writes
    ASSERT_EQ(DB_DO(user(), "ROLLBACK WORK"), 1);
    EXPECT_EQ(DrinkRows(), before);
    ASSERT_EQ(DB_DO(user(), "BEGIN WORK"), 1);
    ASSERT_EQ(DB_DO(user(), "UPDATE Drink SET (Price = 7)"), 1) << TakeErrors();
    ASSERT_EQ(DB_DO(user(), "COMMIT WORK"), 1) << TakeErrors();
    EXPECT_EQ(DrinkRows()[0], "Martini:7.00");
}

TEST_F(CommandTest, UpdateFailingPartWayChangesNoRow) {
    OpenStandardCellar();
    const std::vector<std::string> before = DrinkRows();
    // Martini and Gin Fizz are updated before Ale divides by zero.
    EXPECT_EQ(DB_DO(user(), "UPDATE Drink SET (Price = 1000 / (Price - 2.25))"), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("Division by zero in expression."), std::string::npos) << errors;
    EXPECT_TRUE(errors.ends_with(kClosing)) << errors;
    EXPECT_EQ(DrinkRows(), before);
    // The caller began no transaction, so none may be left over from the failed command.
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 0);
}

TEST_F(CommandTest, InsertImportsAFixedWidthFile) {
    OpenStandardCellar();
    {
        // The inner block closes the stream, so the data is on disk before the import reads it.
        // Binary mode writes each \r\n exactly as given.
        std::ofstream out(folder().Host("new.txt"), std::ios::binary);
        // Fields have no separators: 6.00 runs straight into 19940101, so only the column widths
        // tell them apart.
        out << "Negroni     6.0019940101     \r\n";
        out << "Sazerac     7.5019940202     \r\n";
    }
    const std::string command = "INSERT INTO Drink FROM ASCII FILE " + folder().Dos("new.txt");
    ASSERT_EQ(DB_DO(user(), command.c_str()), 1) << TakeErrors();
    const std::vector<std::string> rows = DrinkRows();
    ASSERT_EQ(rows.size(), 8u);
    // The imported rows follow the six standard ones in file order, hence indexes 6 and 7.
    EXPECT_EQ(rows[6], "Negroni:6.00");
    EXPECT_EQ(rows[7], "Sazerac:7.50");
}

// Two layers report here. The import shows its own box, ending in its own closing line, and DB_DO
// then adds its closing line to the queue without a second box.
TEST_F(CommandTest, FailedImportIsShownByTheImportTheClosingLineStaysQueued) {
    OpenStandardCellar();
    DB_ENABLEERRORHANDLING(user(), 1);
    const std::string command =
        "INSERT INTO Drink FROM DBASE FILE " + folder().Dos("missing.dbf") + " \r\n";
    EXPECT_EQ(DB_DO(user(), command.c_str()), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].text.ends_with("Error in \"DB_ImportDbase\".")) << Boxes()[0].text;
    EXPECT_EQ(TakeErrors(), kClosing);
    EXPECT_EQ(OpenTableCount(), 0);
}

}  // namespace
}  // namespace vn::engine::testing
