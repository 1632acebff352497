// The base-table TableObject: reading, appending, rewriting and deleting
// rows of a data file, rows by remembered reference, new rows with their
// defaults, clones, and when the data file is open.
#include <gtest/gtest.h>
#include <unistd.h>

#include "table_file_test_support.h"

namespace vn::engine::testing {
namespace {

// Checks the row operations of one table object against the bytes of its data file. Before each
// test the fixture creates an empty file and attaches an object to it. The tests append rows
// through that object, read them back into its buffer and compare them with the text Row() builds.
// Many look from two sides, at the object's current row and buffer and at the host file read
// directly, so a change that reaches only one of them shows up. The object depends on the
// definition held by the base fixture and must be released before that is freed.
class TableFileRows : public TableFileTest {
protected:
    void SetUp() override {
        // The order matters: the base builds the definition that CreateFile writes from and Attach
        // looks up.
        TableFileTest::SetUp();
        CreateFile();
        object_ = Attach();
        ASSERT_NE(object_, nullptr);
    }
    void TearDown() override {
        // The pointer is null when SetUp failed before or in Attach, and googletest runs TearDown
        // even then.
        if (object_) object_->Release(S());
        TableFileTest::TearDown();
    }
    BaseTableObject& T() { return *object_; }

    // A row that does not exist is still a successful read with found false, so this helper fails
    // the test only when ReadRow itself reports failure.
    RowRead Read(RowRef n) {
        RowRead read;
        EXPECT_TRUE(T().ReadRow(S(), n, read)) << n << TakeErrors();
        return read;
    }

