// Row modification: adding, updating and deleting rows of base tables with
// every index and declared relationship kept consistent, and the value
// conversion of restructuring.
//
// These are the workers behind DB_ADDROW and its sisters, without the export
// frame (no handle checks, no implicit transaction, no closing line): the
// command language, the importers, restructuring and the control binding call
// them directly. Each returns false after its messages.
#pragma once

#include <string>
#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct OpenTable;
struct TableDef;
struct ColumnDef;

// Adds a row from a values expression in add form. `checks` (integrity and
// AutoKey rules) and `indexes` (index maintenance) are on for every caller
// except restructuring.
bool AddRow(SessionRecord& session, OpenTable& table, std::string_view values, bool checks,
            bool indexes);
// Deletes the cursor's current row; `movedOn` tells whether the cursor moved
// on to a following row.
bool DeleteRow(SessionRecord& session, OpenTable& table, bool& movedOn);
// Updates the current row from a values expression in update form.
bool UpdateRow(SessionRecord& session, OpenTable& table, std::string_view values,
               bool cascaded);
// Every row for which the condition holds (empty: every row).
bool DeleteRows(SessionRecord& session, OpenTable& table, std::string_view condition);
bool UpdateRows(SessionRecord& session, OpenTable& table, std::string_view condition,
                std::string_view values);

// Converts a stored value of the old column into the new column's stored
// form under the table's conversion policies.
bool ConvertValue(SessionRecord& session, const ColumnDef& from, const ColumnDef& to,
                  std::string_view value, const TableDef& table, std::string& converted);

// What a values expression whose ^ literal is not closed is refused with,
// and a value from outside that holds a caret with it.
constexpr std::string_view kClosingCaretExpected =
    "Closing ^ character expected in set expression.";

// The one way a value from outside (an edit field, an imported line) enters
// a values expression: "^" + value + "^". A value holding a caret cannot be
// quoted (the languages have no escape): false, and the caller refuses the
// value with the set-expression message.
bool QuoteValue(std::string_view value, std::string& quoted);

}  // namespace vn::engine
