/*
 * Runs a query as an open engine table and hands out its rows as text. Open uses a plain table
 * name directly, and turns any other expression into a derived table under one fixed name, which
 * the destructor drops again. The constructor describes the columns and sizes the one buffer that
 * Read reuses for every value. A row is read after First or Next has reported one found.
 */
#include "tools/vndb/result_cursor.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

// Name buffers: the engine asks for 41 and 82 bytes; more costs nothing.
constexpr std::size_t kNameBuffer = 256;
// Dates need 256 bytes; a column of unknown width may be as wide as a
// 16-bit width allows.
constexpr std::size_t kDateBuffer = 256;
constexpr std::size_t kWidestColumn = 32767;

}  // namespace

// A blank, bracket or caret marks the text as an expression; anything else is tried as a table
// name.
bool IsTableName(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == '^') return false;
    return true;
}

std::unique_ptr<ResultCursor> ResultCursor::Open(UserHandle user, const std::string& catalog,
                                                 std::string_view expression) {
    std::string text(Trim(expression));
    if (IsTableName(text)) {
        TableHandle table = DB_OPENTABLE(user, text.c_str());
        if (!table) return nullptr;
        int16_t type = 0;
        // When the type cannot be read the table counts as not base, and Count then walks its
        // rows.
        bool base = DB_TABLETYPE_C(user, text.c_str(), &type) && type == 1;
        return std::unique_ptr<ResultCursor>(new ResultCursor(user, table, false, base));
    }
    if (!DB_CREATEDERIVEDTABLE(user, catalog.c_str(), kQueryTableName, text.c_str()))
        return nullptr;
    TableHandle table = DB_OPENTABLE(user, kQueryTableName);
    if (!table) {
        // The derived table already exists here, so a failed open has to remove it; no cursor was
        // made whose destructor would.
        DB_DROPTABLE(user, kQueryTableName);
        return nullptr;
    }
    return std::unique_ptr<ResultCursor>(new ResultCursor(user, table, true, false));
}

ResultCursor::ResultCursor(UserHandle user, TableHandle table, bool temporary, bool baseTable)
    : user_(user), table_(table), temporary_(temporary), baseTable_(baseTable) {
    DescribeColumns();
}

ResultCursor::~ResultCursor() {
    // The handle is closed first, so that the table is not dropped while this cursor still has it
    // open.
    DB_CLOSETABLE(user_, table_);
    if (temporary_) DB_DROPTABLE(user_, kQueryTableName);
}

void ResultCursor::DescribeColumns() {
    int16_t count = DB_NUMCOLUMNS(user_, table_);
    std::vector<std::string>& qualified = qualified_;
    qualified.clear();
    std::size_t widest = kDateBuffer;
    for (int16_t i = 1; i <= count; ++i) {
        char name[kNameBuffer] = "";
        char fullName[kNameBuffer] = "";
        DB_COLUMNNAME(user_, table_, i, name);
        DB_QUALIFIEDCOLUMNNAME(user_, table_, i, fullName);
        name[kNameBuffer - 1] = fullName[kNameBuffer - 1] = '\0';
        CursorColumn column;
        column.name = name;
        int16_t position = 0;
        // The position is looked up by name because type and width are asked for by it, and it may
        // differ from i. The qualified name is preferred, as the plain one can be ambiguous in a
        // join. If the lookup fails, the column keeps its default type and width.
        if (DB_COLUMNPOS_C(user_, table_, fullName[0] ? fullName : name, &position) &&
            position > 0) {
            DB_COLUMNTYPE_C(user_, table_, position, &column.type);
            DB_COLUMNWIDTH_C(user_, table_, position, &column.width);
        }
        // A width of zero or less counts as unknown and reserves the widest size. Widths of 40 and
        // 300 give 300, and one unknown column raises it to 32767.
        widest = std::max(
            widest, column.width > 0 ? static_cast<std::size_t>(column.width) : kWidestColumn);
        columns_.push_back(column);
        qualified.push_back(fullName);
    }
    // Joins may show two columns of one name: those are shown qualified.
    std::vector<bool> shared(columns_.size(), false);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        for (std::size_t j = i + 1; j < columns_.size(); ++j)
            if (EqualsIgnoringCase(columns_[i].name, columns_[j].name))
                shared[i] = shared[j] = true;
    // Renaming is a separate pass, so that all the comparisons above see the plain names.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (shared[i] && !qualified[i].empty()) columns_[i].name = qualified[i];
    // A date is read by its qualified name, which a table joined with
    // itself may give twice: such a date is read as stored.
    for (std::size_t i = 0; i < qualified.size(); ++i)
        for (std::size_t j = i + 1; j < qualified.size(); ++j)
            if (EqualsIgnoringCase(qualified[i], qualified[j]))
                qualifiedTwice_.insert(qualified[i]);
    // One size serves all columns, with two bytes to spare: a widest value of 300 gives 302 bytes,
    // the last of which Read overwrites with a terminator.
    buffer_.assign(widest + 2, '\0');
}

bool ResultCursor::SetOrder(const std::string& columns) {
    return DB_SETORDER(user_, table_, columns.c_str()) != 0;
}

bool ResultCursor::First(bool& found) {
    int16_t flag = 0;
    // The return value tells whether the call worked, found whether there is a row. True with
    // found false therefore means an empty result, not an error.
    bool ok = DB_GETFIRSTROW_C(user_, table_, &flag) != 0;
    found = ok && flag;
    return ok;
}

bool ResultCursor::Next(bool& found) {
    int16_t flag = 0;
    bool ok = DB_GETNEXTROW_C(user_, table_, &flag) != 0;
    found = ok && flag;
    return ok;
}

bool ResultCursor::Read(std::vector<std::string>& values) {
    values.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // Cleared so that a call which writes nothing does not leave the previous column's text
        // behind.
        buffer_[0] = '\0';
        // Dates come in the session's date format, the other kinds as stored.
        bool byName = columns_[i].type == DB_DATE && !qualified_[i].empty() &&
                      !qualifiedTwice_.count(qualified_[i]);
        // Positions count from 1 in the engine, hence i + 1.
        bool ok = byName
                      ? DB_GETDATE(user_, table_, qualified_[i].c_str(), buffer_.data())
                      : DB_GETTEXT_POS(user_, table_, static_cast<int16_t>(i + 1), buffer_.data());
        // On failure, values still holds the columns read before this one.
        if (!ok) return false;
        buffer_.back() = '\0';
        values.emplace_back(buffer_.data());
    }
    return true;
}

bool ResultCursor::Count(int64_t& count) {
    count = 0;
    if (baseTable_) {
        int32_t rows = 0;
        if (!DB_GETNUMROWS_C(user_, table_, &rows)) return false;
        count = rows;
        return true;
    }
    // Counting this way moves the cursor past the last row, so First must be called again before
    // reading. With three rows, First finds one, two calls of Next find the others and a third
    // ends the loop at 3.
    bool found = false;
    if (!First(found)) return false;
    while (found) {
        ++count;
        if (!Next(found)) return false;
    }
    return true;
}

}  // namespace vndb
