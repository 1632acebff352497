// Tail records of the journal: the encoder journals only the bytes below a
// file's old size and records the tail; the decoder reads them back, and
// refuses tails that contradict the extents, whatever the checksum says.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/query/journal_format.h"

namespace vn::engine {
namespace {

// Builds journals with EncodeJournal and reads them back with DecodeJournal, checking how a file's
// tail record relates to its extents. Most of the sample data comes from TailSample, which is
// decoded whole, cut short or with one bit flipped. The last test puts records together by hand
// and closes them with a matching checksum, so that a refusal there comes from the rules about
// tails and extents and not from the checksum.
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// Writes with an unlimited budget, so the budget cannot make a write fail. A failed ASSERT leaves
// only this helper; the calling test goes on.
void Put(ExtentMap& map, int64_t at, const std::string& bytes) {
    uint64_t budget = kNoLimit;
    ASSERT_TRUE(map.Write(at, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()), budget));
}

JournalCheck Decode(const std::vector<uint8_t>& bytes, JournalContents& contents) {
    MemoryJournalSource source(bytes.data(), bytes.size());
    return DecodeJournal(source, contents);
}

// DATA.DAT had 10 bytes: "head" at 0 overwrites, "0123456789ABC" at 6
// straddles the old end, "far" at 40 lies wholly past it. INDEX.001 is
// only overwritten.
struct TailSample {
    ExtentMap data, index;
    // File 0, old size 10, and end 43, which is where "far" stops (40 + 3). The checksum is an
    // arbitrary value: decoding hands it back as stored.
    JournalTail tail{0, 10, 43, 0x12345678u};
    std::vector<uint8_t> bytes;

    TailSample() {
        Put(data, 0, "head");
        Put(data, 6, "0123456789ABC");
        Put(data, 40, "far");
        Put(index, 100, "page");
        // INDEX.001 is given no tail, so its extent is journalled whole. EXPECT is used because
        // gtest's ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(EncodeJournal(42, {{"", "/db"}}, 0,
                                  {{"DATA.DAT", &data, &tail}, {"INDEX.001", &index}}, bytes));
    }
};

// An extent's offset counts from the start of the journal, so pass the same bytes the extent was
// decoded from.
std::string BytesOf(const std::vector<uint8_t>& journal, const JournalExtent& e) {
    return std::string(reinterpret_cast<const char*>(&journal[e.offset]), e.length);
}

TEST(JournalTailFormat, OnlyTheBytesBelowTheOldSizeAreJournalled) {
    TailSample s;
    JournalContents c;
    ASSERT_EQ(Decode(s.bytes, c), JournalCheck::kComplete);
    ASSERT_EQ(c.tails.size(), 1u);
    EXPECT_EQ(c.tails[0].file, 0);
    EXPECT_EQ(c.tails[0].oldSize, 10);
    EXPECT_EQ(c.tails[0].end, 43);
    EXPECT_EQ(c.tails[0].crc, 0x12345678u);
    // Four writes give three extents: the one at 6 is cut to 10 - 6 = 4 bytes, and the one at 40
    // leaves none.
    ASSERT_EQ(c.extents.size(), 3u);
    EXPECT_EQ(c.extents[0].position, 0);
    EXPECT_EQ(BytesOf(s.bytes, c.extents[0]), "head");
    EXPECT_EQ(c.extents[1].position, 6);
    EXPECT_EQ(BytesOf(s.bytes, c.extents[1]), "0123");
    EXPECT_EQ(c.extents[2].file, 1);
    EXPECT_EQ(BytesOf(s.bytes, c.extents[2]), "page");
    // Searching the raw bytes also rules out that the cut-off data sits somewhere no extent points
    // to.
    const std::string text(s.bytes.begin(), s.bytes.end());
    EXPECT_EQ(text.find("456789"), std::string::npos);
    EXPECT_EQ(text.find("far"), std::string::npos);
}

TEST(JournalTailFormat, EveryShorterOrChangedJournalIsIncomplete) {
    TailSample s;
    JournalContents c;
    // Starts at 0, so an empty journal must count as incomplete too.
    for (std::size_t length = 0; length < s.bytes.size(); ++length) {
        std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + length);
        ASSERT_EQ(Decode(cut, c), JournalCheck::kIncomplete) << length;
    }
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
        std::vector<uint8_t> changed = s.bytes;
        changed[i] ^= 0x01;
        ASSERT_EQ(Decode(changed, c), JournalCheck::kIncomplete) << "byte " << i;
    }
}

