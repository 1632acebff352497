/*
 * Two guards that change shared state in their constructors and undo it in their destructors, so a
 * transfer can return early at any point without cleanup code of its own.
 */
#include "engine/transfer/transfer_scopes.h"

#include "engine/core/file_layer.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_object.h"

namespace vn::engine {

CanonicalDateScope::CanonicalDateScope(SessionRecord& session) : session_(session) {
    if (session_.defaultDateFormat != kInitialDateFormat) {
        saved_ = session_.defaultDateFormat;
        session_.defaultDateFormat = kInitialDateFormat;
        changed_ = true;
    }
}

CanonicalDateScope::~CanonicalDateScope() {
    if (changed_) session_.defaultDateFormat = std::move(saved_);
}

HeldTableFiles::HeldTableFiles(OpenTable& table) : table_(table) {
    if (table_.object) table_.object->SetSequentialAccess(true);
    if (BaseTableObject* base = table_.LeftmostBase(); base && base->BaseTableCount() == 1 &&
                                                       table_.object.get() == base)
        Hold(base->DataFile().get());
    for (IndexListEntry& entry : table_.indexes) Hold(entry.file.get());
}

HeldTableFiles::~HeldTableFiles() {
    for (FileRecord* file : opened_) file->Pause();
    if (table_.object) table_.object->SetSequentialAccess(false);
}

void HeldTableFiles::Hold(FileRecord* file) {
    // A file that was already open, or that fails to open, stays off opened_, so the destructor
    // pauses only what this scope opened. A failed open is not reported here.
    if (!file || file->IsOpen() || !file->Open()) return;
    opened_.push_back(file);
}

}  // namespace vn::engine
