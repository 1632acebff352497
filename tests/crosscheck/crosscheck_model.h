// Random values, rows and conditions, each rendered twice: as the engine's
// text and as the equivalent SQL (the rules are at the top of
// crosscheck_support.h).
#pragma once

#include "crosscheck_support.h"

namespace vn::crosscheck {

// Source of all random choices here. The same seed repeats a run, provided the draws come in the
// same order, so adding or moving a draw changes everything generated after it.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    // Both ends are included, and lo must not be greater than hi.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
    // Draws from 1 to 100, so 0 percent never succeeds and 100 always does.
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    // The list must not be empty, or the range would run from 0 to -1. The result refers into the
    // list and is valid as long as that element is.
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Int(0, static_cast<int>(items.size()) - 1))];
    }

private:
    std::mt19937 engine_;
};

// Words that differ only in case or trailing blanks, hold blanks, commas,
// "=", wildcard characters, or a leading blank.
inline const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = {
        "gin", "Gin", "GIN", "gin fizz", "Gin Fizz ", "tonic", "Tonic wate", "a, b", "x=y", " lead",
        "Zed", "zed", "mary", "MARY", "Mary  ", "?", "*star", "rum", "Rum", "ale", "Ale", "", "b",
        "AB", "ab", "abc", "Gimlet", "sour"};
    return words;
}

// Draws again until a word fits. This ends for widths down to 0 because the list holds an empty
// word.
inline std::string RandomWord(Random& r, int width) {
    for (;;) {
        std::string w = r.Pick(Words());
        if (static_cast<int>(w.size()) <= width) return w;
    }
}

// A number that fits the column: magnitude below 10^(integer digits).
inline std::string RandomNumber(Random& r, const ColumnModel& c, bool small = false) {
    // Room is kept for the decimals with their point and for a sign. With width 6 and 2 decimals
    // that leaves 6 - 3 - 1 = 2 digits, so limit becomes 100.
    const int integerDigits = std::max(1, c.width - (c.decimals ? c.decimals + 1 : 0) - 1);
    int limit = 1;
    for (int i = 0; i < std::min(integerDigits, small ? 2 : 4); ++i) limit *= 10;
    // Usually from 0 up; in 15 percent of draws the range also reaches down to a tenth of the
    // limit, so -10 to 99 for a limit of 100.
    const int whole = r.Int(r.Chance(15) ? -limit / 10 : 0, limit - 1);
    std::string text = std::to_string(whole);
    // Often fewer decimals than the column has, or none, so both engines have to bring the number
    // to the same stored value.
    if (c.decimals > 0 && r.Chance(70)) {
        const int places = r.Int(1, c.decimals);
        text += ".";
        for (int i = 0; i < places; ++i) text += static_cast<char>('0' + r.Int(0, 9));
    }
    if (text == "-0") text = "0";
    return text;
}

inline std::string RandomDate(Random& r) {
    // February stops at 28, so each drawn day exists in whatever year was drawn; 29 February
    // doesn't come up.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = r.Int(1950, 2030);
    const int month = r.Int(1, 12);
    const int day = r.Int(1, days[month - 1]);
    char buffer[16];
    // Eight digits, year first, such as 19750301. SqlDay cuts its year, month and day from these
    // positions.
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
    return buffer;
}

// ---- Rows to add ---------------------------------------------------------------

// A value given to a column; an absent one is left out of the expression.
struct Assignment {
    // Not owned: it points into a table model, which must outlive the row.
    const ColumnModel* column = nullptr;
    std::string value;  // as the caller writes it
};

// Gives text such as: Name = ^gin^, Price = 2.5. Carets delimit a literal and nothing escapes
// them, so a value must not contain one.
inline std::string EngineValues(const std::vector<Assignment>& row) {
    std::string text;
    for (const Assignment& a : row) {
        if (!text.empty()) text += ", ";
        text += a.column->name + " = ";
        // An empty number goes between carets as well; otherwise nothing would follow the equals
        // sign.
        if (a.column->type == DB_NUMERIC && !a.value.empty())
            text += a.value;
        else
            text += "^" + a.value + "^";
    }
    return text;
}

// Trailing blanks are dropped and a value that is then empty becomes NULL, so "Mary  " is stored
// as 'Mary' and "  " as NULL. Numbers go in unquoted.
inline std::string SqlValue(const ColumnModel& c, const std::string& value) {
    const std::string v = TrimRight(value);
    if (v.empty()) return "NULL";
    if (c.type == DB_NUMERIC) return v;
    return SqlQuote(v);
}

