// DB_DO's commands: reading the words and clauses, then handing the work to
// the row writes, the importers and the transaction routines.
//
// The clauses are taken strictly, since a command that does something other
// than what was written may change rows it was not meant to: a clause must
// follow its keyword with nothing but blanks between, a RESTRICT clause must
// not be blank, and UPDATE and DELETE take no text after their last clause.
// A DELETE whose table name is followed by anything other than a RESTRICT
// clause deletes nothing.
#include "engine/query/command.h"

#include <vn/vnrdbms.h>

#include <optional>
#include <string>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/query/transaction_record.h"

namespace vn::engine {

namespace {

using text::Quoted;

std::string NotACommand(std::string_view word) {
    return Quoted(word) + " is not a valid database command.";
}

bool IsSeparator(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

bool IsWordChar(char c) { return text::IsAsciiLetter(c) || text::IsAsciiDigit(c) || c == '#' || c == '_'; }

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (text::UpperChar(a[i]) != text::UpperChar(b[i])) return false;
    return true;
}

// A cursor over the command text.
class CommandReader {
public:
    explicit CommandReader(std::string_view text) : text_(text) {}

    // The next word (empty at the end of the text or before a character
    // that cannot start one).
    std::string_view Word() {
        SkipSeparators();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    std::size_t Mark() const { return pos_; }
    void Reset(std::size_t mark) { pos_ = mark; }

    // What the command's clauses say when they go wrong.
    enum class ClauseResult { Taken, NoOpen, NoClose };

    // The text between a '(' that follows after separators and its
    // matching ')'; the reader moves past the ')'.
    ClauseResult Clause(std::string& inside) {
        SkipSeparators();
        if (pos_ >= text_.size() || text_[pos_] != '(') return ClauseResult::NoOpen;
        const std::size_t open = pos_;
        std::size_t depth = 0;
        bool inLiteral = false;
        for (std::size_t i = open; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '^') inLiteral = !inLiteral;
            if (inLiteral) continue;
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) {
                inside = std::string(text_.substr(open + 1, i - open - 1));
                pos_ = i + 1;
                return ClauseResult::Taken;
            }
        }
        return ClauseResult::NoClose;
    }

    // Everything after the separators that follow, trailing separators
    // removed.
    std::string_view Rest() {
        SkipSeparators();
        std::string_view rest = text_.substr(pos_);
        while (!rest.empty() && IsSeparator(rest.back())) rest.remove_suffix(1);
        pos_ = text_.size();
        return rest;
    }

