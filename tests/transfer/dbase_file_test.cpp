// The dBASE III reader: headers written by an independent writer (the npm
// package dbffile, see data/README.md) and hostile headers given in hex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog_test_support.h"
#include "transfer_test_support.h"
#include "common/text.h"
#include "engine/transfer/dbase_file.h"

namespace vn::engine::testing {
namespace {

// A valid file: version 3, H = 65 (one descriptor and the terminator), R = 7;
// field NAME C 6; two records "Gin" and deleted "Ale", then the 1A mark.
constexpr std::string_view kSmallDbase =
    "03" "5D0101" "02000000" "4100" "0700" "0000000000000000000000000000000000000000"
    "4E414D4500000000000000" "43" "00000000" "06" "00" "0000000000000000000000000000"
    "0D"
    "20" "47696E202020"
    "2A" "416C65202020"
    "1A";

// Runs the decoder on bytes in memory, so the header tests can patch single bytes without writing
// a file. The caller's header is filled in place and must be looked at only after Valid.
DbaseHeaderCheck Check(const Bytes& bytes, DbaseHeader& header) {
    return DecodeDbaseHeader({bytes.data(), bytes.size()}, header);
}

// The offset of 1 comes from the deletion flag, which takes byte 0 of a record. NAME therefore
// covers bytes 1 to 6, and 1 + 6 gives the record length of 7.
TEST(DbaseHeaderTest, DecodesTheFieldDescriptors) {
    DbaseHeader header;
    ASSERT_EQ(Check(FromHex(kSmallDbase), header), DbaseHeaderCheck::Valid);
    EXPECT_EQ(header.headerLength, 65);
    EXPECT_EQ(header.recordLength, 7);
    ASSERT_EQ(header.fields.size(), 1u);
    EXPECT_EQ(header.fields[0].name, "NAME");
    EXPECT_EQ(header.fields[0].type, 'C');
    EXPECT_EQ(header.fields[0].length, 6);
    EXPECT_EQ(header.fields[0].offset, 1u);
}

// Each case spoils one thing in the valid 80-byte file. A wrong version, a file shorter than the
// 32-byte fixed part or a header length beyond the file gives NotDbase3; lengths or descriptors
// that contradict each other give Damaged.
TEST(DbaseHeaderTest, HostileHeadersAreRefused) {
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<uint8_t> patch;
        std::size_t keep;  // bytes kept from the start; 0 keeps all
        DbaseHeaderCheck expected;
    };
    // Offsets are those of the file: 0 version, 8 header length, 10 record length (both low byte
    // first), 32 the descriptor, 48 its field length. One field needs a header of 32 + 32 + 1 = 65
    // bytes, so 0x21 = 33 has no room, and a record length of 6 is one short for a flag and six
    // characters.
    const std::vector<Case> cases = {
        {"memo version 0x83", 0, {0x83}, 0, DbaseHeaderCheck::NotDbase3},
        {"dBASE IV version", 0, {0x04}, 0, DbaseHeaderCheck::NotDbase3},
        {"fixed part cut short", 0, {}, 31, DbaseHeaderCheck::NotDbase3},
        {"empty file", 0, {}, 0xFFFF, DbaseHeaderCheck::NotDbase3},
        {"header length past the end", 8, {0xFF, 0xFF}, 0, DbaseHeaderCheck::NotDbase3},
        {"header length with no room for a field", 8, {0x21, 0x00}, 0,
         DbaseHeaderCheck::Damaged},
        {"header length 0", 8, {0x00, 0x00}, 0, DbaseHeaderCheck::Damaged},
        {"record length 0", 10, {0x00, 0x00}, 0, DbaseHeaderCheck::Damaged},
        {"field past the record", 10, {0x06, 0x00}, 0, DbaseHeaderCheck::Damaged},
        {"terminator instead of a field", 32, {0x0D}, 0, DbaseHeaderCheck::Damaged},
        {"field length 255 in a record of 7", 48, {0xFF}, 0, DbaseHeaderCheck::Damaged},
    };
    for (const Case& c : cases) {
        Bytes bytes = FromHex(kSmallDbase);
        for (std::size_t i = 0; i < c.patch.size(); ++i) bytes[c.at + i] = c.patch[i];
        // Since a keep of 0 means the whole file, the empty file needs a value of its own. Passed
        // to resize, 0xFFFF would lengthen the 80 bytes with zeros instead of emptying them.
        if (c.keep == 0xFFFF) bytes.clear();
        else if (c.keep) bytes.resize(c.keep);
        DbaseHeader header;
        EXPECT_EQ(Check(bytes, header), c.expected) << c.what;
    }
}

// The name takes bytes 32 to 42 of the file and the type follows at 43. With no NUL among the
// eleven, the name has to stop at its fixed width or it would run into the 'C'. The second check
// reuses the header, so decoding must replace the earlier fields, not append to them.
TEST(DbaseHeaderTest, ANameEndsAtItsFirstNul) {
    Bytes bytes = FromHex(kSmallDbase);
    bytes[32 + 4] = 0;
    bytes[32 + 5] = 'X';  // garbage after the NUL
    DbaseHeader header;
    ASSERT_EQ(Check(bytes, header), DbaseHeaderCheck::Valid);
    EXPECT_EQ(header.fields[0].name, "NAME");
    // All eleven bytes used: no NUL at all.
    for (int i = 0; i < 11; ++i) bytes[32 + i] = static_cast<uint8_t>('A' + i);
    ASSERT_EQ(Check(bytes, header), DbaseHeaderCheck::Valid);
    EXPECT_EQ(header.fields[0].name, "ABCDEFGHIJK");
}

class DbaseReaderTest : public ::testing::Test {
protected:
    // Writes under one fixed name, so a second call in a test replaces the first file. The bytes
    // go to the host path, while the reader is given the DOS path of the same file.
    std::string Write(const Bytes& bytes) {
        WriteBytes(folder_.Host("t.dbf"), bytes);
        return folder_.Dos("t.dbf");
    }

