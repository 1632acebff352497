// DB_IMPORTDBASE's worker: the live records of a dBASE III file added to a
// table, fields matched to columns by name.
#include <string>
#include <vector>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/transfer/dbase_file.h"
#include "engine/transfer/import_progress.h"
#include "engine/transfer/import_values.h"
#include "engine/transfer/text_lines.h"
#include "engine/transfer/transfer.h"
#include "engine/transfer/transfer_scopes.h"

namespace vn::engine {

namespace {

// The date the session's format must be able to lay out.
constexpr std::string_view kSampleDate = "19770927";

using text::Quoted;

bool OpenMessage(SessionRecord& session, DbaseReader::OpenResult result,
                 std::string_view fileName) {
    switch (result) {
    case DbaseReader::OpenResult::Opened:
        return true;
    case DbaseReader::OpenResult::CannotOpen:
        AppendError(session, "File " + Quoted(fileName) + " does not exist.");
        break;
    case DbaseReader::OpenResult::NotDbase3:
        AppendError(session, "File " + Quoted(fileName) + " is not a dBase III file.");
        break;
    case DbaseReader::OpenResult::Damaged:
        AppendError(session, "Error opening dBase file " + Quoted(fileName) + ".");
        break;
    }
    return false;
}

// A field's value for a column: without its trailing blanks and control
// characters, and for all but Character columns without leading blanks
// (dBASE numbers are right-aligned). Never cut to the column's width: a value
// too wide for its column is refused by AddRow, not stored shortened.
std::string_view FieldValue(std::string_view text, const ColumnDef& column) {
    std::string_view value = TrimTrailingControls(text);
    if (column.type != ColumnType::Character)
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return value;
}

}  // namespace

bool ImportDbase(SessionRecord& session, OpenTable& table, std::string_view fileName) {
    ImportProgress progress(session, kImportingDbase);
    if (!session.defaultDateFormat.empty()) {
        std::string message;
        const std::string laidOut =
            date::FormatDate(kSampleDate, session.defaultDateFormat, &message);
        if (laidOut.empty()) {
            AppendError(session, "Error appending dBase file - " + message);
            return false;
        }
    }

    DbaseReader reader;
    if (!OpenMessage(session, reader.Open(fileName), fileName)) return false;
    const DbaseHeader& header = reader.Header();
    const std::vector<TransferColumn> columns = TransferColumns(table);
    const int64_t widths = static_cast<int64_t>(LineCapacity(columns, false));
    const int64_t fileSize = reader.FileSize();

    // The column of each field, found once; a field without one fails the
    // import at the first live record.
    std::vector<const TransferColumn*> columnOf(header.fields.size(), nullptr);
    const DbaseField* unmatched = nullptr;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string wanted = text::UpperCase(header.fields[i].name);
        for (const TransferColumn& column : columns)
            if (text::UpperCase(column.column->name) == wanted) {
                columnOf[i] = &column;
                break;
            }
        if (!columnOf[i] && !unmatched) unmatched = &header.fields[i];
    }

    CanonicalDateScope dates(session);
    HeldTableFiles heldFiles(table);
    // The rows and index pages reach the files once, at the end.
    WriteBehind heldWrites(session);
    ImportedRows rows(table, columns);
    const std::string failed = "Error adding row from dBase file " + Quoted(fileName) + ".";
    int64_t added = 0;
    DbaseRecord record;
    // False after the messages; the rows before a failing record stay.
    auto addRecords = [&] {
        for (;;) {
            const DbaseReader::RecordRead read = reader.Next(record);
            if (read == DbaseReader::RecordRead::End) break;
            if (read == DbaseReader::RecordRead::ReadError) {
                AppendError(session, "Disk error reading dBase file " + Quoted(fileName) + ".");
                return false;
            }
            if (record.Deleted()) continue;
            if (unmatched) {
                AppendError(session,
                            "Column " + Quoted(unmatched->name) + " does not exist in dBASE file.");
                return false;
            }
            rows.Clear();
            for (std::size_t i = 0; i < header.fields.size(); ++i) {
                const TransferColumn& column = *columnOf[i];
                const std::string_view value =
                    FieldValue(record.FieldText(header.fields[i]), *column.column);
                if (value.empty()) continue;
                if (!rows.Add(session, column, value)) {
                    AppendError(session, failed);
                    return false;
                }
            }
            if (!rows.AddToTable(session)) {
                AppendError(session, failed);
                return false;
            }
            ++added;
            progress.Step(fileSize > 0 ? static_cast<int32_t>(std::min<int64_t>(
                                             added * widths * 1000 / fileSize, 1000))
                                       : -1);
        }
        return true;
    };
    const bool ok = addRecords();
    const bool indexed = rows.Finish(session);
    return ok && indexed && heldWrites.Finish();
}

}  // namespace vn::engine
