// Relational expressions from arbitrary text: DefineDerivedTable on a small
// open catalog and, when the definition succeeds, a walk of the derived
// table forwards and backwards (and a row reference read back). Nothing may
// crash, hang or read outside the text; every failure must leave a message.
//
// The catalog "FZ": Glass (Glass C10 key, Size N3), Drink (Drink C12 key,
// Glass C10 foreign key, Price N6.2, index Price), Ingred (Drink C12, Item
// C10, key Drink + Item, foreign key Drink), Menu (as Drink), Shelf (Code C4
// key); two or three rows each.

#include <vn/vnrdbms.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/query/relational.h"
#include "fuzz/fuzz_support.h"

using namespace vn::engine;
using namespace vn::fuzz;

namespace {

struct Bar {
    UserHandle user = 0;
    CatalogRecord* catalog = nullptr;
};

// The scratch folder of the run, removed when the run ends.
std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ignored;
    if (!Folder().empty()) std::filesystem::remove_all(Folder(), ignored);
}

// Writes the rows of a table, each column blank-padded (or cut) to its width,
// a Numeric one right-aligned.
void WriteRows(UserHandle user, const char* table,
               const std::vector<std::vector<std::string>>& rows) {
    TableDef* def = FindTableDefNotOpened(table);
    Require(def != nullptr);
    std::vector<std::string> stored;
    for (const auto& row : rows) {
        std::string bytes = " ";
        for (std::size_t i = 0; i < def->columns.size(); ++i) {
            const auto width = static_cast<std::size_t>(def->columns[i]->Width());
            std::string text = i < row.size() ? row[i] : "";
            if (def->columns[i]->type == ColumnType::Numeric && text.size() < width)
                text = std::string(width - text.size(), ' ') + text;
            bytes += (text + std::string(width, ' ')).substr(0, width);
        }
        stored.push_back(std::move(bytes));
    }
    WriteDataFile(user, table, stored);
}

Bar& TheBar() {
    static Bar bar = [] {
        Bar made;
        Folder() = ScratchFolder("vn_fuzz_rel");
        std::atexit(&RemoveFolder);
        const std::string path = DosPath(Folder() + "/fz.sc");
        const UserHandle u = QuietSession();
        const FuzzColumn drink{"Drink", DB_CHARACTER, 12, 0, ""};
        const FuzzColumn glass{"Glass", DB_CHARACTER, 10, 0, ""};
        const FuzzColumn price{"Price", DB_NUMERIC, 6, 2, ""};
        const CatalogHandle c = DefineCatalog(
            u, "FZ", path,
            {{"Glass", "glass", {glass, {"Size", DB_NUMERIC, 3, 0, ""}}, "Glass"},
             {"Drink", "drink", {drink, glass, price}, "Drink",
              {{"Glass", "Glass", DB_FK_NULLS_ALLOWED}}, {"Price"}},
             {"Ingred", "ingred", {drink, {"Item", DB_CHARACTER, 10, 0, ""}}, "Drink + Item",
              {{"Drink", "Drink", 0}}},
             {"Menu", "menu", {drink, glass, price}, "Drink",
              {{"Glass", "Glass", DB_FK_NULLS_ALLOWED}}},
             {"Shelf", "shelf", {{"Code", DB_CHARACTER, 4, 0, ""}}, "Code"}});
        Require(DB_DEFINEDERIVEDTABLE(u, c, "Mixed", "drink NJOIN ingred") != 0);
        Require(DB_WRITECATALOG(u, c) == 1);
        Require(DB_LOADCATALOG(u, "FZ", path.c_str()) == 1);
        WriteRows(u, "Glass", {{"Highball", "12"}, {"Flute", "6"}});
        WriteRows(u, "Drink", {{"Martini", "Flute", "4.00"}, {"Gin Fizz", "Highball", "3.50"},
                               {"Water", "", "0.50"}});
        WriteRows(u, "Ingred", {{"Gin Fizz", "Gin"}, {"Martini", "Gin"}, {"Ghost", "Rum"}});
        WriteRows(u, "Menu", {{"Water", "", "0.50"}, {"Mojito", "Highball", "4.50"}});
        WriteRows(u, "Shelf", {{"A1"}, {"B2"}});
        Require(DB_OPENCATALOG(u, "FZ") == 1);
        made.user = u;
        made.catalog = LockCatalog(FindLoadedCatalog("FZ"));
        Require(made.catalog != nullptr);
        return made;
    }();
    return bar;
}

// Walks the table one way: every reached row can be read; bounded so that a
// large product cannot hang the run.
void Walk(UserHandle user, TableHandle table, bool backward) {
    uint8_t found = 0;
    int16_t ok = backward ? DB_GETLASTROW(user, table, &found) : DB_GETFIRSTROW(user, table, &found);
    for (int steps = 0; ok == 1 && found && steps < 200; ++steps) {
        char buffer[256];
        const int16_t n = DB_NUMCOLUMNS(user, table);
        for (int16_t i = 1; i <= n; ++i) Require(DB_GETTEXT_POS(user, table, i, buffer) == 1);
        ok = backward ? DB_GETPREVROW(user, table, &found) : DB_GETNEXTROW(user, table, &found);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bar& bar = TheBar();
    SessionRecord& session = *FindSession(bar.user);
    ClearErrors(session);
    const std::string_view expression(reinterpret_cast<const char*>(data), size);
    const uint16_t tablesBefore = bar.catalog->tables.Count();
    TableDef* defined = DefineDerivedTable(session, *bar.catalog, "F", expression);
    if (!defined) {
        Require(!session.errorText.empty());
        Require(bar.catalog->tables.Count() == tablesBefore);
        return 0;
    }
    Require(defined->rowSource && defined->rowSource->Shape());
    // A product of many tables has too many rows to walk; its definition is
    // what is under test then.
    if (defined->rowSource->BaseTableCount() <= 6) {
        TableHandle table = DB_OPENTABLE(bar.user, "F");
        Require(table != 0);
        Walk(bar.user, table, false);
        Walk(bar.user, table, true);
        uint8_t found = 0;
        if (DB_GETFIRSTROW(bar.user, table, &found) == 1 && found) {
            std::vector<char> ref(static_cast<std::size_t>(DB_GETREFSIZE(bar.user, table)) + 1);
            Require(DB_MAKEROWREF(bar.user, table, ref.data()) == 1);
            DB_GETNEXTROW(bar.user, table, &found);
            Require(DB_GETROWBYREF(bar.user, table, ref.data()) == 1);
        }
        DB_CLOSETABLE(bar.user, table);
    }
    Require(DB_DROPTABLE(bar.user, "F") == 1);
    Require(bar.catalog->tables.Count() == tablesBefore);
    return 0;
}
