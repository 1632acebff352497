// What a transaction's session and the other sessions see of the files:
// the session reads its own pending writes (appended bytes and the size
// included), another session reads the disk, a rollback leaves the files
// byte-identical and a commit makes them new.
#include <gtest/gtest.h>

#include <random>

#include "engine/query/transaction_record.h"
#include "journal_persist_support.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

class TransactionVisibility : public TransactionTest {};

TEST_F(TransactionVisibility, TheSessionSeesItsWritesAndOthersSeeTheDisk) {
    const std::string old = "0123456789";
    const std::string path = MakeFile("SEEN.DAT", old);
    UserHandle other = Start("OTHER");
    DB_ENABLEERRORHANDLING(other, 0);

    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    ASSERT_TRUE(WriteThrough(user(), path, 3, "abc"));
    ASSERT_TRUE(WriteThrough(user(), path, 10, "APPENDED"));  // grows the file

    EXPECT_EQ(ReadThrough(user(), path, 0, 20), "012abc6789APPENDED  ");
    EXPECT_EQ(SizeThrough(user(), path), 18);
    EXPECT_EQ(ReadThrough(other, path, 0, 20), old + std::string(10, ' '));
    EXPECT_EQ(SizeThrough(other, path), 10);
    EXPECT_EQ(ReadHostFile(path), old);

    ASSERT_EQ(DB_COMMITWORK(user()), 1);
    EXPECT_EQ(ReadHostFile(path), "012abc6789APPENDED");
    EXPECT_EQ(ReadThrough(other, path, 0, 18), "012abc6789APPENDED");
    EXPECT_FALSE(LiveJournalAt(JournalIn(Folder())));
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(TransactionVisibility, RollbackLeavesEveryFileByteIdentical) {
    const std::string a = MakeFile("A.DAT", std::string(300, 'a'));
    const std::string b = MakeFile("B.DAT", "");
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(WriteThrough(user(), a, i * 7, "XYZ"));
        std::string row = "row " + std::to_string(i);
        row.resize(10, ' ');
        ASSERT_TRUE(WriteThrough(user(), b, i * 10, row));
    }
    EXPECT_EQ(SizeThrough(user(), b), 500);
    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
    EXPECT_EQ(ReadHostFile(a), std::string(300, 'a'));
    EXPECT_EQ(ReadHostFile(b), "");
    EXPECT_EQ(SizeThrough(user(), b), 0);
    EXPECT_EQ(ReadThrough(user(), a, 0, 3), "aaa");
}

// An open record of another session learns the size a commit gave the file.
TEST_F(TransactionVisibility, OpenRecordsSeeTheCommittedSize) {
    const std::string path = MakeFile("SIZE.DAT", "12345");
    UserHandle other = Start("OTHER");
    SessionRecord& o = Session(other);
    FileRecordPtr watcher = MakeFileRecord(o, path);
    ASSERT_TRUE(watcher->Open());
    EXPECT_EQ(watcher->Size(o), 5);

    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    ASSERT_TRUE(WriteThrough(user(), path, 5, "6789"));
    EXPECT_EQ(watcher->Size(o), 5);
    ASSERT_EQ(DB_COMMITWORK(user()), 1);
    EXPECT_EQ(watcher->Size(o), 9);
    char tail[4];
    ASSERT_TRUE(watcher->ReadAt(o, 5, tail, 4));
    EXPECT_EQ(std::string(tail, 4), "6789");
    watcher->Close();
}

// Overlapping, touching and covering writes in random order: the session
// reads, and the committed file holds, what applying them one after the
// other to the old bytes would give.
TEST_F(TransactionVisibility, LaterWritesWin) {
    std::mt19937 random(20240101);
    for (int round = 0; round < 20; ++round) {
        std::string model(200 + round, '.');
        const std::string path = MakeFile("WIN" + std::to_string(round) + ".DAT", model);
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        for (int i = 0; i < 60; ++i) {
            int64_t at = std::uniform_int_distribution<int>(0, 260)(random);
            int length = std::uniform_int_distribution<int>(1, 40)(random);
            std::string bytes(length, static_cast<char>('A' + (i % 26)));
            ASSERT_TRUE(WriteThrough(user(), path, at, bytes));
            if (model.size() < at + bytes.size()) model.resize(at + bytes.size(), ' ');
            model.replace(at, bytes.size(), bytes);
            ASSERT_EQ(ReadThrough(user(), path, 0, static_cast<uint32_t>(model.size())), model)
                << "round " << round << " write " << i;
        }
        ASSERT_EQ(DB_COMMITWORK(user()), 1);
        // Bytes never written below the end of a write are blank for the
        // session but did not exist on disk: the file's gaps read as the
        // host filled them, which is only at the very end of an extension.
        std::string disk = ReadHostFile(path);
        ASSERT_EQ(disk.size(), model.size());
        for (std::size_t i = 0; i < model.size(); ++i)
            if (disk[i] != '\0') {
                ASSERT_EQ(disk[i], model[i]) << "byte " << i;
            }
    }
}

// A bulk load of 100 000 rows in one transaction stays a handful of extents
// and commits exactly.
TEST_F(TransactionVisibility, ALargeSequentialTransactionCommitsExactly) {
    const std::string path = MakeFile("BULK.DAT", std::string(16, 'H'));
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    FileRecordPtr file = MakeFileRecord(S(), path);
    ASSERT_TRUE(file->Open());
    std::string expected(16, 'H');
    char row[31];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(row, sizeof row, " %-29d", i);
        ASSERT_TRUE(file->WriteAt(S(), file->Size(S()), row, 30));
        expected.append(row, 30);
    }
    ASSERT_TRUE(file->WriteAt(S(), 0, "HEADER", 6));  // the header rewritten last
    expected.replace(0, 6, "HEADER");
    const auto& files = S().transaction->log.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LE(files[0]->extents.Extents().size(), 2u);
    EXPECT_EQ(file->Size(S()), static_cast<int64_t>(expected.size()));
    char probe[30];
    ASSERT_TRUE(file->ReadAt(S(), 16 + 30 * 54321, probe, 30));
    EXPECT_EQ(std::string(probe, 30), expected.substr(16 + 30 * 54321, 30));
    ReleaseFileRecord(S(), file);
    ASSERT_EQ(DB_COMMITWORK(user()), 1);
    EXPECT_EQ(ReadHostFile(path), expected);
}

// A write that cannot be logged fails with "Out of memory." and leaves the
// log as it was: the earlier writes are still there, none of the failed one.
TEST_F(TransactionVisibility, AWriteThatCannotBeLoggedFailsWhole) {
    const std::string path = MakeFile("FULL.DAT", std::string(20, '.'));
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    SetPendingWriteLimit(10);
    ASSERT_TRUE(WriteThrough(user(), path, 0, "12345678"));
    EXPECT_FALSE(WriteThrough(user(), path, 6, "abcdef"));  // would need 12 bytes
    EXPECT_EQ(TakeErrors(), "Out of memory.");
    EXPECT_EQ(ReadThrough(user(), path, 0, 20), "12345678............");
    EXPECT_TRUE(WriteThrough(user(), path, 2, "xy"));  // within what is held
    SetPendingWriteLimit(0);
    ASSERT_EQ(DB_COMMITWORK(user()), 1);
    EXPECT_EQ(ReadHostFile(path), "12xy5678............");
}

}  // namespace
}  // namespace vn::engine::testing
