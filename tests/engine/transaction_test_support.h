// Shared helpers of the transaction, journal and table-file tests: a scratch
// folder (its host paths are DOS paths too, drive C mapping to the host
// root), whole-file reads and writes, and a fixture with one session whose
// messages pile up in its error text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/query/journal.h"
#include "engine/query/journal_format.h"
#include "engine/query/pending_writes.h"
#include "engine_test_support.h"

namespace vn::engine::testing {

namespace fs = std::filesystem;

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TransactionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlatformDosClearFaults();
        ForgetJournalChecks();
        std::string pattern = (fs::temp_directory_path() / "vn_tx_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = fs::canonical(pattern).string();
        user_ = Start("TXN");
        DB_ENABLEERRORHANDLING(user_, 0);
    }

    void TearDown() override {
        PlatformDosClearFaults();
        SetPendingWriteLimit(0);
        SetCommitStageHook(nullptr);
        ForgetJournalChecks();
        EngineTest::TearDown();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    UserHandle user() const { return user_; }
    SessionRecord& S() { return Session(user_); }
    const std::string& Folder() const { return folder_; }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
    std::string JournalIn(const std::string& directory) const {
        return directory + "/" + std::string(kJournalFileName);
    }

    // A file of the folder holding the bytes.
    std::string MakeFile(const std::string& name, const std::string& bytes) {
        std::string path = PathOf(name);
        WriteHostFile(path, bytes);
        return path;
    }

    // The session's error text, then cleared.
    std::string TakeErrors(UserHandle u = 0) {
        SessionRecord& s = Session(u ? u : user_);
        std::string text = s.errorText;
        ClearErrorsOf(s);
        return text;
    }

    static void ClearErrorsOf(SessionRecord& s) {
        s.errorText.clear();
        s.messageCount = 0;
    }

    // Writes through a fresh record of the file, as the session's own code
    // would: opened, written, released.
    bool WriteThrough(UserHandle u, const std::string& path, int64_t position,
                      const std::string& bytes) {
        SessionRecord& s = Session(u);
        FileRecordPtr file = MakeFileRecord(s, path);
        if (!file) return false;
        file->Open();
        bool ok = file->WriteAt(s, position, bytes.data(), static_cast<uint32_t>(bytes.size()));
        ReleaseFileRecord(s, file);
        return ok;
    }

    // What the session reads of the file: count bytes from position.
    std::string ReadThrough(UserHandle u, const std::string& path, int64_t position,
                            uint32_t count) {
        SessionRecord& s = Session(u);
        FileRecordPtr file = MakeFileRecord(s, path);
        std::string bytes(count, '\0');
        if (!file) return bytes;
        file->Open();
        file->ReadAt(s, position, bytes.data(), count);
        ReleaseFileRecord(s, file);
        return bytes;
    }

    int64_t SizeThrough(UserHandle u, const std::string& path) {
        SessionRecord& s = Session(u);
        FileRecordPtr file = MakeFileRecord(s, path);
        file->Open();
        int64_t size = file->Size(s);
        ReleaseFileRecord(s, file);
        return size;
    }

private:
    std::string folder_;
    UserHandle user_ = 0;
};

}  // namespace vn::engine::testing
