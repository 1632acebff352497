// Importing rows of one open table into another (DB_IMPORTROW, and every row
// of a relational expression for DB_IMPORTFROM): each target column takes
// the text of the source column of the same name, when there is one.
#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/transfer/import_values.h"
#include "engine/transfer/text_lines.h"
#include "engine/transfer/transfer.h"
#include "engine/transfer/transfer_scopes.h"

namespace vn::engine {

namespace {

constexpr std::string_view kErrorAddingRow = "Error adding row.";

// Which source column feeds each target column; found once per import.
class RowImporter {
public:
    RowImporter(OpenTable& target, const OpenTable& source) : target_(target), source_(source) {
        const std::vector<std::size_t> visible = source.VisibleColumns();
        for (const TransferColumn& column : TransferColumns(target)) {
            const std::string wanted = text::UpperCase(column.column->name);
            for (std::size_t position : visible) {
                const ColumnDef* candidate = source.columns[position].column;
                if (candidate && text::UpperCase(candidate->name) == wanted) {
                    pairs_.push_back({column.column, candidate, position});
                    break;
                }
            }
        }
    }

    // The source's current row added to the target.
    bool Import(SessionRecord& session) {
        values_.Clear();
        for (const Pair& pair : pairs_) {
            const std::string stored = source_.ColumnText(pair.sourcePosition);
            std::string value(text::TrimRight(stored));
            // A Date source holds a CanonicalDate already; any other text
            // meant for a Date column is in the session's format.
            if (pair.target->type == ColumnType::Date && pair.source->type != ColumnType::Date) {
                std::string canonical;
                if (!SessionDateToCanonical(session, *pair.target, value, canonical)) {
                    AppendError(session, kErrorAddingRow);
                    return false;
                }
                value = std::move(canonical);
            }
            if (!values_.Add(session, pair.target->name, value)) {
                AppendError(session, kErrorAddingRow);
                return false;
            }
        }
        CanonicalDateScope dates(session);
        if (!AddRow(session, target_, values_.Text(), true, true)) {
            AppendError(session, kErrorAddingRow);
            return false;
        }
        return true;
    }

private:
    struct Pair {
        const ColumnDef* target;
        const ColumnDef* source;
        std::size_t sourcePosition;
    };
    OpenTable& target_;
    const OpenTable& source_;
    std::vector<Pair> pairs_;
    ImportValues values_;
};

// The rows an import adds to its own target must not feed it again (a
// source reading the target's data file would otherwise meet them and never
// end): the target's rows when the import starts, and the source's base
// tables that read the same data file.
class OwnRowsGuard {
public:
    OwnRowsGuard(SessionRecord& session, const OpenTable& target, const OpenTable& source) {
        const TableDef* def = FindTableDef(target.tableDef);
        if (!def || def->IsDerived()) return;
        const std::string identity = FileIdentity(DataFilePath(*def));
        for (const ColumnMapEntry& entry : source.columns) {
            if (!entry.base || std::find(bases_.begin(), bases_.end(), entry.base) != bases_.end())
                continue;
            const TableDef* baseDef = FindTableDef(entry.base->TableDefinition());
            if (baseDef && FileIdentity(DataFilePath(*baseDef)) == identity)
                bases_.push_back(entry.base);
        }
        if (bases_.empty()) return;
        FileRecordPtr file = MakeFileRecord(session, DataFilePath(*def));
        if (file && file->Open()) existingRows_ = LayoutOf(*def).RowsIn(file->Size(session));
        if (file) ReleaseFileRecord(session, std::move(file));
    }

    // The source's current row is one the import added.
    bool AddedByImport() const {
        return std::any_of(bases_.begin(), bases_.end(), [&](const BaseTableObject* base) {
            return static_cast<int64_t>(base->CurrentRow()) > existingRows_;
        });
    }

private:
    std::vector<const BaseTableObject*> bases_;
    int64_t existingRows_ = 0;
};

}  // namespace

bool ImportRow(SessionRecord& session, OpenTable& target, OpenTable& source) {
    RowImporter importer(target, source);
    return importer.Import(session);
}

bool ImportRows(SessionRecord& session, OpenTable& target, OpenTable& source) {
    if (!source.object) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    RowImporter importer(target, source);
    OwnRowsGuard guard(session, target, source);
    HeldTableFiles targetFiles(target);
    HeldTableFiles sourceFiles(source);
    // The target's rows and index pages reach the files once, at the end.
    WriteBehind heldWrites(session);
    TableObject& object = *source.object;
    bool found = false;
    if (!object.FirstRow(session, source.orderIndex, found)) return false;
    while (found) {
        if (!guard.AddedByImport() && !importer.Import(session)) return false;
        if (!object.NextRow(session, source.orderIndex, found)) return false;
    }
    return heldWrites.Finish();
}

}  // namespace vn::engine
