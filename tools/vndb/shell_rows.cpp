// The commands on rows: queries, .count, .add, .update, .delete, .import
// and .export.
#include <memory>
#include <string>
#include <vector>

#include "tools/vndb/command_args.h"
#include "tools/vndb/query_text.h"
#include "tools/vndb/result_cursor.h"
#include "tools/vndb/shell.h"
#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

// An open table for the length of a command.
class OpenedTable {
public:
    // A failed open shows as a null handle, so callers test handle() before they use the table.
    // The user handle is kept because closing needs it too, and it must stay valid as long as this
    // object.
    OpenedTable(UserHandle user, const std::string& name)
        : user_(user), table_(DB_OPENTABLE(user, name.c_str())) {}
    // Runs on every return path of a command, after the engine call in the return statement has
    // finished. A null handle is not passed to the engine.
    ~OpenedTable() {
        if (table_) DB_CLOSETABLE(user_, table_);
    }
    // A copy would close the same table handle a second time.
    OpenedTable(const OpenedTable&) = delete;
    OpenedTable& operator=(const OpenedTable&) = delete;
    TableHandle handle() const { return table_; }

private:
    UserHandle user_;
    TableHandle table_;
};

// The words of .import and .export: FORM [C] TABLE FILE, where FORM is fixed,
// delimited (with the delimiter C) or, for .import, dbase.
struct TransferWords {
    bool delimited = false;
    bool dbase = false;
    // Set from the words only for the delimited form, and read by the commands only in that case.
    int16_t delimiter = ' ';
    std::string table;
    std::string file;
};

// False with the shell's message for `command` ("import" or "export").
bool SplitTransferWords(std::string_view args, const char* command, const char* usage,
                        bool dbaseAllowed, TransferWords& words, std::string& message) {
    std::vector<std::string> list;
    std::string error;
    if (!SplitArguments(args, list, error)) {
        message = std::string(".") + command + ": " + error;
        return false;
    }
    // The usage text is put in place first, so the plain false returns below carry it; the
    // delimiter check replaces it with a closer message. On success the message still holds the
    // usage text, and callers look at it only after false.
    message = usage;
    if (list.empty()) return false;
    words.delimited = EqualsIgnoringCase(list[0], "delimited");
    // Where dbase is not allowed, as for .export, the word matches no form and the usage message
    // results.
    words.dbase = dbaseAllowed && EqualsIgnoringCase(list[0], "dbase");
    if (!words.delimited && !words.dbase && !EqualsIgnoringCase(list[0], "fixed")) return false;
    // The count includes the form word: delimited C TABLE FILE makes four, fixed TABLE FILE makes
    // three.
    if (list.size() != (words.delimited ? 4u : 3u)) return false;
    if (words.delimited && !ParseDelimiter(list[1], words.delimiter)) {
        message = std::string(".") + command +
                  ": the delimiter is one character, or tab, space or comma";
        return false;
    }
    // Counting from the end finds the table in both layouts: index 2 of four words, index 1 of
    // three.
    words.table = list[list.size() - 2];
    words.file = list.back();
    return true;
}

}  // namespace

// Walks the cursor from its first row and prints until the rows or the limit run out. Any order
// must be set on the cursor beforehand. Finish is called even after a failed read, so rows already
// added are still completed as output while the result is false.
bool Shell::PrintRows(ResultCursor& cursor, const std::vector<ResultColumn>& columns,
                      std::optional<int64_t> limit) {
    ResultPrinter printer(out_, mode_, columns);
    std::vector<std::string> values;
    bool found = false;
    bool ok = true;
    int64_t printed = 0;
    // A limit of 0 skips the cursor altogether, yet the printer is still finished, and the result
    // is true.
    if (!limit || *limit > 0) {
        ok = cursor.First(found);
        while (ok && found) {
            if (!cursor.Read(values)) {
                ok = false;
                break;
            }
            printer.AddRow(values);
            // Tested before moving on, so no row beyond the limit is fetched: with a limit of 2,
            // the second row raises printed to 2 and the loop ends without another Next. Without a
            // limit, printed is not counted.
            if (limit && ++printed >= *limit) break;
            ok = cursor.Next(found);
        }
    }
    printer.Finish();
    return ok;
}

