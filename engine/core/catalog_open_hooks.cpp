// The stage of a catalog open that belongs to table restructuring. Until it
// is joined in, a data file is taken as it is. (The index check is in
// index_check.cpp.)
#include "engine/core/catalog_open.h"

namespace vn::engine {

RestructureResult RestructureIfChanged(SessionRecord&, CatalogRecord&, TableDef&,
                                       PendingFileList&) {
    return RestructureResult::Unchanged;
}

}  // namespace vn::engine
