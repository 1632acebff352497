// SQLite's side of every case, through its C API, on the same rows and with
// the same indexes as ours:
//
//   drink  serial INTEGER PRIMARY KEY (the rowid, assigned like our AutoKey),
//          name with a unique index, price with an index; names compare
//          without regard to case (COLLATE NOCASE) as our keys do
//   serve  id TEXT PRIMARY KEY, drink REFERENCES drink(name) with an index;
//          foreign keys are enforced (PRAGMA foreign_keys = ON)
//
// Durability follows ours case by case. Where our commit journals and
// flushes (a transaction, or the implicit one of DB_ADDROW and
// DB_UPDATEROWS), SQLite runs with journal_mode = DELETE and synchronous =
// FULL: its rollback journal is flushed before the database is written and
// the database is flushed before the journal goes, as our journal is flushed
// before the files are written and the files are flushed before it goes.
// Where ours writes without a transaction and flushes nothing (text import,
// index rebuild and restructure at catalog open), SQLite runs with
// synchronous = OFF; it still keeps its rollback journal, which ours has no
// counterpart of there. Everything else is SQLite's default (page cache
// 2 MB).
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/compare.h"

namespace bench {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE drink(serial INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE,"
    " ingred TEXT NOT NULL, price REAL NOT NULL, made TEXT NOT NULL);"
    "CREATE UNIQUE INDEX drink_name ON drink(name);"
    "CREATE INDEX drink_price ON drink(price);"
    "CREATE TABLE serve(id TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,"
    " drink TEXT NOT NULL COLLATE NOCASE REFERENCES drink(name), glass TEXT NOT NULL,"
    " amount REAL NOT NULL);"
    "CREATE INDEX serve_drink ON serve(drink);";

constexpr const char* kInsertDrink = "INSERT INTO drink(name, ingred, price, made) VALUES(?, ?, ?, ?)";
constexpr const char* kInsertServe = "INSERT INTO serve(id, drink, glass, amount) VALUES(?, ?, ?, ?)";

enum class Durability { Full, Off };

class Database {
public:
    ~Database() {
        if (db_) sqlite3_close(db_);
    }
    bool Open(const fs::path& path) { return sqlite3_open(path.c_str(), &db_) == SQLITE_OK; }
    bool Configure(Durability durability, bool foreignKeys = true) {
        std::string pragmas = "PRAGMA journal_mode = DELETE; PRAGMA synchronous = ";
        pragmas += durability == Durability::Full ? "FULL;" : "OFF;";
        pragmas += foreignKeys ? "PRAGMA foreign_keys = ON;" : "PRAGMA foreign_keys = OFF;";
        return Exec(pragmas.c_str());
    }
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3* get() const { return db_; }
    std::string Error() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }
    Outcome Failed(const std::string& what) const { return NotAvailable(what + ": " + Error()); }
    long long Count(const char* sql) {
        sqlite3_stmt* s = nullptr;
        long long n = -1;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return ok_; }
    sqlite3_stmt* get() const { return s_; }
    void Text(int i, const std::string& text) {
        sqlite3_bind_text(s_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    void Real(int i, double value) { sqlite3_bind_double(s_, i, value); }
    // Runs an insert or update to its end.
    bool Run() {
        const int rc = sqlite3_step(s_);
        sqlite3_reset(s_);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt* s_ = nullptr;
    bool ok_ = false;
};

void BindDrink(Statement& insert, const Drink& d) {
    insert.Text(1, d.name);
    insert.Text(2, d.ingred);
    insert.Real(3, d.priceCents / 100.0);
    insert.Text(4, d.made);
}

void BindServe(Statement& insert, const Serve& s) {
    insert.Text(1, s.id);
    insert.Text(2, s.drink);
    insert.Text(3, s.glass);
    insert.Real(4, s.amountCents / 100.0);
}

// Empties the run folder and copies a fixture database into it as bench.db.
bool Prepare(RunContext& run, const char* fixture, fs::path& db, std::string& error) {
    std::error_code e;
    fs::remove_all(run.folders.Run(), e);
    fs::create_directories(run.folders.Run(), e);
    if (!CopyFlushed(run.folders.Sqlite() / fixture, run.folders.Run(), error)) return false;
    db = run.folders.Run() / "bench.db";
    fs::rename(run.folders.Run() / fixture, db, e);
    if (e) {
        error = "cannot rename the copy of " + std::string(fixture);
        return false;
    }
    return true;
}

Outcome OpenRun(RunContext& run, Database& db, const char* fixture, Durability durability,
                bool foreignKeys = true) {
    fs::path path;
    std::string error;
    if (!Prepare(run, fixture, path, error)) return NotAvailable(error);
    if (!db.Open(path)) return db.Failed("open");
    if (!db.Configure(durability, foreignKeys)) return db.Failed("pragmas");
    return Ok();
}

// Steps through a query to its end, reading the text of each column of
// every row; the number of rows, or -1.
long long WalkQuery(Database& db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return -1;
    const int columns = sqlite3_column_count(s);
    long long rows = 0;
    std::size_t bytes = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(s, c);
            if (text) bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, c));
        }
        ++rows;
    }
    sqlite3_finalize(s);
    if (bytes == 0 && rows > 0) return -1;
    return rc == SQLITE_DONE ? rows : -1;
}

