// Our side of every case, through the DB_ exports only.
//
// The exports are referenced weakly: one that this build of the engine does
// not have yet is a null address, and its case reports "n/a" with the name
// instead of stopping the suite. A case whose call fails reports "n/a" with
// the engine's messages (collected through the warning callback).
#include <vn/vnrdbms.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/compare.h"

#pragma weak DB_INIT
#pragma weak DB_EXIT
#pragma weak DB_ENABLEERRORHANDLING
#pragma weak DB_SETWARNINGPROC
#pragma weak DB_WARNING
#pragma weak DB_CREATECATALOG
#pragma weak DB_DEFINETABLE
#pragma weak DB_DEFINECOLUMN
#pragma weak DB_DEFINEPK
#pragma weak DB_DEFINEFK
#pragma weak DB_DEFINEINDEX
#pragma weak DB_WRITECATALOG
#pragma weak DB_LOADCATALOG
#pragma weak DB_OPENCATALOG
#pragma weak DB_CLOSECATALOG
#pragma weak DB_UNLOADCATALOG
#pragma weak DB_OPENTABLE
#pragma weak DB_CLOSETABLE
#pragma weak DB_DROPTABLE
#pragma weak DB_GETFIRSTROW
#pragma weak DB_GETNEXTROW
#pragma weak DB_GETNUMROWS
#pragma weak DB_GETTEXT
#pragma weak DB_BEGINWORK
#pragma weak DB_COMMITWORK
#pragma weak DB_ROLLBACKWORK
#pragma weak DB_ADDROW
#pragma weak DB_UPDATEROWS
#pragma weak DB_GETFIRSTROWWHERE
#pragma weak DB_CREATEDERIVEDTABLE
#pragma weak DB_IMPORTASCII
#pragma weak DB_EXPORTASCII

