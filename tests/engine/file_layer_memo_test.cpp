// Reads through the block cache of a large file give exactly the bytes of a
// plain read, whatever happened to the cached blocks before: evictions of a
// file larger than the cache, writes through other records, held writes,
// truncation and rewriting, pausing and resuming; and every read fills the
// whole buffer (blanks past the end of the file, or where a read failed
// inside a transaction), whatever the buffer held before.
#include <gtest/gtest.h>
#include <win/dos.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/file_layer.h"
#include "file_model_support.h"

namespace vn::engine::testing {
namespace {

// More than the bytes the layer caches for all files together, so that a
// walk over the file evicts blocks of it.
constexpr std::size_t kLargeSize = 9 * 1024 * 1024 + 777;

std::string Pattern(std::size_t size, char salt) { return PatternBytes(size, salt, 89); }

class FileLayerMemoTest : public FileModelTest {
protected:
    void SetUp() override {
        FileModelTest::SetUp();
        model_ = Pattern(kLargeSize, 0);
        path_ = MakeFile("large.dat", model_);
    }

    // Rewrites the whole file through a record just created (truncated).
    void Recreate(FileRecord& file, char salt) {
        ASSERT_TRUE(file.Create(S())) << TakeErrors();
        model_.clear();
        const std::string bytes = Pattern(kLargeSize, salt);
        for (std::size_t at = 0; at < bytes.size(); at += 60000)
            Write(file, static_cast<int64_t>(at), bytes.substr(at, 60000));
    }

    // Scattered reads, each range read twice (the second read keeps its
    // blocks), over the whole file: blocks are cached and evicted.
    void ScatteredReads(FileRecord& file, Walk& walk, int reads) {
        for (int i = 0; i < reads; ++i) {
            const int64_t position = walk.Below(static_cast<int64_t>(model_.size()) + 5000);
            const auto count = static_cast<uint32_t>(1 + walk.Below(9000));
            for (int pass = 0; pass < 2; ++pass)
                ASSERT_EQ(Read(file, position, count), Expected(position, count))
                    << "read " << i << " at " << position << " of " << count;
        }
    }
};

TEST_F(FileLayerMemoTest, ReadsAfterEveryKindOfChangeGiveThePlainBytes) {
    FileRecordPtr reader = OpenRecord();
    FileRecordPtr writer = OpenRecord();
    Walk walk(12345);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScatteredReads(*reader, walk, 1500);
        // Writes through the other record land in cached blocks, in evicted
        // ones, across block boundaries and past the end.
        for (int i = 0; i < 200; ++i) {
            const int64_t position = walk.Below(static_cast<int64_t>(model_.size()) + 1);
            Write(*writer, position, std::string(static_cast<std::size_t>(1 + walk.Below(6000)), static_cast<char>('a' + i % 26)));
        }
        ScatteredReads(*reader, walk, 300);
        // A paused record resumes with what it knew.
        reader->Pause();
        ASSERT_TRUE(reader->Open());
        ScatteredReads(*reader, walk, 300);
        // Held writes are read back before and after they reach the disk.
        {
            WriteBehind behind(S());
            for (int i = 0; i < 300; ++i) {
                const int64_t position = walk.Below(static_cast<int64_t>(model_.size()) + 1);
                Write(*writer, position, std::string(static_cast<std::size_t>(1 + walk.Below(5000)), static_cast<char>('0' + i % 10)));
                if (i % 10 == 0) ScatteredReads(*reader, walk, 20);
            }
            ASSERT_TRUE(behind.Finish()) << TakeErrors();
        }
        ScatteredReads(*reader, walk, 300);
        ASSERT_EQ(OnDisk(), model_);
        // Truncated and written again: nothing read before shows.
        if (round % 2 == 1) {
            Recreate(*writer, static_cast<char>(round));
            ScatteredReads(*reader, walk, 500);
        }
    }
    EXPECT_EQ(OnDisk(), model_);
}

// Every path of a read leaves the whole buffer as a plain read would: the
// file's bytes, then blanks.
TEST_F(FileLayerMemoTest, ReadsFillTheWholeBuffer) {
    const auto size = static_cast<int64_t>(model_.size());
    struct Case {
        const char* what;
        int64_t position;
        uint32_t count;
    };
    const Case cases[] = {
        {"inside one block", 10000, 300},
        {"across blocks", 4096 * 7 - 50, 9000},
        {"across the end", size - 100, 700},
        {"ending at the end", size - 4096, 4096},
        {"past the end", size + 10, 64},
        {"long, across the end", size - 70000, 100000},
    };
    FileRecordPtr file = OpenRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // First met (read straight), met again (kept), then from the blocks.
        for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(Read(*file, c.position, c.count), Expected(c.position, c.count));
    }
    // A run of reads in order goes through the window of a long file.
    file->Close();
    ASSERT_TRUE(file->Open());
    for (int64_t at = size - 300000; at < size + 2000; at += 997)
        ASSERT_EQ(Read(*file, at, 997), Expected(at, 997)) << at;
}

// Inside a transaction a read that fails reports nothing: what it could not
// read is blank, on the straight path and on the block path alike.
TEST_F(FileLayerMemoTest, FailedReadsInATransactionLeaveBlanks) {
    struct Case {
        const char* what;
        int earlierReads;  // of the range, before the one that fails
        uint32_t shortBy;  // 0: the read fails
    };
    const Case cases[] = {
        {"first read fails", 0, 0},
        {"first read comes up short", 0, 100},
        {"second read fails", 1, 0},
    };
    int64_t position = 50000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        position += 40000;  // blocks no case has met
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        FileRecordPtr file = OpenRecord();
        for (int i = 0; i < c.earlierReads; ++i) EXPECT_EQ(Read(*file, position, 500), Expected(position, 500));
        PlatformDosInjectFault(DOS_FAULT_READ, 1, c.shortBy);
        std::string expected(500, ' ');
        if (c.shortBy > 0) expected.replace(0, 500 - c.shortBy, model_.substr(static_cast<std::size_t>(position), 500 - c.shortBy));
        EXPECT_EQ(Read(*file, position, 500), expected);
        PlatformDosClearFaults();
        ReleaseFileRecord(S(), file);
        ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
    }
}

}  // namespace
}  // namespace vn::engine::testing