// Whether the plan of a query uses the named index.
bool PlanUses(Database& db, const std::string& sql, const char* index) {
    sqlite3_stmt* s = nullptr;
    const std::string explain = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db.get(), explain.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    bool uses = false;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* detail = sqlite3_column_text(s, 3);
        if (detail && std::strstr(reinterpret_cast<const char*>(detail), index)) uses = true;
    }
    sqlite3_finalize(s);
    return uses;
}

Outcome Counted(long long rows, long long expected, const std::string& plan = {}) {
    if (rows < 0) return NotAvailable("the query failed");
    if (rows != expected) return Wrong(std::to_string(rows) + " rows, not " + std::to_string(expected));
    return Ok(std::to_string(rows) + " rows" + plan);
}

// Binds a field of a fixed-width line without its trailing blanks; the line
// must outlive the step.
void BindField(Statement& insert, int i, const char* line, std::size_t from, std::size_t width) {
    std::size_t n = width;
    while (n > 0 && static_cast<unsigned char>(line[from + n - 1]) <= ' ') --n;
    sqlite3_bind_text(insert.get(), i, line + from, static_cast<int>(n), SQLITE_STATIC);
}

}  // namespace

bool BuildSqliteFixture(const Folders& folders, std::string& error) {
    const fs::path dir = folders.Sqlite();
    std::error_code e;
    fs::remove_all(dir, e);
    fs::create_directories(dir, e);
    {
        Database db;
        if (!db.Open(dir / "empty.db") || !db.Exec(kSchema)) {
            error = "empty.db: " + db.Error();
            return false;
        }
    }
    {
        Database db;
        if (!db.Open(dir / "bench.db") || !db.Configure(Durability::Off) || !db.Exec(kSchema) ||
            !db.Exec("BEGIN")) {
            error = "bench.db: " + db.Error();
            return false;
        }
        Statement drink(db.get(), kInsertDrink), serve(db.get(), kInsertServe);
        bool ok = drink.Ok() && serve.Ok();
        for (int i = 0; ok && i < kDrinkRows; ++i) {
            const Drink d = DrinkAt(i);
            BindDrink(drink, d);
            ok = drink.Run();
        }
        for (int j = 0; ok && j < kServeRows; ++j) {
            const Serve s = ServeAt(j);
            BindServe(serve, s);
            ok = serve.Run();
        }
        if (!ok || !db.Exec("COMMIT")) {
            error = "filling bench.db: " + db.Error();
            return false;
        }
    }
    fs::copy_file(dir / "bench.db", dir / "noidx.db", fs::copy_options::overwrite_existing, e);
    {
        Database db;
        if (e || !db.Open(dir / "noidx.db") ||
            !db.Exec("DROP INDEX drink_name; DROP INDEX drink_price; VACUUM;")) {
            error = "noidx.db: " + db.Error();
            return false;
        }
    }
    for (const char* name : {"empty.db", "bench.db", "noidx.db"}) FlushFile(dir / name);
    return true;
}

