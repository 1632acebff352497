// The data both engines are given, the files made from it, and the meter.
//
// Every row is a function of its number alone (a hash of it seeds the
// choices), so a run can make any row without holding the others and every
// process makes the same rows.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bench/compare.h"

namespace bench {

namespace {

// DrinkAt joins one word from here, one from kSecondWords and the row number. The longest words
// have 8 letters, so a name takes at most 8 + 1 + 8 + 1 + 5 = 23 characters, or 24 with a
// six-digit row number, which just fills kNameWidth. Longer words would be cut by PadRight and
// could lose the digits that make the name unique. kPrefixWord has to stay in this list, or the
// prefix search would match no rows. Changing the list's length changes which words the rows get.
constexpr std::array<const char*, 40> kFirstWords = {
    "Amber",  "Arctic",  "Autumn",  "Black",  "Blue",    "Bitter",   "Brandy", "Cherry",
    "Classic", "Coral",  "Crimson", "Dark",   "Desert",  "Dry",      "Emerald", "Frozen",
    "Golden", "Green",   "Harbor",  "Island", "Jade",    "Lemon",    "Lucky",  "Midnight",
    "Mint",   "Misty",   "Ocean",   "Orange", "Pink",    "Royal",    "Ruby",   "Scarlet",
    "Silver", "Smoky",   "Spiced",  "Summer", "Sunset",  "Velvet",   "White",  "Winter"};

constexpr std::array<const char*, 40> kSecondWords = {
    "Fizz",   "Sour",    "Mule",    "Sling",   "Smash",  "Punch",    "Flip",    "Julep",
    "Cobbler", "Collins", "Daisy",  "Fix",     "Highball", "Rickey", "Toddy",   "Spritz",
    "Martini", "Negroni", "Cooler", "Crusta",  "Sangaree", "Swizzle", "Buck",   "Shrub",
    "Cup",    "Nog",     "Tonic",   "Breeze",  "Storm",  "Kiss",     "Dream",   "Bird",
    "Star",   "Moon",    "Rose",    "Tide",    "Wave",   "Spark",    "Frost",   "Flame"};

// No "campari" here: only the rows chosen for the update name it.
constexpr std::array<const char*, 50> kIngredients = {
    "gin",           "sloe gin",        "ginger ale",     "ginger beer",     "ginger syrup",
    "vodka",         "white rum",       "dark rum",       "tequila",         "bourbon",
    "rye whiskey",   "scotch",          "brandy",         "cognac",          "dry vermouth",
    "sweet vermouth", "triple sec",     "cointreau",      "amaretto",        "kahlua",
    "lime juice",    "lemon juice",     "orange juice",   "pineapple juice", "cranberry juice",
    "grapefruit juice", "tomato juice", "simple syrup",   "grenadine",       "honey syrup",
    "orgeat",        "angostura bitters", "orange bitters", "soda water",    "tonic water",
    "cola",          "cream",           "egg white",      "mint leaves",     "sugar cube",
    "nutmeg",        "cinnamon",        "salt",           "olive",           "cherry",
    "lemon twist",   "orange slice",    "cucumber",       "basil",           "espresso"};

// The longest name has 13 characters and fits the 16 of kGlassWidth.
constexpr std::array<const char*, 10> kGlasses = {
    "Highball", "Old Fashioned", "Coupe",   "Martini", "Collins",
    "Flute",    "Hurricane",     "Snifter", "Copper Mug", "Wine"};

// The SplitMix64 step. Each operation can be undone modulo 2^64, so two different inputs never
// give the same result. The addition comes first because the shifts and multiplications alone
// would turn 0 into 0.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A small generator seeded by a row number and a table.
class Choices {
public:
    // The factor puts the seeds of two tables more than 2^32 apart, farther than an int row number
    // reaches, so no row of one table shares a seed with a row of another.
    Choices(uint64_t table, int row) : state_(Mix(table * 0x100000001ull + static_cast<uint64_t>(row))) {}
    // Gives 0 to n - 1; n must not be 0. Each call moves the state on, so a call added or removed
    // in DrinkAt or ServeAt changes the choices drawn after it, and with them the fixtures already
    // built.
    uint32_t Below(uint32_t n) {
        state_ = Mix(state_);
        return static_cast<uint32_t>(state_ % n);
    }

private:
    uint64_t state_;
};

// The civil date of a day count from 1970-01-01.
std::string DateOfDays(int64_t days) {
    // Moves the origin from 1970-01-01 back to 0000-03-01.
    days += 719468;
    // An era is 400 years, or 146097 days. The correction for negative counts makes the division
    // round down instead of toward zero.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counts months from March as 0. Any five months in a row from March or August have 153 days,
    // which lets one linear formula stand in for a table of month lengths.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began the year before, so they need
    // one year more.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day));
    return text;
}

// Folds only the letters A to Z and compares at each position, so a word is also found inside a
// longer one: "gin" is found in "ginger ale". An empty word is found in any text.
bool ContainsNoCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) {
            char a = text[i + k], b = word[k];
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
            same = a == b;
        }
        if (same) return true;
    }
    return false;
}

