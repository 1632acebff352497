/*
 * Lets callers roll back a session without including the transaction record's header.
 */
#include "engine/core/transaction.h"

#include "engine/query/transaction_record.h"

namespace vn::engine {

void RollbackTransaction(SessionRecord& session) { DiscardTransaction(session); }

}  // namespace vn::engine