namespace sqlite {

Outcome BulkAdd(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "empty.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    std::vector<Drink> drinks;
    std::vector<Serve> serves;
    drinks.reserve(kDrinkRows);
    for (int i = 0; i < kDrinkRows; ++i) drinks.push_back(DrinkAt(i));
    for (int j = 0; j < kServeRows; ++j) serves.push_back(ServeAt(j));

    run.meter.Start();
    bool ok = db.Exec("BEGIN");
    {
        Statement drink(db.get(), kInsertDrink), serve(db.get(), kInsertServe);
        ok = ok && drink.Ok() && serve.Ok();
        for (std::size_t i = 0; ok && i < drinks.size(); ++i) {
            BindDrink(drink, drinks[i]);
            ok = drink.Run();
        }
        for (std::size_t j = 0; ok && j < serves.size(); ++j) {
            BindServe(serve, serves[j]);
            ok = serve.Run();
        }
    }
    ok = ok && db.Exec("COMMIT");
    run.meter.Stop();
    if (!ok) return db.Failed("insert");
    if (db.Count("SELECT count(*) FROM drink") != kDrinkRows || db.Count("SELECT count(*) FROM serve") != kServeRows)
        return Wrong("row counts");
    return Ok();
}

Outcome SingleAdds(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    std::vector<Drink> drinks;
    for (int i = 0; i < kSingleAdds; ++i) drinks.push_back(DrinkAt(kDrinkRows + i));
    Statement insert(db.get(), kInsertDrink);
    if (!insert.Ok()) return db.Failed("prepare");

    run.meter.Start();
    bool ok = true;
    for (std::size_t i = 0; ok && i < drinks.size(); ++i) {
        BindDrink(insert, drinks[i]);
        ok = insert.Run();
    }
    run.meter.Stop();
    if (!ok) return db.Failed("insert");
    if (db.Count("SELECT count(*) FROM drink") != kDrinkRows + kSingleAdds) return Wrong("row count");
    return Ok();
}

Outcome LookupPrepareEach(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    std::vector<std::string> queries;
    for (int j = 0; j < kLookups; ++j)
        queries.push_back("SELECT ingred FROM drink WHERE name = '" + DrinkAt(LookupRow(j)).name + "'");

    int found = 0;
    std::size_t bytes = 0;
    run.meter.Start();
    for (const std::string& sql : queries) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) break;
        if (sqlite3_step(s) == SQLITE_ROW) {
            ++found;
            if (sqlite3_column_text(s, 0)) bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, 0));
        }
        sqlite3_finalize(s);
    }
    run.meter.Stop();
    if (found != kLookups || bytes == 0) return Wrong(std::to_string(found) + " of the keys found");
    return Ok();
}

Outcome LookupPrepared(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    std::vector<std::string> names;
    for (int j = 0; j < kLookups; ++j) names.push_back(DrinkAt(LookupRow(j)).name);
    Statement select(db.get(), "SELECT ingred FROM drink WHERE name = ?");
    if (!select.Ok()) return db.Failed("prepare");

    int found = 0;
    std::size_t bytes = 0;
    run.meter.Start();
    for (const std::string& name : names) {
        select.Text(1, name);
        if (sqlite3_step(select.get()) == SQLITE_ROW) {
            ++found;
            if (sqlite3_column_text(select.get(), 0))
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0));
        }
        sqlite3_reset(select.get());
    }
    run.meter.Stop();
    if (found != kLookups || bytes == 0) return Wrong(std::to_string(found) + " of the keys found");
    return Ok();
}

Outcome ScanLike(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    const std::string sql = "SELECT name FROM drink WHERE ingred LIKE '%gin%'";
    run.meter.Start();
    const long long rows = WalkQuery(db, sql);
    run.meter.Stop();
    return Counted(rows, ExpectedCounts().ginRows);
}

Outcome PrefixRestrict(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    // The ingredients too: our rows are read from the table, so SQLite's are
    // (the name alone would come from the index).
    const std::string sql = std::string("SELECT name, ingred FROM drink WHERE name LIKE '") + kPrefixWord + "%'";
    run.meter.Start();
    const long long rows = WalkQuery(db, sql);
    run.meter.Stop();
    return Counted(rows, ExpectedCounts().prefixRows,
                   PlanUses(db, sql, "drink_name") ? ", through drink_name" : ", NOT through an index");
}

Outcome Njoin(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    // CROSS JOIN keeps serve outside, as our NJOIN moves its left operand
    // and looks each row up in the right one.
    const std::string sql = "SELECT s.id, d.ingred FROM serve AS s CROSS JOIN drink AS d ON d.name = s.drink";
    run.meter.Start();
    const long long rows = WalkQuery(db, sql);
    run.meter.Stop();
    return Counted(rows, kServeRows);
}

