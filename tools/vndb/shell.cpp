/*
 * Runs the shell's input one line at a time and returns true or false for each. Execute trims and
 * checks a line, Dispatch sends it to a dot-command, to the engine's command language or to Query,
 * and Report then writes the messages the engine left. Shell-side failures go through Fail, whose
 * false result travels back up the same path. Read feeds the lines of a file back into Execute, so
 * quit_, timer_, mode_ and readDepth_ are shared by nested files and typed lines alike. Catalog
 * creation goes from script text through the parser and builder to a finished file.
 */
#include "tools/vndb/shell.h"

#include <win/dos.h>

#include <cstdlib>
#include <filesystem>

#include "tools/vndb/catalog_builder.h"
#include "tools/vndb/catalog_file_name.h"
#include "tools/vndb/command_args.h"
#include "tools/vndb/dos_path.h"
#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

// Written by hand, not generated from kCommands in DotCommand or kModes in Mode, so a new command
// or mode must be added here as well.
constexpr const char* kHelpText =
    "Commands, one a line (a line starting with \"#\" is a comment):\n"
    "\n"
    "  EXPRESSION [SET ORDER (COLUMNS)] [LIMIT N]\n"
    "        print the rows of a relational expression, for example\n"
    "        drink RESTRICT (ingred ~^*Gin*^) PROJECT (drink, glass) SET ORDER (glass)\n"
    "        (ordering needs an index that begins with the columns)\n"
    "  UPDATE ..., DELETE ..., INSERT INTO ... FROM ASCII|DBASE FILE NAME,\n"
    "  BEGIN WORK, COMMIT WORK, ROLLBACK WORK\n"
    "        a command of the engine's command language, run as typed\n"
    "\n"
    "  .add TABLE VALUES             add a row: .add drink drink = ^Gin Fizz^, price = 4.5\n"
    "  .update TABLE [RESTRICT (CONDITION)] SET VALUES\n"
    "                                change the rows for which the condition holds\n"
    "  .delete TABLE [RESTRICT (CONDITION)]\n"
    "                                delete the rows for which the condition holds\n"
    "                                (every row when no condition is given)\n"
    "  .count EXPRESSION             count the rows of a table or expression\n"
    "  .tables                       list the tables\n"
    "  .columns [TABLE]              list columns with type, width, decimals, default\n"
    "  .keys [TABLE]                 list primary keys, foreign keys and indexes\n"
    "  .schema [FILE]                print the catalog's schema text, or write it to FILE\n"
    "  .script [FILE]                the same with what only a script holds (index base\n"
    "                                names, foreign-key rules, derived tables'\n"
    "                                expressions): the catalog's complete schema script\n"
    "  .import fixed TABLE FILE      import a fixed-width text file\n"
    "  .import delimited C TABLE FILE\n"
    "                                import a text file delimited by C (one character,\n"
    "                                or tab, space, comma)\n"
    "  .import dbase TABLE FILE      import a dBASE III file\n"
    "  .export fixed TABLE FILE      export to a fixed-width text file\n"
    "  .export delimited C TABLE FILE\n"
    "                                export to a delimited text file (for both, TABLE\n"
    "                                may be a relational expression in double quotes)\n"
    "  .open FILE                    load and open a catalog (the one open is closed)\n"
    "  .create [--replace] FILE SCRIPT\n"
    "                                make a catalog file from a schema script\n"
    "  .read FILE                    run the commands in a file\n"
    "  .mode aligned|tabs|json       how rows are printed\n"
    "  .dateformat [FORMAT]          the date layout of typed and printed dates\n"
    "  .timer on|off                 report each command's time\n"
    "  .help                         this text\n"
    "  .quit                         leave (so does the end of the input)\n"
    "\n"
    "Arguments holding blanks go in double quotes. Paths may be Linux or DOS paths.\n";

// Checked against readDepth_ before it is raised: a file read at depth 7 still runs as the eighth
// level, and a ninth is refused. This also ends a file that reads itself.
constexpr int kMaxReadDepth = 8;
// 64 * 1,048,576 = 67,108,864 bytes, which fits the 32-bit count that DosRead takes.
constexpr std::size_t kMaxTextFile = 64u << 20;

// The words DB_DO starts with.
constexpr const char* kEngineCommands[] = {"UPDATE", "DELETE", "INSERT",
                                           "BEGIN",  "COMMIT", "ROLLBACK"};

