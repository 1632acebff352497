// The catalog exports: DB_LOADCATALOG, DB_OPENCATALOG, DB_CLOSECATALOG,
// DB_UNLOADCATALOG and the table and index paths.
//
// Catalog lifecycle: (file) -> loaded (listed by one or more sessions) ->
// open (data files checked; the flag is shared) -> unloaded (out of the
// session's list; destroyed when no session lists it). Paths can be set only
// between load and open.
#include <vn/vnrdbms.h>

#include <string>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/catalog_file.h"
#include "engine/core/catalog_open.h"
#include "engine/core/engine_state.h"
#include "engine/core/export_frame.h"
#include "engine/core/file_layer.h"
#include "engine/core/hourglass_cursor.h"
#include "engine/core/names.h"
#include "engine/core/schema_rules.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

// A null pointer from the application becomes an empty string here, because building a std::string
// from null is undefined. Code that must tell a null name from an empty one has to test the raw
// pointer, as LoadCatalog does.
std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

// Walks the engine's session list, skipping self and any handle that FindSession no longer
// resolves. Positions are 1-based, so a Find result of 0 means the catalog is not in that
// session's list.
bool ListedByAnotherSession(CatalogHandle catalog, UserHandle self) {
    const HandleList& sessions = Engine().sessions;
    for (uint16_t i = 1; i <= sessions.Count(); ++i) {
        UserHandle user = sessions.Get(i);
        if (user == self) continue;
        SessionRecord* other = FindSession(user);
        if (other && other->loadedCatalogs.Find(catalog) != 0) return true;
    }
    return false;
}

// Either shares a record that is already in memory or builds a new one from the file. A new record
// enters the session's list only after the whole file has been read, so other sessions cannot find
// a half-read catalog by name.
bool LoadCatalog(SessionRecord& session, const char* name, const char* path) {
    // 1. A file to read.
    if (text::IsEmpty(path)) {
        AppendError(session, "Attempt to load a catalog without supplying the catalog file name.");
        return false;
    }
    std::string catalogName = TextOf(name);
    std::string filePath(path);
    // 2. Loaded already: shared with the other session, or refused.
    if (name) {
        // The search covers all sessions, not just this one. When it finds a catalog, the path
        // argument is neither opened nor compared: the caller gets the definitions already in
        // memory, whatever file they came from.
        if (CatalogHandle loaded = FindLoadedCatalog(catalogName)) {
            if (session.loadedCatalogs.Find(loaded) != 0) {
                AppendError(session, "Catalog \"" + catalogName + "\" is already loaded.");
                return false;
            }
            // This list entry is what keeps the shared record alive: UnloadCatalog in the other
            // session looks for it before destroying anything.
            if (!session.loadedCatalogs.Append(loaded)) {
                AppendError(session, kOutOfMemory);
                return false;
            }
            return true;
        }
    }
    // 3. A new record.
    auto created = NewCatalogRecord();
    if (!created.object) {
        AppendError(session, kOutOfMemory);
        return false;
    }
    CatalogRecord& catalog = *created.object;
    catalog.ownHandle = 0;  // a loaded catalog is named by text only
    // The raw pointer is passed, so the check sees null as null and not as an empty name. The
    // record exists by now and no list holds it, so from here on each failure must destroy it.
    if (!CheckCatalogName(session, name)) {
        DestroyCatalog(created.handle);
        return false;
    }
    // The name must be set before the file is read, since ReadCatalogFile compares it with the
    // name in the file header and refuses a mismatch.
    catalog.name = catalogName;
    SetCatalogPath(catalog, filePath);
    // 4. The file.
    bool ok = false;
    // If no file record can be made, ok stays false and the new catalog is destroyed below.
    if (FileRecordPtr file = MakeFileRecord(session, filePath)) {
        if (!file->Open()) {
            AppendError(session, "Cannot find system catalog \"" + catalogName + "\" in file \"" +
                                     filePath + "\".");
        } else {
            ok = ReadCatalogFile(session, *file, catalog, filePath);
            file->Close();
        }
    }
    // If the append fails, no session would list the record and nothing could ever unload it, so
    // this counts as a failed load.
    if (ok && !session.loadedCatalogs.Append(created.handle)) {
        AppendError(session, kOutOfMemory);
        ok = false;
    }
    // Also frees the tables that were listed in the record before a later entry failed.
    if (!ok) DestroyCatalog(created.handle);
    return ok;
}

