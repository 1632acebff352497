// DbaseFormatObject: the format object of a dBASE-format table definition.
//
// A table of data format 2 keeps its rows in a dBASE file reached through an
// external data source: the engine asks the source for
//   SELECT <column>,<column>,...,RowId FROM <data directory><file name>
// and reads each fetched row as a list of column texts whose last entry is
// the row id. This system has no such data source, so opening a dBASE-format
// table always fails; the definition itself (its columns, its file name, its
// place in the catalog file and the schema texts) works like any other.
//
// The object is made with the table by AttachDbaseFormat and shared with
// the TableDef (TableDef::formatObject).
#pragma once

#include <vn/vnrdbms.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vn::engine {

struct SessionRecord;
struct TableDef;

class DbaseFormatObject {
public:
    // The description shown in the schema texts, and the name of the row-id
    // column the data source is asked for.
    static constexpr std::string_view kDescription = "dBASE II,III,IV";
    static constexpr std::string_view kRowIdColumn = "RowId";
    // The longest data file name the object holds (an 8.3 DOS name).
    static constexpr std::size_t kFileNameMax = 12;

    DbaseFormatObject(TableDefHandle owner, std::string fileName)
        : owner_(owner), fileName_(std::move(fileName)) {}

    TableDefHandle Owner() const { return owner_; }
    // The dBASE file's name: the file name reported for the table.
    const std::string& FileName() const { return fileName_; }
    std::string_view Description() const { return kDescription; }

    // The column rule of a dBASE file: AutoKey columns cannot be held ("AutoKey
    // columns are not allowed for tables in dBASE format."); every other type
    // is left to the ordinary column rules.
    bool AcceptsColumnType(SessionRecord& session, int16_t type) const;

    // The query handed to the data source when the table is opened: "SELECT "
    // + the column names in storage order separated by "," + ",RowId FROM "
    // + the table's data directory and the dBASE file name.
    std::string QueryText(const TableDef& table) const;
    // Opening the table: the query goes to the external data source, which
    // this system does not have, so the result is always false, with "Out of
    // memory." when the query cannot be built and otherwise "No data source
    // is available for the dBASE table \"<table>\".".
    bool Open(SessionRecord& session, const TableDef& table);

    // ---- The fetched row ----------------------------------------------------
    // Texts of the columns in query order, the row id last. A data source
    // fills it; without one it stays empty.
    void SetFetchedRow(std::vector<std::string> texts);
    // The text (and its length) of the column at a 1-based position among the
    // table's columns: "Column position out of range." for a position outside
    // 1 to the number of columns of the fetched row (the row id excluded).
    bool ColumnText(SessionRecord& session, int position, std::string& text) const;
    bool ColumnTextLength(SessionRecord& session, int position, int& length) const;
    // The row id read as a number from the last column of the fetched row; 0
    // when there is no row or the text is not a number.
    int32_t RowId() const;

    // Every other operation a table object answers (navigation, add, update,
    // delete, keys) fails here: "The operation is not available for a table
    // in dBASE format." is added and the result is false.
    bool Unsupported(SessionRecord& session) const;

private:
    TableDefHandle owner_ = 0;
    std::string fileName_;
    std::vector<std::string> fetched_;
};

// Gives a table being defined with data format 2 its format object, holding
// `fileName` ("Name is too long. Maximum of 12 characters." when it has more
// than 12 characters). The table's foreign-format flag and foreign file name
// are set with it; its own file name (the table name + ".vns") is the
// caller's. False after the message; the table is then unchanged.
bool AttachDbaseFormat(SessionRecord& session, TableDef& table, std::string_view fileName);

}  // namespace vn::engine