    // The live records' first field, or "*" for a deleted one.
    std::vector<std::string> Records(DbaseReader& reader) {
        std::vector<std::string> texts;
        DbaseRecord record;
        // The loop stops at any result but Record, so the returned list does not tell the end of
        // the file from another reason to stop.
        while (reader.Next(record) == DbaseReader::RecordRead::Record)
            texts.push_back(record.Deleted() ? "*"
                                             : std::string(record.FieldText(reader.Header().fields[0])));
        return texts;
    }

    ScratchFolder folder_;
};

TEST_F(DbaseReaderTest, ReadsRecordsUntilTheEndOfTheFile) {
    DbaseReader reader;
    ASSERT_EQ(reader.Open(Write(FromHex(kSmallDbase))), DbaseReader::OpenResult::Opened);
    EXPECT_EQ(Records(reader), (std::vector<std::string>{"Gin   ", "*"}));
    // 65 bytes of header, two records of 7 and the end mark make 80. The mark lies where a third
    // record would start and must not come back as one.
    EXPECT_EQ(reader.FileSize(), 80);
}

TEST_F(DbaseReaderTest, ARecordCutShortEndsTheRecords) {
    Bytes bytes = FromHex(kSmallDbase);
    // Cutting 4 of the 80 bytes takes the end mark and three bytes of the second record, which
    // keeps 4 of its 7. The header still counts two records, so that count alone must not produce
    // the second.
    bytes.resize(bytes.size() - 4);  // the second record loses its last bytes
    DbaseReader reader;
    ASSERT_EQ(reader.Open(Write(bytes)), DbaseReader::OpenResult::Opened);
    EXPECT_EQ(Records(reader), (std::vector<std::string>{"Gin   "}));
}

// One reader goes through all three failures, so a failed Open must leave it fit for the next. The
// two-byte file has the right version but ends inside the fixed part.
TEST_F(DbaseReaderTest, OpenReportsWhatIsWrong) {
    DbaseReader reader;
    EXPECT_EQ(reader.Open(folder_.Dos("missing.dbf")), DbaseReader::OpenResult::CannotOpen);
    Bytes bytes = FromHex(kSmallDbase);
    bytes[10] = bytes[11] = 0;
    EXPECT_EQ(reader.Open(Write(bytes)), DbaseReader::OpenResult::Damaged);
    EXPECT_EQ(reader.Open(Write(FromHex("0300"))), DbaseReader::OpenResult::NotDbase3);
}

TEST_F(DbaseReaderTest, ReadsTheFilesOfAnIndependentWriter) {
    DbaseReader reader;
    ASSERT_EQ(reader.Open(FixtureDos("drinks.dbf")), DbaseReader::OpenResult::Opened);
    const DbaseHeader& header = reader.Header();
    ASSERT_EQ(header.fields.size(), 4u);
    EXPECT_EQ(header.fields[0].name, "NAME");
    EXPECT_EQ(header.fields[1].name, "PRICE");
    EXPECT_EQ(header.fields[1].type, 'N');
    EXPECT_EQ(header.fields[1].length, 10);
    EXPECT_EQ(header.fields[1].decimals, 2);
    EXPECT_EQ(header.fields[2].type, 'D');
    // The flag byte, NAME (20), PRICE (10) and the date (8) come before the fourth field, which
    // puts it at 39.
    EXPECT_EQ(header.fields[3].offset, 1u + 20 + 10 + 8);
    std::vector<std::string> names, prices, dates;
    DbaseRecord record;
    while (reader.Next(record) == DbaseReader::RecordRead::Record) {
        // Unlike Records, this keeps the name of a deleted record behind the star. The texts are
        // copied into strings because the next call of Next fills the same record again.
        names.emplace_back(std::string(record.Deleted() ? "*" : "") +
                           std::string(text::TrimRight(record.FieldText(header.fields[0]))));
        prices.emplace_back(record.FieldText(header.fields[1]));
        dates.emplace_back(record.FieldText(header.fields[2]));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Martini", "Gin Fizz", "*Zombie", "Ale", "*Mojito",
                                               "Bloody Mary"}));
    // Field text arrives at full width: the number stays right-aligned in its 10 characters, and a
    // date without a value is eight blanks. Trimming is left to the caller, as done for the names
    // above.
    EXPECT_EQ(prices[1], "       3.5");
    EXPECT_EQ(dates[0], "19930101");
    EXPECT_EQ(dates[3], "        ");

    EXPECT_EQ(reader.Open(FixtureDos("memo83.dbf")), DbaseReader::OpenResult::NotDbase3);
    ASSERT_EQ(reader.Open(FixtureDos("empty.dbf")), DbaseReader::OpenResult::Opened);
    EXPECT_TRUE(Records(reader).empty());
}

}  // namespace
}  // namespace vn::engine::testing
