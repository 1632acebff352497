// Opening a catalog.
//
// Design notes:
//  1. An open runs only on a loaded catalog that is not open; the open flag
//     is set only when every step below succeeded, so a failed open can be
//     retried and leaves the definitions as they were.
//  2. Nothing replaces or creates a data file under its own name until every
//     base table has been checked: missing files and restructured files are
//     built as pending files under temporary names ("@@@VN@@@.nnn" in the
//     data file's directory).
//  3. Commit renames each pending file over its data file in one step, so
//     that a crash leaves either the old file or the new one, never neither.
//     A rename that fails stops the commit: the files renamed before it stay
//     (the open fails but keeps them), the temporary files after it are
//     deleted.
//  4. A failure before the commit deletes every temporary file: the data
//     files on disk are untouched.
//  5. Index files are checked (and rebuilt) only after the commit, against
//     the committed data files (index_check.cpp).
//  6. DBN_BUSY goes to the session's NotifyWindow before step 2 and DBN_DONE
//     after the last step, whatever the outcome.
//  7. Before any file is checked, a commit journal left in a data or index
//     directory of the catalog is completed or discarded, so that the checks
//     see the files as the last commit left them.
//
//      loaded ──check tables──► pending files ──commit──► indexes ──► open
//        ▲            │ failure                  │ failure      │ failure
//        └────────────┴─(temporary files deleted)┴──────────────┘
#include "engine/core/catalog_open.h"

#include <vn/vnrdbms.h>
#include <win/dos.h>
#include <win/user.h>

#include <cstdio>

#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/query/journal.h"
#include "engine/query/transaction_record.h"

namespace vn::engine {

namespace {

void Notify(const SessionRecord& session, UINT message) {
    if (session.notifyWindow) SendMessage(session.notifyWindow, message, 0, -1);
}

bool CanOpen(const std::string& path) {
    DOSFILE file = 0;
    if (DosOpen(path.c_str(), DOS_OPEN_READWRITE, &file) != DOSERR_NONE) return false;
    DosClose(file);
    return true;
}

void NumberIndexes(TableDef& table) {
    uint16_t n = 0;
    for (auto& index : table.indexes) index->sequenceNumber = ++n;
}

// Step 2 for one base table.
bool CheckTableFile(SessionRecord& session, CatalogRecord& catalog, TableDef& table,
                    PendingFileList& pending) {
    std::string dataPath = DataFilePath(catalog, table);
    if (table.foreignFormat) {
        // A dBASE file is made in place: it is not part of the commit.
        return CanOpen(dataPath) || CreateEmptyTableFile(session, table, dataPath);
    }
    NumberIndexes(table);
    if (!CanOpen(dataPath)) {
        const PendingFile& file = pending.Add(table, DataDirectory(catalog, table), dataPath);
        return CreateEmptyTableFile(session, table, file.temporaryPath);
    }
    if (!ReadTableHeader(session, table)) return false;
    return RestructureIfChanged(session, catalog, table, pending) != RestructureResult::Failed;
}

// Through the file layer, so that no record of it keeps the erased file
// (a restructure's copy leaves its pending file's descriptor kept).
void DeleteTemporaryFiles(std::vector<PendingFile>& files, std::size_t from) {
    for (std::size_t i = from; i < files.size(); ++i) EraseTableFile(files[i].temporaryPath);
}

// Step 3.
bool CommitPendingFiles(SessionRecord& session, const CatalogRecord& catalog,
                        PendingFileList& pending) {
    std::vector<PendingFile>& files = pending.Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // No record of the table's file may keep the old file open.
        if (const auto& source = files[i].table->rowSource) source->CloseFiles(kDataFileMask);
        if (ReplaceTableFile(files[i].temporaryPath, files[i].dataPath) != DOSERR_NONE) {
            AppendError(session, "Error opening the catalog \"" + catalog.name + "\".");
            DeleteTemporaryFiles(files, i);
            return false;
        }
    }
    return true;
}

template <class Each>
bool EachBaseTable(CatalogRecord& catalog, Each each) {
    for (uint16_t i = 1; i <= catalog.tables.Count(); ++i) {
        TableDef* table = catalog.TableAt(i);
        if (table && !table->IsDerived() && !each(*table)) return false;
    }
    return true;
}

// Note 7: each data and index directory of the base tables, once.
bool RecoverCatalogJournals(SessionRecord& session, CatalogRecord& catalog) {
    std::vector<std::string> done;
    auto recover = [&](std::string directory) {
        const std::string identity = FileIdentity(directory);
        for (const std::string& seen : done)
            if (seen == identity) return true;
        done.push_back(identity);
        return RecoverJournals(session, directory);
    };
    return EachBaseTable(catalog, [&](TableDef& table) {
        return table.foreignFormat ||
               (recover(DataDirectory(catalog, table)) && recover(IndexDirectory(catalog, table)));
    });
}

}  // namespace

const PendingFile& PendingFileList::Add(TableDef& table, const std::string& directory,
                                        const std::string& dataPath) {
    char name[24];
    std::snprintf(name, sizeof name, "@@@VN@@@.%03zu", files_.size() + 1);
    if (files_.size() == files_.capacity()) files_.reserve(files_.size() + kGrowthStep);
    files_.push_back({&table, directory + name, dataPath});
    return files_.back();
}

bool OpenCatalog(SessionRecord& session, CatalogRecord& catalog) {
    // Restructured files and rebuilt indexes go straight to the disk.
    TransactionSetAside aside(session);
    Notify(session, DBN_BUSY);
    PendingFileList pending;
    bool ok = RecoverCatalogJournals(session, catalog) && EachBaseTable(catalog, [&](TableDef& table) {
        return CheckTableFile(session, catalog, table, pending);
    });
    if (ok) {
        ok = CommitPendingFiles(session, catalog, pending);
    } else {
        DeleteTemporaryFiles(pending.Files(), 0);
    }
    if (ok) {
        ok = EachBaseTable(catalog, [&](TableDef& table) {
            return table.foreignFormat || CheckAndRebuildIndexes(session, catalog, table);
        });
    }
    if (ok)
        catalog.open = true;
    else
        AppendError(session, "Could not open system catalog.");
    Notify(session, DBN_DONE);
    return ok;
}

}  // namespace vn::engine