bool OpenLoadedCatalog(SessionRecord& session, const char* name) {
    std::string catalogName = TextOf(name);
    CatalogHandle handle = FindLoadedCatalog(catalogName);
    // The lookup gives 0 when no session has loaded the name, and LockCatalog turns that into
    // null, so one test covers both.
    CatalogRecord* catalog = LockCatalog(handle);
    if (!catalog) {
        AppendError(session, "Catalog \"" + catalogName + "\" has not been loaded.");
        return false;
    }
    if (catalog->open) {
        // An open catalog is refused only if this session does not list it and its sessionCode is
        // 0. In the other cases the call succeeds without running OpenCatalog again.
        if (session.loadedCatalogs.Find(handle) == 0 && session.sessionCode == 0) {
            AppendError(session, "Catalog \"" + catalogName +
                                     "\" is already open and in use by another user.");
            return false;
        }
        return true;
    }
    return OpenCatalog(session, *catalog);
}

// Only validates the request. Since the open flag is left set, closing the same catalog twice
// succeeds both times.
bool CloseCatalog(SessionRecord& session, const char* name) {
    std::string catalogName = TextOf(name);
    CatalogRecord* catalog = LockCatalog(FindLoadedCatalog(catalogName));
    if (!catalog) {
        AppendError(session, "Catalog \"" + catalogName + "\" has not been loaded.");
        return false;
    }
    if (!catalog->open) {
        AppendError(session, "Catalog \"" + catalogName + "\" is not open.");
        return false;
    }
    // The definitions stay in memory and the catalog stays open: tables
    // are closed one by one, and catalogs go with DB_UNLOADCATALOG.
    return true;
}

// Drops the catalog from this session and destroys it when that was the last listing. If sessions
// A and B both list it, A's call only shortens A's list, and B's later call frees the record.
bool UnloadCatalog(SessionRecord& session, const char* name) {
    std::string catalogName = TextOf(name);
    CatalogHandle handle = FindLoadedCatalog(catalogName);
    if (!LockCatalog(handle)) {
        AppendError(session, "Catalog \"" + catalogName + "\" does not exist or is not open.");
        return false;
    }
    // This session's own catalog of that name, if it lists one.
    for (uint16_t i = 1; i <= session.loadedCatalogs.Count(); ++i) {
        // FindLoadedCatalog returns the first match in any session, which need not be the record
        // listed here, so an entry of this session's own takes precedence.
        CatalogRecord* own = LockCatalog(session.loadedCatalogs.Get(i));
        if (own && SameName(own->name, catalogName)) {
            handle = session.loadedCatalogs.Get(i);
            break;
        }
    }
    // Find supplies the 1-based position that Delete takes. The entry goes before the record is
    // destroyed, so the list never holds a freed handle.
    session.loadedCatalogs.Delete(session.loadedCatalogs.Find(handle));
    if (!ListedByAnotherSession(handle, session.ownHandle)) DestroyCatalog(handle);
    return true;
}

// ---- Paths -----------------------------------------------------------------

enum class PathKind { Table, Index };

// "C:\DATA" becomes "C:\DATA\", and a path already ending in a backslash is unchanged. The
// separator must be added here because IndexDirectory adds none. An empty or null directory
// becomes "\", so it selects the root of the current drive and does not clear the path.
std::string WithSeparator(std::string directory) {
    if (directory.empty() || directory.back() != '\\') directory += '\\';
    return directory;
}

// `name` is the table's name as the caller gave it.
bool SetPathOf(SessionRecord& session, TableDef& table, std::string_view name, PathKind kind,
               const std::string& directory) {
    if (table.IsDerived()) {
        AppendError(session, "Table \"" + std::string(name) +
                                 "\" - you are not allowed to set a path for a derived table.");
        return false;
    }
    (kind == PathKind::Table ? table.tablePath : table.indexPath) = WithSeparator(directory);
    return true;
}

