/*
 * Serves tables whose rows sit in a dBASE file behind an external data source. AttachDbaseFormat
 * makes the format object and ties it to the table definition; Open then builds the SELECT text
 * and hands it to RunDataSourceQuery, which fails every request. ColumnText, ColumnTextLength and
 * RowId all read the one row held in fetched_, which SetFetchedRow replaces and Open empties.
 * Failures add a message to the session and return false.
 */
#include "engine/core/dbase_format.h"

#include <new>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

constexpr std::string_view kPositionOutOfRange = "Column position out of range.";

// The external data source: this system has none, so every request fails.
bool RunDataSourceQuery(SessionRecord& session, const TableDef& table, const std::string&) {
    AppendError(session, "No data source is available for the dBASE table \"" + table.name + "\".");
    return false;
}

std::string DataDirectoryOf(const TableDef& table) {
    // DataDirectory takes a catalog by reference, so a table whose catalog cannot be locked is
    // given this empty record instead.
    static const CatalogRecord kNoCatalog;
    const CatalogRecord* catalog = LockCatalog(table.catalog);
    return DataDirectory(catalog ? *catalog : kNoCatalog, table);
}

}  // namespace

bool DbaseFormatObject::AcceptsColumnType(SessionRecord& session, int16_t type) const {
    if (type != static_cast<int16_t>(ColumnType::AutoKey)) return true;
    AppendError(session, "AutoKey columns are not allowed for tables in dBASE format.");
    return false;
}

std::string DbaseFormatObject::QueryText(const TableDef& table) const {
    std::string query;
    // Only an estimate to save reallocations: 10 columns reserve 500 characters, and longer names
    // still fit because the string grows.
    query.reserve(40 * table.columns.size() + 100);
    query = "SELECT ";
    for (const auto& column : table.columns) {
        query += column->name;
        // Each column leaves a comma behind and the row id closes the list, so columns A and B
        // give "SELECT A,B,RowId FROM ". A table without columns still gives a well-formed list.
        query += ',';
    }
    query += kRowIdColumn;
    query += " FROM ";
    // Nothing is put between directory and file name, so the directory text has to end with its
    // own separator.
    query += DataDirectoryOf(table);
    query += fileName_;
    return query;
}

bool DbaseFormatObject::Open(SessionRecord& session, const TableDef& table) {
    // Emptied before anything can fail, so a row from an earlier use cannot be read after a failed
    // open.
    fetched_.clear();
    std::string query;
    try {
        query = QueryText(table);
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return false;
    }
    return RunDataSourceQuery(session, table, query);
}

void DbaseFormatObject::SetFetchedRow(std::vector<std::string> texts) {
    fetched_ = std::move(texts);
}

bool DbaseFormatObject::ColumnText(SessionRecord& session, int position, std::string& text) const {
    // The row id is the last entry and not one of the table's columns.
    const std::size_t columns = fetched_.empty() ? 0 : fetched_.size() - 1;
    // With a fetched row of "A", "B" and "17" there are two columns, so position 3 is refused
    // although an entry exists there. With no row, every position is refused.
    if (position < 1 || static_cast<std::size_t>(position) > columns) {
        AppendError(session, kPositionOutOfRange);
        return false;
    }
    text = fetched_[static_cast<std::size_t>(position) - 1];
    return true;
}

bool DbaseFormatObject::ColumnTextLength(SessionRecord& session, int position, int& length) const {
    std::string text;
    if (!ColumnText(session, position, text)) return false;
    length = static_cast<int>(text.size());
    return true;
}

int32_t DbaseFormatObject::RowId() const {
    if (fetched_.empty()) return 0;
    int32_t id = 0;
    // The conversion's own result is not looked at; `id` starts at 0 for text that gives no
    // number.
    text::TextToInteger(std::string_view(fetched_.back()), &id);
    return id;
}

bool DbaseFormatObject::Unsupported(SessionRecord& session) const {
    AppendError(session, "The operation is not available for a table in dBASE format.");
    return false;
}

bool AttachDbaseFormat(SessionRecord& session, TableDef& table, std::string_view fileName) {
    // Exactly 12 characters pass: "CUSTOMER.DBF" is accepted, "CUSTOMERS.DBF" with 13 is not.
    if (fileName.size() > DbaseFormatObject::kFileNameMax) {
        AppendError(session, "Name is too long. Maximum of 12 characters.");
        return false;
    }
    std::shared_ptr<DbaseFormatObject> object;
    std::string name;
    try {
        // Everything that allocates happens before the table is touched. The assignments after the
        // try only move finished values, so running out of memory cannot leave the table half
        // changed.
        object = std::make_shared<DbaseFormatObject>(table.ownHandle, std::string(fileName));
        name = std::string(fileName);
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return false;
    }
    table.foreignFileName = std::move(name);
    table.formatObject = std::move(object);
    table.foreignFormat = true;
    return true;
}

}  // namespace vn::engine
