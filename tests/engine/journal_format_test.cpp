// The journal's bytes: what the encoder writes the decoder reads back; a
// journal cut at any length or changed in any byte is incomplete; names and
// directories that could lead a write elsewhere are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/query/journal_format.h"

namespace vn::engine {
namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

void Put(ExtentMap& map, int64_t at, const std::string& bytes) {
    uint64_t budget = kNoLimit;
    ASSERT_TRUE(map.Write(at, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()), budget));
}

struct Sample {
    ExtentMap data, index;
    std::vector<JournalDirectory> directories{{"C:\\DB\\", "/db"}, {"D:", "/mnt/idx"}};
    std::vector<uint8_t> bytes;

    Sample() {
        Put(data, 0, "HEADER");
        Put(data, 100, std::string(70, 'r'));
        Put(index, 4096, "page");
        EXPECT_TRUE(EncodeJournal(0x1122334455667788ull, directories, 0,
                                  {{"DRINK.DAT", &data}, {"drink.001", &index}}, bytes));
    }
};

JournalCheck Decode(const std::vector<uint8_t>& bytes, JournalContents& contents) {
    MemoryJournalSource source(bytes.data(), bytes.size());
    return DecodeJournal(source, contents);
}

TEST(JournalFormat, DecodesWhatWasEncoded) {
    Sample s;
    JournalContents c;
    ASSERT_EQ(Decode(s.bytes, c), JournalCheck::kComplete);
    EXPECT_EQ(c.transactionId, 0x1122334455667788ull);
    EXPECT_EQ(c.ownIndex, 0);
    ASSERT_EQ(c.directories.size(), 2u);
    EXPECT_EQ(c.directories[1].dosDirectory, "D:");
    EXPECT_EQ(c.directories[1].hostDirectory, "/mnt/idx");
    EXPECT_EQ(c.fileNames, (std::vector<std::string>{"DRINK.DAT", "drink.001"}));
    ASSERT_EQ(c.extents.size(), 3u);
    struct Want {
        uint16_t file;
        int64_t position;
        std::string bytes;
    };
    const Want want[] = {{0, 0, "HEADER"}, {0, 100, std::string(70, 'r')}, {1, 4096, "page"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.extents[i].file, want[i].file);
        EXPECT_EQ(c.extents[i].position, want[i].position);
        ASSERT_EQ(c.extents[i].length, want[i].bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.bytes[c.extents[i].offset]),
                              c.extents[i].length),
                  want[i].bytes);
    }
    // The documented header fields.
    EXPECT_EQ(std::memcmp(s.bytes.data(), "VNJRNL01", 8), 0);
    EXPECT_EQ(std::memcmp(s.bytes.data() + s.bytes.size() - 8, "VNJEND01", 8), 0);
    EXPECT_EQ(s.bytes[16], 2);  // directory count
    EXPECT_EQ(s.bytes[20], 2);  // file count
}

TEST(JournalFormat, EveryShorterJournalIsIncomplete) {
    Sample s;
    JournalContents c;
    for (std::size_t length = 0; length < s.bytes.size(); ++length) {
        std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + length);
        ASSERT_EQ(Decode(cut, c), JournalCheck::kIncomplete) << length;
    }
    // Bytes after the commit record (of an older journal written over) are
    // not part of the journal.
    std::vector<uint8_t> longer = s.bytes;
    longer.insert(longer.end(), s.bytes.begin(), s.bytes.end());
    EXPECT_EQ(Decode(longer, c), JournalCheck::kComplete);
}

TEST(JournalFormat, EveryChangedByteMakesItIncomplete) {
    Sample s;
    JournalContents c;
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
        std::vector<uint8_t> changed = s.bytes;
        changed[i] ^= 0x01;
        ASSERT_EQ(Decode(changed, c), JournalCheck::kIncomplete) << "byte " << i;
    }
}

TEST(JournalFormat, NamesThatLeaveTheDirectoryAreRefused) {
    for (const char* name : {"", ".", "..", "..\\X.DAT", "SUB\\X.DAT", "/etc/passwd", "C:X.DAT",
                             "a/b"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
        ExtentMap map;
        Put(map, 0, "x");
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(EncodeJournal(1, {{"", "/tmp"}}, 0, {{name, &map}}, bytes)) << name;
    }
    for (const char* name : {"X.DAT", "drink.001", "@@@VN@@@.001", "na\xE9me"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
}

// A decoder meets names and directories written by anyone: the checks are
// its own, not the encoder's.
TEST(JournalFormat, TheDecoderChecksNamesAndDirectoriesItself) {
    struct Case {
        const char* what;
        std::size_t at;
        std::string replacement;
    };
    Sample s;
    // Offsets in the sample: the first directory record begins at 24 with
    // its DOS spelling "C:\DB\" (6 bytes), then its host path "/db".
    const std::size_t host = 24 + 2 + 6 + 2;
    const std::size_t firstName = 24 + (2 + 6 + 2 + 3) + (2 + 2 + 2 + 8) + 1;
    for (const Case& c : {Case{"relative host directory", host, "ab"},
                          Case{"dot-dot component", host, "/.."},
                          Case{"name with a separator", firstName, "..\\"},
                          Case{"name with a slash", firstName + 2, "/"}}) {
        std::vector<uint8_t> bytes = s.bytes;
        std::memcpy(&bytes[c.at], c.replacement.data(), c.replacement.size());
        // Give it a right checksum: only the meaning is wrong.
        const std::size_t crcAt = bytes.size() - 12;
        uint32_t crc = Crc32(0, bytes.data(), crcAt);
        for (int i = 0; i < 4; ++i) bytes[crcAt + i] = static_cast<uint8_t>(crc >> (8 * i));
        JournalContents contents;
        EXPECT_EQ(Decode(bytes, contents), JournalCheck::kIncomplete) << c.what;
    }
}

TEST(JournalFormat, Crc32OfTheCheckValue) {
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    // Continued in pieces of any size.
    uint32_t crc = 0;
    for (char c : std::string("123456789")) crc = Crc32(crc, &c, 1);
    EXPECT_EQ(crc, 0xCBF43926u);
}

}  // namespace
}  // namespace vn::engine