bool Shell::Query(std::string_view line) {
    if (!NeedCatalog()) return false;
    QueryText query = SplitQuery(line);
    // An absent order is fine and leaves the cursor as opened; only an order clause with nothing
    // in it is refused, before the cursor is opened.
    if (query.order && query.order->empty())
        return Fail("SET ORDER takes the columns an index begins with: SET ORDER (glass)");
    std::unique_ptr<ResultCursor> cursor =
        ResultCursor::Open(session_.user(), session_.catalogName(), query.expression);
    if (!cursor) return false;
    // Must come before PrintRows, which goes straight to the first row.
    if (query.order && !cursor->SetOrder(*query.order)) return false;
    std::vector<ResultColumn> columns;
    // The flag beside the name is set for numeric and auto-key columns, as .columns sets it for
    // width and decimals.
    for (const CursorColumn& column : cursor->columns())
        columns.push_back({column.name, column.type == DB_NUMERIC || column.type == DB_AUTOKEY});
    return PrintRows(*cursor, columns, query.limit);
}

bool Shell::Count(std::string_view args) {
    if (!NeedCatalog()) return false;
    if (args.empty()) return Fail("usage: .count EXPRESSION");
    std::unique_ptr<ResultCursor> cursor =
        ResultCursor::Open(session_.user(), session_.catalogName(), args);
    if (!cursor) return false;
    int64_t count = 0;
    if (!cursor->Count(count)) return false;
    // The cast makes the argument match %lld on platforms where int64_t is not long long.
    std::fprintf(out_, "%lld\n", static_cast<long long>(count));
    return true;
}

bool Shell::Add(std::string_view args) {
    if (!NeedCatalog()) return false;
    std::string table;
    std::string_view values;
    std::string error;
    // Whatever follows the table name goes to the engine as one piece. The specific error text is
    // dropped in favor of the usage line.
    if (!FirstArgument(args, table, values, error)) return Fail("usage: .add TABLE VALUES");
    OpenedTable opened(session_.user(), table);
    if (!opened.handle()) return false;
    // The view need not end in a null character, so a string is built for the C call.
    return DB_ADDROW(session_.user(), opened.handle(), std::string(values).c_str()) != 0;
}

// Shared front end of .update and .delete. It takes the table name, then an optional RESTRICT
// condition without its outer brackets, and leaves the remainder in rest, which the caller must
// check. The condition is empty exactly when no RESTRICT was given, since empty brackets are
// refused. The word rest is a view, so the text behind args must outlive it.
bool Shell::TableAndCondition(std::string_view args, const char* command, std::string& table,
                              std::string& condition, std::string_view& rest) {
    std::string error;
    if (!FirstArgument(args, table, rest, error))
        return Fail(std::string("usage: .") + command +
                    (std::string(command) == "update" ? " TABLE [RESTRICT (CONDITION)] SET VALUES"
                                                      : " TABLE [RESTRICT (CONDITION)]"));
    condition.clear();
    static constexpr std::string_view kRestrict = "RESTRICT";
    // The keyword counts only when the text ends there or a blank or bracket follows, so
    // RESTRICTED is left in rest as ordinary text. The size test comes first and keeps the index
    // in range.
    if (rest.size() >= kRestrict.size() &&
        EqualsIgnoringCase(rest.substr(0, kRestrict.size()), kRestrict) &&
        (rest.size() == kRestrict.size() || rest[kRestrict.size()] == ' ' ||
         rest[kRestrict.size()] == '\t' || rest[kRestrict.size()] == '(')) {
        rest = Trim(rest.substr(kRestrict.size()));
        if (rest.empty() || rest.front() != '(')
            return Fail(std::string(".") + command + ": \"(\" expected after RESTRICT");
        // For (a = ^)^) SET b = 1 the bracket between the carets is passed over and close is 8, so
        // the condition becomes a = ^)^ and rest becomes SET b = 1.
        std::size_t close = MatchingBracket(rest, 0);
        if (close == std::string_view::npos)
            return Fail(std::string(".") + command +
                        ": the RESTRICT condition's bracket is not closed (brackets and carets "
                        "must balance)");
        condition = Trim(rest.substr(1, close - 1));
        if (condition.empty())
            return Fail(std::string(".") + command + ": the RESTRICT condition is empty");
        rest = Trim(rest.substr(close + 1));
    }
    return true;
}

