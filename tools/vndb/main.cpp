// vndb: a command-line shell for the VNRDBMS engine.
//
//   vndb [CATALOG [COMMAND...]]     open a catalog file; run the commands, or
//                                   read commands from standard input (with
//                                   line editing and history on a terminal)
//   vndb --create [--replace] CATALOG SCRIPT
//                                   make a catalog file from a schema script
//
// The exit status is 0 when every command succeeded, 1 when one failed and 2
// for a wrong command line.
#include <editline/readline.h>
#include <unistd.h>
#include <win/platform.h>
#include <win/user.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/vndb/engine_session.h"
#include "tools/vndb/shell.h"
#include "tools/vndb/text_util.h"

namespace {

constexpr const char* kVersion = "vndb 1.0";
constexpr const char* kPrompt = "vndb> ";
constexpr int kHistoryLines = 1000;

constexpr const char* kUsage =
    "usage: vndb [CATALOG [COMMAND...]]\n"
    "       vndb --create [--replace] CATALOG SCRIPT\n"
    "       vndb --help | --version\n"
    "\n"
    "Opens the catalog stored in the file CATALOG and runs each COMMAND, or the\n"
    "commands read from standard input (one a line; interactive with line editing\n"
    "and history on a terminal). --create makes a catalog file from a schema script\n"
    "(the layout of the schema text that .schema prints); --replace puts the new\n"
    "catalog in place of an existing one. The exit status is 0 when every command\n"
    "succeeded.\n"
    "\n";

// Message boxes of the engine (those it shows whatever its error handling,
// such as a refused session) go to standard error.
int ShowMessageBox(HWND, const char* text, const char* caption, UINT style) {
    std::fflush(stdout);
    std::string line = vndb::WithUnixLineEnds(std::string(caption) + ": " + text);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    switch (style & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
    }
}

int WrongCommandLine(const std::string& problem) {
    std::fprintf(stderr, "vndb: %s (vndb --help shows the usage)\n", problem.c_str());
    return 2;
}

std::string HistoryFile() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.vndb_history" : std::string();
}

void Interactive(vndb::Shell& shell, const std::string& catalog) {
    std::printf("%s: %s. Type .help for the commands, .quit to leave.\n", kVersion,
                catalog.empty() ? "no catalog open" : ("catalog " + catalog).c_str());
    std::string history = HistoryFile();
    using_history();
    stifle_history(kHistoryLines);
    if (!history.empty()) read_history(history.c_str());
    while (!shell.quitRequested()) {
        char* line = readline(kPrompt);
        if (!line) {
            std::printf("\n");
            break;
        }
        std::string text = line;
        std::free(line);
        if (!vndb::Trim(text).empty()) {
            add_history(text.c_str());
            // Kept at once, so that an interrupted session keeps it too.
            if (!history.empty()) write_history(history.c_str());
        }
        shell.Execute(text);  // a failure never ends the session
    }
}

// Reads one line of standard input, keeping no more than one character past
// the longest command (so that an endless line cannot exhaust memory, and is
// still refused as too long). False at the end of the input.
bool ReadLine(std::FILE* in, std::string& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') return true;
        if (line.size() <= vndb::kMaxCommandLength) line += static_cast<char>(c);
    }
    return any;
}

bool Piped(vndb::Shell& shell) {
    bool ok = true;
    std::string line;
    while (!shell.quitRequested() && ReadLine(stdin, line)) ok = shell.Execute(line) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool create = false;
    bool replace = false;
    std::size_t first = 0;
    for (; first < args.size() && args[first].size() > 1 && args[first][0] == '-'; ++first) {
        const std::string& option = args[first];
        if (option == "--") {
            ++first;
            break;
        }
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(vndb::HelpText(), stdout);
            return 0;
        }
        if (option == "--version") {
            std::printf("%s\n", kVersion);
            return 0;
        }
        if (option == "--create") {
            create = true;
        } else if (option == "--replace") {
            replace = true;
        } else {
            return WrongCommandLine("unknown option \"" + option + "\"");
        }
    }
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
    if (replace && !create) return WrongCommandLine("--replace goes with --create");
    if (create && rest.size() != 2)
        return WrongCommandLine("--create takes a catalog file and a schema script");

    PlatformSetMessageBoxResponder(ShowMessageBox);
    vndb::EngineSession session;
    if (!session.Start()) return 1;
    vndb::Shell shell(session, stdout, stderr);
    if (create) return shell.CreateCatalog(rest[0], rest[1], replace) ? 0 : 1;

    std::string catalog = rest.empty() ? "" : rest[0];
    if (!catalog.empty() && !shell.OpenCatalogFile(catalog)) return 1;
    if (rest.size() > 1) {
        bool ok = true;
        // A command argument holding line breaks is several commands.
        for (std::size_t i = 1; i < rest.size() && !shell.quitRequested(); ++i) {
            std::size_t start = 0;
            while (start <= rest[i].size() && !shell.quitRequested()) {
                std::size_t end = rest[i].find('\n', start);
                if (end == std::string::npos) end = rest[i].size();
                ok = shell.Execute(std::string_view(rest[i]).substr(start, end - start)) && ok;
                start = end + 1;
            }
        }
        return ok ? 0 : 1;
    }
    if (isatty(STDIN_FILENO)) {
        Interactive(shell, catalog);
        return 0;
    }
    return Piped(shell) ? 0 : 1;
}
