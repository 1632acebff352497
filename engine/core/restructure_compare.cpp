// Reading the definition a data file was made with, and comparing it with the
// table's definition in the catalog.
#include <array>
#include <string>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/key_defs.h"
#include "engine/core/restructure.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"

namespace vn::engine {

namespace {

std::string FailedText(const TableDef& table) {
    return "Error restructuring table \"" + table.name + "\".";
}

// Id, type code, width and decimals: what decides where and how a value is
// stored. Names and defaults do not.
bool SameColumn(const ColumnDef& a, const ColumnDef& b) {
    return a.id == b.id && a.TypeCode() == b.TypeCode() && a.Width() == b.Width() &&
           a.Decimals() == b.Decimals();
}

// Column lists of either kind (owned columns, or an index's pointers).
template <class ListA, class ListB>
bool SameColumnList(const ListA& a, const ListB& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameColumn(*a[i], *b[i])) return false;
    return true;
}

// The indexes a table's catalog entry gives it, in order. An index made on
// the loaded catalog by name (DB_CREATEINDEX) is in no entry: it is built
// from the rows by the index check and is no change of the file's layout.
std::vector<const IndexDef*> StoredIndexes(const TableDef& table) {
    std::vector<const IndexDef*> indexes;
    for (const auto& index : table.indexes)
        if (index->name.empty()) indexes.push_back(index.get());
    return indexes;
}

// The header image and the embedded entry of the open data file. The image
// is read again here, whole: a header that came up short must not pass for
// one whose rows start elsewhere. The entry fills the header exactly, from
// byte 10 to H; any other H is not one this engine wrote.
bool ReadEmbeddedEntry(SessionRecord& session, FileRecord& file, TableDef& stored) {
    std::array<uint8_t, kHeaderImageSize> image{};
    if (!file.Seek(0) || !file.CheckedRead(session, image.data(), kHeaderImageSize)) return false;
    stored.headerImage = image;
    const int64_t headerSize = TableHeader::Decode(image).headerSize;
    CatalogEntryHead head;
    if (!ReadCatalogEntryHead(session, file, head)) return false;
    if (head.kind != kBaseTable) return false;
    // The format as stored; the rows are read from the file that was opened,
    // whatever file name the entry holds.
    stored.dataFormat = head.dataFormat;
    if (!ReadCatalogEntry(session, file, stored)) return false;
    return file.Position() == headerSize;
}

}  // namespace

bool SameColumns(const TableDef& stored, const TableDef& current) {
    return SameColumnList(stored.columns, current.columns);
}

bool SameIndexes(const TableDef& stored, const TableDef& current) {
    const std::vector<const IndexDef*> a = StoredIndexes(stored);
    const std::vector<const IndexDef*> b = StoredIndexes(current);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i]->duplicatesAllowed != b[i]->duplicatesAllowed ||
            !SameColumnList(a[i]->columns, b[i]->columns))
            return false;
    }
    return true;
}

bool LayoutChanged(const TableDef& stored, const TableDef& current) {
    return !SameColumns(stored, current) || !SameIndexes(stored, current);
}

StoredDefinition::~StoredDefinition() {
    if (handle_) FreeTableDef(handle_);
}

bool StoredDefinition::Read(SessionRecord& session, const TableDef& table) {
    auto made = NewTableDef();
    if (!made.object) {
        AppendError(session, "Out of memory.");
        AppendError(session, FailedText(table));
        return false;
    }
    handle_ = made.handle;
    table_ = made.object;
    TableDef& stored = *table_;
    stored.kind = kBaseTable;
    stored.catalog = table.catalog;
    stored.name = table.name;
    stored.tablePath = table.tablePath;
    stored.fileName = table.fileName;
    stored.indexBaseName = table.indexBaseName;
    stored.indexPath = table.indexPath;

    FileRecordPtr file = MakeFileRecord(session, DataFilePath(stored));
    if (!file) {
        AppendError(session, FailedText(table));
        return false;
    }
    if (!file->Open()) {
        AppendError(session, "Error restructuring table \"" + table.name + "\" - could not find file");
        return false;
    }
    const bool ok = ReadEmbeddedEntry(session, *file, stored);
    ReleaseFileRecord(session, std::move(file));
    if (!ok) AppendError(session, FailedText(table));
    return ok;
}

}  // namespace vn::engine