bool Shell::Update(std::string_view args) {
    if (!NeedCatalog()) return false;
    std::string table;
    std::string condition;
    std::string_view rest;
    if (!TableAndCondition(args, "update", table, condition, rest)) return false;
    static constexpr std::string_view kSet = "SET";
    // The size test guarantees a character after SET, so the index is valid. SET alone is refused,
    // and so is SETTINGS, whose fourth character is not a blank.
    if (rest.size() <= kSet.size() || !EqualsIgnoringCase(rest.substr(0, kSet.size()), kSet) ||
        (rest[kSet.size()] != ' ' && rest[kSet.size()] != '\t'))
        return Fail(".update: \"SET VALUES\" expected after the table" +
                    std::string(condition.empty() ? "" : "'s condition"));
    std::string values(Trim(rest.substr(kSet.size())));
    // The table is opened only after the whole line has been parsed, so a syntax error never
    // reaches the engine.
    OpenedTable opened(session_.user(), table);
    if (!opened.handle()) return false;
    return DB_UPDATEROWS(session_.user(), opened.handle(), condition.c_str(), values.c_str()) != 0;
}

bool Shell::Delete(std::string_view args) {
    if (!NeedCatalog()) return false;
    std::string table;
    std::string condition;
    std::string_view rest;
    if (!TableAndCondition(args, "delete", table, condition, rest)) return false;
    // Anything else after the table must not go unnoticed: it would delete
    // every row.
    if (!rest.empty())
        return Fail(".delete: unexpected \"" + std::string(rest) +
                    "\" (RESTRICT (CONDITION) expected); nothing was deleted");
    OpenedTable opened(session_.user(), table);
    if (!opened.handle()) return false;
    return DB_DELETEROWS(session_.user(), opened.handle(), condition.c_str()) != 0;
}

bool Shell::Import(std::string_view args) {
    if (!NeedCatalog()) return false;
    TransferWords words;
    std::string message;
    if (!SplitTransferWords(args, "import",
                            "usage: .import fixed|dbase TABLE FILE, or .import delimited C TABLE FILE",
                            true, words, message))
        return Fail(message);
    // The path is converted before the table is opened, so a path that cannot be converted leaves
    // the table alone.
    std::string dosPath;
    if (!DosPath(words.file, dosPath)) return false;
    OpenedTable opened(session_.user(), words.table);
    if (!opened.handle()) return false;
    UserHandle user = session_.user();
    // The form words exclude each other, so when neither flag is set the form is fixed.
    if (words.dbase) return DB_IMPORTDBASE(user, opened.handle(), dosPath.c_str()) != 0;
    if (words.delimited)
        return DB_IMPORTASCIIDELIMITED(user, opened.handle(), words.delimiter, dosPath.c_str()) != 0;
    return DB_IMPORTASCII(user, opened.handle(), dosPath.c_str()) != 0;
}

bool Shell::Export(std::string_view args) {
    if (!NeedCatalog()) return false;
    TransferWords words;
    std::string message;
    if (!SplitTransferWords(args, "export",
                            "usage: .export fixed TABLE FILE, or .export delimited C TABLE FILE",
                            false, words, message))
        return Fail(message);
    std::string dosPath;
    if (!DosPath(words.file, dosPath)) return false;
    // Export reads through a cursor with the table name as its expression, where .import opens the
    // table itself. The cursor owns the handle passed below and must live until the engine call
    // returns.
    std::unique_ptr<ResultCursor> cursor =
        ResultCursor::Open(session_.user(), session_.catalogName(), words.table);
    if (!cursor) return false;
    UserHandle user = session_.user();
    if (words.delimited)
        return DB_EXPORTASCIIDELIMITED(user, cursor->handle(), words.delimiter, dosPath.c_str()) != 0;
    return DB_EXPORTASCII(user, cursor->handle(), dosPath.c_str()) != 0;
}

}  // namespace vndb