namespace bench {

namespace {

// Every catalog file is loaded under this one name, so OpenCatalog, CloseCatalog and WalkDerived
// work the same whichever file was opened.
constexpr const char* kCatalog = "BENCH";
constexpr const char* kCatalogFile = "BENCH.SC";
// Defines the same tables and data file names as kCatalogFile with a wider INGRED, so opening it
// over the narrow data files is what Restructure times.
constexpr const char* kWideCatalogFile = "BENCHW.SC";

// The warning callback receives only the text and no session pointer, so the text has to be
// gathered in a global. All sessions share it, and Messages() clears it before and after each use.
std::string g_messages;

// Joins the pieces it is handed: "A" followed by "B" leaves "A / B". A null text is ignored.
void CollectMessages(const char* text) {
    if (!text) return;
    if (!g_messages.empty()) g_messages += " / ";
    g_messages += text;
}

// One line: CR LF and the separator lines between messages become " / ".
std::string Flattened(std::string text) {
    // Traced on "A", CR LF, ten dashes, CR LF, "B": CR adds a blank, LF adds nothing because a
    // blank is already last, the dashes become "/", and the next CR LF adds one more blank, giving
    // "A / B".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        // Only a run of ten or more dashes counts as a separator; shorter runs are copied as text.
        // Near the end of the text compare() sees fewer characters and simply does not match. The
        // inner loop stops on the last dash, and the outer ++i steps past it.
        if (c == '-' && text.compare(i, 10, "----------") == 0) {
            while (i + 1 < text.size() && text[i + 1] == '-') ++i;
            out += "/";
            continue;
        }
        out += c;
    }
    // 297 characters plus the three dots keep the result at 300 at most.
    if (out.size() > 300) out = out.substr(0, 297) + "...";
    return out;
}

// Tests the address of the weakly referenced export, so it must run before the first call through
// that name. It returns from the enclosing function, which therefore has to return an Outcome.
#define REQUIRE_EXPORT(name)                                            \
    do {                                                                \
        if (!(name)) return NotAvailable(#name " is not in this build"); \
    } while (false)

// A session with error handling off: messages pile up until Messages().
class Session {
public:
    Session() = default;
    // Ends the user on every return path, so a case can leave early without cleaning up. After a
    // Start() that got no handle, user_ is still 0 and nothing is called.
    ~Session() {
        if (user_ && DB_EXIT) DB_EXIT(user_);
    }
    // A copy would hold the same handle, and DB_EXIT would then run twice for it.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Checks all four exports before the first call. The two settings need the handle, so they
    // follow DB_INIT; from then on a failed call shows in its return value and its text waits for
    // Messages().
    bool Start() {
        if (!DB_INIT || !DB_ENABLEERRORHANDLING || !DB_SETWARNINGPROC || !DB_WARNING) return false;
        user_ = DB_INIT("BENCH", 0);
        if (!user_) return false;
        DB_ENABLEERRORHANDLING(user_, 0);
        DB_SETWARNINGPROC(user_, CollectMessages);
        return true;
    }
    UserHandle user() const { return user_; }

    // The messages collected since the last call.
    std::string Messages() {
        // DB_WARNING hands the pending messages to CollectMessages, which fills g_messages during
        // the call. Clearing first keeps out text that arrived earlier, and clearing afterwards
        // keeps this text out of the next report.
        g_messages.clear();
        DB_WARNING(user_);
        std::string text = Flattened(g_messages);
        g_messages.clear();
        return text;
    }
    // A call the engine refuses is reported as not available. Wrong() is kept for calls that
    // succeeded but gave a result that does not match.
    Outcome Failed(const std::string& call) { return NotAvailable(call + ": " + Messages()); }

    // Loading comes first because the open refers to the catalog by name; if the load fails, the
    // open is not tried.
    bool OpenCatalog(const fs::path& file) {
        return DB_LOADCATALOG(user_, kCatalog, Dos(file).c_str()) && DB_OPENCATALOG(user_, kCatalog);
    }
    // Undoes OpenCatalog in reverse order: close first, then unload.
    void CloseCatalog() {
        DB_CLOSECATALOG(user_, kCatalog);
        DB_UNLOADCATALOG(user_, kCatalog);
    }

private:
    // 0 means no user, the state before a successful Start().
    UserHandle user_ = 0;
};

#define REQUIRE_SESSION(session)                                                    \
    do {                                                                            \
        if (!(session).Start()) return NotAvailable("DB_INIT refused the session"); \
    } while (false)

// Writes one catalog file describing DRINK and SERVE. Both catalogs of the fixture come from here
// and differ only in the file name and the width of INGRED. On failure it returns false and leaves
// the engine's messages for the caller to fetch.
bool DefineCatalog(Session& s, const fs::path& file, int ingredWidth) {
    const UserHandle u = s.user();
    CatalogHandle c = DB_CREATECATALOG(u, kCatalog, Dos(file).c_str());
    if (!c) return false;
    TableDefHandle d = DB_DEFINETABLE(u, c, "DRINK", "DRINK.DAT", "DRINK", DB_FORMAT_VORN);
    // SERVE is defined only if DRINK was. Otherwise v is 0, and the chain below stops before any
    // column is defined.
    TableDefHandle v = d ? DB_DEFINETABLE(u, c, "SERVE", "SERVE.DAT", "SERVE", DB_FORMAT_VORN) : 0;
    // The && chain fixes the order and stops at the first failure. DRINK gets its primary key
    // before SERVE's foreign key refers to it, and the catalog is written last, so only a complete
    // definition reaches the file.
    return v && DB_DEFINECOLUMN(u, d, "NAME", DB_CHARACTER, kNameWidth, 0, "", 1) &&
           DB_DEFINECOLUMN(u, d, "INGRED", DB_CHARACTER, static_cast<int16_t>(ingredWidth), 0, "", 2) &&
           DB_DEFINECOLUMN(u, d, "PRICE", DB_NUMERIC, kPriceWidth, 2, "", 3) &&
           DB_DEFINECOLUMN(u, d, "MADE", DB_DATE, 0, 0, "", 4) &&
           DB_DEFINECOLUMN(u, d, "SERIAL", DB_AUTOKEY, kSerialWidth, 0, "", 5) &&
           DB_DEFINEPK(u, d, "NAME") && DB_DEFINEINDEX(u, d, "PRICE") &&
           DB_DEFINECOLUMN(u, v, "ID", DB_CHARACTER, kIdWidth, 0, "", 1) &&
           DB_DEFINECOLUMN(u, v, "NAME", DB_CHARACTER, kNameWidth, 0, "", 2) &&
           DB_DEFINECOLUMN(u, v, "GLASS", DB_CHARACTER, kGlassWidth, 0, "", 3) &&
           DB_DEFINECOLUMN(u, v, "AMOUNT", DB_NUMERIC, kAmountWidth, 2, "", 4) &&
           DB_DEFINEPK(u, v, "ID") && DB_DEFINEFK(u, v, "NAME", "DRINK", 0) &&
           DB_WRITECATALOG(u, c);
}

// Reads the header length from bytes 8 and 9, low byte first: 0xC2 0x01 gives 0x01C2, or 450. The
// casts through uint8_t keep bytes above 127 from being sign-extended. A file too short to hold
// the field gives 0, which callers reject with their h < 10 test.
uint16_t HeaderSize(const std::string& file) {
    return file.size() < 10 ? 0
                            : static_cast<uint16_t>(static_cast<uint8_t>(file[8]) |
                                                    static_cast<uint8_t>(file[9]) << 8);
}

// Appends rows to a data file the catalog open made empty; the AutoKey
// counter in its header becomes `lastAutoKey`.
bool AppendRows(const fs::path& path, int rows, std::string (*rowOf)(int), uint32_t lastAutoKey,
                std::string& error) {
    const std::string existing = ReadAll(path);
    const uint16_t h = HeaderSize(existing);
    // An empty data file is exactly as long as its header says. Anything longer already holds
    // rows, so a repeated append is refused.
    if (h < 10 || existing.size() != h) {
        error = path.string() + " is not an empty data file";
        return false;
    }
    // "r+b" keeps the header and allows writing in its middle. "wb" would empty the file, and
    // append mode would send the counter to the end as well.
    std::FILE* out = std::fopen(path.c_str(), "r+b");
    if (!out) {
        error = "cannot open " + path.string();
        return false;
    }
    uint8_t counter[4];
    // Stored low byte first: 20000, which is 0x4E20, becomes 20 4E 00 00.
    for (int i = 0; i < 4; ++i) counter[i] = static_cast<uint8_t>(lastAutoKey >> (8 * i));
    // The counter takes bytes 4 to 7, directly before the header length at 8.
    std::fseek(out, 4, SEEK_SET);
    std::fwrite(counter, 1, 4, out);
    // The counter write left the position at byte 8; without this seek the rows would overwrite
    // the rest of the header.
    std::fseek(out, 0, SEEK_END);
    for (int i = 0; i < rows; ++i) {
        const std::string row = rowOf(i);
        std::fwrite(row.data(), 1, row.size(), out);
    }
    // The rows are buffered, so the last of them may reach the disk only here; a failing close
    // therefore means the file is incomplete.
    if (std::fclose(out) != 0) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Gives the generator the plain function signature that AppendRows takes as rowOf; ServeRowOf does
// the same for SERVE.
std::string DrinkRowOf(int i) { return DrinkRowBytes(DrinkAt(i)); }
std::string ServeRowOf(int j) { return ServeRowBytes(ServeAt(j)); }

// Empties the run folder and copies the named fixture files into it.
bool Prepare(RunContext& run, const std::vector<std::string>& files, std::string& error) {
    std::error_code e;
    fs::remove_all(run.folders.Run(), e);
    fs::create_directories(run.folders.Run(), e);
    if (e) {
        error = "cannot make " + run.folders.Run().string();
        return false;
    }
    // Stops at the first file that cannot be copied, with the reason left in error.
    for (const std::string& name : files)
        if (!CopyFlushed(run.folders.Ours() / name, run.folders.Run(), error)) return false;
    return true;
}

// The complete working set, with two index files per table to match the two keys DefineCatalog
// gives each. Cases choose their starting state by what they leave out: the catalog alone gives
// empty tables, and leaving out the DRINK indexes forces a rebuild.
const std::vector<std::string> kAllFiles = {kCatalogFile, "DRINK.DAT", "DRINK.001", "DRINK.002",
                                            "SERVE.DAT",  "SERVE.001", "SERVE.002"};

// Builds the value list for DB_ADDROW, with texts between ^ marks and the number and date bare.
// SERIAL is left out because it is an AutoKey column that the engine fills itself.
std::string AddValues(const Drink& d) {
    return "NAME = ^" + d.name + "^, INGRED = ^" + d.ingred + "^, PRICE = " +
           PriceText(d.priceCents, 0) + ", MADE = " + d.made;
}

std::string AddValues(const Serve& s) {
    return "ID = ^" + s.id + "^, NAME = ^" + s.drink + "^, GLASS = ^" + s.glass +
           "^, AMOUNT = " + PriceText(s.amountCents, 0);
}

// A session with the working copy's catalog open and DRINK open on a cursor.
struct OpenDrink {
    // Held by value, so the user ends when the case's OpenDrink goes out of scope.
    Session session;
    // Stays 0 when OpenRunCatalog is called with openDrink false.
    TableHandle table = 0;
};

// The untimed setup most cases share. The files must be in place before the catalog open, which
// acts on whatever it finds in the folder. The caller owns `open` and has to keep it alive as long
// as it uses the handles, and must check the returned status before touching them.
Outcome OpenRunCatalog(RunContext& run, OpenDrink& open, const std::vector<std::string>& files,
                       bool openDrink = true) {
    std::string error;
    if (!Prepare(run, files, error)) return NotAvailable(error);
    REQUIRE_SESSION(open.session);
    if (!open.session.OpenCatalog(run.folders.Run() / kCatalogFile))
        return open.session.Failed("DB_OPENCATALOG");
    // Cases on derived tables skip this, since WalkDerived opens a cursor of its own.
    if (openDrink) {
        open.table = DB_OPENTABLE(open.session.user(), "DRINK");
        if (!open.table) return open.session.Failed("DB_OPENTABLE");
    }
    return Ok();
}

// Counts through a cursor of its own, closed again before returning. Failure gives -1, which
// cannot equal an expected count.
int32_t RowCount(Session& s, const char* table) {
    TableHandle t = DB_OPENTABLE(s.user(), table);
    if (!t) return -1;
    int32_t count = -1;
    if (!DB_GETNUMROWS(s.user(), t, &count)) count = -1;
    DB_CLOSETABLE(s.user(), t);
    return count;
}

// Walks a derived table of the working catalog from its first row to its
// last, reading the named columns of every row; the number of rows, or -1.
int WalkDerived(Session& s, const char* name, const char* expression,
                const std::vector<const char*>& columns, std::string& failure) {
    const UserHandle u = s.user();
    if (!DB_CREATEDERIVEDTABLE(u, kCatalog, name, expression)) {
        failure = "DB_CREATEDERIVEDTABLE: " + s.Messages();
        return -1;
    }
    TableHandle t = DB_OPENTABLE(u, name);
    if (!t) {
        failure = "DB_OPENTABLE: " + s.Messages();
        return -1;
    }
    int rows = 0;
    uint8_t found = 0;
    char text[512];
    // `ok` tracks engine failures and `found` the end of the rows. An empty table therefore ends
    // the loop at once with 0 rows, which is a valid answer and not -1.
    bool ok = DB_GETFIRSTROW(u, t, &found) != 0;
    while (ok && found) {
        // The texts are fetched so that reading is part of the measured work; their content is not
        // checked here. After a failed read the remaining columns are skipped and the loop ends.
        for (const char* column : columns) ok = ok && DB_GETTEXT(u, t, column, text);
        ++rows;
        ok = ok && DB_GETNEXTROW(u, t, &found);
    }
    // Messages are taken before the close and the drop, so that nothing those two calls report
    // gets mixed in.
    if (!ok) failure = "moving or reading: " + s.Messages();
    DB_CLOSETABLE(u, t);
    DB_DROPTABLE(u, name);
    return ok ? rows : -1;
}

// Compares a data file row by row with what the generator gives.
Outcome CheckDrinkFile(const fs::path& path, int rowSize, std::string (*expectedRow)(int)) {
    const std::string file = ReadAll(path);
    const uint16_t h = HeaderSize(file);
    // Widened to size_t before multiplying, so a large table cannot overflow int. With a 450 byte
    // header and rows of 100 bytes, row index 2 starts at 650.
    const std::size_t want = h + static_cast<std::size_t>(rowSize) * kDrinkRows;
    // The exact size is checked first, which guarantees that every row offset used below lies
    // inside the file.
    if (h < 10 || file.size() != want)
        return Wrong("DRINK.DAT holds " + std::to_string(file.size()) + " bytes, not " +
                     std::to_string(want));
    for (int i = 0; i < kDrinkRows; ++i) {
        const std::string row = expectedRow(i);
        if (file.compare(h + static_cast<std::size_t>(rowSize) * i, row.size(), row) != 0)
            return Wrong("row " + std::to_string(i + 1) + " of DRINK.DAT differs");
    }
    return Ok();
}

// The expected state after UpdateRows: the rows the generator gives campari cost 100 cents more,
// matching PRICE + 1, and all others stay as generated.
std::string UpdatedRow(int i) {
    Drink d = DrinkAt(i);
    if (i % kCampariEvery == kCampariPhase) d.priceCents += 100;
    return DrinkRowBytes(d);
}

// Spells out the row as the wide catalog lays it out: one leading blank byte, then the columns in
// catalog order without gaps. Only INGRED differs in width from the normal row, and its extra room
// is filled on the right.
std::string WidenedRow(int i) {
    const Drink d = DrinkAt(i);
    std::string row(1, ' ');
    row += PadRight(d.name, kNameWidth);
    row += PadRight(d.ingred, kWideIngredWidth);
    row += PriceText(d.priceCents, kPriceWidth);
    row += PadRight(d.made, kDateWidth);
    row += PadLeft(std::to_string(d.serial), kSerialWidth);
    return row;
}

}  // namespace

// Builds the files every case starts from and compares against. The engine creates empty data
// files, the rows are appended directly while no session is open, and a second session builds the
// indexes and confirms the row counts. A false return leaves the reason in error.
bool BuildOursFixture(const Folders& folders, std::string& error) {
    const fs::path dir = folders.Ours();
    std::error_code e;
    fs::remove_all(dir, e);
    fs::create_directories(dir, e);
    if (e) {
        error = "cannot make " + dir.string();
        return false;
    }
    if (!DB_INIT || !DB_CREATECATALOG || !DB_WRITECATALOG || !DB_LOADCATALOG || !DB_OPENCATALOG ||
        !DB_OPENTABLE || !DB_GETNUMROWS) {
        error = "the catalog exports are not in this build";
        return false;
    }
    {
        // The enclosing block ends this user before AppendRows writes to the same files.
        Session s;
        if (!s.Start()) {
            error = "DB_INIT refused the session";
            return false;
        }
        // The wide catalog is only written here, never opened, so the fixture's data files keep
        // the narrow layout until Restructure opens a copy of them.
        if (!DefineCatalog(s, dir / kCatalogFile, kIngredWidth) ||
            !DefineCatalog(s, dir / kWideCatalogFile, kWideIngredWidth)) {
            error = "defining the catalog: " + s.Messages();
            return false;
        }
        // The open makes the empty data files (and empty indexes).
        if (!s.OpenCatalog(dir / kCatalogFile)) {
            error = "first catalog open: " + s.Messages();
            return false;
        }
        s.CloseCatalog();
    }
    // DRINK's counter is set to the number of rows appended. SERVE has no AutoKey column, so its
    // counter is 0.
    if (!AppendRows(dir / "DRINK.DAT", kDrinkRows, DrinkRowOf, kDrinkRows, error) ||
        !AppendRows(dir / "SERVE.DAT", kServeRows, ServeRowOf, 0, error))
        return false;
    // These indexes were made for empty tables and know nothing of the appended rows. With the
    // files gone, the next open has to build them anew.
    for (const char* index : {"DRINK.001", "DRINK.002", "SERVE.001", "SERVE.002"}) fs::remove(dir / index, e);
    {
        // The second open rebuilds every index from the rows.
        Session s;
        if (!s.Start() || !s.OpenCatalog(dir / kCatalogFile)) {
            error = "catalog open with the rows: " + s.Messages();
            return false;
        }
        // Shows that the engine recognises the directly written bytes as the intended number of
        // rows.
        const int32_t drinks = RowCount(s, "DRINK");
        const int32_t serves = RowCount(s, "SERVE");
        if (drinks != kDrinkRows || serves != kServeRows) {
            error = "the fixture holds " + std::to_string(drinks) + " and " + std::to_string(serves) +
                    " rows: " + s.Messages();
            return false;
        }
        s.CloseCatalog();
    }
    // Runs after the session's block has closed, when the files have their final content.
    for (const auto& entry : fs::directory_iterator(dir)) FlushFile(entry.path());
    // Prepare copies by these names, so a missing file is reported once here instead of in every
    // case that needs it.
    for (const std::string& name : kAllFiles)
        if (!fs::exists(dir / name)) {
            error = "the catalog open did not make " + name;
            return false;
        }
    return true;
}

namespace ours {

// Adds every row of both tables in one transaction and expects the same bytes as the fixture,
// whose rows were written without the engine. The match also depends on the engine assigning the
// same SERIAL values as the generator.
Outcome BulkAdd(RunContext& run) {
    REQUIRE_EXPORT(DB_ADDROW);
    REQUIRE_EXPORT(DB_BEGINWORK);
    OpenDrink open;
    // With only the catalog copied, the open creates empty tables.
    Outcome opened = OpenRunCatalog(run, open, {kCatalogFile});
    if (opened.status != Status::Ok) return opened;
    Session& s = open.session;
    const UserHandle u = s.user();
    TableHandle serve = DB_OPENTABLE(u, "SERVE");
    if (!serve) return s.Failed("DB_OPENTABLE");
    // The value strings are built before the meter starts, so that only engine calls are timed.
    std::vector<std::string> drinks, serves;
    drinks.reserve(kDrinkRows);
    for (int i = 0; i < kDrinkRows; ++i) drinks.push_back(AddValues(DrinkAt(i)));
    for (int j = 0; j < kServeRows; ++j) serves.push_back(AddValues(ServeAt(j)));

    run.meter.Start();
    // DRINK is filled before SERVE because SERVE.NAME is a foreign key to DRINK. The commit lies
    // inside the timed part, so the work it does is counted too.
    bool ok = DB_BEGINWORK(u);
    for (std::size_t i = 0; ok && i < drinks.size(); ++i) ok = DB_ADDROW(u, open.table, drinks[i].c_str());
    for (std::size_t j = 0; ok && j < serves.size(); ++j) ok = DB_ADDROW(u, serve, serves[j].c_str());
    ok = ok && DB_COMMITWORK(u);
    run.meter.Stop();
    if (!ok) return s.Failed("DB_ADDROW or DB_COMMITWORK");

    // Starting from -1 makes a failed count show up as a wrong one.
    int32_t drinkRows = -1, serveRows = -1;
    DB_GETNUMROWS(u, open.table, &drinkRows);
    DB_GETNUMROWS(u, serve, &serveRows);
    // The cursors are closed before the files are compared on disk.
    DB_CLOSETABLE(u, open.table);
    DB_CLOSETABLE(u, serve);
    if (drinkRows != kDrinkRows || serveRows != kServeRows)
        return Wrong("row counts " + std::to_string(drinkRows) + " and " + std::to_string(serveRows));
    if (!SameBytes(run.folders.Run() / "DRINK.DAT", run.folders.Ours() / "DRINK.DAT"))
        return Wrong("DRINK.DAT differs from the fixture's");
    // Both tables start empty, so their keys are held back and each index is
    // written whole at the commit, as the fixture's rebuild wrote it.
    for (const char* index : {"DRINK.001", "DRINK.002", "SERVE.001", "SERVE.002"})
        if (!SameBytes(run.folders.Run() / index, run.folders.Ours() / index))
            return Wrong(std::string(index) + " differs from the fixture's");
    return Ok("DRINK.DAT and the four index files equal the fixture's");
}

// Adds rows one at a time to the full table, without DB_BEGINWORK, so no explicit transaction
// groups them as in BulkAdd.
Outcome SingleAdds(RunContext& run) {
    REQUIRE_EXPORT(DB_ADDROW);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, kAllFiles);
    if (opened.status != Status::Ok) return opened;
    Session& s = open.session;
    std::vector<std::string> values;
    // Numbering goes on from kDrinkRows, past the rows the fixture already holds.
    for (int i = 0; i < kSingleAdds; ++i) values.push_back(AddValues(DrinkAt(kDrinkRows + i)));

    run.meter.Start();
    bool ok = true;
    for (std::size_t i = 0; ok && i < values.size(); ++i) ok = DB_ADDROW(s.user(), open.table, values[i].c_str());
    run.meter.Stop();
    if (!ok) return s.Failed("DB_ADDROW");
    int32_t rows = -1;
    DB_GETNUMROWS(s.user(), open.table, &rows);
    if (rows != kDrinkRows + kSingleAdds) return Wrong("row count " + std::to_string(rows));
    return Ok();
}

// Finds rows by primary key and reads one text from each. The timed loop only keeps totals; the
// content is checked afterwards on a sample.
Outcome Lookup(RunContext& run) {
    REQUIRE_EXPORT(DB_GETFIRSTROWWHERE);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, kAllFiles);
    if (opened.status != Status::Ok) return opened;
    Session& s = open.session;
    const UserHandle u = s.user();
    std::vector<std::string> conditions;
    for (int j = 0; j < kLookups; ++j) conditions.push_back("NAME = ^" + DrinkAt(LookupRow(j)).name + "^");

    int found = 0;
    std::size_t textBytes = 0;
    char text[256];
    run.meter.Start();
    bool ok = true;
    for (std::size_t j = 0; ok && j < conditions.size(); ++j) {
        uint8_t hit = 0;
        ok = DB_GETFIRSTROWWHERE(u, open.table, conditions[j].c_str(), &hit);
        // A key that is not found is no engine failure: ok stays true, and the count after the
        // loop reveals the miss.
        if (ok && hit) {
            ok = DB_GETTEXT(u, open.table, "INGRED", text);
            ++found;
            textBytes += std::strlen(text);
        }
    }
    run.meter.Stop();
    if (!ok) return s.Failed("DB_GETFIRSTROWWHERE");
    if (found != kLookups) return Wrong(std::to_string(found) + " of the keys found");
    // DB_GETTEXT is expected to return INGRED padded to its full width, so the total is fixed:
    // 1000 lookups of 60 characters would give 60000.
    if (textBytes != static_cast<std::size_t>(kLookups) * kIngredWidth)
        return Wrong("INGRED texts of the wrong length");
    // The texts themselves, for a sample.
    for (int j = 0; j < 50; ++j) {
        uint8_t hit = 0;
        const Drink d = DrinkAt(LookupRow(j));
        if (!DB_GETFIRSTROWWHERE(u, open.table, conditions[j].c_str(), &hit) || !hit ||
            !DB_GETTEXT(u, open.table, "INGRED", text) || PadRight(d.ingred, kIngredWidth) != text)
            return Wrong("lookup " + std::to_string(j) + " reached the wrong row");
    }
    return Ok();
}

// Times a pattern that may match anywhere in INGRED. The timed part covers creating, walking and
// dropping the derived table.
Outcome ScanLike(RunContext& run) {
    REQUIRE_EXPORT(DB_CREATEDERIVEDTABLE);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, kAllFiles, false);
    if (opened.status != Status::Ok) return opened;
    // Worked out before the meter starts, so that the generator's counting is not timed.
    const int expected = ExpectedCounts().ginRows;
    std::string failure;
    run.meter.Start();
    const int rows = WalkDerived(open.session, "GINS", "DRINK RESTRICT (INGRED ~^*gin*^)", {"NAME"}, failure);
    run.meter.Stop();
    // A negative count means that a call failed, and is kept apart from a walk that finished with
    // the wrong number of rows.
    if (rows < 0) return NotAvailable(failure);
    if (rows != expected) return Wrong(std::to_string(rows) + " rows, not " + std::to_string(expected));
    return Ok(std::to_string(rows) + " rows");
}

