// The hand-over from a newly defined index to its B-tree file object.
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/key_defs.h"
#include "engine/storage/btree.h"

namespace vn::engine {

IndexDef::IndexDef() = default;

IndexDef::~IndexDef() {
    if (btree) DisposeBtree(btree);
}

bool PrepareBtree(SessionRecord& session, IndexDef& index) {
    // Filled in locally and moved into the index last, so running out of memory here leaves
    // index.btree as it was.
    std::unique_ptr<Btree> btree = NewBtree();
    if (!btree) {
        AppendError(session, "Out of memory.");
        return false;
    }
    // The key columns keep the order of index.columns, each with its qualified name and its width
    // cut to 16 bits.
    btree->keyColumns.reserve(index.columns.size());
    for (const ColumnDef* column : index.columns)
        btree->keyColumns.push_back(
            {column->QualifiedName(), static_cast<uint16_t>(column->Width())});
    btree->unique = !index.duplicatesAllowed;
    index.btree = std::move(btree);
    return true;
}

}  // namespace vn::engine
