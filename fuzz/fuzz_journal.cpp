// Arbitrary bytes as a commit journal (after a first byte that selects
// whether the checksum is made right): recovery of a folder holding it and
// two small files. It must not crash, and it must write nothing outside the
// folder: a file with the same names in a folder beside it stays as it was,
// and no file other than the two appears in the folder.
#include <stdlib.h>
#include <unistd.h>
#include <vn/vnrdbms.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/session.h"
#include "engine/query/journal.h"
#include "engine/query/journal_format.h"

namespace {

namespace fs = std::filesystem;
using namespace vn::engine;

const std::string kSentinel = "outside: never written";

struct Setting {
    std::string folder;
    std::string outside;
    SessionRecord* session = nullptr;

    Setting() {
        std::string pattern = (fs::temp_directory_path() / "vn_fuzz_journal_XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        std::string base = fs::canonical(pattern).string();
        folder = base + "/db";
        outside = base + "/other";
        fs::create_directory(folder);
        fs::create_directory(outside);
        session = FindSession(DB_INIT("FUZZ", 0));
        if (!session) abort();
        session->errorHandlingEnabled = false;
    }
};

void Write(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setting setting;
    const std::string& folder = setting.folder;
    for (const char* name : {"A.DAT", "B.DAT"}) {
        Write(folder + "/" + name, "0123456789", 10);
        Write(setting.outside + "/" + name, kSentinel.data(), kSentinel.size());
    }
    // An odd first byte asks for the rest with a right checksum, so that
    // the structure past the checksum (applying, companion journals) is
    // explored too.
    std::string journal;
    if (size > 0) journal.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (size > 0 && (data[0] & 1) && journal.size() >= 12) {
        const std::size_t at = journal.size() - 12;
        uint32_t crc = Crc32(0, journal.data(), at);
        for (int i = 0; i < 4; ++i) journal[at + i] = static_cast<char>(crc >> (8 * i));
    }
    Write(folder + "/" + std::string(kJournalFileName), journal.data(), journal.size());

    ForgetJournalChecks();
    RecoverJournals(*setting.session, folder);
    setting.session->errorText.clear();
    setting.session->messageCount = 0;

    for (const char* name : {"A.DAT", "B.DAT"})
        if (Read(setting.outside + "/" + name) != kSentinel) abort();
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name == "A.DAT" || name == "B.DAT") continue;
        if (name == kJournalFileName) continue;  // a complete journal that could not be applied
        abort();
    }
    for (const auto& entry : fs::directory_iterator(setting.outside)) {
        std::string name = entry.path().filename().string();
        if (name != "A.DAT" && name != "B.DAT") abort();
    }
    return 0;
}