// Like ScanLike, but the pattern is fixed at the start of NAME, the primary key, and two columns
// are read per row.
Outcome PrefixRestrict(RunContext& run) {
    REQUIRE_EXPORT(DB_CREATEDERIVEDTABLE);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, kAllFiles, false);
    if (opened.status != Status::Ok) return opened;
    const int expected = ExpectedCounts().prefixRows;
    // If the word were "Gin", this would give DRINK RESTRICT (NAME ~^Gin*^).
    const std::string expression = std::string("DRINK RESTRICT (NAME ~^") + kPrefixWord + "*^)";
    std::string failure;
    run.meter.Start();
    const int rows = WalkDerived(open.session, "PREFIXED", expression.c_str(), {"NAME", "INGRED"}, failure);
    run.meter.Stop();
    if (rows < 0) return NotAvailable(failure);
    if (rows != expected) return Wrong(std::to_string(rows) + " rows, not " + std::to_string(expected));
    return Ok(std::to_string(rows) + " rows");
}

// Each SERVE row refers to one DRINK row through NAME, so the join must have exactly as many rows
// as SERVE. The columns read come from both sides: ID from SERVE, INGRED from DRINK.
Outcome Njoin(RunContext& run) {
    REQUIRE_EXPORT(DB_CREATEDERIVEDTABLE);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, kAllFiles, false);
    if (opened.status != Status::Ok) return opened;
    std::string failure;
    run.meter.Start();
    const int rows = WalkDerived(open.session, "SERVED", "SERVE NJOIN DRINK", {"ID", "INGRED"}, failure);
    run.meter.Stop();
    if (rows < 0) return NotAvailable(failure);
    if (rows != kServeRows) return Wrong(std::to_string(rows) + " rows, not " + std::to_string(kServeRows));
    return Ok(std::to_string(rows) + " rows");
}

