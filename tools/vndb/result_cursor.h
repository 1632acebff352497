// A cursor over the rows of a table or of any relational expression.
//
// A table name is opened as it is; any other expression becomes a
// temporary derived table of the catalog (DB_CREATEDERIVEDTABLE), opened
// and, when the cursor goes, dropped again (DB_DROPTABLE).
#pragma once

#include <vn/vnrdbms.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vndb {

// The temporary derived table's name.
constexpr const char* kQueryTableName = "@@@VNDB@@";

struct CursorColumn {
    std::string name;   // the plain name, qualified when two visible columns share it
    int16_t type = 0;   // DB_CHARACTER ... DB_AUTOKEY, 0 when unknown
    int16_t width = 0;  // 0 when unknown
};

class ResultCursor {
public:
    // Opens the expression on the catalog; nullptr when the engine refuses
    // (its messages wait in the session).
    static std::unique_ptr<ResultCursor> Open(UserHandle user, const std::string& catalog,
                                              std::string_view expression);
    ~ResultCursor();
    ResultCursor(const ResultCursor&) = delete;
    ResultCursor& operator=(const ResultCursor&) = delete;

    TableHandle handle() const { return table_; }
    bool isBaseTable() const { return baseTable_; }
    const std::vector<CursorColumn>& columns() const { return columns_; }

    // Orders the rows by an index beginning with the columns ("a + b").
    bool SetOrder(const std::string& columns);

    // Moves to the first (next) row; false on an engine failure, `found`
    // false at the end.
    bool First(bool& found);
    bool Next(bool& found);
    // The visible columns' values of the current row, as stored.
    bool Read(std::vector<std::string>& values);

    // The number of rows: DB_GETNUMROWS for a base table, else by walking.
    bool Count(int64_t& count);

private:
    ResultCursor(UserHandle user, TableHandle table, bool temporary, bool baseTable);
    void DescribeColumns();

    UserHandle user_;
    TableHandle table_;
    bool temporary_;
    bool baseTable_;
    std::vector<CursorColumn> columns_;
    std::vector<std::string> qualified_;  // "Table.Column" of each visible column
    std::set<std::string> qualifiedTwice_;
    std::vector<char> buffer_;
};

// True when the text is a single word that can name a table.
bool IsTableName(std::string_view text);

}  // namespace vndb
