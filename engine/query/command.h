// The command language of DB_DO: one command written as text.
//
//   UPDATE table [RESTRICT ( condition )] SET ( assignments )
//   DELETE table [RESTRICT ( condition )]
//   INSERT INTO table FROM DBASE FILE file-name
//   INSERT INTO table FROM ASCII FILE file-name
//   BEGIN WORK | COMMIT WORK | ROLLBACK WORK
//
// Words are runs of letters, digits, '#' and '_', separated by characters
// of codes 1 to 32; keywords are compared without regard to case. A clause
// is the text between a '(' and its matching ')', parentheses inside ^
// literals not counting.
#pragma once

#include <string>
#include <string_view>

namespace vn::engine {

struct SessionRecord;

enum class CommandKind { Update, Delete, InsertDbase, InsertAscii, Begin, Commit, Rollback };

struct Command {
    CommandKind kind = CommandKind::Begin;
    std::string table;
    bool restricted = false;  // a RESTRICT clause was given
    std::string condition;    // its text, without the parentheses
    std::string assignments;  // UPDATE: the SET clause, without the parentheses
    std::string fileName;     // INSERT
};

// Reads the command's words and clauses. False after the syntax message.
bool ParseCommand(SessionRecord& session, std::string_view text, Command& command);

// How a failed command wants its error text treated: the syntax errors and
// the failures of UPDATE and DELETE are shown; those of the transaction
// commands (warnings) and of an import (which showed its own) are left
// queued.
enum class CommandFailure { Shown, Queued };

// Parses and runs the command: the table named is opened for the command
// and closed again whatever happens. False after the messages, with
// `failure` telling how they are to be treated.
bool RunCommand(SessionRecord& session, std::string_view text, CommandFailure& failure);

}  // namespace vn::engine