// Loads DRINK from a text file with a single call into an empty table, then expects the same data
// file and indexes as the fixture.
Outcome Import(RunContext& run) {
    REQUIRE_EXPORT(DB_IMPORTASCII);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, {kCatalogFile});
    if (opened.status != Status::Ok) return opened;
    Session& s = open.session;
    const std::string file = Dos(run.folders.Data() / "DRINK.TXT");
    run.meter.Start();
    const bool ok = DB_IMPORTASCII(s.user(), open.table, file.c_str());
    run.meter.Stop();
    if (!ok) return s.Failed("DB_IMPORTASCII");
    // Closed first, so that the comparison reads the file after the engine has let go of the
    // table.
    DB_CLOSETABLE(s.user(), open.table);
    if (!SameBytes(run.folders.Run() / "DRINK.DAT", run.folders.Ours() / "DRINK.DAT"))
        return Wrong("DRINK.DAT differs from the fixture's");
    // Into the empty table the import writes each index whole, as the
    // fixture's catalog open rebuilt them.
    for (const char* index : {"DRINK.001", "DRINK.002"})
        if (!SameBytes(run.folders.Run() / index, run.folders.Ours() / index))
            return Wrong(std::string(index) + " differs from the fixture's");
    return Ok("DRINK.DAT and both index files equal the fixture's");
}

