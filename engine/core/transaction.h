// The session's transaction as the session frame sees it. The transaction
// unit owns the record behind SessionRecord::transactionRecord.
#pragma once

namespace vn::engine {

struct SessionRecord;

// Discards every pending write of the session's open transaction, releases
// its record and clears the session's transaction fields. Nothing when no
// transaction is open.
void RollbackTransaction(SessionRecord& session);

}  // namespace vn::engine
