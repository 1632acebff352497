// The pending-write log's interval map: contents equal a byte-by-byte model
// of the writes, extents never overlap, touching writes merge, and a write
// that does not fit leaves the map as it was.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <string>

#include "engine/query/pending_writes.h"

namespace vn::engine {
namespace {

// Tests the store of uncommitted writes on two levels: the interval map of one file and the log
// that keeps one such map per file. Each write through the Write() helper goes both to the map and
// to a plain byte model, and Check() then compares the two. Random writes cover the general case,
// named shapes pin down exactly which extents are merged, and the last tests cover budgets and the
// log's limit. The constant here is the budget used where a write must never be refused.
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// Position -> byte: the model.
using Model = std::map<int64_t, uint8_t>;

void Write(ExtentMap& map, Model& model, int64_t at, const std::string& bytes) {
    // Write takes the budget by reference and lowers it by the bytes newly covered, so every call
    // starts with a fresh one.
    uint64_t budget = kNoLimit;
    ASSERT_TRUE(map.Write(at, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()), budget));
    // Later bytes replace earlier ones at the same position, the result the map has to match.
    for (std::size_t i = 0; i < bytes.size(); ++i) model[at + i] = bytes[i];
}

// The map's invariants, and its bytes against the model.
void Check(const ExtentMap& map, const Model& model) {
    int64_t previousEnd = -1;
    uint64_t bytes = 0;
    for (const auto& [start, extent] : map.Extents()) {
        ASSERT_FALSE(extent.empty());
        // Equality is allowed: extents may touch without being merged, as when a short write ends
        // where a long extent starts.
        ASSERT_GE(start, previousEnd) << "extents overlap";
        previousEnd = start + static_cast<int64_t>(extent.size());
        bytes += extent.size();
        for (std::size_t i = 0; i < extent.size(); ++i) {
            auto it = model.find(start + static_cast<int64_t>(i));
            ASSERT_NE(it, model.end()) << "byte never written at " << start + i;
            ASSERT_EQ(extent[i], it->second) << "at " << start + i;
        }
    }
    // Every extent byte was found in the model and no two extents overlap, so equal totals mean
    // that no written byte is missing from the map.
    EXPECT_EQ(bytes, model.size());
    EXPECT_EQ(map.ByteCount(), model.size());
    // The end is one past the last written position, or 0 for an empty map.
    EXPECT_EQ(map.End(), model.empty() ? 0 : model.rbegin()->first + 1);
}

std::string Overlaid(const ExtentMap& map, int64_t at, uint32_t count) {
    // The tests write no '-', so a dash left in the result marks a position the overlay did not
    // touch.
    std::string buffer(count, '-');
    map.Overlay(at, reinterpret_cast<uint8_t*>(buffer.data()), count);
    return buffer;
}

TEST(PendingWrites, RandomWritesMatchTheModel) {
    // The fixed seed repeats the same writes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        ExtentMap map;
        Model model;
        for (int i = 0; i < 200; ++i) {
            int64_t at = std::uniform_int_distribution<int>(0, 2000)(random);
            // Odd rounds use writes of up to 300 bytes, which soon run together; even rounds stay
            // at 20 or less and leave more separate extents and gaps.
            int length = std::uniform_int_distribution<int>(1, round % 2 ? 300 : 20)(random);
            // The letter changes with each write, so a byte left over from the write before would
            // differ from the model.
            Write(map, model, at, std::string(length, static_cast<char>('a' + i % 26)));
            // A failed ASSERT inside Check only leaves Check; this wrapper stops the test at the
            // first write that broke the map.
            ASSERT_NO_FATAL_FAILURE(Check(map, model));
        }
        for (int probe = 0; probe < 50; ++probe) {
            // Written bytes end at 2299 at the latest, so some probes fall wholly past the end and
            // must come back as dashes.
            int64_t at = std::uniform_int_distribution<int>(0, 2400)(random);
            uint32_t count = std::uniform_int_distribution<uint32_t>(1, 100)(random);
            std::string got = Overlaid(map, at, count);
            for (uint32_t i = 0; i < count; ++i) {
                auto it = model.find(at + i);
                ASSERT_EQ(got[i], it == model.end() ? '-' : static_cast<char>(it->second));
            }
        }
    }
}

// The writes are applied in the order listed; the extents are what the map must hold afterwards,
// in ascending position.
struct ShapeCase {
    const char* name;
    std::vector<std::pair<int64_t, std::string>> writes;
    std::vector<std::pair<int64_t, std::string>> extents;
};

class PendingWriteShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PendingWriteShapes, ExtentsAreMergedAsExpected) {
    ExtentMap map;
    Model model;
    for (const auto& [at, bytes] : GetParam().writes) Write(map, model, at, bytes);
    // Contents are checked apart from the shape, so a wrong byte is told from a merge that merely
    // went differently.
    Check(map, model);
    std::vector<std::pair<int64_t, std::string>> got;
    for (const auto& [start, extent] : map.Extents())
        got.emplace_back(start, std::string(extent.begin(), extent.end()));
    EXPECT_EQ(got, GetParam().extents);
}