    bool AtEnd() {
        SkipSeparators();
        return pos_ >= text_.size();
    }

private:
    void SkipSeparators() {
        while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// "( expected in \"<command>\" command." and its sister for the clause.
bool TakeClause(SessionRecord& session, CommandReader& reader, std::string_view name,
                std::string& inside) {
    switch (reader.Clause(inside)) {
    case CommandReader::ClauseResult::Taken:
        return true;
    case CommandReader::ClauseResult::NoOpen:
        AppendError(session, "( expected in " + Quoted(name) + " command.");
        return false;
    case CommandReader::ClauseResult::NoClose:
        AppendError(session, ") expected in " + Quoted(name) + " command.");
        return false;
    }
    return false;
}

bool TakeTableName(SessionRecord& session, CommandReader& reader, std::string_view name,
                   std::string& table) {
    table = std::string(reader.Word());
    if (!table.empty()) return true;
    AppendError(session, "Table name expected in " + Quoted(name) + " command.");
    return false;
}

// An optional RESTRICT clause: the word is put back when it is not RESTRICT.
bool TakeRestriction(SessionRecord& session, CommandReader& reader, std::string_view name,
                     Command& command) {
    const std::size_t mark = reader.Mark();
    if (!SameWord(reader.Word(), "RESTRICT")) {
        reader.Reset(mark);
        return true;
    }
    if (!TakeClause(session, reader, name, command.condition)) return false;
    if (text::TrimWhite(command.condition).empty()) {
        AppendError(session, "Condition expected after RESTRICT in " + Quoted(name) + " command.");
        return false;
    }
    command.restricted = true;
    return true;
}

bool ExpectEnd(SessionRecord& session, CommandReader& reader, std::string_view name) {
    if (reader.AtEnd()) return true;
    AppendError(session, "Unexpected text after \")\" in " + Quoted(name) + " command.");
    return false;
}

// Step 7: one of the fixed words.
bool ExpectWord(SessionRecord& session, CommandReader& reader, std::string_view keyword) {
    const std::string_view word = reader.Word();
    if (SameWord(word, keyword)) return true;
    AppendError(session, NotACommand(word));
    return false;
}

bool ParseUpdate(SessionRecord& session, CommandReader& reader, Command& command) {
    constexpr std::string_view kName = "UPDATE";
    command.kind = CommandKind::Update;
    if (!TakeTableName(session, reader, kName, command.table)) return false;
    if (!TakeRestriction(session, reader, kName, command)) return false;
    if (!SameWord(reader.Word(), "SET")) {
        AppendError(session, "\"SET\" expected in \"UPDATE\" command.");
        return false;
    }
    if (!TakeClause(session, reader, kName, command.assignments)) return false;
    return ExpectEnd(session, reader, kName);
}

bool ParseDelete(SessionRecord& session, CommandReader& reader, Command& command) {
    constexpr std::string_view kName = "DELETE";
    command.kind = CommandKind::Delete;
    if (!TakeTableName(session, reader, kName, command.table)) return false;
    if (reader.AtEnd()) return true;
    if (!TakeRestriction(session, reader, kName, command)) return false;
    if (!command.restricted) {
        AppendError(session, "\"RESTRICT\" expected in \"DELETE\" command.");
        return false;
    }
    return ExpectEnd(session, reader, kName);
}

bool ParseInsert(SessionRecord& session, CommandReader& reader, Command& command) {
    if (!ExpectWord(session, reader, "INTO")) return false;
    if (!TakeTableName(session, reader, "INSERT INTO", command.table)) return false;
    if (!ExpectWord(session, reader, "FROM")) return false;
    const std::string_view source = reader.Word();
    if (SameWord(source, "DBASE")) {
        command.kind = CommandKind::InsertDbase;
    } else if (SameWord(source, "ASCII")) {
        command.kind = CommandKind::InsertAscii;
    } else {
        AppendError(session, NotACommand(source));
        return false;
    }
    if (!ExpectWord(session, reader, "FILE")) return false;
    command.fileName = std::string(reader.Rest());
    return true;
}

// Opens the command's table and closes it again when the command ends.
class CommandTable {
public:
    CommandTable() = default;
    ~CommandTable() {
        if (handle_) CloseOpenTable(handle_);
    }
    CommandTable(const CommandTable&) = delete;
    CommandTable& operator=(const CommandTable&) = delete;

    bool Open(SessionRecord& session, const std::string& name) {
        if (!FindOpenTableDef(name)) {
            AppendError(session, "Table " + Quoted(name) + " is not a valid table name.");
            return false;
        }
        handle_ = OpenTableFor(session, name);
        return handle_ != 0;
    }
    TableHandle Handle() const { return handle_; }
    OpenTable* Record() const { return FindOpenTable(handle_); }

private:
    TableHandle handle_ = 0;
};

// UPDATE and DELETE change every row they reach or none: inside an open
// transaction they add to it, otherwise they run in one of their own.
template <class Work>
bool ChangeRows(SessionRecord& session, const std::string& tableName, Work&& work) {
    CommandTable table;
    if (!table.Open(session, tableName)) return false;
    OpenTable* open = table.Record();
    if (!open) return false;
    ImplicitTransaction transaction(session);
    if (!transaction.Begin()) return false;
    return transaction.Finish(work(*open));
}

bool Import(SessionRecord& session, const Command& command, CommandFailure& failure) {
    CommandTable table;
    if (!table.Open(session, command.table)) return false;
    // The import export reports its own failure (and shows it).
    failure = CommandFailure::Queued;
    const UserHandle user = session.ownHandle;
    const int16_t imported = command.kind == CommandKind::InsertDbase
                                 ? DB_IMPORTDBASE(user, table.Handle(), command.fileName.c_str())
                                 : DB_IMPORTASCII(user, table.Handle(), command.fileName.c_str());
    return imported == 1;
}

}  // namespace

// Steps 2 to 7: the first word names the command; its words and clauses
// follow.
bool ParseCommand(SessionRecord& session, std::string_view text, Command& command) {
    CommandReader reader(text);
    const std::string_view first = reader.Word();
    if (first.empty()) {
        if (reader.AtEnd()) {
            AppendError(session, "No command has been specified.");
        } else {
            AppendError(session, NotACommand(first));
        }
        return false;
    }
    if (SameWord(first, "UPDATE")) return ParseUpdate(session, reader, command);
    if (SameWord(first, "DELETE")) return ParseDelete(session, reader, command);
    if (SameWord(first, "INSERT")) return ParseInsert(session, reader, command);
    if (SameWord(first, "BEGIN")) {
        command.kind = CommandKind::Begin;
        return ExpectWord(session, reader, "WORK");
    }
    if (SameWord(first, "COMMIT")) {
        command.kind = CommandKind::Commit;
        return ExpectWord(session, reader, "WORK");
    }
    if (SameWord(first, "ROLLBACK")) {
        command.kind = CommandKind::Rollback;
        return ExpectWord(session, reader, "WORK");
    }
    AppendError(session, NotACommand(first));
    return false;
}

bool RunCommand(SessionRecord& session, std::string_view text, CommandFailure& failure) {
    failure = CommandFailure::Shown;
    Command command;
    if (!ParseCommand(session, text, command)) return false;
    switch (command.kind) {
    case CommandKind::Update:
        return ChangeRows(session, command.table, [&](OpenTable& open) {
            return UpdateRows(session, open, command.restricted ? command.condition : "",
                              command.assignments);
        });
    case CommandKind::Delete:
        return ChangeRows(session, command.table, [&](OpenTable& open) {
            return DeleteRows(session, open, command.restricted ? command.condition : "");
        });
    case CommandKind::InsertDbase:
    case CommandKind::InsertAscii:
        return Import(session, command, failure);
    case CommandKind::Begin:
        failure = CommandFailure::Queued;
        return BeginTransaction(session);
    case CommandKind::Commit:
        failure = CommandFailure::Queued;
        return CommitTransaction(session);
    case CommandKind::Rollback:
        failure = CommandFailure::Queued;
        return RollbackOpenTransaction(session);
    }
    return false;
}

}  // namespace vn::engine
