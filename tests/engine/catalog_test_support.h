// Shared helpers of the catalog and schema tests: a scratch folder reached
// by DOS paths, byte files, the error text of a session, the standard
// catalog "BAR" defined through the API, table definitions by name, and data
// files written by hand.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <vn/vnrdbms.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine_test_support.h"

namespace vn::engine::testing {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return bytes;
}

inline void PutLe16(Bytes& bytes, std::size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(Bytes& bytes, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The DOS path of a host path, from the root of drive C (which maps to the
// host root).
inline std::string DosPathOf(const fs::path& host) {
    std::string dos = host.string();
    for (char& c : dos)
        if (c == '/') c = '\\';
    return "C:" + dos;
}

// The definition of the table of that name in a loaded catalog, opened or
// not; null when there is none.
inline TableDef* FindAnyTableDef(std::string_view name) {
    TableDef* def = FindTableDefNotOpened(name);
    return def ? def : FindOpenTableDef(name);
}

// A fresh host folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "vn_catalog_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Path() const { return path_; }
    fs::path Host(const std::string& name) const { return path_ / name; }
    // The folder as a DOS path from the root of drive C (which maps to the
    // host root), ending in "\".
    std::string Dos() const { return DosPathOf(path_) + "\\"; }
    std::string Dos(const std::string& name) const { return Dos() + name; }

private:
    fs::path path_;
};

// A session with error handling off, so that messages pile up in its error
// text, and a scratch folder.
class CatalogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_FALSE(folder_.Path().empty());
        user_ = Start("Tester");
        DB_ENABLEERRORHANDLING(user_, 0);
    }

    UserHandle user() const { return user_; }
    const ScratchFolder& folder() const { return folder_; }

    // The error text of the session, then cleared.
    std::string TakeErrors(UserHandle user) {
        std::string text = Session(user).errorText;
        DB_CLEARWARNINGS(user);
        return text;
    }
    std::string TakeErrors() { return TakeErrors(user_); }

    // The standard catalog "BAR" at `path`, written: a base table "Drink"
    // with a column of every kind (defaults, policies 2, 2, 1), a two-column
    // primary key, a two-column foreign key allowing nulls to "Glass", and a
    // user index; and the table "Glass" that it references.
    bool WriteStandardCatalog(const std::string& path) {
        CatalogHandle catalog = DB_CREATECATALOG(user_, "BAR", path.c_str());
        if (!catalog) return false;
        TableDefHandle drink = DB_DEFINETABLE(user_, catalog, "Drink", "drink.dat", "drink", 1);
        bool ok = drink != 0;
        ok = ok && DB_DEFINECOLUMN(user_, drink, "Name", 1, 30, 0, "none", 1);
        ok = ok && DB_DEFINECOLUMN(user_, drink, "Price", 2, 6, 2, "0", 2);
        ok = ok && DB_DEFINECOLUMN(user_, drink, "Made", 3, 0, 0, "19900101", 3);
        ok = ok && DB_DEFINECOLUMN(user_, drink, "Num", 4, 5, 0, "ignored", 4);
        ok = ok && DB_DEFINECOLUMN(user_, drink, "Glass", 1, 10, 0, "", 5);
        ok = ok && DB_DEFINECOLUMN(user_, drink, "Shelf", 2, 3, 0, nullptr, 6);
        ok = ok && DB_DEFINEPK(user_, drink, "Name + Num");
        ok = ok && DB_DEFINEFK(user_, drink, " Glass+Shelf ", "Glass", DB_FK_NULLS_ALLOWED);
        ok = ok && DB_DEFINEINDEX(user_, drink, "Price");
        ok = ok && DB_SETCHARACTEROVERFLOWS(user_, drink, 2);
        ok = ok && DB_SETNUMERICOVERFLOWS(user_, drink, 2);
        TableDefHandle glass = DB_DEFINETABLE(user_, catalog, "Glass", "glass.dat", "glass", 1);
        ok = ok && glass != 0;
        ok = ok && DB_DEFINECOLUMN(user_, glass, "Glass", 1, 10, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(user_, glass, "Shelf", 2, 3, 0, "", 2);
        ok = ok && DB_DEFINEPK(user_, glass, "Glass + Shelf");
        ok = ok && DB_WRITECATALOG(user_, catalog);
        return ok;
    }

    // Whether the engine finds a file at the DOS path.
    bool FileThere(const std::string& dosPath) {
        FileRecordPtr file = MakeFileRecord(Session(user_), dosPath);
        const bool there = file && file->Open();
        if (file) file->Close();
        return there;
    }

    // Appends rows as stored (status byte and every field; a row whose
    // status byte is "*" is deleted) to the table's data file, and counts
    // the deleted ones in its header.
    void AppendStoredRows(TableDef& def, const std::vector<std::string>& rows) {
        SessionRecord& s = Session(user_);
        FileRecordPtr file = MakeFileRecord(s, DataFilePath(def));
        ASSERT_TRUE(file && file->Open());
        TableHeader header = TableHeader::Decode(def.headerImage);
        for (const std::string& row : rows) {
            ASSERT_TRUE(file->WriteAt(s, file->Size(s), row.data(), static_cast<uint32_t>(row.size())))
                << TakeErrors();
            if (!row.empty() && row[0] == '*') ++header.deletedCount;
        }
        file->Close();
        header.EncodeInto(def.headerImage);
        ASSERT_TRUE(WriteTableHeader(s, def)) << TakeErrors();
    }

private:
    ScratchFolder folder_;
    UserHandle user_ = 0;
};

}  // namespace vn::engine::testing