// The monotonic clock does not jump when the system time is set. Only the difference of two
// readings has a meaning.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Looks for a line such as "VmRSS:   1234 kB"; atol skips the blanks and stops at the unit. The
// colon test keeps a field from matching a longer name that begins the same way. A field that is
// not found gives 0.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// Binary mode and an explicit CR LF keep the bytes exact: 248 + 2 = 250 per drink. The fsync keeps
// the writing out of this file from falling into a later timed run.
bool WriteLines(const fs::path& path, int rows, std::string (*lineOf)(const Drink&)) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    for (int i = 0; i < rows; ++i) {
        std::string line = lineOf(DrinkAt(i));
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    bool ok = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    // fclose stands first in the condition so that the file is closed even when the flush failed.
    return std::fclose(out) == 0 && ok;
}

}  // namespace

Drink DrinkAt(int i) {
    Choices c(1, i);
    Drink d;
    char number[16];
    // The row number makes the name unique whichever words are drawn.
    std::snprintf(number, sizeof number, "%05d", i);
    d.name = std::string(kFirstWords[c.Below(kFirstWords.size())]) + " " +
             kSecondWords[c.Below(kSecondWords.size())] + " " + number;
    const bool campari = i % kCampariEvery == kCampariPhase;
    const int items = 2 + static_cast<int>(c.Below(7));
    // Placed ahead of the drawn items, so the width limit below cannot drop it. With 10 and 7,
    // rows 7, 17, 27 and so on have it: 10 000 of the 100 000.
    if (campari) d.ingred = "1 oz campari";
    for (int k = 0; k < items; ++k) {
        // Amounts run from half an ounce to three: 1 gives "0.5", 2 gives "1" and 5 gives "2.5".
        const int halves = 1 + static_cast<int>(c.Below(6));
        const std::string item = std::to_string(halves / 2) + (halves % 2 ? ".5" : "") + " oz " +
                                 kIngredients[c.Below(kIngredients.size())];
        // Counts the ", " that would go before the item. The list ends at the last item that fits,
        // so none is cut in the middle. The limit can be reached: campari and eight of the longest
        // items would take 12 + 8 * 26 = 220 characters.
        const std::size_t grown = d.ingred.size() + (d.ingred.empty() ? 0 : 2) + item.size();
        if (grown > static_cast<std::size_t>(kIngredWidth)) break;
        if (!d.ingred.empty()) d.ingred += ", ";
        d.ingred += item;
    }
    d.priceCents = 100 + static_cast<int>(c.Below(9900));
    d.made = DateOfDays(7305 + c.Below(12784));  // 1990-01-01 to 2024-12-31
    d.serial = i + 1;
    return d;
}

// The id is S and seven digits, which fills kIdWidth: row 0 is S0000001. The drink name comes from
// DrinkAt, so the foreign key matches a real row; serve 0 names drink row 11 and serve 1 row 9984.
// The product is 64-bit because an int would overflow for j above about 215 000.
Serve ServeAt(int j) {
    Choices c(2, j);
    Serve s;
    char id[16];
    std::snprintf(id, sizeof id, "S%07d", j + 1);
    s.id = id;
    // 9973 is prime to 100 000: every serve names a different drink.
    s.drink = DrinkAt(static_cast<int>((static_cast<int64_t>(j) * 9973 + 11) % kDrinkRows)).name;
    s.glass = kGlasses[c.Below(kGlasses.size())];
    s.amountCents = 50 + static_cast<int>(c.Below(1150));
    return s;
}

