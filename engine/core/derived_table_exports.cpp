// DB_DEFINEDERIVEDTABLE and DB_CREATEDERIVEDTABLE: a derived table defined
// in a catalog being defined (by handle) or in an open catalog (by name).
#include <vn/vnrdbms.h>

#include <string>
#include <string_view>

#include "engine/core/catalog.h"
#include "engine/core/export_frame.h"
#include "engine/core/names.h"
#include "engine/core/session.h"
#include "engine/query/relational.h"

namespace vn::engine {

namespace {

// Building a string_view from a null pointer is undefined, so null arguments become empty texts
// before they are compared or put into a message.
std::string_view TextOrEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// The catalog of that name among the session's open catalogs.
CatalogRecord* FindOpenCatalogOf(SessionRecord& session, std::string_view name) {
    // An empty name, which is also what a null argument becomes, matches no catalog.
    if (name.empty()) return nullptr;
    // The list counts from 1, so the loop includes Count() itself. The first match is returned.
    for (uint16_t i = 1; i <= session.loadedCatalogs.Count(); ++i) {
        CatalogRecord* catalog = LockCatalog(session.loadedCatalogs.Get(i));
        // Being in the list is not enough: a handle that cannot be locked or a catalog whose open
        // flag is off is passed over, and the caller reports both as "does not exist or is not
        // open".
        if (catalog && catalog->open && SameName(catalog->name, name)) return catalog;
    }
    return nullptr;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

TableDefHandle DB_DEFINEDERIVEDTABLE(UserHandle user, CatalogHandle catalog, const char* name,
                                     const char* expression) {
    // Set from inside the lambda, because the frame's own result is not the handle. It stays 0
    // when the catalog is refused or the definition fails, and 0 is how the caller learns of the
    // failure.
    TableDefHandle defined = 0;
    RunCatalogExport(user, catalog, "DB_DefineDerivedTable",
                     [&](ExportCall& call, CatalogRecord& record) {
                         SessionRecord& session = call.session();
                         TableDef* table = DefineDerivedTable(session, record, TextOrEmpty(name),
                                                              TextOrEmpty(expression));
                         if (table) {
                             defined = table->ownHandle;
                             return true;
                         }
                         // Added after any messages from DefineDerivedTable, so the cause comes
                         // first. This closing line also names the derived table, which is why it
                         // is written here.
                         AppendError(session, "Error in \"DB_DefineDerivedTable\" for derived table \"" +
                                                  std::string(TextOrEmpty(name)) + "\".");
                         call.CloseSilently();
                         return false;
                     });
    return defined;
}

int16_t DB_CREATEDERIVEDTABLE(UserHandle user, const char* catalog, const char* name,
                              const char* expression) {
    return RunExport(user, "DB_CreateDerivedTable", [&](ExportCall& call) {
        SessionRecord& session = call.session();
        // Called before the catalog is looked up, so it covers both ways of failing below.
        // DB_DEFINEDERIVEDTABLE calls it only once its definition has failed.
        call.CloseSilently();
        CatalogRecord* record = FindOpenCatalogOf(session, TextOrEmpty(catalog));
        if (!record) {
            AppendError(session, "Error in \"DB_CreateDerivedTable\" - the catalog \"" +
                                     std::string(TextOrEmpty(catalog)) +
                                     "\" does not exist or is not open.");
            return false;
        }
        // Only success or failure is returned; a caller that needs the new table's handle gets it
        // from DB_DEFINEDERIVEDTABLE. When the definition fails, no further line is added here.
        return DefineDerivedTable(session, *record, TextOrEmpty(name), TextOrEmpty(expression)) !=
               nullptr;
    });
}

}  // extern "C"
