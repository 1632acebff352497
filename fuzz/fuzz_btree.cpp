// An index file from the input, opened and then searched, added to and
// deleted from as the remaining bytes say. Nothing may crash or hang; finds
// and deletes never change the file's size; an add grows it by at most one
// page per level of its path plus a new root; nothing before the page area
// but the 23-byte header is ever written.
//
// Input: flags byte (bit 0 unique, bit 1 key columns from the input rather
// than from the file's own header), two width bytes, a 16-bit little-endian
// length and that many bytes of index file, then operations: a kind byte,
// a length byte and that many key bytes each.
#include <unistd.h>
#include <vn/vnrdbms.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/storage/btree.h"

namespace {

using namespace vn::engine;

struct Setting {
    std::string folder;
    SessionRecord* session = nullptr;
};

Setting& Set() {
    static Setting setting = [] {
        Setting s;
        std::string pattern = (std::filesystem::temp_directory_path() / "vn_fuzz_btree_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        s.folder = pattern;
        UserHandle user = DB_INIT("FUZZ", 0);
        s.session = FindSession(user);
        if (!s.session) std::abort();
        s.session->errorHandlingEnabled = false;
        return s;
    }();
    return setting;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    Setting& setting = Set();
    SessionRecord& session = *setting.session;
    const uint8_t flags = data[0];
    const std::size_t imageLength = std::min<std::size_t>(data[3] | (data[4] << 8), size - 5);
    const std::string image(reinterpret_cast<const char*>(data) + 5, imageLength);
    const uint8_t* ops = data + 5 + imageLength;
    const uint8_t* end = data + size;

    const std::string path = setting.folder + "/FUZZ.001";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << image;

    Btree tree;
    tree.unique = flags & 1;
    if (flags & 2 || image.size() < 23) {
        tree.keyColumns.push_back({"T.A", static_cast<uint16_t>(1 + data[1] % 64)});
        if (data[2] & 1) tree.keyColumns.push_back({"T.B", static_cast<uint16_t>(1 + data[2] % 32)});
    } else {
        // Columns that fit the header, so that most inputs open.
        unsigned columns = 1 + (static_cast<uint8_t>(image[22]) + 255) % 4;
        int width = static_cast<uint8_t>(image[5]) - (tree.unique ? 0 : 4);
        if (width < static_cast<int>(columns)) width = columns;
        for (unsigned c = 0; c < columns; ++c) {
            int share = c + 1 < columns ? width / columns : width - (width / columns) * (columns - 1);
            tree.keyColumns.push_back({"T.C" + std::to_string(c), static_cast<uint16_t>(share)});
        }
    }

    if (OpenBtreeFile(session, path, tree, 3)) {
        FileRecordPtr file = MakeFileRecord(session, path);
        if (!file || !file->Open()) std::abort();
        const std::size_t areaStart = tree.header.columnAreaSize;
        const std::string before = ReadAll(path);
        const std::string names = before.substr(std::min<std::size_t>(23, before.size()),
                                                areaStart > 23 ? areaStart - 23 : 0);
        static const char* kActions[] = {"=", ">=", ">", "<", "<=", ":=", "?"};
        for (int count = 0; ops + 2 <= end && count < 48; ++count) {
            const uint8_t kind = ops[0];
            const std::size_t keyLength = std::min<std::size_t>(ops[1] % 40, end - ops - 2);
            std::string key(reinterpret_cast<const char*>(ops) + 2, keyLength);
            ops += 2 + keyLength;

            const int64_t sizeBefore = file->Size(session);
            bool grew = false;
            switch (kind % 3) {
            case 0: {
                FindResult result;
                FindKey(session, *file, tree, kActions[(kind / 3) % 7], key, result);
                if (result.rowRefs.size() > kBtreeMaxRowRefs) __builtin_trap();
                break;
            }
            case 1: {
                const uint32_t refs[1] = {kind * 977u};
                AddKey(session, *file, tree, key, refs);
                grew = true;
                break;
            }
            default:
                DeleteKey(session, *file, tree, key);
                break;
            }
            const int64_t sizeAfter = file->Size(session);
            if (!grew && sizeAfter != sizeBefore) __builtin_trap();
            if (grew) {
                const int64_t page = tree.header.pageSize;
                const int64_t pagesBefore = (std::max<int64_t>(sizeBefore - areaStart, 0) + page - 1) / page;
                // One page per level of the path searched, and a new root.
                const int64_t added = static_cast<int64_t>(tree.pageStack.Size()) + 1;
                const int64_t limit = areaStart + (pagesBefore + added) * page;
                if (sizeAfter > limit) __builtin_trap();
            }
            ClearErrors(session);
        }
        file->Close();
        const std::string after = ReadAll(path);
        if (after.size() < before.size() ||
            after.compare(std::min<std::size_t>(23, after.size()), names.size(), names) != 0)
            __builtin_trap();
    }
    ClearErrors(session);
    return 0;
}
