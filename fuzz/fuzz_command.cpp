// DB_DO over arbitrary command text on a small catalog: nothing may crash or
// read outside the text, a failure always ends with "Error in \"DB_Do\".",
// and the table opened for a command is always closed again.
//
// The catalog FZ (in a scratch folder) holds Drink: Name C10, Price N6.2,
// Num AutoKey 5; primary key Num, indexes Name and Price + Name; six rows.
// Each command runs inside a transaction that is rolled back afterwards, so
// every input meets the same rows (a command beginning with BEGIN runs
// outside, and its own transaction is rolled back). The file name of an
// INSERT is replaced by one of two scratch files, so that no input reaches
// other files of the machine.

#include <vn/vnrdbms.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/session.h"
#include "engine/query/transaction_record.h"
#include "fuzz/fuzz_support.h"

using namespace vn::engine;
using namespace vn::fuzz;

namespace {

struct Setup {
    UserHandle user = 0;
    std::filesystem::path folder;
    std::string textFile;
    std::string dbaseFile;
};

const Setup& TheSetup();

// The session ends and the scratch folder goes when the fuzzer exits.
void CleanUp() {
    const Setup& setup = TheSetup();
    DB_EXIT(setup.user);
    std::error_code ignored;
    std::filesystem::remove_all(setup.folder, ignored);
}

std::string Dos(const std::filesystem::path& path) { return DosPath(path.string()); }

std::string DrinkRow(const char* name, const char* price, int num) {
    char row[64];
    std::snprintf(row, sizeof row, " %-10.10s%6.6s%5d", name, price, num);
    return row;
}

void WriteDbaseFile(const std::filesystem::path& path) {
    std::string file(32, '\0');
    file[0] = 3;
    file[8] = 65;   // header length
    file[10] = 11;  // record length
    std::string field(32, '\0');
    std::memcpy(field.data(), "NAME", 4);
    field[11] = 'C';
    field[16] = 10;
    file += field;
    file += '\x0D';
    file += " FUZZ GIN  ";
    file += '\x1A';
    std::ofstream(path, std::ios::binary) << file;
}

Setup Prepare() {
    Setup setup;
    const std::filesystem::path folder = ScratchFolder("vn_fuzz_command");
    const std::string catalogPath = Dos(folder / "fz.sc");

    const UserHandle user = QuietSession();
    const CatalogHandle catalog =
        DefineCatalog(user, "FZ", catalogPath,
                      {{"Drink", "drink",
                        {{"Name", DB_CHARACTER, 10, 0, ""},
                         {"Price", DB_NUMERIC, 6, 2, ""},
                         {"Num", DB_AUTOKEY, 5, 0, ""}},
                        "Num", {}, {"Name", "Price + Name"}}});
    Require(DB_WRITECATALOG(user, catalog) == 1);
    Require(DB_LOADCATALOG(user, "FZ", catalogPath.c_str()) == 1);

    // The rows go into the data file before the catalog opens, which builds
    // the indexes from them.
    const char* names[] = {"Martini", "Gin Fizz", "Ale", "Bloody", "Gin", "bloody mary"};
    const char* prices[] = {"  4.00", "  3.50", "  2.25", "  3.50", "      ", " 10.00"};
    std::vector<std::string> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(DrinkRow(names[i], prices[i], i + 1));
    WriteDataFile(user, "Drink", rows);
    Require(DB_OPENCATALOG(user, "FZ") == 1);

    std::ofstream(folder / "in.txt", std::ios::binary) << "Negroni     6.00     \r\nSazerac     7.50     \r\n";
    WriteDbaseFile(folder / "in.dbf");
    setup.user = user;
    setup.folder = folder;
    setup.textFile = Dos(folder / "in.txt");
    setup.dbaseFile = Dos(folder / "in.dbf");
    DB_CLEARWARNINGS(user);
    return setup;
}

const Setup& TheSetup() {
    static const Setup setup = Prepare();
    static const bool registered = std::atexit(&CleanUp) == 0;
    (void)registered;
    return setup;
}

// An INSERT's file name is whatever follows the word FILE: it is replaced.
std::string WithScratchFile(std::string_view input, const Setup& setup) {
    const std::string upper = vn::text::UpperCase(input);
    const std::size_t file = upper.find("FILE");
    if (file == std::string::npos) return std::string(input);
    std::string command(input.substr(0, file + 4));
    command += ' ';
    command += upper.find("DBASE") != std::string::npos ? setup.dbaseFile : setup.textFile;
    return command;
}

bool BeginsWithBegin(std::string_view input) {
    const std::string_view trimmed = vn::text::TrimWhite(input);
    return trimmed.size() >= 5 && vn::text::UpperCase(trimmed.substr(0, 5)) == "BEGIN";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Setup& setup = TheSetup();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos)
        input = input.substr(0, nul);
    const std::string command = WithScratchFile(input, setup);

    SessionRecord* session = FindSession(setup.user);
    Require(session != nullptr);
    const bool wrapped = !BeginsWithBegin(command);
    if (wrapped) Require(BeginTransaction(*session));
    const uint16_t openBefore = session->openTables.Count();

    // An exact-size copy, so that a read past the NUL is caught.
    auto text = std::make_unique<char[]>(command.size() + 1);
    std::memcpy(text.get(), command.data(), command.size());
    text[command.size()] = '\0';
    const int16_t result = DB_DO(setup.user, text.get());

    Require(result == 0 || result == 1);
    if (result == 0) Require(session->errorText.ends_with("Error in \"DB_Do\"."));
    Require(session->openTables.Count() == openBefore);
    DB_CLEARWARNINGS(setup.user);
    if (session->transactionInProgress) Require(RollbackOpenTransaction(*session));
    ClearErrors(*session);
    return 0;
}