// A word of the command language: letters, digits, "#" and "_".
bool IsCommandWordChar(char c) {
    // The ranges are spelled out so that the answer depends neither on the locale nor on the sign
    // of char; bytes above 127 end a word.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' ||
           c == '_';
}

// The cast matters: where char is signed, bytes above 127 would otherwise be negative, compare as
// <= 32 and be skipped as blanks.
void SkipWhite(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 32) ++pos;
}

// Returns the next word and leaves pos just behind it, so repeated calls walk along the line. The
// result is empty at the end of the text or when the next character cannot be part of a word, such
// as "(" or a quote. It is a view into text and is valid only as long as that is.
std::string_view CommandWord(std::string_view text, std::size_t& pos) {
    SkipWhite(text, pos);
    std::size_t start = pos;
    while (pos < text.size() && IsCommandWordChar(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

// The directory part of a DOS path, with its closing "\" or ":".
std::string DosDirectory(const std::string& dosPath) {
    // "C:\DATA\BAR.CAT" gives "C:\DATA\", "C:BAR.CAT" gives "C:", and a bare file name gives "",
    // so a file name can be appended directly in each case.
    std::size_t cut = dosPath.find_last_of("\\:");
    return cut == std::string::npos ? "" : dosPath.substr(0, cut + 1);
}

}  // namespace

const char* HelpText() { return kHelpText; }

// The session and both streams are borrowed: they must outlive the shell, whose destructor still
// leaves them open.
Shell::Shell(EngineSession& session, std::FILE* out, std::FILE* err)
    : session_(session), out_(out), err_(err) {}

Shell::~Shell() {
    // Empty when TemporaryFile never made a folder; without this test remove_all would be called
    // with an empty path.
    if (temporaryFolder_.empty()) return;
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error, which matters
    // in a destructor.
    std::filesystem::remove_all(temporaryFolder_, ignored);
}

// Makes the folder on first use and reuses it afterwards. It only composes the path and does not
// create the file, so asking twice for one name gives the same path.
bool Shell::TemporaryFile(const char* name, std::string& hostPath) {
    // A folder of the shell's own (mode 0700, a fresh name), so that no one
    // else's file or link can stand where the engine writes.
    if (temporaryFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::path base = std::filesystem::temp_directory_path(ignored);
        if (base.empty()) base = "/tmp";
        std::string pattern = (base / "vndb-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // afterwards. The member is set only on success, which lets a later call try again and
        // keeps the destructor away from a folder that was not made.
        if (!mkdtemp(pattern.data()))
            return Fail("cannot make a temporary folder in " + base.string());
        temporaryFolder_ = pattern;
    }
    hostPath = temporaryFolder_ + "/" + name;
    return true;
}

// The result is false every time, so callers can report and leave with "return Fail(...)".
// Flushing out_ first keeps earlier output ahead of the message when both streams go to the same
// place.
bool Shell::Fail(const std::string& message) {
    std::fflush(out_);
    std::fprintf(err_, "vndb: %s\n", message.c_str());
    std::fflush(err_);
    return false;
}

// Passes ok through unchanged, so engine messages are shown after successes as well as failures
// and do not by themselves turn one into the other.
bool Shell::Report(bool ok) {
    std::string messages = session_.TakeMessages();
    if (!messages.empty()) {
        std::fflush(out_);
        if (messages.back() != '\n') messages += '\n';
        std::fwrite(messages.data(), 1, messages.size(), err_);
        std::fflush(err_);
    }
    return ok;
}

bool Shell::Execute(std::string_view raw) {
    std::string_view line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    line = Trim(line);
    // Blank lines and comments leave here, before the timer and Report. Past this point line has
    // at least one character, which Dispatch relies on when it calls front().
    if (line.empty() || line.front() == '#') return true;
    auto started = std::chrono::steady_clock::now();
    bool ok = true;
    if (line.size() > kMaxCommandLength) {
        ok = Fail("the command is longer than the " + std::to_string(kMaxCommandLength) +
                  " characters the shell takes");
    } else {
        for (std::size_t i = 0; i < line.size() && ok; ++i) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            // Tab is the one control character let through. Bytes above 127 pass too, as c is
            // unsigned. The column is counted from 1 in the trimmed line, so blanks in front of
            // the command are not included.
            if ((c < 32 && c != '\t') || c == 127)
                ok = Fail("the command holds a control character (code " + std::to_string(c) +
                          ") at column " + std::to_string(i + 1) + "; commands are plain text");
        }
        if (ok) ok = Dispatch(line);
    }
    ok = Report(ok);
    // Tested after the command has run, so ".timer on" reports its own time and ".timer off" does
    // not. With .read, each command in the file reports its time and then the .read line reports
    // the total.
    if (timer_) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        std::fflush(out_);
        std::fprintf(err_, "Run time: %.6f s\n", elapsed.count());
        std::fflush(err_);
    }
    std::fflush(out_);
    return ok;
}

bool Shell::Dispatch(std::string_view line) {
    if (line.front() == '.') return DotCommand(line.substr(1));
    std::size_t pos = 0;
    std::string_view word = CommandWord(line, pos);
    // The whole first word must match, so a table named UPDATES still reaches Query, while a line
    // beginning with the word UPDATE goes to the engine. An expression starting with "(" yields an
    // empty word and is queried.
    for (const char* command : kEngineCommands)
        if (EqualsIgnoringCase(word, command)) return DoCommand(line);
    return Query(line);
}

bool Shell::DotCommand(std::string_view line) {
    // The name ends at the first blank or tab. A lone "." gives an empty name, which matches no
    // entry and ends in the unknown-command message.
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    std::string_view name = line.substr(0, end);
    std::string_view args = Trim(line.substr(end));
    struct Entry {
        const char* name;
        bool (Shell::*run)(std::string_view);
    };
    // Each handler gets the trimmed rest of the line and parses it itself. Adding a command takes
    // an entry here and a member with this signature.
    static const Entry kCommands[] = {
        {"open", &Shell::Open},     {"create", &Shell::Create},
        {"tables", &Shell::Tables}, {"columns", &Shell::Columns},
        {"keys", &Shell::Keys},     {"schema", &Shell::Schema},
        {"script", &Shell::Script}, {"count", &Shell::Count},
        {"add", &Shell::Add},       {"update", &Shell::Update},
        {"delete", &Shell::Delete}, {"import", &Shell::Import},
        {"export", &Shell::Export}, {"mode", &Shell::Mode},
        {"timer", &Shell::Timer},   {"dateformat", &Shell::DateFormat},
        {"read", &Shell::Read},
    };
    if (EqualsIgnoringCase(name, "quit") || EqualsIgnoringCase(name, "exit")) {
        // Only sets the flag: the Read loops stop at their next test of it, and the owner of the
        // shell learns of it through quitRequested.
        quit_ = true;
        return true;
    }
    if (EqualsIgnoringCase(name, "help")) {
        std::fputs(kHelpText, out_);
        return true;
    }
    for (const Entry& entry : kCommands)
        if (EqualsIgnoringCase(name, entry.name)) return (this->*entry.run)(args);
    return Fail("unknown command \"." + std::string(name) + "\" (.help lists the commands)");
}

bool Shell::NeedCatalog() {
    if (session_.hasCatalog()) return true;
    return Fail("no catalog is open: start vndb with a catalog file, or use .open FILE");
}

bool Shell::DosPath(const std::string& path, std::string& dosPath) {
    DosPathResult result = ToDosPath(path);
    // A non-empty error text marks the failure; dosPath is then left untouched.
    if (!result.error.empty()) return Fail(result.error);
    dosPath = result.path;
    return true;
}

bool Shell::ReadTextFile(const std::string& path, std::string& text) {
    std::string dosPath;
    if (!DosPath(path, dosPath)) return false;
    DOSFILE file = 0;
    if (DosOpen(dosPath.c_str(), DOS_OPEN_READ, &file) != DOSERR_NONE)
        return Fail("cannot open the file \"" + path + "\"");
    int64_t size = 0;
    bool ok = DosFileSize(file, &size) == DOSERR_NONE;
    // Checked before the allocation and before size is narrowed to uint32_t for DosRead.
    if (ok && size > static_cast<int64_t>(kMaxTextFile)) {
        DosClose(file);
        return Fail("the file \"" + path + "\" is larger than the shell reads (64 MiB)");
    }
    text.assign(ok ? static_cast<std::size_t>(size) : 0, '\0');
    uint32_t done = 0;
    if (ok && size > 0)
        ok = DosRead(file, text.data(), static_cast<uint32_t>(size), &done) == DOSERR_NONE;
    DosClose(file);
    if (!ok) return Fail("cannot read the file \"" + path + "\"");
    // done is the count actually read, so a short read does not leave zero bytes at the end of the
    // text.
    text.resize(done);
    return true;
}

bool Shell::OpenCatalogFile(const std::string& path) {
    std::string dosPath;
    if (!DosPath(path, dosPath)) return false;
    // The catalog's name is taken from the file's contents, so a renamed file still opens under
    // the name stored in it.
    CatalogNameResult name = ReadCatalogName(dosPath);
    if (!name.error.empty()) return Fail("the file \"" + path + "\" " + name.error);
    return Report(session_.OpenCatalog(name.name, dosPath));
}

bool Shell::CreateCatalog(const std::string& catalogPath, const std::string& scriptPath,
                          bool replace) {
    std::string text;
    // The script is read and parsed completely before any catalog file is touched, so a bad script
    // leaves an existing catalog as it was.
    if (!ReadTextFile(scriptPath, text)) return false;
    SchemaScript script;
    ScriptError error;
    if (!ParseSchemaScript(text, script, error))
        return Fail(scriptPath + ":" + std::to_string(error.line) + ": " + error.message);
    std::string dosPath;
    if (!DosPath(catalogPath, dosPath)) return false;
    std::string name = CatalogNameFor(script, catalogPath);
    if (name.empty()) {
        if (!script.catalogName.empty())
            return Fail(scriptPath + ": \"" + script.catalogName +
                        "\" is no catalog name (1 to 8 letters, digits or other DOS file-name "
                        "characters)");
        return Fail(
            "the catalog file's name gives no catalog name of 1 to 8 characters; name it "
            "in the script with a first line: Schema For Catalog \"NAME\"");
    }
    // A replacement is built beside the old file and put in its place only
    // once it is complete.
    std::string target = dosPath;
    if (replace && DosFileExists(dosPath.c_str())) {
        // Placed in the old file's own directory, so the final replacement stays on one drive. A
        // file left there under this name is erased first.
        target = DosDirectory(dosPath) + "@@VNDB@@.NEW";
        if (DosFileExists(target.c_str())) DosErase(target.c_str());
    }
    // Remembered before the build so that the cleanup after a failure erases only a file this call
    // made, not a catalog that was already there.
    bool existedBefore = DosFileExists(target.c_str());
    BuildProblem problem;
    bool built = BuildCatalog(session_.user(), script, name, target, problem);
    // Called here and not left to Execute, so that the engine's messages come before the shell's
    // line that places the problem in the script.
    Report(built);
    if (!built) {
        if (!existedBefore && DosFileExists(target.c_str())) DosErase(target.c_str());
        std::string where =
            scriptPath + (problem.line ? ":" + std::to_string(problem.line) : "") + ": ";
        if (!problem.message.empty()) return Fail(where + problem.message);
        if (problem.line) return Fail(where + "the engine refused this definition");
        if (existedBefore && !replace)
            return Fail("the catalog \"" + catalogPath +
                        "\" was not made (--replace puts a new catalog in place of a file)");
        return Fail("the catalog \"" + catalogPath + "\" was not made");
    }
    // The paths differ only when a replacement was built beside the old file; otherwise the
    // catalog already stands under its final name.
    if (target != dosPath && DosReplace(target.c_str(), dosPath.c_str()) != DOSERR_NONE) {
        DosErase(target.c_str());
        return Fail("cannot replace the catalog file \"" + catalogPath + "\"");
    }
    return true;
}

bool Shell::DoCommand(std::string_view line) {
    std::string command(line);
    // INSERT INTO table FROM ASCII|DBASE FILE name: the file name is the
    // rest of the text, given to the engine as a DOS path.
    std::size_t pos = 0;
    // The order of the tests matters, as each CommandWord call moves pos one word on and && stops
    // at the first mismatch. Any mismatch leaves the command as typed.
    if (EqualsIgnoringCase(CommandWord(line, pos), "INSERT") &&
        EqualsIgnoringCase(CommandWord(line, pos), "INTO") && !CommandWord(line, pos).empty() &&
        EqualsIgnoringCase(CommandWord(line, pos), "FROM")) {
        std::string_view format = CommandWord(line, pos);
        if ((EqualsIgnoringCase(format, "ASCII") || EqualsIgnoringCase(format, "DBASE")) &&
            EqualsIgnoringCase(CommandWord(line, pos), "FILE")) {
            SkipWhite(line, pos);
            std::string file = Unquoted(line.substr(pos));
            if (!file.empty()) {
                std::string dosPath;
                if (!DosPath(file, dosPath)) return false;
                // pos stands at the file name, so for INSERT INTO drink FROM ASCII FILE
                // /tmp/new.txt everything through "FILE " is kept and only the path is exchanged
                // for its DOS form.
                command = std::string(line.substr(0, pos)) + dosPath;
            }
        }
    }
    return DB_DO(session_.user(), command.c_str()) != 0;
}

bool Shell::Open(std::string_view args) {
    std::vector<std::string> words;
    std::string error;
    if (!SplitArguments(args, words, error)) return Fail(".open: " + error);
    if (words.size() != 1) return Fail("usage: .open FILE");
    return OpenCatalogFile(words[0]);
}

bool Shell::Create(std::string_view args) {
    std::vector<std::string> words;
    std::string error;
    if (!SplitArguments(args, words, error)) return Fail(".create: " + error);
    // Recognized only as the first argument and only in this exact spelling; anywhere else it
    // counts as a file name.
    bool replace = !words.empty() && words[0] == "--replace";
    if (replace) words.erase(words.begin());
    if (words.size() != 2) return Fail("usage: .create [--replace] FILE SCRIPT");
    return CreateCatalog(words[0], words[1], replace);
}

bool Shell::WriteTextFile(const std::string& path, const std::string& text) {
    std::string dosPath;
    if (!DosPath(path, dosPath)) return false;
    DOSFILE file = 0;
    if (DosCreate(dosPath.c_str(), &file) != DOSERR_NONE)
        return Fail("cannot create the file \"" + path + "\"");
    uint32_t done = 0;
    bool ok =
        DosWrite(file, text.data(), static_cast<uint32_t>(text.size()), &done) == DOSERR_NONE &&
        done == text.size();
    // Closing can also report a failed write, so its result counts. The file is closed even when
    // DosWrite failed.
    if (DosClose(file) != DOSERR_NONE) ok = false;
    if (!ok) return Fail("cannot write the file \"" + path + "\"");
    return true;
}

bool Shell::Mode(std::string_view args) {
    static const std::pair<const char*, OutputMode> kModes[] = {
        {"aligned", OutputMode::Aligned}, {"tabs", OutputMode::Tabs}, {"json", OutputMode::Json}};
    // With no argument the current mode is printed in the same spelling the command accepts.
    if (args.empty()) {
        for (const auto& [name, mode] : kModes)
            if (mode == mode_) std::fprintf(out_, "%s\n", name);
        return true;
    }
    for (const auto& [name, mode] : kModes) {
        if (EqualsIgnoringCase(args, name)) {
            mode_ = mode;
            return true;
        }
    }
    return Fail("usage: .mode aligned|tabs|json");
}

bool Shell::Timer(std::string_view args) {
    if (EqualsIgnoringCase(args, "on"))
        timer_ = true;
    else if (EqualsIgnoringCase(args, "off"))
        timer_ = false;
    else
        return Fail("usage: .timer on|off");
    return true;
}

bool Shell::DateFormat(std::string_view args) {
    std::string format = Unquoted(args);
    if (format.empty()) {
        std::fprintf(out_, "%s\n", dateFormat_.c_str());
        return true;
    }
    char message[256] = "";
    if (!DB_VALIDDATEFORMAT(format.c_str(), message)) {
        // Makes sure the text is terminated before it becomes a std::string.
        message[sizeof message - 1] = '\0';
        return Fail(".dateformat: " + std::string(message));
    }
    if (!DB_SETDEFAULTDATEFORMAT(session_.user(), format.c_str())) return false;
    // Set only after the engine has accepted the format, so that the printed setting does not run
    // ahead of the engine's.
    dateFormat_ = format;
    return true;
}

bool Shell::Read(std::string_view args) {
    std::string path = Unquoted(args);
    if (path.empty()) return Fail("usage: .read FILE");
    if (readDepth_ >= kMaxReadDepth)
        return Fail(".read: files read each other more than " + std::to_string(kMaxReadDepth) +
                    " deep");
    std::string text;
    if (!ReadTextFile(path, text)) return false;
    // Raised only after the checks that return early, so each increase is matched by the decrease
    // below.
    ++readDepth_;
    bool ok = true;
    std::size_t start = 0;
    while (start < text.size() && !quit_) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Execute stands before && so that later lines still run after one has failed; the result
        // is true only if every line run succeeded.
        ok = Execute(std::string_view(text).substr(start, end - start)) && ok;
        // Steps over the newline. For "a\nb" the lines start at 0 and 2 and start ends at 4, past
        // the size of 3; a newline at the end of the file adds no extra line.
        start = end + 1;
    }
    --readDepth_;
    return ok;
}

}  // namespace vndb