inline std::string InsertSql(const TableModel& t, const std::vector<Assignment>& row) {
    std::string names, values;
    // Names and values grow in the same pass, which keeps their positions matched.
    for (const Assignment& a : row) {
        names += (names.empty() ? "" : ", ") + a.column->name;
        values += (values.empty() ? "" : ", ") + SqlValue(*a.column, a.value);
    }
    return "INSERT INTO " + t.name + " (" + names + ") VALUES (" + values + ")";
}

// ---- Conditions -----------------------------------------------------------------

// A column a condition may name: its engine name and its SQL expression.
struct CondColumn {
    const ColumnModel* column = nullptr;
    std::string engineName;
    std::string sql;
};

// One expression in both languages. Both halves must come from the same draws, or a difference in
// results would say nothing about the engines.
struct Rendered {
    std::string engine;
    std::string sql;
};

// Makes SQLite compare text without regard to case or trailing blanks, with NULL equal to the
// empty text: "Gin Fizz " and "gin fizz" both become GIN FIZZ.
inline std::string SqlText(const std::string& expr) { return "UPPER(RTRIM(IFNULL(" + expr + ", '')))"; }
// A blank number counts as zero, written as a real so that arithmetic on it stays in reals.
inline std::string SqlNumber(const std::string& expr) { return "IFNULL(" + expr + ", 0.0)"; }
// Turns a date into a whole day number so that days can be added and compared. SQLite's Julian day
// ends in .5 at midnight, hence the added half: 20000101 gives 2451544.5 and then 2451545. A blank
// date is day 0, before all real ones.
inline std::string SqlDay(const std::string& expr) {
    return "(CASE WHEN " + expr + " IS NULL OR " + expr +
           " = '' THEN 0 ELSE CAST(julianday(substr(" + expr + ",1,4)||'-'||substr(" + expr +
           ",5,2)||'-'||substr(" + expr + ",7,2)) + 0.5 AS INTEGER) END)";
}
// SQLite divides two integers as integers, so 7/2 would be 3; writing 7.0 keeps the fraction.
inline std::string SqlReal(const std::string& number) {
    return number.find('.') == std::string::npos ? number + ".0" : number;
}

// Builds random conditions over the given columns. Condition sets the number of predicates,
// Sequence joins and groups them, and Predicate picks a kind that suits the available column
// types. At least one Character, Numeric or Date column is needed, or Predicate may never find a
// kind to return. The Random object is borrowed and must outlive this one.
class ConditionMaker {
public:
    ConditionMaker(Random& r, std::vector<CondColumn> columns) : r_(r), columns_(std::move(columns)) {
        // Reads the member, since the parameter has already been moved from.
        for (const CondColumn& c : columns_) byType_[c.column->type].push_back(c);
    }

    // A condition of one to `predicates` predicates with random connectives
    // and groups.
    Rendered Condition(int predicates = 4) {
        const int n = r_.Int(1, predicates);
        return Sequence(n, 0);
    }

    // Stored values (as SQLite gives them) that predicates may pick, so that
    // equality and prefix searches hit rows.
    void SetSamples(std::map<const ColumnModel*, std::vector<std::string>> samples) {
        // Looked up by column address, so the keys must be the same ColumnModel objects the
        // columns point to.
        samples_ = std::move(samples);
    }

    Rendered Predicate() {
        // A kind whose column type is missing leads to a new draw, so the remaining kinds share
        // its portion.
        for (;;) {
            if (!samples_.empty() && r_.Chance(25)) return SamplePredicate();
            switch (r_.Int(0, 9)) {
            case 0:
            case 1:
            case 2:
                if (Has(DB_CHARACTER)) return TextPredicate();
                break;
            case 3:
            case 4:
                if (Has(DB_CHARACTER)) return LikePredicate();
                break;
            case 5:
            case 6:
                if (Has(DB_NUMERIC)) return NumericPredicate();
                break;
            case 7:
                if (Has(DB_NUMERIC)) return NumberLikePredicate();
                break;
            case 8:
                if (Has(DB_DATE)) return DatePredicate();
                break;
            case 9:
                if (Has(DB_DATE)) return DateLikePredicate();
                break;
            }
        }
    }

