// Short transfers of large files give what plain transfers would: reads of a
// few bytes inside one cached block, across a block boundary and at the end
// of the file; sequential runs of row-sized reads through the scan window
// while another record writes; held writes inside one block; and, inside a
// transaction, the size every record reports after each logged write, after
// a write the log refuses, after a rollback and for another session.
#include <gtest/gtest.h>
#include <win/dos.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/file_layer.h"
#include "engine/query/pending_writes.h"
#include "file_model_support.h"

namespace vn::engine::testing {
namespace {

// Larger than half the block cache: sequential reads go through the window.
constexpr std::size_t kWindowedSize = 5 * 1024 * 1024 + 313;
// Large enough to be cached whole (an index-sized file).
constexpr std::size_t kIndexSize = 700 * 1024 + 59;

class FileLayerSmallTransferTest : public FileModelTest {
protected:
    void UseFile(std::size_t size) {
        model_ = PatternBytes(size, static_cast<char>(size % 26), 7);
        path_ = MakeFile("small" + std::to_string(size) + ".dat", model_);
    }

    // A position near a block boundary, the end of the file or anywhere.
    int64_t SomePosition(Walk& walk) const {
        const auto size = static_cast<int64_t>(model_.size());
        switch (walk.Below(3)) {
        case 0: return std::max<int64_t>(0, walk.Below(size / 4096 + 1) * 4096 + walk.Below(17) - 8);
        case 1: return std::max<int64_t>(0, size - walk.Below(300));
        default: return walk.Below(size);
        }
    }

    void ShortReads(FileRecord& file, Walk& walk, int reads) {
        for (int i = 0; i < reads; ++i) {
            const int64_t position = SomePosition(walk);
            const auto count = static_cast<uint32_t>(1 + walk.Below(300));
            for (int pass = 0; pass < 2; ++pass)
                ASSERT_EQ(Read(file, position, count), Expected(position, count))
                    << "read " << i << " at " << position << " of " << count;
        }
    }

    // Rows of `width` bytes read one after another from `start`, as a scan.
    void SequentialRun(FileRecord& file, int64_t start, uint32_t width, int rows) {
        for (int i = 0; i < rows; ++i) {
            const int64_t position = start + static_cast<int64_t>(i) * width;
            ASSERT_EQ(Read(file, position, width), Expected(position, width)) << "row " << i << " at " << position;
        }
    }
};

TEST_F(FileLayerSmallTransferTest, ShortReadsAndWritesOfAnIndexSizedFile) {
    UseFile(kIndexSize);
    FileRecordPtr reader = OpenRecord();
    FileRecordPtr writer = OpenRecord();
    Walk walk(987654321);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ShortReads(*reader, walk, 800);
        for (int i = 0; i < 150; ++i)
            Write(*writer, SomePosition(walk),
                  std::string(static_cast<std::size_t>(1 + walk.Below(200)), static_cast<char>('a' + i % 26)));
        ShortReads(*reader, walk, 400);
        {
            WriteBehind behind(S());
            for (int i = 0; i < 400; ++i) {
                Write(*writer, SomePosition(walk),
                      std::string(static_cast<std::size_t>(1 + walk.Below(200)), static_cast<char>('0' + i % 10)));
                if (i % 8 == 0) ShortReads(*reader, walk, 10);
            }
            ASSERT_TRUE(behind.Finish()) << TakeErrors();
        }
        ASSERT_EQ(OnDisk(), model_);
        ShortReads(*reader, walk, 400);
    }
}

TEST_F(FileLayerSmallTransferTest, ScansThroughTheWindowSeeEveryWrite) {
    UseFile(kWindowedSize);
    FileRecordPtr reader = OpenRecord();
    FileRecordPtr writer = OpenRecord();
    Walk walk(987654321);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto width = static_cast<uint32_t>(1 + walk.Below(700));
        const int64_t start = walk.Below(static_cast<int64_t>(model_.size()) - 200000);
        SequentialRun(*reader, start, width, 150);
        // Writes inside the window just read, through the other record.
        const int64_t inside = start + static_cast<int64_t>(150) * width;
        Write(*writer, inside + 5, std::string(40, static_cast<char>('a' + round)));
        Write(*writer, inside - 30, std::string(10, static_cast<char>('k' + round)));
        SequentialRun(*reader, inside - static_cast<int64_t>(width), width, 150);
        // Held writes stop the window; the reads still see them.
        {
            WriteBehind behind(S());
            const int64_t at = inside + static_cast<int64_t>(150) * width;
            Write(*writer, at + 3, std::string(25, static_cast<char>('p' + round)));
            SequentialRun(*reader, at - static_cast<int64_t>(width), width, 60);
            ASSERT_TRUE(behind.Finish()) << TakeErrors();
        }
        SequentialRun(*reader, inside, width, 300);
        // A run through the end of the file.
        SequentialRun(*reader, static_cast<int64_t>(model_.size()) - 5 * width - 11, width, 8);
        // Pausing keeps what the record knew; the run goes on where it was.
        reader->Pause();
        ASSERT_TRUE(reader->Open());
        SequentialRun(*reader, start, width, 40);
        SequentialRun(*reader, start + 40 * static_cast<int64_t>(width), width, 40);
    }
    EXPECT_EQ(OnDisk(), model_);
}

