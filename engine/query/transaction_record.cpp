#include "engine/query/transaction_record.h"

#include <win/kernel.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/export_frame.h"
#include "engine/core/session.h"
#include "engine/core/table_header_reread.h"
#include "engine/query/journal.h"
#include "engine/query/journal_format.h"
#include "engine/storage/btree.h"

namespace vn::engine {

bool BeginTransaction(SessionRecord& session) {
    if (session.transactionInProgress) {
        AppendError(session, kTransactionAlreadyInProgress);
        return false;
    }
    auto created = NewHandleObject<TransactionRecord>();
    if (!created.object) {
        AppendError(session, "Out of memory.");
        return false;
    }
    created.object->owner = session.ownHandle;
    session.transactionRecord = created.handle;
    session.transaction = created.object;
    session.transactionInProgress = true;
    return true;
}

void EndCommittedTransaction(SessionRecord& session) {
    DropHeldKeys(session);
    if (TransactionRecord* t = session.transaction) {
        for (const FileRecordPtr& file : t->files) file->Close();
        t->files.clear();
        t->log.Clear();
        PendingWritesChanged();
    }
    if (session.transactionRecord != 0 && !FreeHandleObject(session.transactionRecord))
        GlobalFree(session.transactionRecord);
    session.transactionRecord = 0;
    session.transaction = nullptr;
    session.transactionInProgress = false;
}

// The log names the files the transaction wrote; once the record is gone,
// the B-tree descriptors and table header images of those files are read
// again from the disk.
void DiscardTransaction(SessionRecord& session) {
    std::vector<std::string> written;
    if (const TransactionRecord* t = session.transaction)
        for (const PendingFileWrites* file : t->log.Files()) written.push_back(file->identity);
    // The records go first so that the re-reads see the disk.
    EndCommittedTransaction(session);
    for (const std::string& identity : written) {
        RereadBtreeHeaders(identity);
        RereadTableHeaders(session, identity);
    }
}

TransactionSetAside::TransactionSetAside(SessionRecord& session)
    : session_(session), inProgress_(session.transactionInProgress) {
    session_.transactionInProgress = false;
}

TransactionSetAside::~TransactionSetAside() { session_.transactionInProgress = inProgress_; }

bool RollbackOpenTransaction(SessionRecord& session) {
    if (!TransactionInProgress(session)) {
        AppendError(session, kTransactionNotInProgress);
        return false;
    }
    DiscardTransaction(session);
    return true;
}

namespace {

// The calls that leave held keys alone: they read or write rows (the row
// writes reach the trees only through the tree operations, which write the
// held keys first where they need them) or set the session's options.
// Every other call, in particular anything that opens, closes, moves or
// redefines tables, indexes and catalogs, writes them first.
constexpr std::string_view kKeepHeldKeys[] = {
    "DB_AddRow", "DB_AddWarning", "DB_ClearWarnings", "DB_CloseTable", "DB_ColumnName",
    "DB_ColumnPos", "DB_DeleteRow", "DB_DeleteRows", "DB_EnableErrorHandling",
    "DB_ExportAscii", "DB_ExportAsciiDelimited", "DB_GetNumDeletions", "DB_GetNumRows",
    "DB_GetRefSize", "DB_GetRowByRef", "DB_ImportAscii", "DB_ImportAsciiDelimited",
    "DB_ImportDbase", "DB_ImportFrom", "DB_ImportRow", "DB_MakeRowRef", "DB_NumColumns",
    "DB_QualifiedColumnName", "DB_SetCharacterOverflows", "DB_SetConversionErrors",
    "DB_SetDefaultDateFormat", "DB_SetNotifyWindow", "DB_SetNumericOverflows", "DB_SetOrder",
    "DB_SetWarningProc", "DB_TableType", "DB_UpdateRow", "DB_UpdateRows", "DB_Warning",
};

}  // namespace

bool WriteHeldKeysBefore(SessionRecord& session, std::string_view displayName) {
    if (!AnyHeldKeys() || !TransactionInProgress(session)) return true;
    for (std::string_view keeps : kKeepHeldKeys)
        if (displayName == keeps) return true;
    return WriteHeldKeys(session);
}

// ---- The file layer's side of the hand-off ---------------------------------

bool TransactionInProgress(const SessionRecord& session) {
    return session.transactionInProgress && session.transaction != nullptr;
}

bool LogWrite(SessionRecord& session, const FileRecord& file, int64_t position,
              const void* bytes, uint32_t count) {
    TransactionRecord* t = session.transaction;
    if (!t) return false;
    if (position < 0 || position > kJournalMaxPosition - static_cast<int64_t>(count)) {
        AppendError(session, "Seek error writing file.");
        return false;
    }
    try {
        if (t->log.Add(file.Identity(), file.Path(), position, bytes, count)) return true;
    } catch (const std::bad_alloc&) {
    }
    AppendError(session, "Out of memory.");
    return false;
}

void OverlayPendingWrites(const SessionRecord& session, const FileRecord& file, int64_t position,
                          void* buffer, uint32_t count) {
    if (const TransactionRecord* t = session.transaction)
        t->log.Overlay(file.Identity(), position, buffer, count);
}

int64_t PendingWritesEnd(const SessionRecord& session, const FileRecord& file) {
    const TransactionRecord* t = session.transaction;
    return t ? t->log.End(file.Identity()) : 0;
}

// The pending writes do not refer to records (only to the files' identities),
// so the transaction holds one open record per file at most: a record of a
// file it already holds, or a closed one, needs no keeping. That bounds what
// a long transaction keeps open by the number of files it touches.
void HandFileToTransaction(SessionRecord& session, FileRecordPtr file) {
    if (!file || !file->IsOpen()) return;
    TransactionRecord* t = session.transaction;
    if (t) {
        for (const FileRecordPtr& held : t->files) {
            if (held == file) return;
            if (held->Identity() == file->Identity() && held->IsOpen()) {
                file->Close();
                return;
            }
        }
        try {
            t->files.push_back(file);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    file->Close();  // nothing to hold it: closed now instead of at the end
}

bool RecoverJournalBeforeOpen(const FileRecord& file) {
    try {
        return RecoverDirectoryOf(file.Path(), file.Identity());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- Implicit transactions ---------------------------------------------------

ImplicitTransaction::~ImplicitTransaction() {
    if (began_) DiscardTransaction(session_);
}

bool ImplicitTransaction::Begin() {
    if (TransactionInProgress(session_)) return true;
    began_ = BeginTransaction(session_);
    return began_;
}

bool ImplicitTransaction::Finish(bool succeeded) {
    if (!began_) return succeeded;
    began_ = false;
    if (succeeded && CommitTransaction(session_)) return true;
    if (TransactionInProgress(session_)) DiscardTransaction(session_);
    return false;
}

}  // namespace vn::engine