    // The count comes first because at() throws for a missing key.
    bool Has(int16_t type) const { return byType_.count(type) && !byType_.at(type).empty(); }

private:
    // n predicates joined left to right; some runs of them grouped.
    Rendered Sequence(int n, int depth) {
        Rendered out;
        int left = n;
        while (left > 0) {
            // Groups take between two and all of the remaining predicates. The depth test stops
            // nesting after two levels, and the group uses up its share of n, so the total stays
            // n.
            const int take = depth < 2 && left > 1 && r_.Chance(30) ? r_.Int(2, left) : 1;
            Rendered next = Predicate();
            if (take > 1) {
                Rendered inner = Sequence(take, depth + 1);
                next = {"(" + inner.engine + ")", "(" + inner.sql + ")"};
            }
            left -= take;
            if (out.engine.empty()) {
                out = next;
                continue;
            }
            const bool orJoin = r_.Chance(45);
            const char* keyword = orJoin ? (r_.Chance(50) ? ".OR." : ".or.")
                                         : (r_.Chance(50) ? ".AND." : ".And.");
            out.engine += std::string(" ") + keyword + " " + next.engine;
            // SQL binds AND tighter than OR, while the engine's text is meant to be read from left
            // to right. The added parentheses force that order: a .OR. b .AND. c becomes ((a OR b)
            // AND c).
            out.sql = "(" + out.sql + (orJoin ? " OR " : " AND ") + next.sql + ")";
        }
        return out;
    }

    // The type must be present, as Has reports; at() throws otherwise.
    const CondColumn& Any(int16_t type) { return r_.Pick(byType_.at(type)); }

    // column = stored value, or column ~ ^prefix*^: what an index serves.
    Rendered SamplePredicate() {
        const CondColumn& c = r_.Pick(columns_);
        auto it = samples_.find(c.column);
        // Without stored values the search is for a blank, which is a case worth comparing too.
        std::string value = it == samples_.end() || it->second.empty() ? "" : r_.Pick(it->second);
        const bool like = r_.Chance(40);
        if (c.column->type == DB_NUMERIC) {
            if (value.empty()) value = "0";
            if (like) {
                // A number is matched as text with fixed decimals, four if the column has none.
                // With two decimals, 2.5 is matched as 2.50.
                const int decimals = c.column->decimals ? c.column->decimals : 4;
                // Takes a prefix of random length, from nothing, which leaves just "*", to the
                // whole value.
                const std::string p = value.substr(0, static_cast<std::size_t>(r_.Int(0, static_cast<int>(value.size())))) + "*";
                return {c.engineName + " ~ ^" + p + "^",
                        "(printf('%." + std::to_string(decimals) + "f', " + SqlNumber(c.sql) + ") GLOB " + SqlQuote(p) + ")"};
            }
            // A number may be written bare or between carets; both must mean the same, so the SQL
            // doesn't change.
            const std::string shown = r_.Chance(50) ? "^" + value + "^" : value;
            return {c.engineName + " = " + shown, "(" + SqlNumber(c.sql) + " = " + SqlReal(value) + ")"};
        }
        if (c.column->type == DB_DATE) {
            if (like) {
                const std::string p = value.substr(0, static_cast<std::size_t>(r_.Int(0, static_cast<int>(value.size())))) + "*";
                // A blank date matches no pattern, not even "*", hence the explicit NULL test.
                return {c.engineName + " ~ ^" + p + "^",
                        "(" + c.sql + " IS NOT NULL AND " + c.sql + " GLOB " + SqlQuote(p) + ")"};
            }
            return {c.engineName + " = ^" + value + "^", "(" + SqlDay(c.sql) + " = " + SqlDay(SqlQuote(value)) + ")"};
        }
        // Changing the case must not change the result, since SqlText folds both sides to upper
        // case.
        if (r_.Chance(30)) value = Changed(value);
        if (like) {
            const std::string p = value.substr(0, static_cast<std::size_t>(r_.Int(0, static_cast<int>(value.size())))) + "*";
            return {c.engineName + " ~ ^" + p + "^", "(" + SqlText(c.sql) + " GLOB " + SqlText(SqlQuote(p)) + ")"};
        }
        return {c.engineName + " = ^" + value + "^", "(" + SqlText(c.sql) + " = " + SqlText(SqlQuote(value)) + ")"};
    }

    static std::string Op(Random& r) {
        static const std::vector<std::string> ops = {"=", "<", ">", "<=", ">=", "<>"};
        return r.Pick(ops);
    }

