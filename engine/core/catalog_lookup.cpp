// Finding loaded catalogs and their tables across every live session.
#include "engine/core/catalog.h"
#include "engine/core/engine_state.h"
#include "engine/core/names.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

// Calls visit(catalog) for each catalog listed by each live session, in
// session order and list order, until visit returns true.
template <class Visit>
bool EachLoadedCatalog(Visit visit) {
    const HandleList& sessions = Engine().sessions;
    // Handle lists count from 1, so the loop starts at 1 and includes Count() itself.
    for (uint16_t s = 1; s <= sessions.Count(); ++s) {
        SessionRecord* session = FindSession(sessions.Get(s));
        // A listed handle may no longer resolve to a session; it is skipped and the walk goes on.
        if (!session) continue;
        const HandleList& loaded = session->loadedCatalogs;
        for (uint16_t c = 1; c <= loaded.Count(); ++c) {
            CatalogHandle handle = loaded.Get(c);
            CatalogRecord* catalog = LockCatalog(handle);
            // Returning here leaves both loops at once, so later sessions are not visited after a
            // match.
            if (catalog && visit(handle, *catalog)) return true;
        }
    }
    return false;
}

// Session and list order decide between tables of the same name: the first catalog in the wanted
// open state that has it wins. Null when none does.
TableDef* FindTableInCatalogs(std::string_view tableName, bool opened) {
    TableDef* found = nullptr;
    EachLoadedCatalog([&](CatalogHandle, CatalogRecord& catalog) {
        if (catalog.open != opened) return false;
        found = catalog.FindTable(tableName);
        // A miss returns false, which sends the walk on to the next catalog.
        return found != nullptr;
    });
    return found;
}

}  // namespace

// Yields 0 when no live session lists a catalog of that name.
CatalogHandle FindLoadedCatalog(std::string_view catalogName) {
    CatalogHandle found = 0;
    EachLoadedCatalog([&](CatalogHandle handle, CatalogRecord& catalog) {
        if (!SameName(catalog.name, catalogName)) return false;
        found = handle;
        return true;
    });
    return found;
}

TableDef* FindOpenTableDef(std::string_view tableName) {
    return FindTableInCatalogs(tableName, true);
}

TableDef* FindTableDefNotOpened(std::string_view tableName) {
    return FindTableInCatalogs(tableName, false);
}

}  // namespace vn::engine
