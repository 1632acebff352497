// The engine checked from outside against SQLite.
//
// Both engines hold the same three related tables; random relational
// expressions, row-where searches and row writes are given to the engine
// through its DB_ exports only and, translated, to SQLite; the rows (as
// multisets) and the success of every write must agree.
//
// How the engine's documented semantics are modelled in SQL:
//  - Character values live in fixed-width fields: trailing blanks are not
//    kept, so SQLite stores every value with its trailing blanks removed
//    (leading blanks stay). A value wider than its field is refused by both
//    (CHECK constraints on the widths).
//  - There are no NULLs in the engine, only blank fields; SQLite stores a
//    blank field as NULL, and expressions read it back as the engine does:
//    '' for Character, 0 for Numeric, day 0 for Date (IFNULL).
//  - Conditions are upper-cased before use and compare texts without their
//    trailing blanks: text comparison is UPPER(RTRIM(a)) op UPPER(RTRIM(b))
//    under the binary collation (SQLite's UPPER folds a-z only, as the
//    engine does).
//  - Like (~) with * and ? is GLOB on the upper-cased texts (no [ in the
//    data or the patterns). Like on a number matches its fixed-point text
//    with the column's decimals (4 when it has none); on a date its
//    YYYYMMDD text, an empty date matching nothing.
//  - Dates compare as day numbers: julianday() rounded, blank = 0. Date
//    arithmetic stays small, so that day 0 compares below every real date
//    whatever the origin of the engine's day count.
//  - Arithmetic is real arithmetic (SQL numbers are written as reals);
//    division only by non-zero constants; no parentheses inside a
//    predicate (its text ends at the first ")"). .AND. and .OR. have equal
//    precedence and combine left to right: the SQL is fully parenthesised.
//  - Index keys are upper-cased, so primary keys are unique without regard
//    to case and foreign keys match without regard to case: key columns
//    are COLLATE NOCASE, and join links compare UPPER(fk) = UPPER(pk).
//  - A foreign key with nulls allowed is never checked when the holding row
//    is written: the generator gives such a key only blanks or values that
//    exist, so SQLite's check never fires on it. Set-to-default rules have
//    blank defaults (NULL) and nulls allowed.
//  - Within one update every value is computed from the stored row (each
//    assignment uses only its own column), as in SQL.
//  - Numbers are canonicalised to their column's decimals ("-0.00" reads as
//    "0.00"); the engine's stored texts and SQLite's reals must agree there.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vn::crosscheck {

namespace fs = std::filesystem;

// ---- The schema, as data for both engines ---------------------------------------

struct ColumnModel {
    std::string table;
    std::string name;
    int16_t type = DB_CHARACTER;
    int width = 10;
    int decimals = 0;
    std::string Qualified() const { return table + "." + name; }
};

struct ForeignKeyModel {
    std::vector<std::string> columns;
    std::string references;
    int16_t options = 0;
};

struct TableModel {
    std::string name;
    std::vector<ColumnModel> columns;
    std::vector<std::string> primaryKey;
    std::vector<ForeignKeyModel> foreignKeys;
    std::vector<std::string> indexes;

    const ColumnModel* Find(const std::string& column) const {
        for (const ColumnModel& c : columns)
            if (c.name == column) return &c;
        return nullptr;
    }
    bool InPrimaryKey(const std::string& column) const {
        return std::find(primaryKey.begin(), primaryKey.end(), column) != primaryKey.end();
    }
    const ForeignKeyModel* ForeignKeyOf(const std::string& column) const {
        for (const ForeignKeyModel& fk : foreignKeys)
            if (std::find(fk.columns.begin(), fk.columns.end(), column) != fk.columns.end())
                return &fk;
        return nullptr;
    }
};

constexpr int16_t kUpdateCascade = 0x01;
constexpr int16_t kUpdateDefault = 0x02;
constexpr int16_t kUpdateRestrict = 0x04;
constexpr int16_t kDeleteCascade = 0x08;
constexpr int16_t kDeleteDefault = 0x10;
constexpr int16_t kDeleteRestrict = 0x20;
constexpr int16_t kNullsAllowed = 0x40;

// The rules of the three foreign keys: Item.Kind -> Kind, Part.ItemId ->
// Item (part of Part's primary key, so never blank), Part.Kind -> Kind
// (nulls allowed).
struct KeyRules {
    int16_t itemKind = kDeleteRestrict | kUpdateCascade;
    int16_t partItem = kDeleteCascade | kUpdateCascade;
    int16_t partKind = kNullsAllowed | kDeleteDefault | kUpdateDefault;
};

