// The side-by-side comparison of our engine with SQLite: the data both are
// given, the cases, and the measuring of one run of one case.
//
// Each run of a case is a child process of its own (the program runs itself
// with --child), so that its peak resident size is its own and nothing one
// run leaves in memory helps the next. A run prepares its working copy of the
// data (untimed), starts the meter, does the work, stops the meter and then
// checks the result against what the generator says it must be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// ---- The data ---------------------------------------------------------------

// The drink-like table: DRINK (NAME Character 24 primary key, INGRED
// Character 200, PRICE Numeric 8.2 with a user index, MADE Date, SERIAL
// AutoKey 8), and SERVE (ID Character 8 primary key, NAME Character 24 a
// foreign key to DRINK, GLASS Character 16, AMOUNT Numeric 6.2).
constexpr int kDrinkRows = 100000;
constexpr int kServeRows = 10000;
constexpr int kNameWidth = 24;
constexpr int kIngredWidth = 200;
constexpr int kWideIngredWidth = 240;  // the restructure widens INGRED to this
constexpr int kPriceWidth = 8;
constexpr int kDateWidth = 8;
constexpr int kSerialWidth = 8;
constexpr int kIdWidth = 8;
constexpr int kGlassWidth = 16;
constexpr int kAmountWidth = 6;
// One more for the status byte.
constexpr int kDrinkRowSize = 1 + kNameWidth + kIngredWidth + kPriceWidth + kDateWidth + kSerialWidth;
constexpr int kServeRowSize = 1 + kIdWidth + kNameWidth + kGlassWidth + kAmountWidth;
// A line of the fixed-width text file: every column, no status byte.
constexpr int kDrinkLineWidth = kDrinkRowSize - 1;

// The rows the single-add case adds come after the table's rows.
constexpr int kSingleAdds = 1000;
constexpr int kLookups = 20000;
// Rows whose ingredients name Campari: every tenth, the rows DB_UPDATEROWS
// changes.
constexpr int kCampariEvery = 10;
constexpr int kCampariPhase = 7;
// The first word of the names the prefix search asks for.
inline constexpr const char* kPrefixWord = "Golden";

struct Drink {
    std::string name;    // at most 24 characters, unique without regard to case
    std::string ingred;  // at most 200 characters
    int priceCents = 0;  // 1.00 to 99.99
    std::string made;    // YYYYMMDD
    int serial = 0;      // the AutoKey the row gets: its 1-based position
};

struct Serve {
    std::string id;
    std::string drink;  // the name of an existing drink
    std::string glass;
    int amountCents = 0;
};

// Row i (0-based) of each table; i may pass the table's size (new rows).
Drink DrinkAt(int i);
Serve ServeAt(int j);
// The 0-based drink row the j-th lookup asks for.
int LookupRow(int j);

// Fixed-width forms, exactly as the engine stores them.
std::string PadRight(std::string_view text, std::size_t width);
std::string PadLeft(std::string_view text, std::size_t width);
// Width 0: no padding.
std::string PriceText(int cents, int width);
// The row bytes of a data file (status byte first).
std::string DrinkRowBytes(const Drink& d);
std::string ServeRowBytes(const Serve& s);
// A line of the import file (AutoKey left blank: the import assigns it) and
// of the export file (AutoKey as stored), each without its CR LF.
std::string DrinkImportLine(const Drink& d);
std::string DrinkExportLine(const Drink& d);

// What the generator says the queries must give.
struct Expected {
    int ginRows = 0;     // INGRED holds "gin" in any case
    int prefixRows = 0;  // NAME begins with kPrefixWord
    int campariRows = 0;
};
Expected ExpectedCounts();

// ---- The working folder -------------------------------------------------------

// <work>/d   the text files both imports read and the export must match
// <work>/f   the fixtures: f/ours (catalog, data and index files), f/sq (.db)
// <work>/r   the working copy of the run in progress
struct Folders {
    fs::path work;
    fs::path Data() const { return work / "d"; }
    fs::path Ours() const { return work / "f" / "ours"; }
    fs::path Sqlite() const { return work / "f" / "sq"; }
    fs::path Run() const { return work / "r"; }
};

// The DOS spelling of a host path (drive C is the host root).
std::string Dos(const fs::path& host);

// Copies files into a folder and flushes them to disk, so that the first
// flush a timed commit makes does not also write out the copy.
bool CopyFlushed(const fs::path& from, const fs::path& toFolder, std::string& error);
bool FlushFile(const fs::path& file);
bool SameBytes(const fs::path& a, const fs::path& b);
std::string ReadAll(const fs::path& file);

// ---- One run ------------------------------------------------------------------

// Time and memory of the timed part of a run. Start resets the process's
// peak resident size (clear_refs 5) after the preparation, so the peak is
// that of the work alone on top of what was resident when it began.
class Meter {
public:
    void Start();
    void Stop();
    double Seconds() const { return seconds_; }
    long StartKb() const { return startKb_; }
    long PeakKb() const { return peakKb_; }
    bool PeakWasReset() const { return peakReset_; }

private:
    double started_ = 0;
    double seconds_ = 0;
    long startKb_ = 0;
    long peakKb_ = 0;
    bool peakReset_ = false;
};

enum class Status { Ok, NotAvailable, Wrong };

struct Outcome {
    Status status = Status::NotAvailable;
    std::string note;  // the reason for n/a or wrong, or what was checked
};

Outcome Ok(std::string note = {});
Outcome NotAvailable(std::string why);
Outcome Wrong(std::string why);

struct RunContext {
    Folders folders;
    Meter meter;
};

using CaseFunction = Outcome (*)(RunContext& run);

struct Side {
    std::string label;   // "ours", "SQLite", ...
    CaseFunction run;
};

struct Case {
    std::string name;   // for --cases
    std::string title;  // for the table
    std::vector<Side> sides;  // sides[0] is ours; every other side is compared with it
};

const std::vector<Case>& Cases();

// The fixtures of each engine, built once per working folder.
bool BuildData(const Folders& folders, std::string& error);
bool BuildOursFixture(const Folders& folders, std::string& error);
bool BuildSqliteFixture(const Folders& folders, std::string& error);

// Our side and SQLite's side of every case (compare_ours.cpp,
// compare_sqlite.cpp).
namespace ours {
Outcome BulkAdd(RunContext& run);
Outcome SingleAdds(RunContext& run);
Outcome Lookup(RunContext& run);
Outcome ScanLike(RunContext& run);
Outcome PrefixRestrict(RunContext& run);
Outcome Njoin(RunContext& run);
Outcome Import(RunContext& run);
Outcome Export(RunContext& run);
Outcome Rebuild(RunContext& run);
Outcome Restructure(RunContext& run);
Outcome UpdateRows(RunContext& run);
}  // namespace ours

namespace sqlite {
Outcome BulkAdd(RunContext& run);
Outcome SingleAdds(RunContext& run);
Outcome LookupPrepareEach(RunContext& run);
Outcome LookupPrepared(RunContext& run);
Outcome ScanLike(RunContext& run);
Outcome PrefixRestrict(RunContext& run);
Outcome Njoin(RunContext& run);
Outcome Import(RunContext& run);
Outcome Export(RunContext& run);
Outcome Rebuild(RunContext& run);
Outcome Restructure(RunContext& run);
Outcome UpdateRows(RunContext& run);
}  // namespace sqlite

// The drivers behind the command line (compare_driver.cpp).
int CompareMain(int argc, char** argv);
int ChildMain(int argc, char** argv);

}  // namespace bench
