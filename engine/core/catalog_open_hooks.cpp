// The stages of a catalog open that belong to table restructuring and to
// index maintenance. Until those are joined in, a data file is taken as it is
// and index files are left for the B-tree operations to open.
#include "engine/core/catalog_open.h"

namespace vn::engine {

RestructureResult RestructureIfChanged(SessionRecord&, CatalogRecord&, TableDef&,
                                       PendingFileList&) {
    return RestructureResult::Unchanged;
}

bool CheckAndRebuildIndexes(SessionRecord&, CatalogRecord&, TableDef&) { return true; }

}  // namespace vn::engine
