// DB_EXPORTASCII's and DB_EXPORTASCIIDELIMITED's worker: every row of the
// cursor's table, in the cursor's order, one line each.
//
// Fixed width: each column's stored text, exactly its width, nothing between.
// Delimited: each stored text without its trailing blanks, the delimiter
// before every value but the first. Every line ends in CR LF.

#include <string>
#include <vector>

#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/hourglass_cursor.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_object.h"
#include "engine/transfer/import_values.h"
#include "engine/transfer/outside_file.h"
#include "engine/transfer/text_lines.h"
#include "engine/transfer/transfer.h"
#include "engine/transfer/transfer_scopes.h"

namespace vn::engine {

namespace {

using text::Quoted;

void AppendLine(const OpenTable& table, const std::vector<TransferColumn>& columns,
                bool delimited, char separator, std::string& line) {
    line.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string text = table.ColumnText(columns[i].position);
        if (delimited) {
            if (i > 0) line += separator;
            line += text::TrimRight(text);
        } else {
            line += text;
            if (text.size() < columns[i].width) line.append(columns[i].width - text.size(), ' ');
        }
    }
    line += "\r\n";
}

}  // namespace

bool ExportText(SessionRecord& session, OpenTable& table, int16_t delimiter,
                std::string_view fileName) {
    if (!FindTableDef(table.tableDef) || !table.object) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    const bool delimited = delimiter != kFixedWidthDelimiter;
    const char separator = static_cast<char>(delimiter & 0xFF);
    const std::vector<TransferColumn> columns = TransferColumns(table);
    std::string line;
    line.reserve(LineCapacity(columns, true) + 4 * columns.size() + 100);

    HourglassCursor hourglass;
    OutsideOutput output;
    if (!output.Create(fileName)) {
        AppendError(session, "Disk write error in Ascii export.");
        return false;
    }
    const std::string writeError = "Disk error writing Ascii file " + Quoted(fileName) + ".";
    TableObject& object = *table.object;
    HeldTableFiles heldFiles(table);
    bool found = false;
    if (!object.FirstRow(session, table.orderIndex, found)) return false;
    while (found) {
        AppendLine(table, columns, delimited, separator, line);
        if (!output.Write(line)) {
            AppendError(session, writeError);
            return false;
        }
        if (!object.NextRow(session, table.orderIndex, found)) return false;
    }
    if (!output.Finish()) {
        AppendError(session, writeError);
        return false;
    }
    return true;
}

}  // namespace vn::engine