// Writes the full DRINK table as text into the run folder and compares it byte for byte with
// EXPORT.TXT from the data folder.
Outcome Export(RunContext& run) {
    REQUIRE_EXPORT(DB_EXPORTASCII);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, kAllFiles);
    if (opened.status != Status::Ok) return opened;
    Session& s = open.session;
    const fs::path out = run.folders.Run() / "OUT.TXT";
    const std::string file = Dos(out);
    run.meter.Start();
    const bool ok = DB_EXPORTASCII(s.user(), open.table, file.c_str());
    run.meter.Stop();
    if (!ok) return s.Failed("DB_EXPORTASCII");
    if (!SameBytes(out, run.folders.Data() / "EXPORT.TXT")) return Wrong("the exported file differs");
    return Ok("file equals SQLite's");
}

// The catalog open is itself the measured work, so this case cannot use OpenRunCatalog. SERVE
// keeps its indexes, which leaves only the two of DRINK to be rebuilt.
Outcome Rebuild(RunContext& run) {
    std::string error;
    if (!Prepare(run, {kCatalogFile, "DRINK.DAT", "SERVE.DAT", "SERVE.001", "SERVE.002"}, error))
        return NotAvailable(error);
    Session s;
    REQUIRE_SESSION(s);
    run.meter.Start();
    const bool ok = s.OpenCatalog(run.folders.Run() / kCatalogFile);
    run.meter.Stop();
    if (!ok) return s.Failed("DB_OPENCATALOG");
    for (const char* index : {"DRINK.001", "DRINK.002"})
        if (!SameBytes(run.folders.Run() / index, run.folders.Ours() / index))
            return Wrong(std::string(index) + " differs from the fixture's");
    return Ok("index files equal the fixture's");
}

