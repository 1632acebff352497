// DB_IMPORTASCII's and DB_IMPORTASCIIDELIMITED's worker: one row per line of
// a fixed-width or delimited text file (the line rules are in text_lines.h).
#include <string>
#include <vector>

#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/transfer/import_progress.h"
#include "engine/transfer/import_values.h"
#include "engine/transfer/outside_file.h"
#include "engine/transfer/text_lines.h"
#include "engine/transfer/transfer.h"
#include "engine/transfer/transfer_scopes.h"
#include "common/text.h"

namespace vn::engine {

namespace {

using text::Quoted;

}  // namespace

// The handle and table kind are checked before the file is opened, so a refused call touches
// neither the file nor the table. A failing line ends the loop inside addLines instead of leaving
// the function, so the finishing steps below it still run.
bool ImportText(SessionRecord& session, OpenTable& table, int16_t delimiter,
                std::string_view fileName) {
    const TableDef* def = FindTableDef(table.tableDef);
    if (!def || !table.object) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    if (def->IsDerived()) {
        AppendError(session, "Importing into a derived table is not allowed.");
        return false;
    }
    OutsideInput input;
    if (!input.Open(fileName)) {
        AppendError(session, "Could not find/open Ascii file " + Quoted(fileName) + ".");
        return false;
    }
    // A size that is not positive becomes 0, which makes the progress step report -1 instead of
    // dividing by zero.
    const int64_t fileSize = input.Size() > 0 ? input.Size() : 0;
    const bool delimited = delimiter != kFixedWidthDelimiter;
    // Only the low byte separates values: 44 and 300 (0x012C) both give a comma.
    const char separator = static_cast<char>(delimiter & 0xFF);
    const std::vector<TransferColumn> columns = TransferColumns(table);
    const std::size_t capacity = LineCapacity(columns, delimited);

    // These scopes end in reverse order of declaration: rows goes before heldWrites, and
    // heldWrites before heldFiles, so the table files are still held when the write scope ends.
    ImportProgress progress(session, kImportingAscii);
    CanonicalDateScope dates(session);
    HeldTableFiles heldFiles(table);
    // The rows and index pages reach the files once, at the end (or when a
    // failure ends the import early).
    WriteBehind heldWrites(session);
    ImportedRows rows(table, columns);
    const std::string failed = "Error adding row from Ascii file " + Quoted(fileName) + ".";
    TextLineReader lines(input, capacity);
    std::vector<std::string_view> fields;
    // False after the messages; the rows before a failing line stay.
    auto addLines = [&] {
        for (;;) {
            std::string_view line;
            const LineRead read = lines.Next(line);
            if (read == LineRead::End) break;
            if (read == LineRead::ReadError) {
                AppendError(session, "Disk error reading Ascii file " + Quoted(fileName) + ".");
                return false;
            }
            if (read == LineRead::TooLong) {
                AppendError(session, "Line " + std::to_string(lines.LineNumber()) +
                                         " of Ascii file " + Quoted(fileName) +
                                         " is longer than " + std::to_string(capacity) +
                                         " characters.");
                return false;
            }
            if (delimited)
                SplitDelimitedLine(line, separator, columns.size(), fields);
            else
                SplitFixedLine(line, columns, fields);
            rows.Clear();
            for (std::size_t i = 0; i < columns.size(); ++i) {
                // An empty field adds nothing to the row for its column. The splitters deliver one
                // entry per column, so fields[i] is in range even for a short line.
                if (fields[i].empty()) continue;
                if (!rows.Add(session, columns[i], fields[i])) {
                    AppendError(session, failed);
                    return false;
                }
            }
            if (!rows.AddToTable(session)) {
                AppendError(session, failed);
                return false;
            }
            // Thousandths of the file consumed, multiplied before dividing to keep the fraction:
            // 500 of 2000 bytes gives 250.
            progress.Step(fileSize > 0 ? static_cast<int32_t>(input.Position() * 1000 / fileSize)
                                       : -1);
        }
        return true;
    };
    // Both results are taken before they are combined, so rows.Finish runs after a failed line
    // too; the && then skips heldWrites.Finish if either failed.
    const bool added = addLines();
    const bool indexed = rows.Finish(session);
    return added && indexed && heldWrites.Finish();
}

}  // namespace vn::engine
