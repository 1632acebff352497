/*
 * Collects the values of one row at a time and hands the row to the table, either as literals by
 * column position or as a values expression for AddRow to parse. The constructor picks one route
 * for the whole run; Clear, Add for each value and AddToTable then repeat for each row. Both
 * routes refuse a value holding a caret. Helpers trim padded text and turn session-format dates
 * into canonical ones.
 */
#include "engine/transfer/import_values.h"

#include <cstdint>
#include <cstring>

#include "common/date.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/values_expression.h"

namespace vn::engine {

bool ImportValues::Add(SessionRecord& session, std::string_view columnName,
                       std::string_view value) {
    // Quoting comes before text_ is touched, so a refused value leaves no half-written assignment
    // behind.
    if (!QuoteValue(value, quoted_)) {
        AppendError(session, kClosingCaretExpected);
        return false;
    }
    if (!text_.empty()) text_ += ", ";
    text_ += columnName;
    text_ += " = ";
    text_ += quoted_;
    return true;
}

ImportedRows::ImportedRows(OpenTable& table, const std::vector<TransferColumn>& columns)
    : table_(table), adder_(table) {
    // One column that fails NamesItsColumn sends the whole run through the expression, since a row
    // cannot mix the two routes.
    for (const TransferColumn& column : columns)
        if (!NamesItsColumn(table, column.position)) direct_ = false;
    if (direct_)
        literals_.reserve(columns.size());
    else
        values_.Reserve(51 * columns.size() + LineCapacity(columns, false) + 100);
}

void ImportedRows::Clear() {
    // The container of the route not taken is empty already, so both can be cleared without asking
    // direct_.
    literals_.clear();
    values_.Clear();
}

bool ImportedRows::Add(SessionRecord& session, const TransferColumn& column,
                       std::string_view value) {
    if (!direct_) return values_.Add(session, column.column->name, value);
    // QuoteValue's refusal, without the quoting.
    if (value.find('^') != std::string_view::npos) {
        AppendError(session, kClosingCaretExpected);
        return false;
    }
    literals_.push_back({column.position, value});
    return true;
}

bool ImportedRows::AddToTable(SessionRecord& session) {
    if (direct_) return adder_.Add(session, literals_);
    return AddRow(session, table_, values_.Text(), true, true);
}

std::string_view TrimTrailingControls(std::string_view text) {
    // Fields are mostly padded with blanks: whole runs of eight go first,
    // each compared as one word.
    constexpr uint64_t kEightBlanks = 0x2020202020202020;
    std::size_t n = text.size();
    // With "AB" and 17 blanks, n goes 19, 11, 3 here; the byte loop below then ends at 2. That
    // loop compares as unsigned, or letters above 127 would count as controls where char is
    // signed.
    while (n >= sizeof kEightBlanks) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + n - sizeof word, sizeof word);
        if (word != kEightBlanks) break;
        n -= sizeof word;
    }
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    return text.substr(0, n);
}

bool SessionDateToCanonical(SessionRecord& session, const ColumnDef& column,
                            std::string_view value, std::string& canonical) {
    // Cleared before value is read, so value must not be a view into canonical.
    canonical.clear();
    if (value.empty()) return true;
    const std::string_view format = session.defaultDateFormat;
    if (format == kInitialDateFormat) {
        canonical = value;
        return true;
    }
    std::string message;
    // A message counts as failure even when the check returns true; ParseDate runs only after a
    // clean check.
    if (date::CheckDateText(value, format, session.centuryPivot, &message) && message.empty())
        canonical = date::ParseDate(value, format, session.centuryPivot, &message);
    if (!message.empty() || canonical.empty()) {
        if (message.empty()) message = "Invalid date.";
        AppendError(session, "Error formatting the date in column \"" + column.name + "\" - " +
                                 message);
        canonical.clear();
        return false;
    }
    return true;
}

}  // namespace vn::engine
