// The schema-definition exports: DB_CREATECATALOG, the DB_DEFINE... calls,
// the conversion policies and DB_WRITECATALOG.
//
// A catalog being defined is listed in its session's catalogs being defined
// and reached through its CatalogHandle; its tables through their
// TableDefHandles. DB_WRITECATALOG ends the definition: the catalog is then
// used by loading the file it wrote.
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <string>

#include "engine/core/catalog.h"
#include "engine/core/catalog_file.h"
#include "engine/core/engine_state.h"
#include "engine/core/export_frame.h"
#include "engine/core/file_layer.h"
#include "engine/core/schema_rules.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

// The TableDefHandle test, for a table of a catalog that is being defined:
// the tables of loaded catalogs are named by text only, and may be shared
// by other sessions, so their handles are refused like any other.
TableDef* CheckTableBeingDefined(UserHandle user, TableDefHandle handle) {
    TableDef* table = FindTableDef(handle);
    if (table) {
        const CatalogRecord* catalog = LockCatalog(table->catalog);
        if (catalog && catalog->ownHandle == catalog->handle) return table;
    }
    if (AppendError(user, kInvalidTableDefHandle)) ReportErrors(user);
    return nullptr;
}

template <class Worker>
bool RunDefinitionExport(UserHandle user, TableDefHandle table, std::string_view displayName,
                         Worker&& worker) noexcept {
    return detail::RunExportOn<TableDef>(&CheckTableBeingDefined, user, table, displayName, worker);
}

CatalogHandle CreateCatalog(SessionRecord& session, const char* name, const char* path) {
    std::string filePath = TextOf(path);
    // 1. An existing file is never overwritten.
    DOSFILE probe = 0;
    if (DosOpen(filePath.c_str(), DOS_OPEN_READ, &probe) == DOSERR_NONE) {
        DosClose(probe);
        AppendError(session, "Catalog file \"" + filePath + "\" already exists.");
        return 0;
    }
    // 2. The record and its name.
    auto created = NewCatalogRecord();
    if (!created.object) {
        AppendError(session, kOutOfMemory);
        return 0;
    }
    CatalogRecord& catalog = *created.object;
    if (!CheckCatalogName(session, name)) {
        DestroyCatalog(created.handle);
        return 0;
    }
    catalog.name = name;
    SetCatalogPath(catalog, filePath);
    // 3. The file, empty until the catalog is written.
    DOSFILE file = 0;
    if (DosCreate(filePath.c_str(), &file) != DOSERR_NONE) {
        AppendError(session, "Error creating catalog file \"" + filePath + "\".");
        DestroyCatalog(created.handle);
        return 0;
    }
    DosClose(file);
    // 4. Listed as being defined.
    if (!session.catalogsBeingDefined.Append(created.handle)) {
        AppendError(session, kOutOfMemory);
        DosErase(filePath.c_str());
        DestroyCatalog(created.handle);
        return 0;
    }
    return created.handle;
}

// Writes the catalog to "<name>.@@@" beside its file, flushed, then renames
// it over the file in one step, so that a crash leaves either the old file
// or the new one.
bool WriteCatalogToDisk(SessionRecord& session, const CatalogRecord& catalog) {
    std::string path = catalog.Path();
    std::string temporary = catalog.directory + catalog.name + ".@@@";
    DOSFILE created = 0;
    if (DosCreate(temporary.c_str(), &created) != DOSERR_NONE) {
        AppendError(session, "Error creating System Catalog (1).");
        return false;
    }
    DosClose(created);
    FileRecord file(temporary);
    if (!file.Open()) {
        DosErase(temporary.c_str());
        AppendError(session, "Error creating System Catalog (1).");
        return false;
    }
    bool written = WriteCatalogFile(session, file, catalog);
    if (written && !file.Flush()) {
        AppendError(session, "Error writing to file - disk error or disk full.");
        written = false;
    }
    file.Close();
    if (!written) {
        DosErase(temporary.c_str());
        return false;
    }
    if (DosReplace(temporary.c_str(), path.c_str()) != DOSERR_NONE) {
        DosErase(temporary.c_str());
        AppendError(session, "Error creating System Catalog (2).");
        return false;
    }
    return true;
}