// Table number 3 keeps these seeds apart from those of drinks and serves. The result is below
// kDrinkRows, so a lookup asks for an existing row; the same row may come up more than once.
int LookupRow(int j) {
    return static_cast<int>(Mix(3 * 0x100000001ull + static_cast<uint64_t>(j)) % kDrinkRows);
}

std::string PadRight(std::string_view text, std::size_t width) {
    std::string padded(text.substr(0, width));
    padded.resize(width, ' ');
    return padded;
}

// Text that is too long keeps its first characters, so a number wider than its column would lose
// its last digits. Callers have to keep values within the width.
std::string PadLeft(std::string_view text, std::size_t width) {
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

// Expects cents of 0 or more: 1205 gives "12.05", and 1205 with width 8 gives three blanks before
// it.
std::string PriceText(int cents, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
    return width > 0 ? PadLeft(text, static_cast<std::size_t>(width)) : std::string(text);
}

// A blank status byte and then the columns as exported, 249 bytes in all.
std::string DrinkRowBytes(const Drink& d) {
    std::string row(1, ' ');
    row += DrinkExportLine(d);
    return row;
}

// 1 + 8 + 24 + 16 + 6 = 55 bytes, in the column order of the table.
std::string ServeRowBytes(const Serve& s) {
    std::string row(1, ' ');
    row += PadRight(s.id, kIdWidth);
    row += PadRight(s.drink, kNameWidth);
    row += PadRight(s.glass, kGlassWidth);
    row += PriceText(s.amountCents, kAmountWidth);
    return row;
}

// Has to stay column for column like DrinkExportLine; the two differ only in the last 8
// characters.
std::string DrinkImportLine(const Drink& d) {
    return PadRight(d.name, kNameWidth) + PadRight(d.ingred, kIngredWidth) +
           PriceText(d.priceCents, kPriceWidth) + PadRight(d.made, kDateWidth) +
           std::string(kSerialWidth, ' ');
}

std::string DrinkExportLine(const Drink& d) {
    return PadRight(d.name, kNameWidth) + PadRight(d.ingred, kIngredWidth) +
           PriceText(d.priceCents, kPriceWidth) + PadRight(d.made, kDateWidth) +
           PadLeft(std::to_string(d.serial), kSerialWidth);
}

// Counts by looking at the text of each row, so it follows changes to the word lists. Rows with
// "ginger ale" count as gin rows, while the name prefix is compared with regard to case.
Expected ExpectedCounts() {
    Expected e;
    const std::string prefix = kPrefixWord;
    for (int i = 0; i < kDrinkRows; ++i) {
        Drink d = DrinkAt(i);
        if (ContainsNoCase(d.ingred, "gin")) ++e.ginRows;
        if (d.name.compare(0, prefix.size(), prefix) == 0) ++e.prefixRows;
        if (ContainsNoCase(d.ingred, "campari")) ++e.campariRows;
    }
    return e;
}

// The path is made absolute first, so that it begins with the root: /tmp/vnbench/r becomes
// C:\tmp\vnbench\r.
std::string Dos(const fs::path& host) {
    std::string dos = fs::absolute(host).lexically_normal().string();
    for (char& c : dos)
        if (c == '/') c = '\\';
    return "C:" + dos;
}

// On Linux fsync works through a read-only descriptor and writes out the file's pending pages
// whoever wrote them.
bool FlushFile(const fs::path& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Keeps the file's name and replaces a file already there. The target folder has to exist.
bool CopyFlushed(const fs::path& from, const fs::path& toFolder, std::string& error) {
    std::error_code e;
    const fs::path to = toFolder / from.filename();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, e);
    if (e) {
        error = "cannot copy " + from.string() + ": " + e.message();
        return false;
    }
    if (!FlushFile(to)) {
        error = "cannot flush " + to.string();
        return false;
    }
    return true;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code e1, e2;
    // Both error codes are checked because file_size gives the same value for each failure, and
    // two missing files would otherwise pass as equal in size.
    if (fs::file_size(a, e1) != fs::file_size(b, e2) || e1 || e2) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(1 << 16), by(1 << 16);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        // The last block is usually short: that read sets the end-of-file state, but its gcount
        // bytes are still compared before the loop ends.
        if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), static_cast<std::size_t>(x.gcount())) != 0)
            return false;
    }
    // A loop ended by a read error and not by the end of both files counts as a difference.
    return x.eof() && y.eof();
}

