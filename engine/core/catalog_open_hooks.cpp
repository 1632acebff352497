// The stage of a catalog open that belongs to table restructuring
// (restructure.h). The index check is in index_check.cpp.
#include "engine/core/catalog_open.h"
#include "engine/core/restructure.h"

namespace vn::engine {

RestructureResult RestructureIfChanged(SessionRecord& session, CatalogRecord& catalog,
                                       TableDef& table, PendingFileList& pending) {
    return RestructureTable(session, catalog, table, pending);
}

}  // namespace vn::engine
