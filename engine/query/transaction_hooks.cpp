// Until transactions land: no session ever has a transaction open, so the
// file layer always reaches the disk.
#include "engine/core/file_layer.h"
#include "engine/core/session.h"

namespace vn::engine {

bool TransactionInProgress(const SessionRecord&) { return false; }
bool LogWrite(SessionRecord&, const FileRecord&, int64_t, const void*, uint32_t) { return false; }
void OverlayPendingWrites(const SessionRecord&, const FileRecord&, int64_t, void*, uint32_t) {}
int64_t PendingWritesEnd(const SessionRecord&, const FileRecord&) { return 0; }
void HandFileToTransaction(SessionRecord&, FileRecordPtr file) {
    if (file) file->Close();
}

}  // namespace vn::engine
