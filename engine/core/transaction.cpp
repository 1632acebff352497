#include "engine/core/transaction.h"

#include <win/kernel.h>

#include "common/handle_object.h"
#include "engine/core/session.h"

namespace vn::engine {

void RollbackTransaction(SessionRecord& session) {
    if (session.transactionRecord != 0 && !FreeHandleObject(session.transactionRecord))
        GlobalFree(session.transactionRecord);
    session.transactionRecord = 0;
    session.transactionInProgress = false;
}

}  // namespace vn::engine
