/*
 * Applies one write callback to a set of rows and supplies the shared refusals. WriteRowsWhere has
 * CollectRowsWhere gather the row numbers through the caller's cursor, then rereads each row
 * through a separate work cursor, so no write happens while the search is still moving.
 * ParseConditionFor binds the condition to that work cursor, and StillSatisfies tests it again
 * before each write. A false return stops the whole run, with the messages left in the session.
 */
#include "engine/core/row_write_steps.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "engine/core/dbase_format.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/integrity.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/query/condition.h"
#include "engine/query/row_where.h"

namespace vn::engine {

TableDef* WrittenTable(SessionRecord& session, const OpenTable& table) {
    TableDef* def = FindTableDef(table.tableDef);
    if (!def || !table.object) {
        AppendError(session, kInvalidTableHandle);
        return nullptr;
    }
    return def;
}

bool RowWriteRefused(SessionRecord& session, const TableDef& def, std::string_view derivedMessage) {
    // Tested first, so a derived table gets the caller's message even if it also has a format
    // object.
    if (def.IsDerived()) {
        AppendError(session, derivedMessage);
        return true;
    }
    if (def.formatObject) {
        def.formatObject->Unsupported(session);
        return true;
    }
    return false;
}

// UpdateRowWith creates the scope only after Enter has succeeded, so that each Leave there matches
// an entered row.
ActiveRowScope::~ActiveRowScope() { state_.Leave(); }

bool WriteRowsWhere(SessionRecord& session, OpenTable& table, std::string_view condition,
                    WriteState& state, const std::function<bool(const TableDef&)>& refused,
                    const std::function<bool(OpenTable& work, const TableDef&)>& prepare,
                    const std::function<bool(OpenTable& work)>& write) {
    std::vector<RowRef> rows;
    if (!CollectRowsWhere(session, table, condition, rows)) return false;
    // Having no match is a success decided before `refused` is asked: a blank values text goes
    // unreported when no row matches.
    if (rows.empty()) return true;
    TableDef* def = FindTableDef(table.tableDef);
    if (!def) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    if (refused(*def)) return false;

    if (rows.size() > 1) state.Guard(session, *def);
    std::unique_ptr<WorkCursor> work = WorkCursor::Open(session, *def);
    if (!work) return false;
    KeepFilesOpen(work->table());
    Condition parsed;
    // From here failures only clear `ok`, so that control still reaches the sequential access
    // reset and FreeCondition below.
    bool ok = ParseConditionFor(session, work->table(), condition, parsed) &&
              (!prepare || prepare(work->table(), *def));
    work->base().SetSequentialAccess(true);
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
        bool live = false;
        bool holds = true;
        ok = work->Read(rows[i], live);
        // Serves two cases: a failed read ends the loop through `ok`, while a row that is gone is
        // skipped with `ok` still true.
        if (!ok || !live) continue;
        ok = StillSatisfies(session, work->table(), parsed, holds);
        if (ok && holds) ok = write(work->table());
    }
    work->base().SetSequentialAccess(false);
    FreeCondition(parsed);
    return ok;
}

// ---- Rows for which a condition holds ---------------------------------------

bool CollectRowsWhere(SessionRecord& session, OpenTable& table, std::string_view condition,
                      std::vector<RowRef>& rows) {
    rows.clear();
    // One search, one opening of the files: sequential access keeps them
    // open from row to row and closes them when the search ends.
    struct SequentialSearch {
        explicit SequentialSearch(TableObject* object) : object_(object) {
            if (object_) object_->SetSequentialAccess(true);
        }
        // Being a destructor, it also runs on the early returns of a failed search.
        ~SequentialSearch() {
            if (object_) object_->SetSequentialAccess(false);
        }
        TableObject* object_;
    } sequential(table.object.get());
    bool found = false;
    if (!RowWhereFirst(session, table, condition, false, found)) return false;
    std::unordered_set<RowRef> seen;
    while (found) {
        BaseTableObject* base = table.LeftmostBase();
        // Without a base table the row is 0, which ends the loop. Rows met as 4, 9, 4 give {4, 9}
        // and success.
        const RowRef row = base ? base->CurrentRow() : 0;
        // A search that meets a row twice has nothing new to give.
        if (row < 1 || !seen.insert(row).second) break;
        rows.push_back(row);
        if (!RowWhereNext(session, table, false, found)) return false;
    }
    return true;
}

bool ParseConditionFor(SessionRecord& session, OpenTable& table, std::string_view condition,
                       Condition& parsed) {
    FreeCondition(parsed);
    if (text::TrimWhite(condition).empty()) return true;
    // `A = 1` is parsed as `(A = 1)`, starting at the opening parenthesis. Blank text never gets
    // here, since it would become an empty pair.
    std::string text = "(";
    text += condition;
    text += ')';
    std::size_t pos = 0;
    return ParseRestrictCondition(session, table.conditions, text, &pos, &parsed);
}

bool StillSatisfies(SessionRecord& session, OpenTable& table, const Condition& condition,
                    bool& holds) {
    // The answer counts only when the function returns true; after a failed evaluation `holds`
    // must not be used.
    holds = true;
    if (condition.empty()) return true;
    return EvaluateCondition(session, &table.conditions, condition, &holds);
}

}  // namespace vn::engine
