// The values expression of one imported row, in add form:
//   COLNAME = ^value^, COLNAME = ^value^, ...
// (or the same values handed to the add step directly, ImportedRows) and
// the rules every importer shares for the values it puts there.
//
// Values come from outside (a line of a text file, a dBASE record, a row of
// another table) and must never change the structure of the expression.
// Every value is quoted through QuoteValue; the query languages have no
// escape, so a value holding the caret is refused with the set-expression
// message and the row is not added (never stored cut or reinterpreted).
//
// Dates: the files and the Date columns of other tables hold CanonicalDate
// texts (YYYYMMDD). The importers hand AddRow canonical dates and run it under
// the canonical date format (CanonicalDateScope, transfer_scopes.h), so a
// date is never read in the session's own format, whatever that format is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/integrity.h"
#include "engine/core/open_table.h"
#include "engine/transfer/text_lines.h"

namespace vn::engine {

struct SessionRecord;
struct ColumnDef;

class ImportValues {
public:
    void Clear() { text_.clear(); }
    // Adds COLNAME = ^value^. False after the set-expression message when
    // the value holds a caret (the expression is then unchanged).
    bool Add(SessionRecord& session, std::string_view columnName, std::string_view value);
    const std::string& Text() const { return text_; }
    bool Empty() const { return text_.empty(); }
    void Reserve(std::size_t bytes) { text_.reserve(bytes); }

private:
    std::string text_;
    std::string quoted_;
};

// The rows of a text or dBASE import on their way to the table. When every
// column's name would parse as itself in the add form (NamesItsColumn), the
// values go to a RowAdder as they are; otherwise the values expression is
// written and AddRow parses it. Either way a row gets the same result and
// messages.
class ImportedRows {
public:
    ImportedRows(OpenTable& table, const std::vector<TransferColumn>& columns);

    // A new row, without values.
    void Clear();
    // The value of a column of the row. False after the set-expression
    // message when the value holds a caret.
    bool Add(SessionRecord& session, const TransferColumn& column, std::string_view value);
    // The row added (checks and indexes on); false after the messages.
    bool AddToTable(SessionRecord& session);
    // After the last row (also after a failed one): the index keys the run
    // held back are written. False after the messages.
    bool Finish(SessionRecord& session) { return adder_.Finish(session); }

private:
    OpenTable& table_;
    bool direct_ = true;
    RowAdder adder_;
    std::vector<RowAdder::Literal> literals_;
    ImportValues values_;
};

// Drops the trailing characters with codes up to 32.
std::string_view TrimTrailingControls(std::string_view text);

// A value meant for a Date column, given in the session's date format, as
// the CanonicalDate AddRow receives under CanonicalDateScope. An empty value
// stays empty. False after "Error formatting the date in column \"" +
// column + "\" - " and the date unit's message.
bool SessionDateToCanonical(SessionRecord& session, const ColumnDef& column,
                            std::string_view value, std::string& canonical);

}  // namespace vn::engine