bool BuildData(const Folders& folders, std::string& error) {
    std::error_code e;
    fs::create_directories(folders.Data(), e);
    if (e) {
        error = "cannot make " + folders.Data().string() + ": " + e.message();
        return false;
    }
    if (!WriteLines(folders.Data() / "DRINK.TXT", kDrinkRows, DrinkImportLine) ||
        !WriteLines(folders.Data() / "EXPORT.TXT", kDrinkRows, DrinkExportLine)) {
        error = "cannot write the text files";
        return false;
    }
    return true;
}

namespace {

// With VN_PERF_CONTROL naming the control FIFO of "perf record -D -1
// --control fifo:<path>", only the timed part of a run is recorded.
void PerfControl(const char* command) {
    // Opened on the first call and kept for the life of the process. Opening a FIFO for writing
    // waits until a reader has it open. Without the variable, fd is -1 and each call does nothing.
    static int fd = [] {
        const char* path = std::getenv("VN_PERF_CONTROL");
        return path ? open(path, O_WRONLY | O_CLOEXEC) : -1;
    }();
    // A failed write is passed over, so the measurement goes on without the profiler.
    if (fd >= 0 && write(fd, command, std::strlen(command)) < 0) return;
}

}  // namespace

void Meter::Start() {
    // Writing 5 resets the peak resident size to the present one.
    int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    // Remembered so that ChildMain can note when the peak also covers the preparation.
    peakReset_ = fd >= 0 && write(fd, "5", 1) == 1;
    if (fd >= 0) close(fd);
    startKb_ = StatusKb("VmRSS");
    PerfControl("enable\n");
    // The clock is read last, so the reset, the status read and the profiler command are outside
    // the measured time.
    started_ = Now();
}

void Meter::Stop() {
    // The clock is read first, for the same reason that Start reads it last.
    seconds_ = Now() - started_;
    PerfControl("disable\n");
    peakKb_ = StatusKb("VmHWM");
}

Outcome Ok(std::string note) { return {Status::Ok, std::move(note)}; }
Outcome NotAvailable(std::string why) { return {Status::NotAvailable, std::move(why)}; }
Outcome Wrong(std::string why) { return {Status::Wrong, std::move(why)}; }

// The driver gives a child process the case name and the index of the side, and the child looks
// both up here again. The vector is built once and does not change, so pointers to its elements
// stay valid.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"bulk_add", "Bulk add 100 000 + 10 000 rows in one transaction",
         {{"ours", ours::BulkAdd}, {"SQLite", sqlite::BulkAdd}}},
        {"single_adds", "1 000 adds, each its own durable commit",
         {{"ours", ours::SingleAdds}, {"SQLite", sqlite::SingleAdds}}},
        {"lookup", "20 000 primary-key lookups",
         {{"ours", ours::Lookup},
          {"SQLite, SELECT prepared each time", sqlite::LookupPrepareEach},
          {"SQLite, prepared SELECT", sqlite::LookupPrepared}}},
        {"scan_like", "RESTRICT scan, ingred ~^*gin*^",
         {{"ours", ours::ScanLike}, {"SQLite", sqlite::ScanLike}}},
        {"prefix", "Keyed RESTRICT on a name prefix",
         {{"ours", ours::PrefixRestrict}, {"SQLite", sqlite::PrefixRestrict}}},
        {"njoin", "NJOIN 10 000 x 100 000 walked to the end",
         {{"ours", ours::Njoin}, {"SQLite", sqlite::Njoin}}},
        {"import", "Fixed-width text import, 100 000 rows",
         {{"ours", ours::Import}, {"SQLite", sqlite::Import}}},
        {"export", "Fixed-width text export, 100 000 rows",
         {{"ours", ours::Export}, {"SQLite", sqlite::Export}}},
        {"rebuild", "Index rebuild (2 indexes, 100 000 rows)",
         {{"ours", ours::Rebuild}, {"SQLite", sqlite::Rebuild}}},
        {"restructure", "Restructure: widen INGRED 200 -> 240",
         {{"ours", ours::Restructure}, {"SQLite", sqlite::Restructure}}},
        {"update_rows", "DB_UPDATEROWS over 10% of the rows",
         {{"ours", ours::UpdateRows}, {"SQLite", sqlite::UpdateRows}}},
    };
    return cases;
}

}  // namespace bench
