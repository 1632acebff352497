// TransactionRecord: a session's open transaction, and the engine-internal
// begin, commit and rollback that the transaction exports, the command
// language and the implicit transactions of row writes share.
//
// The record sits behind SessionRecord::transactionRecord (0 when none);
// SessionRecord::transaction points at it for the file layer's hot path. The
// flag SessionRecord::transactionInProgress is set exactly while both are.
//
// While a transaction is open every write the session makes through the file
// layer goes to the record's pending-write log and nothing reaches the disk;
// the session's reads see the log over the disk (reads of other sessions see
// the disk). The commit is all-or-nothing (transaction_commit.cpp).
#pragma once

#include <vn/vnrdbms.h>

#include <vector>

#include "common/handle_object.h"
#include "engine/core/file_layer.h"
#include "engine/query/pending_writes.h"

namespace vn::engine {

struct SessionRecord;

struct TransactionRecord {
    static constexpr uint32_t kHandleKind = HandleKind("TRAN");

    UserHandle owner = 0;
    // Files opened on the transaction's behalf (released while it was open);
    // closed when it ends.
    std::vector<FileRecordPtr> files;
    PendingWriteLog log;
};

constexpr std::string_view kTransactionAlreadyInProgress = "A transaction is already in progress.";
constexpr std::string_view kTransactionNotInProgress = "A transaction is not currently in progress.";
constexpr std::string_view kCommitFailure = "Commit failure.";

// Begins a transaction: false with "A transaction is already in progress."
// or "Out of memory." (each a new message).
bool BeginTransaction(SessionRecord& session);
// Commits: false with "A transaction is not currently in progress.", or with
// the failed step's message followed by "Commit failure." (the transaction
// then stays open; see transaction_commit.cpp for the state after each kind
// of failure).
bool CommitTransaction(SessionRecord& session);
// Forgets every pending write and ends the transaction: false with "A
// transaction is not currently in progress.".
bool RollbackOpenTransaction(SessionRecord& session);
// Ends the transaction, whatever its state, without a message: the held
// files are closed, the record freed and the fields cleared. Its pending
// writes are forgotten, so the live B-tree descriptors of every file it
// wrote read their headers again from the disk (RereadBtreeHeaders).
void DiscardTransaction(SessionRecord& session);
// Ends a transaction whose commit is complete, as DiscardTransaction but
// leaving the B-tree descriptors alone: the files now hold what they say.
void EndCommittedTransaction(SessionRecord& session);

// A commit that appends at least this many bytes beyond its files' sizes
// writes them straight to the files instead of journalling them
// (transaction_commit.cpp); 1 MiB unless set. Tests lower it to take that
// path with small files; 0 restores the default.
void SetDirectTailBytes(uint64_t bytes);
uint64_t DirectTailBytes();

// The implicit transaction of one row-writing call: begun only when the
// session has none open, committed when the work succeeded and rolled back
// when it failed; inside an open transaction it only adds to it.
//
//   ImplicitTransaction work(session);
//   if (!work.Begin()) return false;
//   bool ok = ...;
//   return work.Finish(ok);
class ImplicitTransaction {
public:
    explicit ImplicitTransaction(SessionRecord& session) : session_(session) {}
    ~ImplicitTransaction();
    ImplicitTransaction(const ImplicitTransaction&) = delete;
    ImplicitTransaction& operator=(const ImplicitTransaction&) = delete;

    bool Begin();
    // Returns succeeded, and false as well when the commit of a transaction
    // begun here fails (it is then rolled back: the call changed nothing,
    // unless the failure came after its journal was complete, in which case
    // the journal completes it at the next open).
    bool Finish(bool succeeded);

private:
    SessionRecord& session_;
    bool began_ = false;
};

// For its life the session's transaction, if one is open, is set aside, so
// that the file layer reads and writes the disk and closes what is released
// (a catalog open: restructured files and rebuilt indexes are not part of
// any transaction); it is in progress again afterwards, its pending writes
// intact.
class TransactionSetAside {
public:
    explicit TransactionSetAside(SessionRecord& session);
    ~TransactionSetAside();
    TransactionSetAside(const TransactionSetAside&) = delete;
    TransactionSetAside& operator=(const TransactionSetAside&) = delete;

private:
    SessionRecord& session_;
    bool inProgress_;
};

}  // namespace vn::engine