//   Kind  Kind C6 (PK), Label C12, Rank N5.1; index Label
//   Item  ItemId C8 (PK), Name C14, Price N7.2, Made D, Kind C6 (FK), Qty
//         N4.0; indexes Name, Price, Made
//   Part  ItemId C8, Seq N3.0 (PK ItemId + Seq; ItemId FK), Note C10, Due D,
//         Weight N6.3, Kind C6 (FK); indexes Note, Weight
inline std::vector<TableModel> Schema(const KeyRules& rules = {}) {
    auto col = [](const char* table, const char* name, int16_t type, int width, int decimals = 0) {
        return ColumnModel{table, name, type, type == DB_DATE ? 8 : width, decimals};
    };
    return {
        {"Kind",
         {col("Kind", "Kind", DB_CHARACTER, 6), col("Kind", "Label", DB_CHARACTER, 12),
          col("Kind", "Rank", DB_NUMERIC, 5, 1)},
         {"Kind"},
         {},
         {"Label"}},
        {"Item",
         {col("Item", "ItemId", DB_CHARACTER, 8), col("Item", "Name", DB_CHARACTER, 14),
          col("Item", "Price", DB_NUMERIC, 7, 2), col("Item", "Made", DB_DATE, 8),
          col("Item", "Kind", DB_CHARACTER, 6), col("Item", "Qty", DB_NUMERIC, 4, 0)},
         {"ItemId"},
         {{{"Kind"}, "Kind", rules.itemKind}},
         {"Name", "Price", "Made"}},
        {"Part",
         {col("Part", "ItemId", DB_CHARACTER, 8), col("Part", "Seq", DB_NUMERIC, 3, 0),
          col("Part", "Note", DB_CHARACTER, 10), col("Part", "Due", DB_DATE, 8),
          col("Part", "Weight", DB_NUMERIC, 6, 3), col("Part", "Kind", DB_CHARACTER, 6)},
         {"ItemId", "Seq"},
         {{{"ItemId"}, "Item", rules.partItem}, {{"Kind"}, "Kind", rules.partKind}},
         {"Note", "Weight"}},
    };
}

// ---- Text helpers -----------------------------------------------------------------