bool SetPath(SessionRecord& session, const char* tableName, const char* directory, PathKind kind) {
    std::string name = TextOf(tableName);
    // Searches only catalogs that are not open yet, which is how the rule that paths come before
    // opening is enforced for a single table.
    TableDef* table = FindTableDefNotOpened(name);
    if (!table) {
        // The second lookup changes no outcome; it only picks the message that tells a table
        // opened too early from an unknown one.
        if (FindOpenTableDef(name))
            AppendError(session, "Table \"" + name + "\" - " +
                                     (kind == PathKind::Table ? "table" : "index") +
                                     " paths should be set before the catalog is opened.");
        else
            AppendError(session,
                        "The table \"" + name + "\" does not exist in any loaded catalog.");
        return false;
    }
    return SetPathOf(session, *table, name, kind, TextOf(directory));
}

// Each table of the catalog in turn, stopping at the first that refuses.
bool SetPathAll(SessionRecord& session, const char* catalogName, const char* directory,
                PathKind kind) {
    std::string name = TextOf(catalogName);
    CatalogRecord* catalog = LockCatalog(FindLoadedCatalog(name));
    if (!catalog) {
        AppendError(session, "The catalog \"" + name + "\" has not been loaded.");
        return false;
    }
    if (catalog->open) {
        AppendError(session, "Catalog \"" + name +
                                 "\" - paths must be set after the catalog has been loaded and "
                                 "before the catalog has been opened.");
        return false;
    }
    std::string path = TextOf(directory);
    // Paths already set are kept when a later table refuses. With a base, a derived and another
    // base table in that order, the first gets the new path, the second fails the call, and the
    // third keeps its old path.
    for (uint16_t i = 1; i <= catalog->tables.Count(); ++i) {
        TableDef* table = catalog->TableAt(i);
        if (table && !SetPathOf(session, *table, table->name, kind, path)) return false;
    }
    return true;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_LOADCATALOG(UserHandle user, const char* name, const char* path) {
    return RunExport(user, "DB_LoadCatalog", [&](ExportCall& call) {
        // This local lives until LoadCatalog has returned, so it spans the reading of the file.
        HourglassCursor hourglass;
        call.CloseSilently();
        return LoadCatalog(call.session(), name, path);
    });
}

int16_t DB_OPENCATALOG(UserHandle user, const char* name) {
    return RunExport(user, "DB_OpenCatalog",
                     [&](ExportCall& call) { return OpenLoadedCatalog(call.session(), name); });
}

int16_t DB_CLOSECATALOG(UserHandle user, const char* name) {
    return RunExport(user, "DB_CloseCatalog",
                     [&](ExportCall& call) { return CloseCatalog(call.session(), name); });
}

int16_t DB_UNLOADCATALOG(UserHandle user, const char* name) {
    return RunExport(user, "DB_UnloadCatalog",
                     [&](ExportCall& call) { return UnloadCatalog(call.session(), name); });
}

// Index files follow the table path too, as long as the table has no index path of its own.
int16_t DB_SETTABLEPATH(UserHandle user, const char* table, const char* directory) {
    return RunExport(user, "DB_SetTablePath", [&](ExportCall& call) {
        return SetPath(call.session(), table, directory, PathKind::Table);
    });
}

int16_t DB_SETTABLEPATHALL(UserHandle user, const char* catalog, const char* directory) {
    return RunExport(user, "DB_SetTablePathAll", [&](ExportCall& call) {
        return SetPathAll(call.session(), catalog, directory, PathKind::Table);
    });
}

// Takes precedence over the table path for index files and leaves the data file's location alone.
// The two paths are separate fields, so they can be set in either order.
int16_t DB_SETINDEXPATH(UserHandle user, const char* table, const char* directory) {
    return RunExport(user, "DB_SetIndexPath", [&](ExportCall& call) {
        return SetPath(call.session(), table, directory, PathKind::Index);
    });
}

int16_t DB_SETINDEXPATHALL(UserHandle user, const char* catalog, const char* directory) {
    return RunExport(user, "DB_SetIndexPathAll", [&](ExportCall& call) {
        return SetPathAll(call.session(), catalog, directory, PathKind::Index);
    });
}

}  // extern "C"
