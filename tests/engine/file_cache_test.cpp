// The file layer's caches of large files (blocks, kept descriptors) never
// show what the file no longer holds: writes through other records, commits,
// truncation, and changes made outside the layer (replaced, erased or
// rewritten files) are all seen by the next read.
#include <gtest/gtest.h>
#include <win/dos.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/file_layer.h"
#include "engine/query/transaction_record.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

// Larger than the size from which the layer caches: 320 KB of a pattern
// that differs from block to block.
std::string LargeBytes(char salt) {
    std::string bytes(320 * 1024, ' ');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('A' + (i / 97 + static_cast<std::size_t>(salt)) % 26);
    return bytes;
}

class FileCacheTest : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        static_assert(320 * 1024 >= kCachedFileSize);
        old_ = LargeBytes(0);
        path_ = MakeFile("big.dat", old_);
    }

    FileRecordPtr OpenRecord() {
        FileRecordPtr file = MakeFileRecord(S(), path_);
        EXPECT_TRUE(file->Open());
        return file;
    }

    std::string Read(FileRecord& file, int64_t position, uint32_t count) {
        std::string bytes(count, '\0');
        EXPECT_TRUE(file.ReadAt(S(), position, bytes.data(), count)) << TakeErrors();
        return bytes;
    }

    // Rewrites part of the file behind the layer's back, keeping its size.
    void OverwriteOutside(int64_t position, const std::string& bytes) {
        std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(position);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string old_;
    std::string path_;
};

TEST_F(FileCacheTest, ReadsSeeWhatOtherRecordsWrite) {
    FileRecordPtr reader = OpenRecord();
    FileRecordPtr writer = OpenRecord();
    const int64_t size = static_cast<int64_t>(old_.size());
    // Twice each: the second read of a range is the one served from blocks.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Read(*reader, 5000, 300), old_.substr(5000, 300));
        EXPECT_EQ(Read(*reader, size - 100, 100), old_.substr(old_.size() - 100));
    }
    ASSERT_TRUE(writer->WriteAt(S(), 5100, "NEW", 3));
    ASSERT_TRUE(writer->WriteAt(S(), size, "MORE", 4));  // grows the last block
    std::string expected = old_.substr(5000, 300);
    expected.replace(100, 3, "NEW");
    EXPECT_EQ(Read(*reader, 5000, 300), expected);
    EXPECT_EQ(Read(*reader, size - 2, 8), old_.substr(old_.size() - 2) + "MORE  ");
    EXPECT_EQ(reader->Size(S()), size + 4);
}

TEST_F(FileCacheTest, ReadsAfterACommitSeeTheCommittedBytes) {
    FileRecordPtr reader = OpenRecord();
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Read(*reader, 70000, 50), old_.substr(70000, 50));
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    ASSERT_TRUE(WriteThrough(user(), path_, 70010, "COMMITTED"));
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    std::string expected = old_.substr(70000, 50);
    expected.replace(10, 9, "COMMITTED");
    EXPECT_EQ(Read(*reader, 70000, 50), expected);
}

TEST_F(FileCacheTest, TruncatingTheFileDropsWhatWasRead) {
    FileRecordPtr reader = OpenRecord();
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Read(*reader, 100, 20), old_.substr(100, 20));
    FileRecordPtr creator = MakeFileRecord(S(), path_);
    ASSERT_TRUE(creator->Create(S()));
    ASSERT_TRUE(creator->WriteAt(S(), 0, "fresh start of the file", 23));
    EXPECT_EQ(Read(*reader, 100, 20), std::string(20, ' '));
    EXPECT_EQ(Read(*reader, 0, 11), "fresh start");
}

TEST_F(FileCacheTest, AFileReplacedWhileClosedIsReadAfresh) {
    {
        FileRecordPtr file = OpenRecord();
        for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Read(*file, 9000, 40), old_.substr(9000, 40));
        file->Close();
        const std::string other = LargeBytes(7);
        const std::string replacement = MakeFile("other.dat", other);
        fs::rename(replacement, path_);
        ASSERT_TRUE(file->Open());
        EXPECT_EQ(Read(*file, 9000, 40), other.substr(9000, 40));
    }
    // An erased file does not open, whatever was kept of it.
    FileRecordPtr file = OpenRecord();
    for (int pass = 0; pass < 2; ++pass) Read(*file, 0, 10);
    file->Close();
    ASSERT_TRUE(fs::remove(path_));
    EXPECT_FALSE(file->Open());
}

TEST_F(FileCacheTest, APausedRecordSeesWhatTheLayerDidMeanwhile) {
    const auto size = static_cast<int64_t>(old_.size());
    FileRecordPtr paused = OpenRecord();
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Read(*paused, 4000, 20), old_.substr(4000, 20));
    paused->Pause();
    EXPECT_FALSE(paused->IsOpen());
    // Writes of other records, and a commit.
    ASSERT_TRUE(WriteThrough(user(), path_, 4005, "OTHER"));
    ASSERT_TRUE(WriteThrough(user(), path_, size, "GROWN"));
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    ASSERT_TRUE(WriteThrough(user(), path_, 4010, "COMMIT"));
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    ASSERT_TRUE(paused->Open());
    std::string expected = old_.substr(4000, 20);
    expected.replace(5, 5, "OTHER");
    expected.replace(10, 6, "COMMIT");
    EXPECT_EQ(Read(*paused, 4000, 20), expected);
    EXPECT_EQ(paused->Size(S()), size + 5);
    EXPECT_EQ(Read(*paused, size, 5), "GROWN");
    // Replaced and erased through the layer.
    paused->Pause();
    const std::string other = LargeBytes(9);
    ASSERT_EQ(ReplaceTableFile(MakeFile("other.dat", other), path_), DOSERR_NONE);
    ASSERT_TRUE(paused->Open());
    EXPECT_EQ(Read(*paused, 4000, 20), other.substr(4000, 20));
    paused->Pause();
    ASSERT_EQ(EraseTableFile(path_), DOSERR_NONE);
    EXPECT_FALSE(paused->Open());
}

