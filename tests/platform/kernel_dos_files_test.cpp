// DOS file handles and block I/O, erase, rename and replace, atomic writes,
// error codes and fault injection.
#include <win/dos.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads through the host library, so the check does not depend on the calls under test. A missing
// file also reads as an empty string, so absence needs a separate exists check.
std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteHost(const fs::path& path, const std::string& content) {
    // The temporary stream is destroyed at the end of the statement, so the content is written out
    // and the file closed before a DOS call looks at it.
    std::ofstream(path, std::ios::binary) << content;
}

// A temporary folder mapped as drive Q:, with no faults armed.
class DosFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vn_dosfiles_XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = fs::canonical(pattern);
        ASSERT_TRUE(PlatformSetDrive('Q', root_.c_str()));
        PlatformDosClearFaults();
    }
    void TearDown() override {
        // Armed faults and the drive mapping outlive a fixture object, so both are undone here
        // before they can reach the next test.
        PlatformDosClearFaults();
        PlatformSetDrive('Q', nullptr);
        fs::remove_all(root_);
    }
    // Names in the folder, to see that no temporary file stayed behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns an open handle that the caller must close, positioned after any content. Empty
    // content makes no DosWrite call. A failure is recorded but does not stop the test.
    DOSFILE Create(const char* dos, const std::string& content = "") {
        DOSFILE file = 0;
        EXPECT_EQ(DosCreate(dos, &file), DOSERR_NONE) << dos;
        uint32_t done = 0;
        if (!content.empty()) {
            EXPECT_EQ(DosWrite(file, content.data(), content.size(), &done), DOSERR_NONE);
        }
        return file;
    }

    fs::path root_;
};

TEST_F(DosFiles, WritesSeeksReadsAndTruncates) {
    DOSFILE file = Create("Q:\\ROWS.DAT", "0123456789");
    // Zero is kept for "no file": failed opens store it, so a real handle must be positive.
    ASSERT_GT(file, 0);
    int64_t position = -1;
    // Writing "ab" at 4 turns the digits into 0123ab6789 and leaves the position at 6. Going back
    // 3 gives 3, and four bytes from there are "3ab6".
    ASSERT_EQ(DosSeek(file, 4, DOS_SEEK_SET, &position), DOSERR_NONE);
    EXPECT_EQ(position, 4);
    uint32_t done = 0;
    ASSERT_EQ(DosWrite(file, "ab", 2, &done), DOSERR_NONE);
    EXPECT_EQ(done, 2u);
    ASSERT_EQ(DosSeek(file, -3, DOS_SEEK_CUR, &position), DOSERR_NONE);
    EXPECT_EQ(position, 3);
    char buffer[16] = {};
    ASSERT_EQ(DosRead(file, buffer, 4, &done), DOSERR_NONE);
    EXPECT_EQ(std::string(buffer, done), "3ab6");

    // Reading past the end is short, not an error.
    ASSERT_EQ(DosSeek(file, -2, DOS_SEEK_END, &position), DOSERR_NONE);
    EXPECT_EQ(position, 8);
    ASSERT_EQ(DosRead(file, buffer, 16, &done), DOSERR_NONE);
    EXPECT_EQ(std::string(buffer, done), "89");
    ASSERT_EQ(DosRead(file, buffer, 16, &done), DOSERR_NONE);
    EXPECT_EQ(done, 0u);

    // A seek before the start fails and leaves the position.
    EXPECT_EQ(DosSeek(file, -1, DOS_SEEK_SET, &position), DOSERR_INVALID_FUNCTION);
    EXPECT_EQ(DosSeek(file, 0, 7, &position), DOSERR_INVALID_FUNCTION);
    // A zero move from the current place reads the position back. It is still 10, so neither the
    // negative target nor the unknown origin 7 moved it.
    ASSERT_EQ(DosSeek(file, 0, DOS_SEEK_CUR, &position), DOSERR_NONE);
    EXPECT_EQ(position, 10);

    int64_t size = 0;
    // Cutting to 5 leaves "0123a", and growing to 8 adds three zero bytes. The expected string is
    // built with an explicit length because it contains those zeros.
    ASSERT_EQ(DosTruncate(file, 5), DOSERR_NONE);
    ASSERT_EQ(DosFileSize(file, &size), DOSERR_NONE);
    EXPECT_EQ(size, 5);
    ASSERT_EQ(DosTruncate(file, 8), DOSERR_NONE);
    EXPECT_EQ(DosTruncate(file, -1), DOSERR_INVALID_FUNCTION);
    ASSERT_EQ(DosFlush(file), DOSERR_NONE);
    ASSERT_EQ(DosClose(file), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "ROWS.DAT"), std::string("0123a\0\0\0", 8)) << "extension is zero-filled";
}