// Trace of "backwards touching": "ef" at 4 touches "gh" at 6, which is no longer than the write,
// so they become "efgh". "cd" at 2 then touches an extent of 4 bytes, longer than its own 2, and
// stays separate.
INSTANTIATE_TEST_SUITE_P(
    Cases, PendingWriteShapes,
    ::testing::Values(
        ShapeCase{"appends", {{0, "ab"}, {2, "cd"}, {4, "ef"}}, {{0, "abcdef"}}},
        ShapeCase{"gap", {{0, "ab"}, {5, "cd"}}, {{0, "ab"}, {5, "cd"}}},
        ShapeCase{"inside", {{0, "abcdef"}, {2, "XY"}}, {{0, "abXYef"}}},
        ShapeCase{"covering", {{3, "cd"}, {8, "gh"}, {0, "0123456789"}}, {{0, "0123456789"}}},
        ShapeCase{"bridging", {{0, "ab"}, {4, "ef"}, {1, "XYZ"}}, {{0, "aXYZef"}}},
        ShapeCase{"over the start of a small one", {{4, "efgh"}, {2, "XYZ"}}, {{2, "XYZfgh"}}},
        // A long extent after the write keeps its own node and takes its
        // part of the write in place.
        ShapeCase{"over the start of a long one",
                  {{4, "efghijklmnop"}, {2, "XYZ"}},
                  {{2, "XY"}, {4, "Zfghijklmnop"}}},
        // A touching extent after the write is merged only while it is no
        // longer than the write, so writing backwards never copies much.
        ShapeCase{"backwards touching", {{6, "gh"}, {4, "ef"}, {2, "cd"}},
                  {{2, "cd"}, {4, "efgh"}}},
        ShapeCase{"backwards touching long", {{6, "ghijklmn"}, {4, "ef"}},
                  {{4, "ef"}, {6, "ghijklmn"}}},
        // Rewrites inside one extent change bytes only, also at its ends and
        // when another extent touches it.
        ShapeCase{"rewrites inside", {{0, "abcdef"}, {10, "klm"}, {0, "A"}, {5, "F"}, {3, "DE"}},
                  {{0, "AbcDEF"}, {10, "klm"}}},
        ShapeCase{"rewrite ending where a long one starts",
                  {{6, "ghijklmn"}, {4, "ef"}, {5, "F"}, {4, "EF"}},
                  {{4, "EF"}, {6, "ghijklmn"}}},
        ShapeCase{"rewrite ending where a short one starts",
                  {{0, "ab"}, {4, "ef"}, {2, "cd"}, {0, "abcd"}, {2, "CD"}},
                  {{0, "abCDef"}}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
        std::string name = info.param.name;
        // Googletest accepts only letters, digits and underscores in these names, so spaces are
        // replaced. Case names must still differ after that.
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(PendingWrites, AWriteBeyondTheBudgetChangesNothing) {
    ExtentMap map;
    Model model;
    Write(map, model, 0, "abcd");
    Write(map, model, 10, "klmn");
    const std::string bytes = "XXXXXXXXXXXX";
    // The extents are [0, 4) and [10, 14), so the write at 2 covers 12 positions but adds only 4
    // to 9. Budgets 0 and 5 are too small for those 6 bytes; 7 is enough and leaves 1.
    for (uint64_t budget : {0u, 5u, 7u}) {
        uint64_t left = budget;
        // [2, 14) adds the 6 bytes between the extents and 0 beyond them.
        EXPECT_EQ(map.Write(2, reinterpret_cast<const uint8_t*>(bytes.data()), 12, left),
                  budget >= 6)
            << budget;
        if (budget >= 6) {
            EXPECT_EQ(left, budget - 6);
            // The model follows only once the write is accepted; until then Check compares against
            // the old contents.
            for (int i = 2; i < 14; ++i) model[i] = 'X';
            break;
        }
        // A refused write must give back the budget untouched as well as leave the map alone.
        EXPECT_EQ(left, budget);
        Check(map, model);
    }
    Check(map, model);
}

TEST(PendingWrites, TheLogKeepsFilesApartAndInFirstWriteOrder) {
    PendingWriteLog log;
    ASSERT_TRUE(log.Add("/B", "b", 0, "bbb", 3));
    ASSERT_TRUE(log.Add("/A", "a", 5, "aa", 2));
    // A second write to "/B" joins its existing entry, so the list keeps two files with "/B"
    // first.
    ASSERT_TRUE(log.Add("/B", "b", 3, "BB", 2));
    ASSERT_EQ(log.Files().size(), 2u);
    EXPECT_EQ(log.Files()[0]->identity, "/B");
    EXPECT_EQ(log.Files()[1]->identity, "/A");
    EXPECT_EQ(log.End("/A"), 7);
    EXPECT_EQ(log.End("/B"), 5);
    EXPECT_EQ(log.End("/C"), 0);
    char buffer[8] = "-------";
    // The four bytes cover positions 4 to 7, and "/A" has only 5 and 6 written; the outer two keep
    // their dashes.
    log.Overlay("/A", 4, buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "-aa-");
    EXPECT_EQ(log.ByteCount(), 7u);

    // The log already holds 7 bytes over both files, so one more fits: "cc" is refused and "c"
    // accepted.
    SetPendingWriteLimit(8);
    EXPECT_FALSE(log.Add("/C", "c", 0, "cc", 2));
    EXPECT_EQ(log.Files().size(), 2u) << "a file whose first write failed is not listed";
    EXPECT_TRUE(log.Add("/C", "c", 0, "c", 1));
    // The limit is not set on the log object, so 8 must not stay in place for tests that run later
    // in the same process.
    SetPendingWriteLimit(0);
    log.Clear();
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(log.End("/B"), 0);
}

}  // namespace
}  // namespace vn::engine