TEST_F(FileLayerSmallTransferTest, SizeInATransactionFollowsEveryWrite) {
    UseFile(kIndexSize);
    const auto diskSize = static_cast<int64_t>(model_.size());
    FileRecordPtr first = OpenRecord();
    FileRecordPtr second = OpenRecord();
    UserHandle other = Start("OTHER");
    SessionRecord& otherSession = Session(other);
    FileRecordPtr otherRecord = MakeFileRecord(otherSession, path_);
    ASSERT_TRUE(otherRecord->Open());
    Walk walk(987654321);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        int64_t end = diskSize;
        for (int i = 0; i < 300; ++i) {
            FileRecord& through = i % 3 == 0 ? *second : *first;
            const int64_t position = walk.Below(end + 5000);
            const auto count = static_cast<uint32_t>(walk.Below(4) == 0 ? 0 : 1 + walk.Below(3000));
            const std::string bytes(count, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(through.WriteAt(S(), position, bytes.data(), count)) << TakeErrors();
            if (count > 0) end = std::max(end, position + static_cast<int64_t>(count));
            ASSERT_EQ(first->Size(S()), end) << "write " << i;
            ASSERT_EQ(second->Size(S()), end) << "write " << i;
            ASSERT_EQ(otherRecord->Size(otherSession), diskSize) << "write " << i;
            if (i % 50 == 0) {
                // A write the log refuses changes nothing.
                SetPendingWriteLimit(1);
                const std::string big(5000, 'z');
                EXPECT_FALSE(first->WriteAt(S(), end + 10, big.data(), 5000));
                TakeErrors();
                SetPendingWriteLimit(0);
                ASSERT_EQ(first->Size(S()), end);
                ASSERT_EQ(second->Size(S()), end);
            }
        }
        ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
        EXPECT_EQ(first->Size(S()), diskSize);
        EXPECT_EQ(second->Size(S()), diskSize);
        // The other session's transaction sees its own writes only.
        ASSERT_EQ(DB_BEGINWORK(other), 1);
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        const std::string bytes(100, 'q');
        ASSERT_TRUE(otherRecord->WriteAt(otherSession, diskSize + 1000, bytes.data(), 100));
        EXPECT_EQ(otherRecord->Size(otherSession), diskSize + 1100);
        EXPECT_EQ(first->Size(S()), diskSize);
        ASSERT_TRUE(first->WriteAt(S(), diskSize + 50, bytes.data(), 100));
        EXPECT_EQ(first->Size(S()), diskSize + 150);
        EXPECT_EQ(otherRecord->Size(otherSession), diskSize + 1100);
        ASSERT_EQ(DB_ROLLBACKWORK(other), 1);
        ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
        EXPECT_EQ(otherRecord->Size(otherSession), diskSize);
        EXPECT_EQ(first->Size(S()), diskSize);
    }
    EXPECT_EQ(OnDisk(), model_);
}

}  // namespace
}  // namespace vn::engine::testing