// Ends a written definition: out of every session's list of catalogs being
// defined, then destroyed.
void EndDefinition(CatalogHandle handle) {
    const HandleList& sessions = Engine().sessions;
    for (uint16_t i = 1; i <= sessions.Count(); ++i)
        if (SessionRecord* session = FindSession(sessions.Get(i)))
            session->catalogsBeingDefined.Delete(session->catalogsBeingDefined.Find(handle));
    DestroyCatalog(handle);
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

CatalogHandle DB_CREATECATALOG(UserHandle user, const char* name, const char* path) {
    CatalogHandle handle = 0;
    RunExport(user, "DB_CreateCatalog", [&](ExportCall& call) {
        handle = CreateCatalog(call.session(), name, path);
        return handle != 0;
    });
    return handle;
}

TableDefHandle DB_DEFINETABLE(UserHandle user, CatalogHandle catalog, const char* name,
                              const char* fileName, const char* indexBaseName, int16_t dataFormat) {
    TableDefHandle handle = 0;
    RunCatalogExport(user, catalog, "DB_DefineTable", [&](ExportCall& call, CatalogRecord& record) {
        TableDef* table =
            DefineTable(call.session(), record, name, fileName, indexBaseName, dataFormat);
        if (table) handle = table->ownHandle;
        return table != nullptr;
    });
    return handle;
}

int16_t DB_DEFINECOLUMN(UserHandle user, TableDefHandle table, const char* name, int16_t type,
                        int16_t width, int16_t decimals, const char* defaultText, int32_t id) {
    return RunDefinitionExport(
        user, table, "DB_DefineColumn", [&](ExportCall& call, TableDef& def) {
            call.CloseSilently();
            return DefineColumn(call.session(), def, name, type, width, decimals, defaultText, id);
        });
}

int16_t DB_DEFINEPK(UserHandle user, TableDefHandle table, const char* keyText) {
    return RunDefinitionExport(user, table, "DB_DefinePK", [&](ExportCall& call, TableDef& def) {
        call.CloseForTable(def.name);
        return DefinePrimaryKey(call.session(), def, keyText);
    });
}

int16_t DB_DEFINEFK(UserHandle user, TableDefHandle table, const char* keyText,
                    const char* referencedTable, int16_t options) {
    return RunDefinitionExport(user, table, "DB_DefineFK", [&](ExportCall& call, TableDef& def) {
        call.CloseForTable(def.name);
        return DefineForeignKey(call.session(), def, keyText, referencedTable, options);
    });
}

int16_t DB_DEFINEINDEX(UserHandle user, TableDefHandle table, const char* keyText) {
    return RunDefinitionExport(user, table, "DB_DefineIndex", [&](ExportCall& call, TableDef& def) {
        call.CloseForTable(def.name);
        return DefineIndex(call.session(), def, keyText);
    });
}

int16_t DB_SETCHARACTEROVERFLOWS(UserHandle user, TableDefHandle table, int16_t policy) {
    return RunDefinitionExport(user, table, "DB_SetCharacterOverflows",
                               [&](ExportCall& call, TableDef& def) {
                                   return SetCharacterOverflows(call.session(), def, policy);
                               });
}

// The refusal of these two is their whole message.
int16_t DB_SETNUMERICOVERFLOWS(UserHandle user, TableDefHandle table, int16_t policy) {
    return RunDefinitionExport(user, table, "DB_SetNumericOverflows",
                               [&](ExportCall& call, TableDef& def) {
                                   call.CloseSilently();
                                   return SetNumericOverflows(call.session(), def, policy);
                               });
}

int16_t DB_SETCONVERSIONERRORS(UserHandle user, TableDefHandle table, int16_t policy) {
    return RunDefinitionExport(user, table, "DB_SetConversionErrors",
                               [&](ExportCall& call, TableDef& def) {
                                   call.CloseSilently();
                                   return SetConversionErrors(call.session(), def, policy);
                               });
}

int16_t DB_WRITECATALOG(UserHandle user, CatalogHandle catalog) {
    return RunCatalogExport(
        user, catalog, "DB_WriteCatalog", [&](ExportCall& call, CatalogRecord& record) {
            SessionRecord& session = call.session();
            if (!CheckCatalogForWriting(session, record) || !WriteCatalogToDisk(session, record))
                return false;
            EndDefinition(catalog);
            return true;
        });
}

}  // extern "C"
