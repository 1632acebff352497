// The data file's bytes: header, embedded catalog entry, rows at
// H + R x (n - 1), and the header read and write with their messages.
#include <gtest/gtest.h>

#include "table_file_test_support.h"

namespace vn::engine::testing {
namespace {

class TableFileLayout : public TableFileTest {};

TEST_F(TableFileLayout, RowArithmetic) {
    EXPECT_EQ(Def().RowSize(), 30);
    // The header takes 200 bytes and a row 30. Rows count from 1, so row 4 starts at 200 + 30 x 3
    // = 290, and byte 229 is the last one of row 1.
    RowLayout layout{200, 30};
    EXPECT_EQ(layout.RowPosition(1), 200);
    EXPECT_EQ(layout.RowPosition(4), 290);
    EXPECT_EQ(layout.RowAt(200), 1);
    EXPECT_EQ(layout.RowAt(229), 1);
    EXPECT_EQ(layout.RowAt(230), 2);
    EXPECT_EQ(layout.RowsIn(200), 0);
    // A file shorter than its header has no rows; the difference must not turn into a negative
    // count.
    EXPECT_EQ(layout.RowsIn(150), 0);
    // The file ends at 357, which leaves 157 bytes after the header: five whole rows and 7 bytes
    // that are not counted.
    EXPECT_EQ(layout.RowsIn(200 + 30 * 5 + 7), 5) << "a cut row is no row";
    // The deleted rows still take up space in the file, so their number is taken off: 5 - 2 = 3.
    // With one row and four deletions the result stops at 0.
    EXPECT_EQ(layout.RowCount(200 + 30 * 5, 2), 3);
    EXPECT_EQ(layout.RowCount(200 + 30 * 1, 4), 0) << "a damaged count never goes below 0";
    // Positions are 64-bit: the last row a RowRef can name.
    EXPECT_EQ(layout.RowPosition(kMaxRowRef), 200 + 30 * (int64_t{kMaxRowRef} - 1));
}

TEST_F(TableFileLayout, AnEmptyTableFileHoldsItsHeaderAndCatalogEntry) {
    // Counts other than zero are put into the image first, to show that creating the file keeps
    // them and fills in only the header size.
    TableHeader start;
    start.deletedCount = 3;
    start.lastAutoKey = 77;
    start.EncodeInto(Def().headerImage);
    CreateFile();
    const std::string file = ReadHostFile(DataPath());
    const int64_t h = H();
    ASSERT_GT(h, 10);
    EXPECT_EQ(static_cast<int64_t>(file.size()), h) << "an empty file is exactly its header";
    TableHeader stored = TableHeader::Decode(Def().headerImage);
    EXPECT_EQ(stored.deletedCount, 3u);
    EXPECT_EQ(stored.lastAutoKey, 77u);
    EXPECT_EQ(file.substr(0, 10), std::string(Def().headerImage.begin(), Def().headerImage.end()));
    // Bytes 8 and 9 hold the header size, low byte first: 0x2C and 0x01 would mean 300. The casts
    // keep a byte above 127 from being taken as negative.
    EXPECT_EQ(static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8, h);

    // Bytes 10 to H are the catalog entry exactly as WriteCatalogEntry
    // writes it.
    const std::string entryPath = PathOf("ENTRY.BIN");
    WriteHostFile(entryPath, "");
    FileRecord entry(entryPath);
    ASSERT_TRUE(entry.Open());
    ASSERT_TRUE(WriteCatalogEntry(S(), entry, Def()));
    // The file is closed before it is read back through the host, so that the comparison sees all
    // that was written.
    entry.Close();
    EXPECT_EQ(file.substr(10), ReadHostFile(entryPath));

    // Creating again truncates whatever was there.
    WriteHostFile(DataPath(), std::string(5000, 'x'));
    // The 5000 bytes put there are far more than a match would allow, so any rest of the old
    // content would make the comparison fail.
    CreateFile();
    EXPECT_EQ(ReadHostFile(DataPath()), file);
}

TEST_F(TableFileLayout, CreateFailures) {
    EXPECT_FALSE(CreateEmptyTableFile(S(), Def(), PathOf("NOWHERE/DRINK.DAT")));
    EXPECT_EQ(TakeErrors(), "Disk write error while creating empty files for table \"Drink\".");

    PlatformDosInjectFault(DOS_FAULT_WRITE, 2, 0);  // the catalog entry
    EXPECT_FALSE(CreateEmptyTableFile(S(), Def(), DataPath()));
    PlatformDosClearFaults();
    EXPECT_EQ(TakeErrors(), Joined({"Error        29 writing to file.",
                                    "Error creating table \"Drink\"."}));

    // A derived table has no data file of its own, so creation is refused although the path is
    // good, with the same message as for a missing folder.
    Def().kind = kDerivedTable;
    EXPECT_FALSE(CreateEmptyTableFile(S(), Def(), DataPath()));
    EXPECT_EQ(TakeErrors(), "Disk write error while creating empty files for table \"Drink\".");
}

TEST_F(TableFileLayout, HeaderReadAndWrite) {
    CreateFile();
    std::string file = ReadHostFile(DataPath());
    // Each count is stored with its low byte first, so setting bytes 0 and 4 is enough to give the
    // values 2 and 9.
    file[0] = 2;   // two deleted rows
    file[4] = 9;   // last AutoKey 9
    WriteHostFile(DataPath(), file);
    ASSERT_TRUE(ReadTableHeader(S(), Def())) << TakeErrors();
    EXPECT_EQ(TableHeader::Decode(Def().headerImage).deletedCount, 2u);
    EXPECT_EQ(TableHeader::Decode(Def().headerImage).lastAutoKey, 9u);

    TableHeader header = TableHeader::Decode(Def().headerImage);
    header.deletedCount = 5;
    header.EncodeInto(Def().headerImage);
    ASSERT_TRUE(DB_BEGINWORK(user()));
    ASSERT_TRUE(WriteTableHeader(S(), Def()));
    EXPECT_EQ(ReadHostFile(DataPath())[0], 2) << "inside a transaction the disk waits";
    // The byte is wiped in memory so that the 5 can only come back through the read. The file
    // still holds 2 at this point, so the read must take in the session's own pending write.
    Def().headerImage[0] = 0;
    ASSERT_TRUE(ReadTableHeader(S(), Def()));
    EXPECT_EQ(Def().headerImage[0], 5) << "the session reads its own header write";
    ASSERT_EQ(DB_COMMITWORK(user()), 1);
    EXPECT_EQ(ReadHostFile(DataPath())[0], 5);
    // The commit changes the ten header bytes and leaves the catalog entry behind them as it was.
    EXPECT_EQ(ReadHostFile(DataPath()).substr(10), file.substr(10));
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(TableFileLayout, HeaderMessages) {
    // No data file has been created yet, so both reading and writing fail at the opening.
    EXPECT_FALSE(ReadTableHeader(S(), Def()));
    EXPECT_EQ(TakeErrors(), "File error opening table \"Drink\".");
    EXPECT_FALSE(WriteTableHeader(S(), Def()));
    EXPECT_EQ(TakeErrors(), "File error opening table \"Drink\".");

    // A header size below 10 cannot be a data file's.
    WriteHostFile(DataPath(), std::string("\0\0\0\0\0\0\0\0\x04\0", 10));
    // The file gives a header size of 4. The refused header must not reach the table definition,
    // so its image is compared with this copy.
    const auto before = Def().headerImage;
    EXPECT_FALSE(ReadTableHeader(S(), Def()));
    EXPECT_EQ(TakeErrors(), "File error reading table \"Drink\".");
    EXPECT_EQ(Def().headerImage, before);

    CreateFile();
    // No transaction is open here, so the header is written at once and the fault strikes within
    // the call instead of at a commit.
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    EXPECT_FALSE(WriteTableHeader(S(), Def()));
    PlatformDosClearFaults();
    EXPECT_EQ(TakeErrors(), Joined({"File write error.",
                                    "File error writing table header for \"Drink\"."}));
}

// Reading past the end of a file is no error: the bytes stay blank.
TEST_F(TableFileLayout, ReadsPastTheEndAreBlank) {
    const std::string path = MakeFile("SHORT.DAT", "abc");
    FileRecordPtr file = MakeFileRecord(S(), path);
    ASSERT_TRUE(file->Open());
    char buffer[8];
    // Starting at offset 1, two of the three bytes are left, and the other six places are filled
    // with blanks.
    ASSERT_TRUE(file->ReadAt(S(), 1, buffer, 8));
    EXPECT_EQ(std::string(buffer, 8), "bc      ");
    // This read starts wholly past the end. It must blank the whole buffer, which still holds "bc"
    // from the read before.
    ASSERT_TRUE(file->ReadAt(S(), 100, buffer, 8));
    EXPECT_EQ(std::string(buffer, 8), "        ");
    file->Close();
    EXPECT_EQ(TakeErrors(), "");
}

}  // namespace
}  // namespace vn::engine::testing