TEST(JournalTailFormat, TheEncoderRefusesTailsThatDoNotGrowTheFile) {
    ExtentMap map;
    Put(map, 0, "x");
    // In turn: an end equal to the old size, an end below it, a negative old size, and an end one
    // past the largest position.
    for (JournalTail tail : {JournalTail{0, 10, 10, 0}, JournalTail{0, 10, 5, 0},
                             JournalTail{0, -1, 5, 0},
                             JournalTail{0, 0, kJournalMaxPosition + 1, 0}}) {
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(EncodeJournal(1, {{"", "/db"}}, 0, {{"A.DAT", &map, &tail}}, bytes))
            << tail.oldSize << " " << tail.end;
    }
}

// Crafted journals with a right checksum: the tail record must come before
// the extents, be the only one of its file, grow the file, and no extent of
// its file may reach the old size.
TEST(JournalTailFormat, TheDecoderRefusesContradictoryTails) {
    // One file "A" (offsets: header 24, directory record 2 + 0 + 2 + 3, file
    // record 1 + 1).
    const std::size_t records = 24 + 7 + 2;
    // Appends the low n bytes of v, lowest first: 0x0102 with n = 2 adds 02, then 01.
    auto le = [](std::vector<uint8_t>& out, uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tailRecord = [&](uint64_t oldSize, uint64_t end) {
        std::vector<uint8_t> r{'T'};
        le(r, 0, 2);
        le(r, oldSize, 8);
        le(r, end, 8);
        le(r, 0, 4);
        return r;
    };
    // A head of 1 + 2 + 8 + 4 = 15 bytes, then the data.
    auto extentRecord = [&](uint64_t position, const std::string& bytes) {
        std::vector<uint8_t> r{'E'};
        le(r, 0, 2);
        le(r, position, 8);
        le(r, bytes.size(), 4);
        r.insert(r.end(), bytes.begin(), bytes.end());
        return r;
    };
    ExtentMap map;
    Put(map, 0, "x");
    std::vector<uint8_t> plain;
    ASSERT_TRUE(EncodeJournal(1, {{"", "/db"}}, 0, {{"A", &map}}, plain));
    // Keeps the first 33 bytes, up to where the extent records begin; each case adds its own
    // records there.
    const std::vector<uint8_t> head(plain.begin(), plain.begin() + records);

    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> body;
        uint32_t extents;
        bool complete;
    };
    // The first case shows that the hand-made layout is accepted, so the others fail for their
    // contradiction. In the second, 8 + 3 = 11 goes past the old size of 10.
    const Case cases[] = {
        {"tail then extent below it", {tailRecord(10, 20), extentRecord(0, "ab")}, 1, true},
        {"extent reaching the old size", {tailRecord(10, 20), extentRecord(8, "abc")}, 1, false},
        {"extent after the tail", {tailRecord(10, 20), extentRecord(12, "ab")}, 1, false},
        {"tail after an extent", {extentRecord(0, "ab"), tailRecord(10, 20)}, 1, false},
        {"two tails of one file", {tailRecord(10, 20), tailRecord(10, 30)}, 0, false},
        {"tail that does not grow", {tailRecord(10, 10)}, 0, false},
        {"tail past the last position", {tailRecord(0, (uint64_t{1} << 48) + 1)}, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = head;
        uint64_t total = 0;
        for (const auto& r : c.body) {
            bytes.insert(bytes.end(), r.begin(), r.end());
            // The total counts extent data only, so the 15-byte head is taken off: "ab" adds 2.
            if (r[0] == 'E') total += r.size() - 15;
        }
        bytes.push_back('C');
        le(bytes, c.extents, 4);
        le(bytes, total, 8);
        // Covers everything before it, count and total included, but not the end marker, which is
        // added afterwards.
        le(bytes, Crc32(0, bytes.data(), bytes.size()), 4);
        for (char ch : std::string("VNJEND01")) bytes.push_back(static_cast<uint8_t>(ch));
        JournalContents contents;
        EXPECT_EQ(Decode(bytes, contents),
                  c.complete ? JournalCheck::kComplete : JournalCheck::kIncomplete)
            << c.what;
    }
}

}  // namespace
}  // namespace vn::engine
