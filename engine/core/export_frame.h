// The frame every export with a display name runs in.
//
//   1. check the UserHandle (a bad one: the box captioned "VNRDBMS : " and
//      the display name; result failure);
//   2. check the export's own handle, if it takes one (a bad one: its
//      message, ReportErrors; result failure);
//   3. run the worker; a worker reports a failure by adding its messages to
//      the session's error text and returning false;
//   4. on failure add the closing message ("Error in \"<display name>\".",
//      or the "for table" form the worker chose) and call ReportErrors.
// Nothing throws out of the frame: running out of memory in the worker adds
// "Out of memory." and fails the call as above; any other exception fails it
// with the closing message alone.
//
//   int16_t DB_SETTHING(UserHandle user, const char* text) {
//       return RunExport(user, "DB_SetThing", [&](ExportCall& call) {
//           return SetThing(call.session(), text);
//       });
//   }
#pragma once

#include <vn/vnrdbms.h>

#include <new>
#include <string>
#include <string_view>

#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

constexpr std::string_view kOutOfMemory = "Out of memory.";

class ExportCall {
public:
    ExportCall(UserHandle user, SessionRecord& session, std::string_view displayName)
        : user_(user), session_(session), displayName_(displayName) {}

    UserHandle user() const { return user_; }
    SessionRecord& session() const { return session_; }
    std::string_view displayName() const { return displayName_; }

    // A failure closes with "Error in \"<display name>\" for table \"<table>\".".
    void CloseForTable(std::string_view table) {
        table_ = table;
        forTable_ = true;
    }
    // A failure adds no closing message (the worker's messages say it all).
    void CloseSilently() { silent_ = true; }

    bool silent() const { return silent_; }
    std::string ClosingText() const {
        return forTable_ ? ClosingMessageForTable(displayName_, table_)
                         : ClosingMessage(displayName_);
    }

private:
    UserHandle user_;
    SessionRecord& session_;
    std::string_view displayName_;
    std::string table_;
    bool forTable_ = false;
    bool silent_ = false;
};

// Keys held back for empty trees (AddKey) stay held across the adds of a
// transaction; any other call writes them first (false after the messages),
// so that nothing it does, such as closing a catalog or moving or dropping
// an index, can lose them.
bool WriteHeldKeysBefore(SessionRecord& session, std::string_view displayName);

namespace detail {

// Steps 3 and 4. The session is looked up again after the worker, which may
// have ended it.
template <class Body>
bool FinishExport(ExportCall& call, Body&& body) {
    bool ok = false;
    try {
        // Keys are held only inside a transaction.
        ok = (!call.session().transactionInProgress ||
              WriteHeldKeysBefore(call.session(), call.displayName())) &&
             body();
    } catch (const std::bad_alloc&) {
        if (SessionRecord* session = FindSession(call.user())) AppendError(*session, kOutOfMemory);
    } catch (...) {
    }
    if (!ok) {
        try {
            if (!call.silent())
                if (SessionRecord* session = FindSession(call.user()))
                    AppendError(*session, call.ClosingText());
        } catch (...) {
        }
        ReportErrors(call.user());
    }
    return ok;
}

template <class Record, class Worker>
bool RunExportOn(Record* (*check)(UserHandle, uint16_t), UserHandle user, uint16_t handle,
                 std::string_view displayName, Worker& worker) noexcept {
    try {
        SessionRecord* session = CheckUserHandle(user, displayName);
        if (!session) return false;
        Record* record = check(user, handle);
        if (!record) return false;
        ExportCall call(user, *session, displayName);
        return FinishExport(call, [&] { return worker(call, *record); });
    } catch (...) {
        return false;
    }
}

}  // namespace detail

// worker: bool(ExportCall&)
template <class Worker>
bool RunExport(UserHandle user, std::string_view displayName, Worker&& worker) noexcept {
    try {
        SessionRecord* session = CheckUserHandle(user, displayName);
        if (!session) return false;
        ExportCall call(user, *session, displayName);
        return detail::FinishExport(call, [&] { return worker(call); });
    } catch (...) {
        return false;
    }
}

// worker: bool(ExportCall&, CatalogRecord&), for a catalog being defined.
template <class Worker>
bool RunCatalogExport(UserHandle user, CatalogHandle catalog, std::string_view displayName,
                      Worker&& worker) noexcept {
    return detail::RunExportOn<CatalogRecord>(&CheckCatalogHandle, user, catalog, displayName,
                                              worker);
}

// worker: bool(ExportCall&, TableDef&)
template <class Worker>
bool RunTableDefExport(UserHandle user, TableDefHandle tableDef, std::string_view displayName,
                       Worker&& worker) noexcept {
    return detail::RunExportOn<TableDef>(&CheckTableDefHandle, user, tableDef, displayName,
                                         worker);
}

// worker: bool(ExportCall&, OpenTable&)
template <class Worker>
bool RunTableExport(UserHandle user, TableHandle table, std::string_view displayName,
                    Worker&& worker) noexcept {
    return detail::RunExportOn<OpenTable>(&CheckTableHandle, user, table, displayName, worker);
}

}  // namespace vn::engine
