// OpenTable: a cursor on a table, behind a TableHandle (DB_OPENTABLE).
//
// The record begins with two check words; a handle is a TableHandle only
// while they hold 26530 then 2674 (hex 67A2, 0A72). Closing clears them.
//
// A cursor owns a clone of its table's row source (the TableObject), the map
// of the table's columns onto the row buffers that hold them, and the list
// of the table's indexes with a file record for each index file. It is on a
// row while the current RowRef of its leftmost base table is non-zero.
#pragma once

#include <vn/vnrdbms.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/handle_object.h"
#include "engine/core/file_layer.h"
#include "engine/query/condition.h"
#include "engine/query/condition_table.h"

namespace vn::engine {

struct SessionRecord;
struct TableDef;
struct ColumnDef;
struct IndexDef;
class TableObject;
class BaseTableObject;
struct OpenTable;

constexpr uint16_t kOpenTableCheck1 = 26530;
constexpr uint16_t kOpenTableCheck2 = 2674;
constexpr std::size_t kOpenTableScratchSize = 256;

// One column of the table, in storage order.
struct ColumnMapEntry {
    ColumnDef* column = nullptr;
    // The base-table object whose row buffer holds the value, and the
    // column's offset within that row.
    BaseTableObject* base = nullptr;
    int32_t offset = 0;
    // True when the column is in the table's definition-order list (for a
    // derived table: one of its projected columns).
    bool visible = true;
};

// One index of the table, in the table's index order.
struct IndexListEntry {
    IndexDef* index = nullptr;
    FileRecordPtr file;                   // of its index file
    std::vector<std::size_t> keyColumns;  // column-map positions, key order
};

// The condition language's view of a cursor: column lookup among its visible
// columns and the current row's text of a column.
class CursorConditionTable final : public ConditionTable {
public:
    explicit CursorConditionTable(OpenTable& table) : table_(table) {}
    const ColumnRef* FindColumn(SessionRecord& session, std::string_view name) override;
    bool ColumnText(SessionRecord& session, const ColumnRef& column, std::string* text) override;
    bool ColumnView(SessionRecord& session, const ColumnRef& column, std::string* storage,
                    std::string_view* view) override;

private:
    // Whether the reference is one of the cursor's (the message when not).
    bool Holds(SessionRecord& session, const ColumnRef& column) const;

    OpenTable& table_;
};

struct OpenTable {
    static constexpr uint32_t kHandleKind = HandleKind("OTAB");

    uint16_t checkWords[2] = {kOpenTableCheck1, kOpenTableCheck2};
    TableHandle ownHandle = 0;
    TableDefHandle tableDef = 0;
    // The definition behind tableDef as last found (see RememberedRecord).
    RememberedRecord<TableDef> definition;
    UserHandle owner = 0;  // the session that opened it
    std::shared_ptr<TableObject> object;
    std::vector<ColumnMapEntry> columns;  // storage order
    std::vector<IndexListEntry> indexes;
    // The row-where search (DB_GETFIRSTROWWHERE and its sisters): the
    // condition of the last first/last call, parsed against this cursor's
    // columns, the index chosen for it (null: none) and its key text.
    Condition rowWhereCondition;
    const IndexDef* rowWhereIndex = nullptr;
    std::string rowWhereKey;
    const IndexDef* orderIndex = nullptr;  // DB_SETORDER; null for file order
    int16_t reserved = 0;                  // always 0
    std::array<char, kOpenTableScratchSize> scratchText{};
    // One ColumnRef per column-map entry (same positions), for the condition
    // language and the column lookup by name.
    std::vector<ColumnRef> columnRefs;
    CursorConditionTable conditions{*this};
    // The last columns found by name (exactly as the caller spelled them):
    // the getters of a scan ask for the same few names on every row, and a
    // cursor's columns do not change while it is open.
    struct RecentColumn {
        std::string name;
        const ColumnRef* ref = nullptr;
    };
    static constexpr std::size_t kRecentColumns = 4;
    std::array<RecentColumn, kRecentColumns> recentColumns;
    std::size_t nextRecentColumn = 0;

    bool HasCheckWords() const {
        return checkWords[0] == kOpenTableCheck1 && checkWords[1] == kOpenTableCheck2;
    }
    // The cursor is on a row: its table object shows one that a move (or a
    // read by reference) reached.
    bool OnRow() const;
    // The base table whose row decides OnRow; null when the cursor has none.
    BaseTableObject* LeftmostBase() const;
    // The map position of a column found by ConditionTable lookups.
    std::size_t PositionOf(const ColumnRef& column) const {
        return static_cast<std::size_t>(&column - columnRefs.data());
    }
    // The stored text of a column on the current row: exactly its width,
    // stopping early only at a zero byte.
    std::string ColumnText(std::size_t position) const { return std::string(ColumnView(position)); }
    // The same text in place in the row buffer (valid until the row changes).
    std::string_view ColumnView(std::size_t position) const;
    // The visible columns' map positions, in map order.
    std::vector<std::size_t> VisibleColumns() const;
};

// A new cursor record with its check words set; {0, null} when out of memory.
HandleObject<OpenTable> NewOpenTable();

// Opens a cursor on the table for the session (DB_OPENTABLE's steps 1 to 5;
// the caller adds the closing line). 0 after the messages.
TableHandle OpenTableFor(SessionRecord& session, std::string_view tableName);

// A cursor on a base table's definition found by its handle rather than by
// name: for a definition no name reaches (the stored definition of a table
// being restructured, or a new one whose data file is a pending file). Its
// row source is a base-table object of its own that reads sequentially, and
// every column is visible; it is not listed in the session's open tables and
// its indexes are not checked. CloseOpenTable frees it. 0 after the messages.
TableHandle OpenCursorOnDefinition(SessionRecord& session, const TableDef& def);

// Which columns of a base table a cursor's map shows.
enum class ColumnVisibility {
    DefinitionOrder,  // those of the definition-order list (DB_OPENTABLE)
    Every,
};

// The column map and index list of a cursor on a base table, with the
// cursor's object in place: every column in storage order, located in the
// row buffer of the object's leftmost base table, and every index with a
// file record of its own attached to that table. False after the messages.
bool BuildBaseTableMaps(SessionRecord& session, OpenTable& open, const TableDef& def,
                        ColumnVisibility visibility);

// Releases the cursor's column map, index list (each file record released),
// row-where state and TableObject, takes the handle out of its session's
// list and frees the record, handle and all. DB_EXIT calls it for each table
// the session still has open; a handle that is not a cursor is ignored.
void CloseOpenTable(TableHandle table);

// Closes every cursor of every session that is open on the definition.
void CloseCursorsOnTable(TableDefHandle tableDef);

// The column lookup by name among the cursor's visible columns (qualified
// "T.C" or plain, with the ambiguity message). Null when none.
const ColumnRef* FindCursorColumn(SessionRecord& session, OpenTable& table,
                                  std::string_view name);

}  // namespace vn::engine
