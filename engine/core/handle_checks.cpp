/*
 * Turns the 16-bit handles an application passes into record pointers, giving null for a handle
 * that fails its kind's test. The Find functions stay silent, while the Check functions also tell
 * the user or the session what was wrong. The last session and the last open table are remembered
 * in function-local statics, so a repeated handle skips the full look-up but not the test.
 */
#include "engine/core/handle_checks.h"

#include <win/user.h>

#include <string>

#include "common/handle_object.h"
#include "engine/core/catalog.h"
#include "engine/core/engine_state.h"
#include "engine/core/error_text.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

// Both views are copied into strings because MessageBox needs zero-terminated text. With no owner
// window, MB_TASKMODAL is what blocks the task's other top-level windows.
void ShowUserHandleBox(std::string_view text, std::string_view displayName) {
    std::string caption = "VNRDBMS : ";
    caption.append(displayName);
    std::string message(text);
    MessageBox(0, message.c_str(), caption.c_str(), MB_TASKMODAL | MB_ICONHAND);
}

// Record appears only in the return type, so callers must name it. ReportErrors runs only when
// AppendError returned true; the result is null either way.
template <class Record>
Record* Failed(UserHandle user, std::string_view message) {
    if (AppendError(user, message)) ReportErrors(user);
    return nullptr;
}

// The session and the cursor an application names on every call are found
// again through what the last look-up found (RememberedRecord: no handle
// object made or freed since, the block still live) instead of a read of
// their blocks; what is found still passes its kind's own test.
RememberedRecord<SessionRecord>& RecentSession() {
    static RememberedRecord<SessionRecord> recent;
    return recent;
}

RememberedRecord<OpenTable>& RecentOpenTable() {
    static RememberedRecord<OpenTable> recent;
    return recent;
}

// The record of a handle in the session list: its own-handle field must
// name it.
SessionRecord* LockListedSession(UserHandle user) {
    RememberedRecord<SessionRecord>& recent = RecentSession();
    if (SessionRecord* known = recent.Recall(user); known && known->ownHandle == user) return known;
    SessionRecord* session = Lock<SessionRecord>(user);
    if (session && session->ownHandle != user) session = nullptr;
    // A failure is remembered as null, which displaces the earlier record. A null from Recall
    // leads to the full look-up again, so a failure is never answered from memory.
    recent.Remember(user, session);
    return session;
}

}  // namespace

SessionRecord* FindSession(UserHandle user) {
    // The list is searched before the block is locked, so a handle of another kind is not read as
    // a SessionRecord.
    if (user == 0 || Engine().sessions.Find(user) == 0) return nullptr;
    return LockListedSession(user);
}

SessionRecord* CheckUserHandle(UserHandle user, std::string_view displayName) {
    if (user == 0 || Engine().sessions.Find(user) == 0) {
        ShowUserHandleBox(kInvalidUserHandle, displayName);
        return nullptr;
    }
    // The handle is listed here, so a null means that its block would not lock or names another
    // handle, hence the different message.
    SessionRecord* session = LockListedSession(user);
    if (!session) {
        ShowUserHandleBox(kCorruptUserHandle, displayName);
        return nullptr;
    }
    return session;
}

CatalogRecord* FindCatalog(CatalogHandle catalog) {
    CatalogRecord* record = Lock<CatalogRecord>(catalog);
    return record && record->ownHandle == catalog ? record : nullptr;
}

TableDef* FindTableDef(TableDefHandle tableDef) {
    TableDef* record = Lock<TableDef>(tableDef);
    return record && record->ownHandle == tableDef ? record : nullptr;
}

// The caller supplies the memory, so loops over different tables can each keep their own without
// displacing one another.
TableDef* FindTableDef(TableDefHandle tableDef, RememberedRecord<TableDef>& memory) {
    if (TableDef* known = memory.Recall(tableDef); known && known->ownHandle == tableDef)
        return known;
    TableDef* found = FindTableDef(tableDef);
    memory.Remember(tableDef, found);
    return found;
}

OpenTable* FindOpenTable(TableHandle table) {
    RememberedRecord<OpenTable>& recent = RecentOpenTable();
    // The check words show that the block is an open table, not which one; the match to this
    // handle rests on Recall or Lock.
    if (OpenTable* known = recent.Recall(table); known && known->HasCheckWords()) return known;
    OpenTable* record = Lock<OpenTable>(table);
    if (record && !record->HasCheckWords()) record = nullptr;
    recent.Remember(table, record);
    return record;
}

CatalogRecord* CheckCatalogHandle(UserHandle user, CatalogHandle catalog) {
    if (CatalogRecord* record = FindCatalog(catalog)) return record;
    return Failed<CatalogRecord>(user, kInvalidCatalogHandle);
}

TableDef* CheckTableDefHandle(UserHandle user, TableDefHandle tableDef) {
    if (TableDef* record = FindTableDef(tableDef)) return record;
    return Failed<TableDef>(user, kInvalidTableDefHandle);
}

OpenTable* CheckTableHandle(UserHandle user, TableHandle table) {
    if (OpenTable* record = FindOpenTable(table)) return record;
    return Failed<OpenTable>(user, kInvalidTableHandle);
}

}  // namespace vn::engine