    std::shared_ptr<BaseTableObject> object_;
};

TEST_F(TableFileRows, AnEmptyFileHasNoRows) {
    EXPECT_FALSE(Read(kLastRow).found);
    EXPECT_FALSE(Read(1).found);
    EXPECT_TRUE(Read(0).found == false);
    RowRead read;
    // Unlike 0 or a number past the end, -2 makes the call itself return false, yet no message is
    // queued. It is called directly because Read() expects success.
    EXPECT_FALSE(T().ReadRow(S(), -2, read));
    EXPECT_EQ(T().CurrentRow(), 0);
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(TableFileRows, RowsLieAtTheirPositionsAndKeepTheirNumbers) {
    AppendRows(T(), 5);
    EXPECT_EQ(T().CurrentRow(), 5);
    const std::string file = ReadHostFile(DataPath());
    // Rows follow the header without gaps, so row n starts at H() + 30 * (n - 1); row 2 is at H()
    // + 30.
    ASSERT_EQ(static_cast<int64_t>(file.size()), H() + 5 * 30);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(file.substr(H() + 30 * (n - 1), 30), Row("row" + std::to_string(n), n));
        RowRead read = Read(n);
        EXPECT_TRUE(read.found);
        EXPECT_FALSE(read.deleted);
        EXPECT_EQ(BufferText(T()), Row("row" + std::to_string(n), n));
        EXPECT_EQ(T().CurrentRow(), n);
    }
    EXPECT_FALSE(Read(6).found) << "row n + 1 of n rows";
    EXPECT_EQ(T().CurrentRow(), 5) << "nothing found leaves the current row";
    // Moves off row 5 first, so the next check proves that reading kLastRow sets the current row.
    Read(2);
    EXPECT_TRUE(Read(kLastRow).found);
    EXPECT_EQ(T().CurrentRow(), 5);

    // Delete rows 2 and 4: marked in place, found with their flag.
    for (RowRef n : {2, 4}) {
        // Deletion works on the current row, so each row must be read before it is marked.
        Read(n);
        ASSERT_TRUE(T().MarkCurrentRowDeleted(S())) << TakeErrors();
    }
    const std::string after = ReadHostFile(DataPath());
    // Row 2 begins at H() + 30 with its flag byte. Only that byte turns into '*'; the 29 data
    // bytes after it keep their old content.
    EXPECT_EQ(after[H() + 30], '*');
    EXPECT_EQ(after.substr(H() + 31, 29), file.substr(H() + 31, 29));
    RowRead read = Read(2);
    EXPECT_TRUE(read.found);
    EXPECT_TRUE(read.deleted);
    EXPECT_FALSE(Read(3).deleted);
    RowLayout layout = LayoutOf(Def());
    // The second argument is the number of deleted rows: 5 rows in the file less 2 leaves 3.
    // RowsIn goes by file size alone and still gives 5.
    EXPECT_EQ(layout.RowCount(static_cast<int64_t>(after.size()), 2), 3);
    EXPECT_EQ(layout.RowsIn(static_cast<int64_t>(after.size())), 5);
}

TEST_F(TableFileRows, RewriteChangesOnlyTheCurrentRow) {
    AppendRows(T(), 3);
    Read(2);
    std::string row = Row("changed", 42);
    // The buffer is changed in place after the read; RewriteCurrentRow then writes it over row 2,
    // the row read last.
    std::copy(row.begin(), row.end(), T().Buffer().begin());
    ASSERT_TRUE(T().RewriteCurrentRow(S()));
    const std::string file = ReadHostFile(DataPath());
    EXPECT_EQ(file.substr(H(), 30), Row("row1", 1));
    EXPECT_EQ(file.substr(H() + 30, 30), row);
    EXPECT_EQ(file.substr(H() + 60, 30), Row("row3", 3));
    EXPECT_EQ(static_cast<int64_t>(file.size()), H() + 90);
}

TEST_F(TableFileRows, MessagesOfTheWrites) {
    // No row has been read or appended yet, so there is no current row to mark.
    EXPECT_FALSE(T().MarkCurrentRowDeleted(S()));
    EXPECT_EQ(TakeErrors(), "Seek beyond end of file.");
    // Gives the object a current row before the file disappears, so that rewrite and delete fail
    // on the missing file and not on a missing row.
    AppendRows(T(), 1);
    fs::remove(DataPath());
    struct Case {
        const char* what;
        bool (BaseTableObject::*write)(SessionRecord&);
        const char* message;
    };
    for (const Case& c : {Case{"append", &BaseTableObject::AppendRow, "Error opening table \"Drink\"."},
                          Case{"rewrite", &BaseTableObject::RewriteCurrentRow,
                               "Error opening table \"Drink\"."},
                          Case{"delete", &BaseTableObject::MarkCurrentRowDeleted,
                               "Missing table file."}}) {
        EXPECT_FALSE((T().*c.write)(S())) << c.what;
        EXPECT_EQ(TakeErrors(), c.message) << c.what;
    }
    // The file is back, so the next failures come from the write itself. Each queues two messages,
    // the file error first and then the one naming the table.
    CreateFile();
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    EXPECT_FALSE(T().AppendRow(S()));
    PlatformDosClearFaults();
    EXPECT_EQ(TakeErrors(), Joined({"File write error.", "Error adding row to table \"Drink\"."}));
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    EXPECT_FALSE(T().RewriteCurrentRow(S()));
    // The fault is cleared before the checks so that it cannot reach a later write.
    PlatformDosClearFaults();
    EXPECT_EQ(TakeErrors(),
              Joined({"File write error.", "Error updating row in table \"Drink\"."}));
}

// Bytes after the last whole row (a write cut short) are no row; the next
// append takes their place.
TEST_F(TableFileRows, APartRowAtTheEndIsNoRow) {
    AppendRows(T(), 2);
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 12);  // 18 of 30 bytes reach the disk
    EXPECT_FALSE(T().AppendRow(S()));
    PlatformDosClearFaults();
    EXPECT_EQ(TakeErrors(), Joined({"File write error - possibly disk full.",
                                    "Error adding row to table \"Drink\"."}));
    // The file now ends 78 bytes after the header: two whole rows of 30 and 18 stray bytes.
    // Dividing by 30 gives 2, so row 3 is not found and the last row is 2.
    ASSERT_EQ(static_cast<int64_t>(ReadHostFile(DataPath()).size()), H() + 60 + 18);
    EXPECT_FALSE(Read(3).found);
    Read(kLastRow);
    EXPECT_EQ(T().CurrentRow(), 2);
    AppendRows(T(), 1, 3);
    EXPECT_EQ(T().CurrentRow(), 3);
    // The substring runs to the end of the file, so this also proves that the new row covered all
    // 18 stray bytes and left nothing behind it.
    EXPECT_EQ(ReadHostFile(DataPath()).substr(H() + 60), Row("row3", 3));
}

TEST_F(TableFileRows, RowsByRememberedReference) {
    AppendRows(T(), 4);
    std::vector<RowRef> remembered;
    for (RowRef n : {3, 1, 4}) {
        Read(n);
        ASSERT_TRUE(T().RememberCurrentRow(S(), remembered));
    }
    EXPECT_EQ(remembered, (std::vector<RowRef>{3, 1, 4}));
    RowRead read;
    // Positions in the list count from 1: position 2 of {3, 1, 4} names row 1.
    ASSERT_TRUE(T().ReadRowByReference(S(), remembered, 2, read));
    EXPECT_EQ(BufferText(T()), Row("row1", 1));
    EXPECT_EQ(T().CurrentRow(), 1);

    Read(4);
    ASSERT_TRUE(T().MarkCurrentRowDeleted(S()));
    // The list is now {3, 1, 4, 9}. Positions 0 and 5 lie outside it, position 4 names row 9,
    // which the file does not have, and position 3 names row 4, which was just deleted.
    remembered.push_back(9);
    struct Case {
        std::size_t position;
        const char* message;
    };
    for (const Case& c : {Case{0, "Missing row in GetRowByRef."}, Case{5, "Missing row in GetRowByRef."},
                          Case{4, "Missing row in GetRowByRef."},
                          Case{3, "Attempt to read a deleted row in GetRowByRef."}}) {
        EXPECT_FALSE(T().ReadRowByReference(S(), remembered, c.position, read)) << c.position;
        EXPECT_EQ(TakeErrors(), c.message) << c.position;
    }
}

TEST_F(TableFileRows, NewRowsTakeTheDefaultsThatFit) {
    ASSERT_TRUE(T().NewRow(S()));
    EXPECT_TRUE(T().BlankRow());
    // Name "gin" at 1, Price's default is too wide, Made "19900101" at 17,
    // the AutoKey has none.
    EXPECT_EQ(BufferText(T()), " gin" + std::string(13, ' ') + "19900101" + std::string(5, ' '));
    EXPECT_EQ(T().ColumnLocation(*Def().columns[0]), 1);
    EXPECT_EQ(T().ColumnLocation(*Def().columns[1]), 11);
    EXPECT_EQ(T().ColumnLocation(*Def().columns[2]), 17);
    EXPECT_EQ(T().ColumnLocation(*Def().columns[3]), 25);
    // Same name and type as the first column but not part of this table, so a match by name alone
    // would wrongly return 1.
    ColumnDef stranger(0, ColumnType::Character, "Name", 1);
    EXPECT_EQ(T().ColumnLocation(stranger), -1);
    // NewRow fills only the buffer and the file is still empty, so the flag is cleared even by a
    // read that finds no row.
    Read(1);
    EXPECT_FALSE(T().BlankRow()) << "a read clears the blank-row flag";
    T().BlankBuffer();
    EXPECT_EQ(BufferText(T()), std::string(30, ' '));
}

TEST_F(TableFileRows, ClonesHaveTheirOwnBufferAndPlace) {
    AppendRows(T(), 3);
    // The clone takes over the row condition, but not the current row, the buffer or the data file
    // record.
    T().RowWhere().keyText = "GIN";
    auto clone = std::dynamic_pointer_cast<BaseTableObject>(T().Clone(S()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->RowWhere().keyText, "GIN");
    EXPECT_EQ(clone->CurrentRow(), 0);
    RowRead read;
    ASSERT_TRUE(clone->ReadRow(S(), 1, read));
    EXPECT_EQ(BufferText(*clone), Row("row1", 1));
    EXPECT_EQ(T().CurrentRow(), 3);
    EXPECT_EQ(BufferText(T()), Row("row3", 3));
    EXPECT_NE(clone->DataFile(), T().DataFile());
    // The fixture releases only its own object, so the clone has to be released here.
    clone->Release(S());
}

// The data file is opened per operation unless someone keeps it open:
// sequential access or OpenFiles.
TEST_F(TableFileRows, WhenTheDataFileIsOpen) {
    AppendRows(T(), 3);
    EXPECT_FALSE(T().DataFile()->IsOpen());
    T().SetSequentialAccess(true);
    // The first read opens the file, and sequential access keeps it open afterwards.
    Read(1);
    EXPECT_TRUE(T().DataFile()->IsOpen());
    Read(2);
    AppendRows(T(), 1, 4);
    EXPECT_EQ(ReadHostFile(DataPath()).substr(H() + 90), Row("row4", 4)) << "writes reach the disk";
    T().SetSequentialAccess(false);
    EXPECT_FALSE(T().DataFile()->IsOpen());

    ASSERT_TRUE(T().OpenFiles(S(), kDataFileMask));
    // Switching sequential access on and off must not close a file that OpenFiles asked for; only
    // CloseFiles ends that request.
    T().SetSequentialAccess(true);
    T().SetSequentialAccess(false);
    Read(1);
    EXPECT_TRUE(T().DataFile()->IsOpen()) << "opened on request, it stays open";
    T().CloseFiles(kDataFileMask);
    EXPECT_FALSE(T().DataFile()->IsOpen());
}

// Two objects on one file see each other's appends even while both keep
// the file open; erasing the file through the engine closes them.
TEST_F(TableFileRows, OpenRecordsOfOneFileAgree) {
    auto other = Attach();
    T().SetSequentialAccess(true);
    other->SetSequentialAccess(true);
    RowRead read;
    ASSERT_TRUE(other->ReadRow(S(), 1, read));  // opens its record on the empty file
    EXPECT_FALSE(read.found);
    AppendRows(T(), 2);
    // The other object opened its record when the file had no rows. Finding row 2 shows that it
    // does not rely on a size remembered from then.
    ASSERT_TRUE(other->ReadRow(S(), kLastRow, read));
    EXPECT_EQ(other->CurrentRow(), 2);
    EXPECT_TRUE(T().DataFile()->IsOpen());
    EXPECT_EQ(EraseTableFile(DataPath()), DOSERR_NONE);
    EXPECT_FALSE(T().DataFile()->IsOpen());
    EXPECT_FALSE(other->DataFile()->IsOpen());
    EXPECT_FALSE(fs::exists(DataPath()));
    other->Release(S());
}

TEST_F(TableFileRows, AnAppendedRowIsVisibleInsideItsTransaction) {
    AppendRows(T(), 2);
    // Taken before the transaction starts, this is what the disk must still hold both during it
    // and after the rollback.
    const std::string before = ReadHostFile(DataPath());
    UserHandle other = Start("OTHER");
    auto theirs = Attach(other);
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    AppendRows(T(), 1, 3);
    EXPECT_EQ(T().CurrentRow(), 3);
    // Clears the appended text from the buffer, so the comparison below can succeed only if the
    // read brings row 3 back.
    T().BlankBuffer();
    RowRead read = Read(3);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(BufferText(T()), Row("row3", 3));
    // For this session the file is 90 bytes past the header, pending row included, while the disk
    // still has 60.
    EXPECT_EQ(T().DataFile()->Size(S()), H() + 90);
    Read(1);
    ASSERT_TRUE(T().MarkCurrentRowDeleted(S()));
    EXPECT_TRUE(Read(1).deleted);

    // The other session has no part in the transaction: its last row is 2 and its row 1 is not
    // deleted.
    ASSERT_TRUE(theirs->ReadRow(Session(other), kLastRow, read));
    EXPECT_EQ(theirs->CurrentRow(), 2) << "another session reads the disk";
    ASSERT_TRUE(theirs->ReadRow(Session(other), 1, read));
    EXPECT_FALSE(read.deleted);
    EXPECT_EQ(ReadHostFile(DataPath()), before);

    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
    EXPECT_FALSE(Read(3).found);
    EXPECT_FALSE(Read(1).deleted);
    EXPECT_EQ(ReadHostFile(DataPath()), before);
    theirs->Release(Session(other));
}

// The last row a 32-bit RowRef can name: an append beyond it is refused.
TEST_F(TableFileRows, AFileNeverOutgrowsItsRowReferences) {
    // The factor is widened to 64 bits before multiplying, as 30 * 2147483647 does not fit in 32.
    // The result is about 64 GB, which truncate provides as a sparse file without writing the
    // rows.
    const int64_t full = H() + 30 * int64_t{kMaxRowRef};
    if (truncate(DataPath().c_str(), full) != 0) GTEST_SKIP() << "no sparse file of that size here";
    EXPECT_TRUE(Read(kLastRow).found);
    EXPECT_EQ(T().CurrentRow(), kMaxRowRef);
    EXPECT_FALSE(T().AppendRow(S()));
    EXPECT_EQ(TakeErrors(),
              Joined({"Table \"Drink\" is full: a data file holds at most 2147483647 rows.",
                      "Error adding row to table \"Drink\"."}));
    // The refusal must come before any byte is written, so the size stays exactly the same.
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(DataPath())), full);
}

}  // namespace
}  // namespace vn::engine::testing