TEST_F(FileCacheTest, ALongScanSeesWritesMadeAheadOfIt) {
    // Larger than the cache: read row after row through the scan window.
    std::string bytes = LargeBytes(2);
    while (bytes.size() < (6u << 20)) bytes += LargeBytes(static_cast<char>(bytes.size() % 13));
    path_ = MakeFile("huge.dat", bytes);
    FileRecordPtr scanner = OpenRecord();
    FileRecordPtr writer = OpenRecord();
    constexpr uint32_t kRow = 250;
    for (int64_t at = 0; at + kRow <= static_cast<int64_t>(bytes.size()); at += kRow) {
        if (at % 400000 == 1000) {
            // Ahead of the scan, inside what the window may already hold.
            const auto ahead = static_cast<std::size_t>(at + 2 * kRow + 7);
            ASSERT_TRUE(writer->WriteAt(S(), static_cast<int64_t>(ahead), "WRITTEN", 7));
            bytes.replace(ahead, 7, "WRITTEN");
        }
        if (at == 3000000) {
            ASSERT_EQ(DB_BEGINWORK(user()), 1);
            ASSERT_TRUE(WriteThrough(user(), path_, at + kRow, "COMMITTED"));
            ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
            bytes.replace(static_cast<std::size_t>(at + kRow), 9, "COMMITTED");
        }
        ASSERT_EQ(Read(*scanner, at, kRow), bytes.substr(static_cast<std::size_t>(at), kRow)) << at;
    }
    // The last row runs past the end: the rest is blank.
    const auto last = static_cast<int64_t>(bytes.size()) - 100;
    EXPECT_EQ(Read(*scanner, last - kRow, kRow), bytes.substr(static_cast<std::size_t>(last - kRow), kRow));
    EXPECT_EQ(Read(*scanner, last, kRow), bytes.substr(static_cast<std::size_t>(last)) + std::string(150, ' '));
}

TEST_F(FileCacheTest, AFileRewrittenOutsideWhileClosedIsReadAfresh) {
    // Old enough that the file system's clock shows any later change.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    FileRecordPtr file = OpenRecord();
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Read(*file, 20000, 30), old_.substr(20000, 30));
    file->Close();
    ASSERT_TRUE(file->Open());
    EXPECT_EQ(Read(*file, 20000, 30), old_.substr(20000, 30)) << "unchanged";
    file->Close();
    OverwriteOutside(20005, "OUTSIDE");
    ASSERT_TRUE(file->Open());
    std::string expected = old_.substr(20000, 30);
    expected.replace(5, 7, "OUTSIDE");
    EXPECT_EQ(Read(*file, 20000, 30), expected);
}

TEST_F(FileCacheTest, ReadsPastTheEndAreBlank) {
    FileRecordPtr file = OpenRecord();
    const int64_t size = static_cast<int64_t>(old_.size());
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Read(*file, size - 3, 10), old_.substr(old_.size() - 3) + std::string(7, ' '));
        EXPECT_EQ(Read(*file, size + 5000, 4), "    ");
    }
    // Checked transfers go on from where the last read left the file.
    ASSERT_TRUE(file->Seek(10));
    Read(*file, size - 3, 10);
    char byte = 0;
    EXPECT_FALSE(file->CheckedRead(S(), &byte, 1)) << "at the end of the file";
    EXPECT_EQ(TakeErrors(), "Error reading file - end of file or disk error.");
}

// Reads longer than the layer brings in at once, from anywhere, in order or
// not.
TEST_F(FileCacheTest, LongReadsAreWhole) {
    FileRecordPtr file = OpenRecord();
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(Read(*file, 1000, 100000), old_.substr(1000, 100000));
        EXPECT_EQ(Read(*file, 101000, 150000), old_.substr(101000, 150000)) << "goes on in order";
        EXPECT_EQ(Read(*file, 7, 300000), old_.substr(7, 300000));
    }
}

// Inside a transaction a range written whole reads as written; one written
// in part shows the disk around the pending bytes.
TEST_F(FileCacheTest, PendingWritesCoverWhatTheDiskHolds) {
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    ASSERT_TRUE(WriteThrough(user(), path_, 1000, std::string(200, '#')));
    FileRecordPtr file = OpenRecord();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Read(*file, 1050, 100), std::string(100, '#'));
        EXPECT_EQ(Read(*file, 990, 20), old_.substr(990, 10) + std::string(10, '#'));
    }
    ReleaseFileRecord(S(), file);
    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
    EXPECT_EQ(ReadThrough(user(), path_, 1050, 100), old_.substr(1050, 100));
}

}  // namespace
}  // namespace vn::engine::testing
