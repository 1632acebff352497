// What the engine's fuzz targets share: a scratch folder reached by DOS
// paths, a session whose messages only pile up, catalogs defined from tables
// described as data, and data files written by hand before a catalog opens.
// A set-up step that fails aborts the run: the target would test nothing.
#pragma once

#include <stdlib.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"

namespace vn::fuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

// A new folder "<stem>_XXXXXX" in the temporary directory, as a host path
// without links.
inline std::string ScratchFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
    Require(mkdtemp(pattern.data()) != nullptr);
    return std::filesystem::canonical(pattern).string();
}

// The DOS path of a host path: drive C: maps onto the host's root.
inline std::string DosPath(const std::string& hostPath) {
    std::string dos = "C:" + hostPath;
    for (char& c : dos)
        if (c == '/') c = '\\';
    return dos;
}

// The input as a host file of its own; false when it cannot be written.
inline bool WriteHostFile(const std::string& hostPath, const uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

inline int SilentBox(HWND, const char*, const char*, UINT) { return IDOK; }

// A session with error handling off, so that messages only pile up (and go
// with DB_CLEARWARNINGS); any message box is answered with OK at once.
inline UserHandle QuietSession() {
    PlatformSetMessageBoxResponder(&SilentBox);
    const UserHandle user = DB_INIT("Fuzz", 0);
    Require(user != 0);
    DB_ENABLEERRORHANDLING(user, 0);
    return user;
}

struct FuzzColumn {
    const char* name;
    int16_t type;  // DB_CHARACTER ...
    int16_t width;
    int16_t decimals;
    const char* defaultText;
};

struct FuzzForeignKey {
    const char* key;
    const char* references;
    int16_t options;
};

// A base table in the engine's own format: data file <stem>.dat, index
// files <stem>.<n>; the columns take the Ids 1, 2, ... in their order.
struct FuzzTable {
    const char* name;
    const char* stem;
    std::vector<FuzzColumn> columns;
    const char* primaryKey;
    std::vector<FuzzForeignKey> foreignKeys = {};
    std::vector<const char*> indexes = {};
};

// Creates the catalog file's definition with the tables (not written yet).
inline CatalogHandle DefineCatalog(UserHandle user, const char* name, const std::string& dosPath,
                                   const std::vector<FuzzTable>& tables) {
    const CatalogHandle catalog = DB_CREATECATALOG(user, name, dosPath.c_str());
    Require(catalog != 0);
    for (const FuzzTable& table : tables) {
        const std::string file = std::string(table.stem) + ".dat";
        const TableDefHandle t =
            DB_DEFINETABLE(user, catalog, table.name, file.c_str(), table.stem, DB_FORMAT_VORN);
        Require(t != 0);
        int32_t id = 0;
        for (const FuzzColumn& c : table.columns)
            Require(DB_DEFINECOLUMN(user, t, c.name, c.type, c.width, c.decimals, c.defaultText,
                                    ++id) == 1);
        Require(DB_DEFINEPK(user, t, table.primaryKey) == 1);
        for (const FuzzForeignKey& fk : table.foreignKeys)
            Require(DB_DEFINEFK(user, t, fk.key, fk.references, fk.options) == 1);
        for (const char* index : table.indexes) Require(DB_DEFINEINDEX(user, t, index) == 1);
    }
    return catalog;
}

// The catalog defined, written, loaded and opened.
inline void OpenNewCatalog(UserHandle user, const char* name, const std::string& dosPath,
                           const std::vector<FuzzTable>& tables) {
    const CatalogHandle catalog = DefineCatalog(user, name, dosPath, tables);
    Require(DB_WRITECATALOG(user, catalog) == 1);
    Require(DB_LOADCATALOG(user, name, dosPath.c_str()) == 1);
    Require(DB_OPENCATALOG(user, name) == 1);
}

// What an importing target works on: a session with the catalog "FUZZ" of
// the one table, open on a cursor, and the host path of the file that takes
// each input, in a scratch folder of its own.
struct ImportTarget {
    UserHandle user = 0;
    TableHandle table = 0;
    std::string input;

    ImportTarget(const std::string& folderStem, const char* inputName, const FuzzTable& into) {
        const std::string folder = ScratchFolder(folderStem);
        input = folder + "/" + inputName;
        user = QuietSession();
        OpenNewCatalog(user, "FUZZ", DosPath(folder + "/fuzz.sc"), {into});
        table = DB_OPENTABLE(user, into.name);
        Require(table != 0);
    }
};

// A table's data file made afresh holding the rows, each as stored (status
// byte and every field). For a loaded catalog that is not open yet: its open
// then builds the index files from the rows.
inline void WriteDataFile(UserHandle user, const char* table, const std::vector<std::string>& rows) {
    using namespace vn::engine;
    SessionRecord* session = FindSession(user);
    Require(session != nullptr);
    TableDef* def = FindOpenTableDef(table);
    if (!def) def = FindTableDefNotOpened(table);
    Require(def != nullptr);
    Require(CreateEmptyTableFile(*session, *def, DataFilePath(*def)));
    FileRecordPtr file = MakeFileRecord(*session, DataFilePath(*def));
    Require(file && file->Open());
    for (const std::string& row : rows)
        Require(file->WriteAt(*session, file->Size(*session), row.data(),
                              static_cast<uint32_t>(row.size())));
    file->Close();
}

}  // namespace vn::fuzz