// What the shell's .import does (one transaction, each value bound as text
// and converted by the column's affinity), reading our fixed-width file.
Outcome Import(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "empty.db", Durability::Off);
    if (opened.status != Status::Ok) return opened;
    const fs::path file = run.folders.Data() / "DRINK.TXT";

    run.meter.Start();
    std::FILE* in = std::fopen(file.c_str(), "rb");
    bool ok = in && db.Exec("BEGIN");
    {
        Statement insert(db.get(), kInsertDrink);
        ok = ok && insert.Ok();
        std::vector<char> line(kDrinkLineWidth + 16);
        while (ok && std::fgets(line.data(), static_cast<int>(line.size()), in)) {
            std::size_t length = std::strlen(line.data());
            while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
            if (length < static_cast<std::size_t>(kDrinkLineWidth)) continue;
            const char* l = line.data();
            BindField(insert, 1, l, 0, kNameWidth);
            BindField(insert, 2, l, kNameWidth, kIngredWidth);
            BindField(insert, 3, l, kNameWidth + kIngredWidth, kPriceWidth);
            BindField(insert, 4, l, kNameWidth + kIngredWidth + kPriceWidth, kDateWidth);
            ok = insert.Run();
        }
    }
    if (in) std::fclose(in);
    ok = ok && db.Exec("COMMIT");
    run.meter.Stop();
    if (!ok) return db.Failed("import");
    if (db.Count("SELECT count(*) FROM drink") != kDrinkRows) return Wrong("row count");
    if (db.Count("SELECT count(*) FROM drink WHERE typeof(price) <> 'real'") != 0)
        return Wrong("prices not converted");
    return Ok();
}

// What .output with a fixed-width SELECT writes: every row in rowid order,
// each column at its width, CR LF after each line.
Outcome Export(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    const fs::path out = run.folders.Run() / "OUT.TXT";

    run.meter.Start();
    std::FILE* file = std::fopen(out.c_str(), "wb");
    std::vector<char> buffer(1 << 16);
    if (file) std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    Statement select(db.get(), "SELECT name, ingred, price, made, serial FROM drink");
    bool ok = file && select.Ok();
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = select.get();
        ok = std::fprintf(file, "%-24.24s%-200.200s%8.2f%-8.8s%8lld\r\n",
                          reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_double(s, 2),
                          reinterpret_cast<const char*>(sqlite3_column_text(s, 3)),
                          static_cast<long long>(sqlite3_column_int64(s, 4))) > 0;
    }
    ok = ok && rc == SQLITE_DONE;
    if (file && std::fclose(file) != 0) ok = false;
    run.meter.Stop();
    if (!ok) return db.Failed("export");
    if (!SameBytes(out, run.folders.Data() / "EXPORT.TXT")) return Wrong("the exported file differs");
    return Ok("file equals ours");
}

Outcome Rebuild(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "noidx.db", Durability::Off);
    if (opened.status != Status::Ok) return opened;
    run.meter.Start();
    const bool ok = db.Exec(
        "BEGIN; CREATE UNIQUE INDEX drink_name ON drink(name);"
        " CREATE INDEX drink_price ON drink(price); COMMIT;");
    run.meter.Stop();
    if (!ok) return db.Failed("CREATE INDEX");
    return Ok();
}

// The general way to change a column in SQLite: a new table, the rows
// copied, the old table dropped, the new one renamed, the indexes made again
// (SQLite itself keeps no widths, so widening alone would need none of it).
Outcome Restructure(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Off, false);
    if (opened.status != Status::Ok) return opened;
    run.meter.Start();
    const bool ok = db.Exec(
        "BEGIN;"
        " CREATE TABLE drink_new(serial INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE,"
        "  ingred TEXT NOT NULL, price REAL NOT NULL, made TEXT NOT NULL);"
        " INSERT INTO drink_new(serial, name, ingred, price, made)"
        "  SELECT serial, name, ingred, price, made FROM drink;"
        " DROP TABLE drink;"
        " ALTER TABLE drink_new RENAME TO drink;"
        " CREATE UNIQUE INDEX drink_name ON drink(name);"
        " CREATE INDEX drink_price ON drink(price);"
        " COMMIT;");
    run.meter.Stop();
    if (!ok) return db.Failed("table rebuild");
    if (db.Count("SELECT count(*) FROM drink") != kDrinkRows) return Wrong("row count");
    return Ok();
}

Outcome UpdateRows(RunContext& run) {
    Database db;
    Outcome opened = OpenRun(run, db, "bench.db", Durability::Full);
    if (opened.status != Status::Ok) return opened;
    run.meter.Start();
    const bool ok = db.Exec("UPDATE drink SET price = price + 1 WHERE ingred LIKE '%campari%'");
    run.meter.Stop();
    if (!ok) return db.Failed("UPDATE");
    const long long changed = sqlite3_changes(db.get());
    if (changed != ExpectedCounts().campariRows) return Wrong(std::to_string(changed) + " rows changed");
    return Ok(std::to_string(changed) + " rows changed");
}

}  // namespace sqlite

}  // namespace bench
