// The restructure step of a catalog open: compare, copy when changed, flag
// the indexes.
#include "engine/core/restructure.h"

#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

RestructureResult RestructureTable(SessionRecord& session, CatalogRecord& catalog,
                                   TableDef& table, PendingFileList& pending) {
    TransactionSetAside aside(session);
    StoredDefinition stored;
    if (!stored.Read(session, table)) return RestructureResult::Failed;
    // The image as read whole with the entry is the one the rows follow.
    table.headerImage = stored.get()->headerImage;
    if (!LayoutChanged(*stored.get(), table)) return RestructureResult::Unchanged;
    if (!CopyRows(session, catalog, *stored.get(), table, pending)) return RestructureResult::Failed;
    for (auto& index : table.indexes) index->needsRebuild = true;
    return RestructureResult::Restructured;
}

}  // namespace vn::engine
