// DB_BEGINWORK, DB_COMMITWORK, DB_ROLLBACKWORK, DB_TRANSACTIONINPROGRESS.
//
// Each checks its UserHandle first. Their failures are warnings: the
// messages are added to the session's error text and ReportErrors is not
// called, so no error box appears by itself.
#include <vn/vnrdbms.h>

#include <new>

#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"
#include "engine/query/transaction_record.h"

namespace vn::engine {

namespace {

template <class Worker>
int16_t RunWarningExport(UserHandle user, std::string_view displayName, Worker worker) noexcept {
    try {
        SessionRecord* session = CheckUserHandle(user, displayName);
        if (!session) return 0;
        try {
            return worker(*session) ? 1 : 0;
        } catch (const std::bad_alloc&) {
            if (SessionRecord* s = FindSession(user)) AppendError(*s, "Out of memory.");
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_BEGINWORK(UserHandle user) {
    return RunWarningExport(user, "DB_BeginWork", BeginTransaction);
}

int16_t DB_COMMITWORK(UserHandle user) {
    return RunWarningExport(user, "DB_CommitWork", CommitTransaction);
}

int16_t DB_ROLLBACKWORK(UserHandle user) {
    return RunWarningExport(user, "DB_RollbackWork", RollbackOpenTransaction);
}

int16_t DB_TRANSACTIONINPROGRESS(UserHandle user) {
    return RunWarningExport(user, "DB_TransactionInProgress",
                            [](SessionRecord& session) { return TransactionInProgress(session); });
}

}  // extern "C"