// Opens the narrow data files through the wide catalog, which makes the engine rewrite DRINK
// during the open. As in Rebuild, that open is what is timed, so the session is set up here.
Outcome Restructure(RunContext& run) {
    std::string error;
    std::vector<std::string> files = kAllFiles;
    files.push_back(kWideCatalogFile);
    if (!Prepare(run, files, error)) return NotAvailable(error);
    Session s;
    REQUIRE_SESSION(s);
    run.meter.Start();
    const bool ok = s.OpenCatalog(run.folders.Run() / kWideCatalogFile);
    run.meter.Stop();
    if (!ok) return s.Failed("DB_OPENCATALOG");
    // Identical bytes mean that the open succeeded but left the rows in their old layout.
    if (SameBytes(run.folders.Run() / "DRINK.DAT", run.folders.Ours() / "DRINK.DAT"))
        return Wrong("the data file was not restructured");
    // The new row size swaps one INGRED width for the other: a row of 120 bytes going from 40 to
    // 80 would become 160.
    Outcome rows = CheckDrinkFile(run.folders.Run() / "DRINK.DAT", kDrinkRowSize + kWideIngredWidth - kIngredWidth,
                                  WidenedRow);
    if (rows.status != Status::Ok) return rows;
    return Ok("every row widened");
}

// Changes all matching rows with one call. PRICE is an indexed column, so its index is affected
// along with the rows.
Outcome UpdateRows(RunContext& run) {
    REQUIRE_EXPORT(DB_UPDATEROWS);
    OpenDrink open;
    Outcome opened = OpenRunCatalog(run, open, kAllFiles);
    if (opened.status != Status::Ok) return opened;
    Session& s = open.session;
    run.meter.Start();
    const bool ok = DB_UPDATEROWS(s.user(), open.table, "INGRED ~^*campari*^", "PRICE = PRICE + 1");
    run.meter.Stop();
    if (!ok) return s.Failed("DB_UPDATEROWS");
    DB_CLOSETABLE(s.user(), open.table);
    // Checks every row, so a price changed on a row without campari is found as surely as one that
    // was missed.
    Outcome rows = CheckDrinkFile(run.folders.Run() / "DRINK.DAT", kDrinkRowSize, UpdatedRow);
    if (rows.status != Status::Ok) return rows;
    // The number comes from the generator, not from the engine; it holds because the file check
    // above has passed.
    return Ok(std::to_string(ExpectedCounts().campariRows) + " rows changed");
}

}  // namespace ours

}  // namespace bench