    // Texts: a column against a literal or another Character column.
    Rendered TextPredicate() {
        const CondColumn& a = Any(DB_CHARACTER);
        const std::string op = Op(r_);
        std::string literal = RandomWord(r_, 14);
        if (r_.Chance(30)) literal = Changed(literal);
        // Trailing blanks must make no difference to the comparison; SqlText strips them on the
        // SQL side.
        if (r_.Chance(20)) literal += "  ";
        if (r_.Chance(25)) {
            const CondColumn& b = Any(DB_CHARACTER);
            return {a.engineName + " " + op + " " + b.engineName,
                    "(" + SqlText(a.sql) + " " + op + " " + SqlText(b.sql) + ")"};
        }
        // The literal stands on the left here, with the operator kept as it is in both texts, so
        // neither side is turned round.
        if (r_.Chance(15))
            return {"^" + literal + "^ " + op + " " + a.engineName,
                    "(" + SqlText(SqlQuote(literal)) + " " + op + " " + SqlText(a.sql) + ")"};
        return {a.engineName + " " + op + " ^" + literal + "^",
                "(" + SqlText(a.sql) + " " + op + " " + SqlText(SqlQuote(literal)) + ")"};
    }

    // Flips the case of letters at random; other characters come out as they went in.
    std::string Changed(std::string s) {
        for (char& c : s)
            if (r_.Chance(40)) c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
        return s;
    }

    std::string Pattern(std::string base) {
        // Trailing blanks would count once a wildcard follows them, so they go first. From "gin"
        // the cases can give *, gi*, *in, g?n, *gi*, gin*? and GiN.
        base = TrimRight(base);
        switch (r_.Int(0, 6)) {
        case 0:
            return "*";
        case 1:
            return base.substr(0, static_cast<std::size_t>(r_.Int(0, static_cast<int>(base.size())))) + "*";
        case 2:
            return "*" + base.substr(static_cast<std::size_t>(r_.Int(0, static_cast<int>(base.size())))) ;
        case 3: {
            if (!base.empty()) base[static_cast<std::size_t>(r_.Int(0, static_cast<int>(base.size()) - 1))] = '?';
            return base;
        }
        case 4:
            return "*" + base.substr(0, std::min<std::size_t>(base.size(), 2)) + "*";
        case 5:
            return base + "*?";
        default:
            return Changed(base);
        }
    }

    Rendered LikePredicate() {
        const CondColumn& a = Any(DB_CHARACTER);
        if (r_.Chance(15)) {
            // Here the pattern is stored text, so words such as "*star" and "?" act as wildcards.
            // GLOB respects case, which is why both sides pass through SqlText.
            const CondColumn& b = Any(DB_CHARACTER);
            return {a.engineName + " ~ " + b.engineName,
                    "(" + SqlText(a.sql) + " GLOB " + SqlText(b.sql) + ")"};
        }
        std::string pattern = Pattern(RandomWord(r_, 14));
        if (r_.Chance(20)) pattern = Changed(pattern);
        if (r_.Chance(10)) pattern += " ";
        return {a.engineName + " ~ ^" + pattern + "^",
                "(" + SqlText(a.sql) + " GLOB " + SqlText(SqlQuote(pattern)) + ")"};
    }

    // A numeric value expression: columns, numbers, + - * and division by a
    // non-zero constant, parentheses, unary minus on numbers.
    Rendered NumericExpression(int depth, const ColumnModel** sample) {
        Rendered out = NumericTerm(depth, sample);
        // Up to two more terms at the outer levels, none deeper down, which keeps the recursion
        // finite.
        const int more = depth > 1 ? 0 : r_.Int(0, 2);
        for (int i = 0; i < more; ++i) {
            static const std::vector<std::string> ops = {"+", "-", "*", "/"};
            const std::string op = r_.Pick(ops);
            Rendered rhs;
            if (op == "/") {
                // Divisors are non-zero constants, so division by zero, where the engines might
                // differ, doesn't arise.
                static const std::vector<std::string> divisors = {"2", "4", "0.5", "10", "-4"};
                const std::string d = r_.Pick(divisors);
                rhs = {d, SqlReal(d)};
            } else {
                rhs = NumericTerm(depth + 1, sample);
            }
            out.engine += " " + op + " " + rhs.engine;
            // No parentheses are added between terms, so both engines must apply the same
            // precedence to something like 2 + 3 * 4.
            out.sql += " " + op + " " + rhs.sql;
        }
        return out;
    }

