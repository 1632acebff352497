// The shell's commands: dot-commands for the shell itself, DB_DO commands
// (UPDATE, DELETE, INSERT, BEGIN, COMMIT, ROLLBACK) passed to the engine as
// typed, and any other line evaluated as a relational expression whose rows
// are printed. HelpText lists them for --help and .help.
//
// shell.cpp runs lines and the commands on catalogs and settings;
// shell_rows.cpp the commands on rows; shell_describe.cpp those that
// describe the open catalog.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vndb/engine_session.h"
#include "tools/vndb/result_printer.h"
#include "tools/vndb/schema_script.h"

namespace vndb {

class ResultCursor;

// The longest command line the shell passes on.
constexpr std::size_t kMaxCommandLength = 32000;

const char* HelpText();

class Shell {
public:
    Shell(EngineSession& session, std::FILE* out, std::FILE* err);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Runs one line; true when it succeeded (blank lines and comments do).
    // The engine's messages are written to the error stream after it.
    bool Execute(std::string_view line);
    bool quitRequested() const { return quit_; }

    // Loads and opens the catalog stored in a file (a Linux or DOS path).
    bool OpenCatalogFile(const std::string& path);
    // Makes a catalog file from a schema script; with `replace` an existing
    // catalog file is replaced (its tables' data files stay, and are
    // converted to the new definitions when the catalog is next opened).
    bool CreateCatalog(const std::string& catalogPath, const std::string& scriptPath, bool replace);

private:
    bool Dispatch(std::string_view line);
    bool DotCommand(std::string_view line);
    bool DoCommand(std::string_view line);
    bool Query(std::string_view line);

    bool Open(std::string_view args);
    bool Create(std::string_view args);
    bool Tables(std::string_view args);
    bool Columns(std::string_view args);
    bool Keys(std::string_view args);
    bool Schema(std::string_view args);
    bool Script(std::string_view args);
    bool Count(std::string_view args);
    bool Add(std::string_view args);
    bool Update(std::string_view args);
    bool Delete(std::string_view args);
    bool Import(std::string_view args);
    bool Export(std::string_view args);
    bool Mode(std::string_view args);
    bool Timer(std::string_view args);
    bool DateFormat(std::string_view args);
    bool Read(std::string_view args);

    // Shell-side failures: "vndb: <message>" on the error stream.
    bool Fail(const std::string& message);
    // Writes the engine's waiting messages; passes `ok` on.
    bool Report(bool ok);
    bool NeedCatalog();
    bool CatalogSchema(SchemaScript& script);
    // The engine's schema text of the open catalog, as written (CR LF).
    bool SchemaText(std::string& text);
    bool WriteTextFile(const std::string& path, const std::string& text);
    bool DosPath(const std::string& path, std::string& dosPath);
    // A path for a file of the shell's own, in a folder removed at the end.
    bool TemporaryFile(const char* name, std::string& hostPath);
    bool ReadTextFile(const std::string& path, std::string& text);
    bool PrintRows(ResultCursor& cursor, const std::vector<ResultColumn>& columns,
                   std::optional<int64_t> limit);
    // Splits "TABLE [RESTRICT (CONDITION)] rest": false on a shell error.
    bool TableAndCondition(std::string_view args, const char* command, std::string& table,
                           std::string& condition, std::string_view& rest);

    EngineSession& session_;
    std::FILE* out_;
    std::FILE* err_;
    OutputMode mode_ = OutputMode::Aligned;
    bool timer_ = false;
    std::string dateFormat_ = "YYYYMMDD";  // the engine's first default
    bool quit_ = false;
    int readDepth_ = 0;
    std::string temporaryFolder_;
};

}  // namespace vndb