inline std::string TrimRight(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

inline std::string Trim(std::string s) {
    s = TrimRight(std::move(s));
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

inline std::string SqlQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// A number as the comparison text of its column: fixed point with the
// column's decimals, never a negative zero.
inline std::string FixedText(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// A stored engine text in the canonical form of its column.
inline std::string CanonicalEngineValue(const ColumnModel& column, const std::string& stored) {
    if (column.type == DB_NUMERIC) {
        const std::string t = Trim(stored);
        if (t.empty()) return "";
        return FixedText(std::strtod(t.c_str(), nullptr), column.decimals);
    }
    return TrimRight(stored);
}

// The SQL giving the canonical form of a column value.
inline std::string CanonicalSql(const ColumnModel& column, const std::string& expr) {
    if (column.type == DB_NUMERIC)
        return "(CASE WHEN " + expr + " IS NULL THEN '' ELSE printf('%." +
               std::to_string(column.decimals) + "f', " + expr + ") END)";
    return "IFNULL(" + expr + ", '')";
}

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

inline std::string Show(const Rows& rows, std::size_t limit = 40) {
    std::string out;
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
        out += "  ";
        for (std::size_t j = 0; j < rows[i].size(); ++j) out += (j ? "|" : "") + rows[i][j];
        out += "\n";
    }
    if (rows.size() > limit) out += "  ... " + std::to_string(rows.size()) + " rows\n";
    return out;
}

inline Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---- SQLite ------------------------------------------------------------------------

class SqlDatabase {
public:
    SqlDatabase() {
        sqlite3_open(":memory:", &db_);
        Exec("PRAGMA foreign_keys = ON");
    }
    ~SqlDatabase() { sqlite3_close(db_); }
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // True when the statement ran; the message of a failure is kept.
    bool Exec(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        error_ = message ? message : "";
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }

    // Every row of a query, each value as text ("" for NULL). A query that
    // does not prepare fails the test.
    Rows Query(const std::string& sql) {
        Rows rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "SQL: " << sqlite3_errmsg(db_) << "\n" << sql;
            return rows;
        }
        const int n = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < n; ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return rows;
    }

    const std::string& Error() const { return error_; }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

inline std::string SqlType(const ColumnModel& c) { return c.type == DB_NUMERIC ? "REAL" : "TEXT"; }

inline std::string SqlAction(int16_t options, bool onDelete) {
    const int16_t cascade = onDelete ? kDeleteCascade : kUpdateCascade;
    const int16_t fallback = onDelete ? kDeleteDefault : kUpdateDefault;
    const int16_t restrict = onDelete ? kDeleteRestrict : kUpdateRestrict;
    // The engine tests the bits in the order restricted, cascade, default.
    if (options & restrict) return "RESTRICT";
    if (options & cascade) return "CASCADE";
    if (options & fallback) return "SET DEFAULT";
    return "RESTRICT";
}

inline std::string CreateTableSql(const TableModel& t) {
    std::string sql = "CREATE TABLE " + t.name + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnModel& c = t.columns[i];
        sql += (i ? ", " : "") + c.name + " " + SqlType(c);
        const ForeignKeyModel* fk = t.ForeignKeyOf(c.name);
        const bool key = t.InPrimaryKey(c.name) || fk;
        if (key && c.type == DB_CHARACTER) sql += " COLLATE NOCASE";
        if (t.InPrimaryKey(c.name) || (fk && !(fk->options & kNullsAllowed))) sql += " NOT NULL";
        if (c.type == DB_CHARACTER)
            sql += " CHECK (length(" + c.name + ") <= " + std::to_string(c.width) + ")";
        if (c.type == DB_NUMERIC)
            sql += " CHECK (" + c.name + " IS NULL OR length(printf('%." +
                   std::to_string(c.decimals) + "f', " + c.name + ")) <= " +
                   std::to_string(c.width) + ")";
    }
    sql += ", PRIMARY KEY (";
    for (std::size_t i = 0; i < t.primaryKey.size(); ++i) sql += (i ? ", " : "") + t.primaryKey[i];
    sql += ")";
    for (const ForeignKeyModel& fk : t.foreignKeys) {
        sql += ", FOREIGN KEY (";
        for (std::size_t i = 0; i < fk.columns.size(); ++i) sql += (i ? ", " : "") + fk.columns[i];
        sql += ") REFERENCES " + fk.references + " ON DELETE " + SqlAction(fk.options, true) +
               " ON UPDATE " + SqlAction(fk.options, false);
    }
    return sql + ")";
}

// ---- The engine through its exports -------------------------------------------------

inline std::string& WarningSink() {
    static std::string sink;
    return sink;
}
inline void CollectWarning(const char* text) { WarningSink() += text ? text : ""; }
inline int AnswerBox(HWND, const char*, const char*, UINT) { return IDOK; }

class CrosscheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformSetMessageBoxResponder(&AnswerBox);
        std::string pattern = (fs::temp_directory_path() / "vn_cross_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        user_ = DB_INIT("XCHECK", 0);
        ASSERT_NE(user_, 0);
        DB_ENABLEERRORHANDLING(user_, 0);
        DB_SETWARNINGPROC(user_, &CollectWarning);
    }

    void TearDown() override {
        for (auto& [name, handle] : open_) DB_CLOSETABLE(user_, handle);
        if (user_) DB_EXIT(user_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        PlatformSetMessageBoxResponder(nullptr);
    }

    std::string Dos(const std::string& name) const {
        std::string dos = folder_.string();
        for (char& c : dos)
            if (c == '/') c = '\\';
        return "C:" + dos + "\\" + name;
    }

    // The collected error text, then dropped.
    std::string Errors() {
        WarningSink().clear();
        DB_WARNING(user_);
        DB_CLEARWARNINGS(user_);
        return WarningSink();
    }

    // Defines, writes, loads and opens the catalog in the engine, makes the
    // same tables in SQLite, and opens a cursor on each base table.
    void Build(const std::vector<TableModel>& tables) {
        tables_ = tables;
        const std::string path = Dos("cross.sc");
        CatalogHandle catalog = DB_CREATECATALOG(user_, "CROSS", path.c_str());
        ASSERT_NE(catalog, 0) << Errors();
        for (const TableModel& t : tables) {
            TableDefHandle def = DB_DEFINETABLE(user_, catalog, t.name.c_str(), (t.name + ".dat").c_str(),
                                                t.name.c_str(), DB_FORMAT_VORN);
            ASSERT_NE(def, 0) << Errors();
            int32_t id = 0;
            for (const ColumnModel& c : t.columns)
                ASSERT_EQ(DB_DEFINECOLUMN(user_, def, c.name.c_str(), c.type, static_cast<int16_t>(c.width),
                                          static_cast<int16_t>(c.decimals), "", ++id),
                          1)
                    << Errors();
            ASSERT_EQ(DB_DEFINEPK(user_, def, Joined(t.primaryKey).c_str()), 1) << Errors();
            for (const ForeignKeyModel& fk : t.foreignKeys)
                ASSERT_EQ(DB_DEFINEFK(user_, def, Joined(fk.columns).c_str(), fk.references.c_str(),
                                      fk.options),
                          1)
                    << Errors();
            for (const std::string& index : t.indexes)
                ASSERT_EQ(DB_DEFINEINDEX(user_, def, index.c_str()), 1) << Errors();
            ASSERT_TRUE(sql_.Exec(CreateTableSql(t))) << sql_.Error();
        }
        ASSERT_EQ(DB_WRITECATALOG(user_, catalog), 1) << Errors();
        ASSERT_EQ(DB_LOADCATALOG(user_, "CROSS", path.c_str()), 1) << Errors();
        ASSERT_EQ(DB_OPENCATALOG(user_, "CROSS"), 1) << Errors();
        for (const TableModel& t : tables) {
            TableHandle handle = DB_OPENTABLE(user_, t.name.c_str());
            ASSERT_NE(handle, 0) << Errors();
            open_[t.name] = handle;
        }
    }

    static std::string Joined(const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) text += (i ? " + " : "") + names[i];
        return text;
    }

    const TableModel& Table(const std::string& name) const {
        for (const TableModel& t : tables_)
            if (t.name == name) return t;
        static TableModel none;
        ADD_FAILURE() << "no table " << name;
        return none;
    }

    const ColumnModel* ColumnByQualifiedName(const std::string& qualified) const {
        for (const TableModel& t : tables_)
            for (const ColumnModel& c : t.columns)
                if (c.Qualified() == qualified) return &c;
        return nullptr;
    }

    TableHandle Cursor(const std::string& table) { return open_[table]; }

    // The qualified names of a cursor's visible columns.
    std::vector<std::string> ColumnNames(TableHandle table) {
        std::vector<std::string> names;
        const int16_t n = DB_NUMCOLUMNS(user_, table);
        for (int16_t i = 1; i <= n; ++i) {
            char buffer[100] = "";
            DB_QUALIFIEDCOLUMNNAME(user_, table, i, buffer);
            names.emplace_back(buffer);
        }
        return names;
    }

    // The current row of a cursor, canonical.
    Row Current(TableHandle table) {
        Row row;
        const int16_t n = DB_NUMCOLUMNS(user_, table);
        for (int16_t i = 1; i <= n; ++i) {
            char name[100] = "";
            char buffer[300] = "";
            DB_QUALIFIEDCOLUMNNAME(user_, table, i, name);
            EXPECT_EQ(DB_GETTEXT_POS(user_, table, i, buffer), 1) << Errors();
            const ColumnModel* column = ColumnByQualifiedName(name);
            row.push_back(column ? CanonicalEngineValue(*column, buffer) : TrimRight(buffer));
        }
        return row;
    }

    // A walk with the plain moves, forwards or backwards; false when a move
    // failed.
    bool Walk(TableHandle table, bool backward, Rows& rows) {
        rows.clear();
        uint8_t found = 0;
        if ((backward ? DB_GETLASTROW(user_, table, &found) : DB_GETFIRSTROW(user_, table, &found)) != 1)
            return false;
        while (found) {
            rows.push_back(Current(table));
            if (rows.size() > 100000) return false;
            if ((backward ? DB_GETPREVROW(user_, table, &found) : DB_GETNEXTROW(user_, table, &found)) != 1)
                return false;
        }
        return true;
    }

    // A row-where search, forwards or backwards; false when a call failed.
    bool Search(TableHandle table, const std::string& condition, bool backward, Rows& rows) {
        rows.clear();
        uint8_t found = 0;
        const int16_t first = backward ? DB_GETLASTROWWHERE(user_, table, condition.c_str(), &found)
                                       : DB_GETFIRSTROWWHERE(user_, table, condition.c_str(), &found);
        if (first != 1) return false;
        while (found) {
            rows.push_back(Current(table));
            if (rows.size() > 100000) return false;
            if ((backward ? DB_GETPREVROWWHERE(user_, table, &found)
                          : DB_GETNEXTROWWHERE(user_, table, &found)) != 1)
                return false;
        }
        return true;
    }

    // Every row of a base table in SQLite, canonical, in column order.
    Rows SqlRows(const TableModel& t, const std::string& where = "") {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            sql += (i ? ", " : "") + CanonicalSql(t.columns[i], t.columns[i].name);
        sql += " FROM " + t.name;
        if (!where.empty()) sql += " WHERE " + where;
        return sql_.Query(sql);
    }

    UserHandle user() const { return user_; }
    SqlDatabase& sql() { return sql_; }
    const std::vector<TableModel>& tables() const { return tables_; }

private:
    fs::path folder_;
    UserHandle user_ = 0;
    SqlDatabase sql_;
    std::vector<TableModel> tables_;
    std::map<std::string, TableHandle> open_;
};

}  // namespace vn::crosscheck