    Rendered NumericTerm(int depth, const ColumnModel** sample) {
        const int pick = r_.Int(0, 9);
        if (pick < 5) {
            const CondColumn& c = Any(DB_NUMERIC);
            // Records the first column met, so that the caller can size a number to it; null means
            // the caller doesn't want it.
            if (sample && !*sample) *sample = c.column;
            return {c.engineName, SqlNumber(c.sql)};
        }
        // No parentheses: inside a condition the first ")" ends the
        // predicate's text.
        if (pick < 8 || depth > 1 || !parentheses_) {
            static const ColumnModel plain{"", "", DB_NUMERIC, 6, 2};
            std::string n = RandomNumber(r_, plain, true);
            // The SQL form wraps a negative number so that its sign stays apart from an operator
            // before it.
            if (n[0] == '-') return {n, "(" + SqlReal(n) + ")"};
            return {n, SqlReal(n)};
        }
        Rendered inner = NumericExpression(depth + 1, sample);
        return {"(" + inner.engine + ")", "(" + inner.sql + ")"};
    }

    Rendered NumericPredicate() {
        const ColumnModel* sample = nullptr;
        Rendered left = NumericExpression(0, &sample);
        Rendered right;
        if (r_.Chance(60)) {
            // The number is shaped like the first column on the left, or like a random numeric
            // column if there is none, so that the comparison can go either way.
            const ColumnModel& like = sample ? *sample : *Any(DB_NUMERIC).column;
            const std::string n = RandomNumber(r_, like);
            right = {n, n[0] == '-' ? "(" + SqlReal(n) + ")" : SqlReal(n)};
        } else {
            right = NumericExpression(1, nullptr);
        }
        const std::string op = Op(r_);
        return {left.engine + " " + op + " " + right.engine,
                "((" + left.sql + ") " + op + " (" + right.sql + "))"};
    }

    Rendered NumberLikePredicate() {
        const CondColumn& c = Any(DB_NUMERIC);
        const int decimals = c.column->decimals ? c.column->decimals : 4;
        // Patterns apply to the formatted text: "?.*" matches 2.50 but not 12.50, and "-*" matches
        // negative numbers.
        static const std::vector<std::string> patterns = {"1*", "*5", "?.*", "*.?0", "-*", "0.*", "*", "1?.5*", "*0*"};
        const std::string p = r_.Pick(patterns);
        return {c.engineName + " ~ ^" + p + "^",
                "(printf('%." + std::to_string(decimals) + "f', " + SqlNumber(c.sql) + ") GLOB " + SqlQuote(p) + ")"};
    }

    Rendered DatePredicate() {
        const CondColumn& a = Any(DB_DATE);
        std::string left = a.engineName;
        std::string leftSql = SqlDay(a.sql);
        // Adds or subtracts whole days. A blank date is day 0, so blank + 5 compares as day 5.
        if (r_.Chance(30)) {
            const int n = r_.Int(1, 400);
            const bool plus = r_.Chance(50);
            left += (plus ? " + " : " - ") + std::to_string(n);
            leftSql += (plus ? " + " : " - ") + std::to_string(n);
        }
        const std::string op = Op(r_);
        if (r_.Chance(20)) {
            const CondColumn& b = Any(DB_DATE);
            return {left + " " + op + " " + b.engineName, "(" + leftSql + " " + op + " " + SqlDay(b.sql) + ")"};
        }
        // The empty literal is day 0 as well, so it equals a blank date and comes before a real
        // one.
        const std::string literal = r_.Chance(15) ? "" : RandomDate(r_);
        return {left + " " + op + " ^" + literal + "^",
                "(" + leftSql + " " + op + " " + SqlDay(SqlQuote(literal)) + ")"};
    }

    Rendered DateLikePredicate() {
        const CondColumn& a = Any(DB_DATE);
        static const std::vector<std::string> patterns = {"19*", "20??01*", "*1", "*", "1975*", "????12??"};
        const std::string p = r_.Pick(patterns);
        return {a.engineName + " ~ ^" + p + "^",
                "(" + a.sql + " IS NOT NULL AND " + a.sql + " GLOB " + SqlQuote(p) + ")"};
    }

    Random& r_;
    // While false, NumericTerm yields just columns and numbers and doesn't build groups.
    bool parentheses_ = false;
    std::vector<CondColumn> columns_;
    std::map<int16_t, std::vector<CondColumn>> byType_;
    std::map<const ColumnModel*, std::vector<std::string>> samples_;
};

