// Write-behind: while a WriteBehind scope is open, writes to large files are
// held in the layer's blocks; every read sees them, the disk does not until
// the scope finishes (or the held bytes pass the bound, or something else
// must see the disk), and the file then holds exactly what plain writes
// would have left.
#include <gtest/gtest.h>
#include <win/dos.h>

#include <random>
#include <string>

#include "engine/core/file_layer.h"
#include "engine/query/transaction_record.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

std::string Pattern(std::size_t size, char salt) {
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (i / 89 + static_cast<std::size_t>(salt)) % 26);
    return bytes;
}

class WriteBehindTest : public TransactionTest {
public:
    // For the cases' functions.
    SessionRecord& Sess() { return S(); }
    std::string Errors() { return TakeErrors(); }
    std::string Path(const std::string& name) const { return PathOf(name); }

    void SetUp() override {
        TransactionTest::SetUp();
        old_ = Pattern(300 * 1024, 0);
        static_assert(300 * 1024 >= kCachedFileSize);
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

    // Writes into the model as a plain write would (a write past the end
    // grows it).
    static void Apply(std::string& model, int64_t position, const std::string& bytes) {
        const auto at = static_cast<std::size_t>(position);
        if (model.size() < at + bytes.size()) model.resize(at + bytes.size(), ' ');
        model.replace(at, bytes.size(), bytes);
    }

    std::string old_;
    std::string path_;
};

TEST_F(WriteBehindTest, HeldWritesAreReadBackAndReachTheDiskWhole) {
    std::mt19937 random(7);
    std::string model = old_;
    FileRecordPtr writer = OpenRecord();
    FileRecordPtr reader = OpenRecord();
    {
        WriteBehind scope(S());
        for (int i = 0; i < 400; ++i) {
            const int kind = static_cast<int>(random() % 4);
            std::string bytes = Pattern(1 + random() % 700, static_cast<char>(i));
            int64_t position = 0;
            if (kind == 0) position = static_cast<int64_t>(model.size());  // an append
            else if (kind == 1) position = 0;                               // a header
            else position = static_cast<int64_t>(random() % model.size());
            if (kind == 1) {
                ASSERT_TRUE(writer->Seek(0));
                ASSERT_TRUE(writer->CheckedWrite(S(), bytes.data(), static_cast<uint32_t>(bytes.size())));
            } else {
                ASSERT_TRUE(writer->WriteAt(S(), position, bytes.data(), static_cast<uint32_t>(bytes.size())));
            }
            Apply(model, position, bytes);
            // A paused reader resumes and sees every held byte.
            ASSERT_TRUE(reader->Open());
            const int64_t at = static_cast<int64_t>(random() % model.size());
            const uint32_t count = 1 + random() % 5000;
            std::string expected = model.substr(static_cast<std::size_t>(at), count);
            expected.resize(count, ' ');
            ASSERT_EQ(Read(*reader, at, count), expected) << "after write " << i;
            ASSERT_EQ(reader->Size(S()), static_cast<int64_t>(model.size()));
            reader->Pause();
        }
        EXPECT_EQ(ReadHostFile(path_).size(), old_.size()) << "nothing is held";
        EXPECT_TRUE(scope.Finish()) << TakeErrors();
    }
    EXPECT_EQ(ReadHostFile(path_), model);
    // A record opened afresh reads the same.
    writer->Close();
    reader->Close();
    FileRecordPtr fresh = OpenRecord();
    EXPECT_EQ(fresh->Size(S()), static_cast<int64_t>(model.size()));
    EXPECT_EQ(Read(*fresh, 0, static_cast<uint32_t>(model.size())), model);
}

TEST_F(WriteBehindTest, WhatOtherRecordsAndTheDiskNeedIsWrittenOutFirst) {
    const std::string tail = "TAIL-OF-THE-FILE";
    const auto end = static_cast<int64_t>(old_.size());
    struct Case {
        const char* what;
        // Runs while the scope holds the tail; returns the bytes expected on
        // the disk afterwards (empty: the file is gone).
        std::string (*act)(WriteBehindTest& t, FileRecordPtr& writer);
    };
    const Case cases[] = {
        {"the last record closes",
          [](WriteBehindTest& t, FileRecordPtr& writer) {
             writer->Close();
             EXPECT_EQ(ReadHostFile(t.path_).size(), t.old_.size() + 16);
             return std::string();
         }},
        {"a record opened meanwhile reads the grown size",
         [](WriteBehindTest& t, FileRecordPtr&) {
             FileRecordPtr other = t.OpenRecord();
             EXPECT_EQ(other->Size(t.Sess()), static_cast<int64_t>(t.old_.size()) + 16);
             return std::string();
         }},
        {"a transaction writes",
         [](WriteBehindTest& t, FileRecordPtr& writer) {
             EXPECT_TRUE(BeginTransaction(t.Sess()));
             EXPECT_TRUE(writer->WriteAt(t.Sess(), 0, "TX", 2));
             EXPECT_TRUE(CommitTransaction(t.Sess())) << t.Errors();
             return std::string("TX");
         }},
        {"the file is renamed",
         [](WriteBehindTest& t, FileRecordPtr&) {
             EXPECT_EQ(RenameTableFile(t.path_, t.Path("moved.dat")), DOSERR_NONE);
             t.path_ = t.Path("moved.dat");
             return std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        path_ = MakeFile("big.dat", old_);
        FileRecordPtr writer = OpenRecord();
        WriteBehind scope(S());
        ASSERT_TRUE(writer->WriteAt(S(), end, tail.data(), static_cast<uint32_t>(tail.size())));
        const std::string head = c.act(*this, writer);
        std::string expected = old_ + tail;
        expected.replace(0, head.size(), head);
        EXPECT_TRUE(scope.Finish()) << TakeErrors();
        EXPECT_EQ(ReadHostFile(path_), expected);
        writer.reset();
    }
}

TEST_F(WriteBehindTest, HeldBytesPastTheBoundReachTheDiskBeforeTheEnd) {
    FileRecordPtr writer = OpenRecord();
    WriteBehind scope(S());
    const std::string block = Pattern(4096, 3);
    int64_t end = static_cast<int64_t>(old_.size());
    // 16 MB of appends: more than the layer holds at once.
    for (int i = 0; i < 4096; ++i, end += 4096)
        ASSERT_TRUE(writer->WriteAt(S(), end, block.data(), 4096));
    EXPECT_GT(ReadHostFile(path_).size(), old_.size() + (2u << 20));
    EXPECT_TRUE(scope.Finish());
    EXPECT_EQ(ReadHostFile(path_).size(), static_cast<std::size_t>(end));
}

TEST_F(WriteBehindTest, TruncatingTheFileDropsWhatWasHeld) {
    FileRecordPtr writer = OpenRecord();
    WriteBehind scope(S());
    ASSERT_TRUE(writer->WriteAt(S(), 10, "HELD", 4));
    FileRecordPtr other = MakeFileRecord(S(), path_);
    ASSERT_TRUE(other->Create(S()));
    ASSERT_TRUE(other->WriteAt(S(), 0, "NEW", 3));
    EXPECT_TRUE(scope.Finish());
    EXPECT_EQ(ReadHostFile(path_), "NEW");
}

TEST_F(WriteBehindTest, AWriteThatFailsWhenWrittenOutFailsTheScope) {
    FileRecordPtr writer = OpenRecord();
    WriteBehind scope(S());
    ASSERT_TRUE(writer->WriteAt(S(), 100, "HELD", 4));
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    EXPECT_FALSE(scope.Finish());
    EXPECT_NE(TakeErrors().find("File write error."), std::string::npos);
}

// Only the scope's session is held; a small file only for positioned
// writes (its pages and rows), not for whole-buffer transfers (headers).
TEST_F(WriteBehindTest, OnlyTheScopesSessionIsHeldAndSmallFilesOnlyForPositionedWrites) {
    const std::string small = MakeFile("small.dat", "0123456789");
    FileRecordPtr smallFile = MakeFileRecord(S(), small);
    ASSERT_TRUE(smallFile->Open());
    const UserHandle other = Start("OTHER");
    FileRecordPtr big = MakeFileRecord(Session(other), path_);
    ASSERT_TRUE(big->Open());
    WriteBehind scope(S());
    ASSERT_TRUE(smallFile->WriteAt(S(), 0, "AB", 2));
    ASSERT_TRUE(big->WriteAt(Session(other), 0, "CD", 2));
    EXPECT_EQ(ReadHostFile(small), "0123456789");
    EXPECT_EQ(ReadHostFile(path_).substr(0, 2), "CD");
    char seen[10] = {};
    ASSERT_TRUE(smallFile->ReadAt(S(), 0, seen, 10));
    EXPECT_EQ(std::string(seen, 10), "AB23456789");
    // A whole-buffer transfer writes the held bytes out before its own.
    ASSERT_TRUE(smallFile->Seek(4));
    ASSERT_TRUE(smallFile->CheckedWrite(S(), "EF", 2));
    EXPECT_EQ(ReadHostFile(small), "AB23EF6789");
    EXPECT_TRUE(scope.Finish());
    EXPECT_EQ(ReadHostFile(small), "AB23EF6789");
}

}  // namespace
}  // namespace vn::engine::testing

namespace vn::engine::testing {
namespace {

// A file opened small (an index an import starts) is held from its first
// positioned write, and reads as written while it grows past the size of
// files the cache always serves.
TEST_F(WriteBehindTest, AFileOpenedSmallIsHeldAsItGrows) {
    path_ = MakeFile("grows.dat", "header");
    FileRecordPtr writer = OpenRecord();
    std::string model = "header";
    WriteBehind scope(S());
    const std::string row = Pattern(1000, 5);
    while (model.size() < static_cast<std::size_t>(kCachedFileSize) + 20000) {
        ASSERT_TRUE(writer->WriteAt(S(), static_cast<int64_t>(model.size()), row.data(), 1000));
        model += row;
        if (model.size() % 50000 < 1000) {
            std::string back(model.size(), '\0');
            ASSERT_TRUE(writer->ReadAt(S(), 0, back.data(), static_cast<uint32_t>(back.size())));
            ASSERT_EQ(back, model);
        }
    }
    EXPECT_EQ(ReadHostFile(path_), "header") << "every row is held";
    EXPECT_TRUE(scope.Finish());
    EXPECT_EQ(ReadHostFile(path_), model);
}

}  // namespace
}  // namespace vn::engine::testing
