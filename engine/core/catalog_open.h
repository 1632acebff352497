// Opening a loaded catalog (DB_OPENCATALOG): every base table's data file is
// made sure to exist and to match its definition, replacement files are
// committed together, and the index files are checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vn::engine {

struct SessionRecord;
struct CatalogRecord;
struct TableDef;

// A data file built under a temporary name during the open, to replace (or
// become) the table's data file when the whole open succeeds.
struct PendingFile {
    TableDef* table = nullptr;
    std::string temporaryPath;  // "<data directory>@@@VN@@@.nnn"
    std::string dataPath;
};

class PendingFileList {
public:
    static constexpr std::size_t kGrowthStep = 50;

    PendingFileList() { files_.reserve(kGrowthStep); }

    // Names the next temporary file in a directory (ending in "\"): "@@@VN@@@"
    // with the number of the new pending file in three digits (".001" for
    // the first), and lists it.
    const PendingFile& Add(TableDef& table, const std::string& directory,
                           const std::string& dataPath);

    std::vector<PendingFile>& Files() { return files_; }
    std::size_t Count() const { return files_.size(); }

private:
    std::vector<PendingFile> files_;
};

// Steps 3 to 7 of DB_OPENCATALOG on a catalog that is loaded and not open;
// sets the open flag on success. False after the messages (ending with
// "Could not open system catalog.").
bool OpenCatalog(SessionRecord& session, CatalogRecord& catalog);

// ---- Hooks of the later stages of an open ---------------------------------

enum class RestructureResult { Unchanged, Restructured, Failed };

// Compares an existing data file (its header image just read) with the
// table's definition and, when they differ, copies the rows into a new
// pending file and flags the table's indexes for rebuilding.
RestructureResult RestructureIfChanged(SessionRecord& session, CatalogRecord& catalog,
                                       TableDef& table, PendingFileList& pending);

// After the pending files are committed: checks each index file of an
// own-format base table and rebuilds those that are missing or flagged.
// False after the messages.
bool CheckAndRebuildIndexes(SessionRecord& session, CatalogRecord& catalog, TableDef& table);

}  // namespace vn::engine