// ---- Filling both engines --------------------------------------------------------

inline const std::vector<std::string>& KindCodes() {
    // Several codes differ in case alone, so they collide if keys ignore case; two contain
    // wildcard characters.
    static const std::vector<std::string> codes = {"SOUR", "sour", "FIZZ", "Fizz", "HOT", "FLIP",
                                                   "nog", "NOG", "ZEST", "a*b", "Q?", "Tiki"};
    return codes;
}

// Thirty numbers in either letter case, such as I07 and i07, so repeated keys turn up as a table
// fills.
inline std::string ItemCode(Random& r) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%02d", r.Chance(20) ? 'i' : 'I', r.Int(1, 30));
    return buffer;
}

// A key that exists in SQLite (in a random letter case), or "" when there
// is none.
inline std::string ExistingKey(Random& r, SqlDatabase& sql, const std::string& table,
                               const std::string& column, bool changeCase = true) {
    // Read afresh at each call, so rows added since the last one can be referenced.
    const Rows keys = sql.Query("SELECT " + column + " FROM " + table);
    if (keys.empty()) return "";
    std::string key = r.Pick(keys)[0];
    if (changeCase && r.Chance(30))
        for (char& c : key) c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    return key;
}

// Draws rows that fit a table model. References are taken from keys already in SQLite, so a
// referenced table should be filled before the tables that point to it; otherwise the references
// come out blank. The random source, database and models are borrowed and must outlive the maker.
class RowMaker {
public:
    RowMaker(Random& r, SqlDatabase& sql, const std::vector<TableModel>& tables)
        : r_(r), sql_(sql), tables_(tables) {}

    const TableModel& Table(const std::string& name) const {
        for (const TableModel& t : tables_)
            if (t.name == name) return t;
        // An unknown name falls back to the first table, so the list must not be empty.
        return tables_.front();
    }

    // A row for the table: usually valid, sometimes a duplicate key, a
    // missing reference, or a value too wide for its column.
    std::vector<Assignment> Make(const std::string& name, bool mischief) {
        const TableModel& t = Table(name);
        std::vector<Assignment> row;
        for (const ColumnModel& c : t.columns) {
            const bool key = t.InPrimaryKey(c.name);
            const ForeignKeyModel* fk = t.ForeignKeyOf(c.name);
            // Keys and references aren't skipped here; Value decides what they hold.
            if (!key && !fk && r_.Chance(12)) continue;  // left out: blank
            Assignment a{&c, Value(t, c, key, fk, mischief)};
            // A blank optional reference is left out half the time and written as an empty value
            // otherwise, so both ways of saying blank get used.
            if (fk && (fk->options & kNullsAllowed) && a.value.empty() && r_.Chance(50)) continue;
            row.push_back(a);
        }
        return row;
    }

    std::string Value(const TableModel& t, const ColumnModel& c, bool key, const ForeignKeyModel* fk,
                      bool mischief) {
        // Checked before the key rules, so a column that is both key and reference gets an
        // existing key of the other table.
        if (fk) {
            const std::string existing = ExistingKey(r_, sql_, fk->references,
                                                     Table(fk->references).primaryKey.front());
            if (fk->options & kNullsAllowed) return r_.Chance(35) ? "" : existing;
            // Neither KindCodes nor ItemCode produces "NONE", so it refers to no generated row.
            if (mischief && r_.Chance(8)) return "NONE";
            return existing;
        }
        if (key && c.type == DB_CHARACTER) {
            if (t.name == "Kind") return r_.Pick(KindCodes());
            return ItemCode(r_);
        }
        // Just four values, so duplicate keys come up even without mischief.
        if (key) return std::to_string(r_.Int(1, 4));
        switch (c.type) {
        case DB_NUMERIC:
            // Nine digits are too many for a narrow column; the twenty-character text below does
            // the same for text columns. Both engines are expected to refuse such rows.
            if (mischief && r_.Chance(4)) return "123456789";
            return r_.Chance(8) ? "" : RandomNumber(r_, c);
        case DB_DATE:
            return r_.Chance(15) ? "" : RandomDate(r_);
        default:
            if (mischief && r_.Chance(4)) return "much too wide for it";
            return RandomWord(r_, c.width);
        }
    }

private:
    Random& r_;
    SqlDatabase& sql_;
    const std::vector<TableModel>& tables_;
};

}  // namespace vn::crosscheck
