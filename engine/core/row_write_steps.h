// The steps that deleting and updating rows share: the refusals before
// anything is read, the row a write holds in its cascade's list of active
// rows, and the many-row form (DeleteRows, UpdateRows).
#pragma once

#include <functional>
#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct OpenTable;
struct TableDef;
class WriteState;

// The definition of the table the cursor is on; null after "Invalid table
// handle." when it has none, or no row source.
TableDef* WrittenTable(SessionRecord& session, const OpenTable& table);

// A derived table (with `derivedMessage`) and a dBASE-format table (its
// format object's message) take no deletes or updates: true after the
// message.
bool RowWriteRefused(SessionRecord& session, const TableDef& def, std::string_view derivedMessage);

// The row a delete or update entered (WriteState::Enter) leaves the list of
// active rows with the write, however the write ends.
class ActiveRowScope {
public:
    explicit ActiveRowScope(WriteState& state) : state_(state) {}
    ~ActiveRowScope();
    ActiveRowScope(const ActiveRowScope&) = delete;
    ActiveRowScope& operator=(const ActiveRowScope&) = delete;

private:
    WriteState& state_;
};

// The many-row write on every row for which the condition holds (blank:
// every row):
//   1. the rows the row-where search reaches are collected through the
//      caller's cursor (which stays past the last row found); none: done;
//   2. `refused` may refuse the write for the table (true after its
//      messages);
//   3. more than one row guards the write; a work cursor of its own is
//      opened on the table with its files held open, the condition parsed
//      against it, then `prepare` (when given) readies what the write needs;
//   4. each collected row that is still there and still satisfies the
//      condition (an earlier write or its cascade may have changed it) is
//      read into the work cursor and `write` writes it.
// False after the messages.
bool WriteRowsWhere(SessionRecord& session, OpenTable& table, std::string_view condition,
                    WriteState& state, const std::function<bool(const TableDef&)>& refused,
                    const std::function<bool(OpenTable& work, const TableDef&)>& prepare,
                    const std::function<bool(OpenTable& work)>& write);

}  // namespace vn::engine