TEST_F(DosFiles, OpenModesLimitWhatAHandleMayDo) {
    // Only the file is needed here, so the creating handle is closed at once and the modes are
    // tried on separate handles.
    DosClose(Create("Q:\\MODES.DAT", "abc"));
    DOSFILE reader = 0;
    DOSFILE writer = 0;
    ASSERT_EQ(DosOpen("Q:\\modes.dat", DOS_OPEN_READ, &reader), DOSERR_NONE);
    ASSERT_EQ(DosOpen("Q:\\modes.dat", DOS_OPEN_WRITE, &writer), DOSERR_NONE);
    char byte = 0;
    // The starting value 7 makes it visible that a refused write resets the count to 0.
    uint32_t done = 7;
    EXPECT_EQ(DosWrite(reader, "x", 1, &done), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(DosTruncate(reader, 0), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(DosRead(writer, &byte, 1, &done), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(DosWrite(writer, "X", 1, nullptr), DOSERR_NONE) << "done may be omitted";
    // The reader sees the new byte while the writer is still open, so written data must not wait
    // in a buffer private to one handle until close.
    EXPECT_EQ(DosRead(reader, &byte, 1, nullptr), DOSERR_NONE);
    EXPECT_EQ(byte, 'X') << "both handles see one file";
    DosClose(reader);
    DosClose(writer);

    DOSFILE file = 0;
    EXPECT_EQ(DosOpen("Q:\\modes.dat", 9, &file), DOSERR_INVALID_FUNCTION);
    EXPECT_EQ(DosOpen("Q:\\modes.dat", DOS_OPEN_READ, nullptr), DOSERR_INVALID_FUNCTION);
}

TEST_F(DosFiles, OpenAndEraseReportWhatIsMissing) {
    fs::create_directory(root_ / "Folder");
    // Starts as 5 so that the check for 0 shows a failed open clearing the handle instead of
    // leaving it alone.
    DOSFILE file = 5;
    // A missing last name and a missing folder give different codes, and a folder in place of a
    // file gives access denied. Null and empty names count as a missing path. Open and erase must
    // agree on each.
    const struct {
        const char* dos;
        int16_t error;
    } cases[] = {
        {"Q:\\missing.dat", DOSERR_FILE_NOT_FOUND},
        {"Q:\\nowhere\\missing.dat", DOSERR_PATH_NOT_FOUND},
        {"Q:\\FOLDER", DOSERR_ACCESS_DENIED},
        {"", DOSERR_PATH_NOT_FOUND},
        {nullptr, DOSERR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        const char* name = c.dos ? c.dos : "(null)";
        EXPECT_EQ(DosOpen(c.dos, DOS_OPEN_READWRITE, &file), c.error) << name;
        EXPECT_EQ(file, 0) << name;
        EXPECT_EQ(DosErase(c.dos), c.error) << name;
    }
    EXPECT_EQ(DosCreate("Q:\\nowhere\\new.dat", &file), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosCreate("Q:\\folder", &file), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(DosCreate(nullptr, &file), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosCreate("Q:\\x.dat", nullptr), DOSERR_INVALID_FUNCTION);

    // The file is erased under another spelling, so erase has to find the existing name without
    // regard to case.
    DosClose(Create("Q:\\Gone.dat"));
    EXPECT_EQ(DosErase("Q:\\GONE.DAT"), DOSERR_NONE);
    EXPECT_FALSE(fs::exists(root_ / "Gone.dat"));
    EXPECT_TRUE(fs::is_directory(root_ / "Folder"));
}

TEST_F(DosFiles, ClosedAndInventedHandlesAreInvalid) {
    DOSFILE closed = Create("Q:\\A.DAT", "a");
    ASSERT_EQ(DosClose(closed), DOSERR_NONE);
    DOSFILE other = Create("Q:\\B.DAT", "b");
    // Immediate reuse would let code that still holds the old handle act on the wrong file without
    // an error.
    EXPECT_NE(other, closed) << "a closed handle is not given out again at once";

    char byte;
    uint32_t done;
    int64_t value;
    // Covers a stale handle, zero, a negative one and two far above those in use, so the lookup
    // must check both bounds and whether the entry is open.
    for (DOSFILE bad : {closed, 0, -1, 65535, 1 << 30}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DosRead(bad, &byte, 1, &done), DOSERR_INVALID_HANDLE);
        EXPECT_EQ(DosWrite(bad, "x", 1, &done), DOSERR_INVALID_HANDLE);
        EXPECT_EQ(DosSeek(bad, 0, DOS_SEEK_SET, &value), DOSERR_INVALID_HANDLE);
        EXPECT_EQ(DosFileSize(bad, &value), DOSERR_INVALID_HANDLE);
        EXPECT_EQ(DosTruncate(bad, 0), DOSERR_INVALID_HANDLE);
        EXPECT_EQ(DosFlush(bad), DOSERR_INVALID_HANDLE);
        EXPECT_EQ(DosClose(bad), DOSERR_INVALID_HANDLE);
    }
    EXPECT_EQ(ReadHost(root_ / "A.DAT"), "a") << "the stale handle wrote nothing";
    // The handle is valid here, so the null buffer with a nonzero count is what gets reported.
    EXPECT_EQ(DosRead(other, nullptr, 1, &done), DOSERR_INVALID_FUNCTION);
    DosClose(other);
}

TEST_F(DosFiles, RenameRefusesAnExistingTargetAndReplaceTakesItsPlace) {
    WriteHost(root_ / "old.txt", "old");
    WriteHost(root_ / "new.txt", "new");

    // A refused rename must leave both files as they were, which the two reads confirm.
    EXPECT_EQ(DosRename("Q:\\NEW.TXT", "Q:\\OLD.TXT"), DOSERR_FILE_EXISTS);
    EXPECT_EQ(ReadHost(root_ / "old.txt"), "old");
    EXPECT_EQ(ReadHost(root_ / "new.txt"), "new");

    // The target keeps its own host spelling, old.txt, and takes the source's content, while the
    // source name disappears.
    EXPECT_EQ(DosReplace("Q:\\NEW.TXT", "Q:\\OLD.TXT"), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "old.txt"), "new");
    EXPECT_FALSE(fs::exists(root_ / "new.txt"));

    EXPECT_EQ(DosRename("Q:\\old.txt", "Q:\\Moved.txt"), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "Moved.txt"), "new");
    // Both names resolve to the same file, so the check for an existing target must not count the
    // source itself. The listing then shows one file under the new spelling.
    EXPECT_EQ(DosRename("Q:\\moved.txt", "Q:\\MOVED.TXT"), DOSERR_NONE) << "a change of case only";
    EXPECT_EQ(Names(), std::vector<std::string>{"MOVED.TXT"});

    // A missing source is reported as a missing file, but a missing target folder as a missing
    // path.
    EXPECT_EQ(DosRename("Q:\\missing", "Q:\\x"), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(DosRename("Q:\\MOVED.TXT", "Q:\\nowhere\\x"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosReplace("Q:\\missing", "Q:\\MOVED.TXT"), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(DosRename(nullptr, "Q:\\x"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosReplace("Q:\\MOVED.TXT", ""), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(ReadHost(root_ / "MOVED.TXT"), "new");
}

TEST_F(DosFiles, TheNthWriteFailsOnceAndOnlyIt) {
    DOSFILE file = Create("Q:\\LOG.DAT");
    // The arguments are the operation, which call from now on fails, and how many bytes it falls
    // short. A shortfall of 0 means that the call fails outright.
    PlatformDosInjectFault(DOS_FAULT_WRITE, 3, 0);
    uint32_t done = 99;
    EXPECT_EQ(DosWrite(file, "1", 1, &done), DOSERR_NONE);
    EXPECT_EQ(DosWrite(file, "2", 1, &done), DOSERR_NONE);
    EXPECT_EQ(DosWrite(file, "3", 1, &done), DOSERR_WRITE_FAULT);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(DosWrite(file, "4", 1, &done), DOSERR_NONE) << "a fault fires once";
    DosClose(file);
    // The failed third write neither stored its byte nor moved the position, so "4" follows "2"
    // directly.
    EXPECT_EQ(ReadHost(root_ / "LOG.DAT"), "124");
}

TEST_F(DosFiles, ShortWritesAndReadsTransferLess) {
    DOSFILE file = Create("Q:\\SHORT.DAT");
    uint32_t done = 0;
    // With a shortfall of 3, a write of 10 bytes stores 7 and reports a full disk. The count is
    // therefore meaningful even when the call returns an error.
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 3);
    EXPECT_EQ(DosWrite(file, "0123456789", 10, &done), DOSERR_DISK_FULL);
    EXPECT_EQ(done, 7u);
    int64_t size = 0;
    DosFileSize(file, &size);
    EXPECT_EQ(size, 7);

    // The fault waits for the second read. The first takes "01", the second asks for 5 and gets 1,
    // and the position moves by that 1, so the third read starts at "3". Unlike a short write, a
    // short read returns no error.
    PlatformDosInjectFault(DOS_FAULT_READ, 2, 4);
    char buffer[16] = {};
    DosSeek(file, 0, DOS_SEEK_SET, nullptr);
    EXPECT_EQ(DosRead(file, buffer, 2, &done), DOSERR_NONE);
    EXPECT_EQ(DosRead(file, buffer, 5, &done), DOSERR_NONE);
    EXPECT_EQ(std::string(buffer, done), "2") << "5 asked, 4 short";
    EXPECT_EQ(DosRead(file, buffer, 16, &done), DOSERR_NONE);
    EXPECT_EQ(std::string(buffer, done), "3456");

    PlatformDosInjectFault(DOS_FAULT_READ, 1, 0);
    EXPECT_EQ(DosRead(file, buffer, 1, &done), DOSERR_READ_FAULT);
    PlatformDosInjectFault(DOS_FAULT_FLUSH, 1, 0);
    EXPECT_EQ(DosFlush(file), DOSERR_WRITE_FAULT);
    EXPECT_EQ(DosFlush(file), DOSERR_NONE);

    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    // A call number of 0 disarms the fault for that operation, while PlatformDosClearFaults below
    // drops a pending read fault.
    PlatformDosInjectFault(DOS_FAULT_WRITE, 0, 0);  // switched off again
    EXPECT_EQ(DosWrite(file, "x", 1, &done), DOSERR_NONE);
    PlatformDosInjectFault(DOS_FAULT_READ, 1, 0);
    PlatformDosClearFaults();
    EXPECT_EQ(DosRead(file, buffer, 1, &done), DOSERR_NONE);
    DosClose(file);

    WriteHost(root_ / "a", "a");
    PlatformDosInjectFault(DOS_FAULT_RENAME, 1, 0);
    EXPECT_EQ(DosRename("Q:\\a", "Q:\\b"), DOSERR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(root_ / "a"));
    // The fault is used up and the source was left in place, so the same rename now succeeds.
    EXPECT_EQ(DosRename("Q:\\a", "Q:\\b"), DOSERR_NONE);
}

TEST_F(DosFiles, AtomicWriteReplacesTheWholeFile) {
    // 100000 bytes exceed what a 16-bit count can hold, so the size must be carried in full.
    const std::string data(100000, 'n');
    ASSERT_EQ(DosWriteFileAtomic("Q:\\CATALOG.SC", data.data(), data.size()), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "CATALOG.SC"), data);

    // Replacing a file through a new one would normally give it fresh default permissions. This
    // distinctive set shows that the old ones are carried over.
    fs::permissions(root_ / "CATALOG.SC", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(DosWriteFileAtomic("Q:\\catalog.sc", "short", 5), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "CATALOG.SC"), "short");
    EXPECT_EQ(fs::status(root_ / "CATALOG.SC").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the file keeps its permissions";
    // A null pointer is accepted with length 0 and empties the file; with a nonzero length, as
    // below, it is refused.
    ASSERT_EQ(DosWriteFileAtomic("Q:\\catalog.sc", nullptr, 0), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "CATALOG.SC"), "");
    // A single entry shows that no temporary file remains and that writing as catalog.sc did not
    // change the existing spelling.
    EXPECT_EQ(Names(), std::vector<std::string>{"CATALOG.SC"});

    EXPECT_EQ(DosWriteFileAtomic("Q:\\x", nullptr, 4), DOSERR_INVALID_FUNCTION);
    EXPECT_EQ(DosWriteFileAtomic("Q:\\nowhere\\x", "x", 1), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosWriteFileAtomic(nullptr, "x", 1), DOSERR_PATH_NOT_FOUND);
}

TEST_F(DosFiles, DurableWriteReplacesTheFileInPlaceAndReportsFaults) {
    // The old content is far longer than the 5 new bytes, so a write that forgot to cut the file
    // would leave a visible tail.
    WriteHost(root_ / "J.JNL", std::string(9000, 'o'));
    ASSERT_EQ(DosWriteFileDurable("Q:\\j.jnl", "fresh", 5), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "J.JNL"), "fresh") << "the old bytes are cut away";
    ASSERT_EQ(DosWriteFileDurable("Q:\\NEW.JNL", "made", 4), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "NEW.JNL"), "made");
    const struct {
        int16_t operation;
        uint32_t shortBy;
        int16_t error;
    } cases[] = {
        {DOS_FAULT_WRITE, 0, DOSERR_WRITE_FAULT},
        {DOS_FAULT_WRITE, 2, DOSERR_DISK_FULL},
        {DOS_FAULT_FLUSH, 0, DOSERR_WRITE_FAULT},
    };
    // Only the error codes are checked. The content after a failure is left open, because this
    // call writes into the existing file, unlike the atomic one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        PlatformDosInjectFault(c.operation, 1, c.shortBy);
        EXPECT_EQ(DosWriteFileDurable("Q:\\J.JNL", "whole", 5), c.error);
        // Clears after each case so that a fault the call never reached cannot fire in the next
        // one.
        PlatformDosClearFaults();
    }
    EXPECT_EQ(DosWriteFileDurable("Q:\\x", nullptr, 4), DOSERR_INVALID_FUNCTION);
    EXPECT_EQ(DosWriteFileDurable("Q:\\nowhere\\x", "x", 1), DOSERR_PATH_NOT_FOUND);
    fs::create_directory(root_ / "DIR");
    EXPECT_EQ(DosWriteFileDurable("Q:\\DIR", "x", 1), DOSERR_ACCESS_DENIED);
}

TEST_F(DosFiles, AtomicWriteLeavesTheOldFileOnAnyFailure) {
    const struct {
        int16_t operation;
        uint32_t shortBy;
        int16_t error;
    } cases[] = {
        {DOS_FAULT_WRITE, 0, DOSERR_WRITE_FAULT},
        {DOS_FAULT_WRITE, 10, DOSERR_DISK_FULL},
        {DOS_FAULT_FLUSH, 0, DOSERR_WRITE_FAULT},
        {DOS_FAULT_RENAME, 0, DOSERR_ACCESS_DENIED},
    };
    WriteHost(root_ / "drink.sc", "the old catalog");
    const std::string fresh(5000, 'f');
    // The same old file goes through all the cases, so damage done by one would also show in the
    // next. With a shortfall of 10, even 4990 of the 5000 bytes written must not reach it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        PlatformDosInjectFault(c.operation, 1, c.shortBy);
        EXPECT_EQ(DosWriteFileAtomic("Q:\\DRINK.SC", fresh.data(), fresh.size()), c.error);
        EXPECT_EQ(ReadHost(root_ / "drink.sc"), "the old catalog");
        EXPECT_EQ(Names(), std::vector<std::string>{"drink.sc"}) << "the temporary file is removed";
    }
    // Each fault has fired once by now, so the same call succeeds without clearing, and the file
    // keeps its lower-case name.
    ASSERT_EQ(DosWriteFileAtomic("Q:\\DRINK.SC", fresh.data(), fresh.size()), DOSERR_NONE);
    EXPECT_EQ(ReadHost(root_ / "drink.sc"), fresh);
    EXPECT_EQ(Names(), std::vector<std::string>{"drink.sc"});
}

}  // namespace
