// What the condition language needs of the table its columns belong to.
//
// Conditions and value expressions name columns; the parser resolves each
// name once to a ColumnRef, and the evaluators read the column's value on the
// table's current row through it. The open-table layer implements
// ConditionTable; the language never sees its records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/column_def.h"

namespace vn::engine {

struct SessionRecord;

// One column as the condition language sees it. The table owns these; a
// parsed condition keeps pointers to them, so they must live as long as any
// condition parsed against the table.
struct ColumnRef {
    ColumnType kind = ColumnType::Character;
    std::string name;           // the column name
    std::string qualifiedName;  // table name + "." + column name
    int16_t width = 0;          // stored width (Date 8)
    int16_t decimals = 0;       // Numeric only, else 0
    bool visible = true;        // false for columns hidden by a projection
    // Opaque to the language: whatever lets the table find the column again.
    const void* owner = nullptr;
    int32_t id = 0;
};

class ConditionTable {
public:
    virtual ~ConditionTable() = default;
    // Column lookup by name among the visible columns (FindColumnByName's
    // rules: a qualified "T.C" is compared with qualified names, first match;
    // a plain name shared by two or more columns appends the ambiguity
    // message and fails). Null when there is no such column.
    virtual const ColumnRef* FindColumn(SessionRecord& session, std::string_view name) = 0;
    // The value of the column on the current row: the stored text, exactly
    // the column width. False with a message appended when it cannot be read
    // ("Missing column in table instance." when the column is not in this
    // table instance).
    virtual bool ColumnText(SessionRecord& session, const ColumnRef& column,
                            std::string* text) = 0;
    // The same value without copying it where the table can show it in
    // place: `*view` then points into the current row (valid until the row
    // changes). Otherwise the text is read into `*storage`, which `*view`
    // then shows.
    virtual bool ColumnView(SessionRecord& session, const ColumnRef& column,
                            std::string* storage, std::string_view* view) {
        if (!ColumnText(session, column, storage)) return false;
        *view = *storage;
        return true;
    }
};

// The message of a column reference that the table instance does not hold.
constexpr std::string_view kMissingColumnText = "Missing column in table instance.";

// The column lookup by name shared by conditions and projections. A name
// holding '.' is compared case-insensitively with each qualified name and
// the first match wins; a plain name is compared with each column name, and
// when two or more match, the ambiguity message is appended and the lookup
// fails. With `visibleOnly`, hidden columns are skipped. Null when nothing
// matches (no message then).
const ColumnRef* FindColumnByName(SessionRecord& session, const std::vector<ColumnRef>& columns,
                                  std::string_view name, bool visibleOnly = true);

}  // namespace vn::engine
