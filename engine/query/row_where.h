// Row-where searches: positioning an open table on the rows for which a
// condition given at call time holds, through an index when one predicate
// allows it.
#pragma once

#include <string>
#include <string_view>

#include "engine/query/condition.h"

namespace vn::engine {

struct SessionRecord;
struct TableDef;
struct IndexDef;
struct OpenTable;

// The index a search with a condition uses, and the key text it starts from.
struct SearchIndex {
    const IndexDef* index = nullptr;  // null: no index, the rows are scanned
    std::string keyText;
};

// The index choice of a search over `table` (for a derived table its
// leftmost base table): the first qualifying predicate decides; with an
// order index only that index is usable. No index when the condition holds
// an .OR. anywhere.
SearchIndex ChooseSearchIndex(const Condition& condition, const TableDef& table,
                              const IndexDef* orderIndex);

// DB_GETFIRSTROWWHERE / DB_GETLASTROWWHERE without the export frame: the
// cursor's row-where state is replaced by the condition (written without its
// outer parentheses; empty or blank accepts every row) and the cursor is put
// on the first (last) row satisfying it. False after the messages.
bool RowWhereFirst(SessionRecord& session, OpenTable& table, std::string_view condition,
                   bool last, bool& found);
// DB_GETNEXTROWWHERE / DB_GETPREVROWWHERE without the frame: one step at a
// time from the current position with the kept condition and index.
bool RowWhereNext(SessionRecord& session, OpenTable& table, bool previous, bool& found);

}  // namespace vn::engine
