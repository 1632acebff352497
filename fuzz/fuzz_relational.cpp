// Relational expressions from arbitrary text: DefineDerivedTable on a small
// open catalog and, when the definition succeeds, a walk of the derived
// table forwards and backwards (and a row reference read back). Nothing may
// crash, hang or read outside the text; every failure must leave a message.
//
// The catalog "FZ": Glass (Glass C10 key, Size N3), Drink (Drink C12 key,
// Glass C10 foreign key, Price N6.2, index Price), Ingred (Drink C12, Item
// C10, key Drink + Item, foreign key Drink), Menu (as Drink), Shelf (Code C4
// key); two or three rows each.

#include <stdlib.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/query/relational.h"

using namespace vn::engine;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

int SilentBox(HWND, const char*, const char*, UINT) { return 1; }

struct Bar {
    UserHandle user = 0;
    CatalogRecord* catalog = nullptr;
};

std::string DosPath(const std::string& host) {
    std::string dos = host;
    for (char& c : dos)
        if (c == '/') c = '\\';
    return "C:" + dos;
}

void WriteRows(SessionRecord& session, const char* table,
               const std::vector<std::vector<std::string>>& rows) {
    TableDef* def = FindOpenTableDef(table);
    if (!def) def = FindTableDefNotOpened(table);
    Require(def != nullptr);
    Require(CreateEmptyTableFile(session, *def, DataFilePath(*def)));
    FileRecordPtr file = MakeFileRecord(session, DataFilePath(*def));
    Require(file && file->Open());
    for (const auto& row : rows) {
        std::string bytes = " ";
        for (std::size_t i = 0; i < def->columns.size(); ++i) {
            const auto width = static_cast<std::size_t>(def->columns[i]->Width());
            std::string text = i < row.size() ? row[i] : "";
            if (def->columns[i]->type == ColumnType::Numeric && text.size() < width)
                text = std::string(width - text.size(), ' ') + text;
            bytes += (text + std::string(width, ' ')).substr(0, width);
        }
        Require(file->WriteAt(session, file->Size(session), bytes.data(),
                              static_cast<uint32_t>(bytes.size())));
    }
    file->Close();
}

// The scratch folder of the run, removed when the run ends.
std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ignored;
    if (!Folder().empty()) std::filesystem::remove_all(Folder(), ignored);
}

Bar& TheBar() {
    static Bar bar = [] {
        Bar made;
        PlatformSetMessageBoxResponder(&SilentBox);
        std::string& folder = Folder();
        folder = (std::filesystem::temp_directory_path() / "vn_fuzz_rel_XXXXXX").string();
        Require(mkdtemp(folder.data()) != nullptr);
        std::atexit(&RemoveFolder);
        const std::string path = DosPath(folder + "/fz.sc");
        UserHandle u = DB_INIT("Fuzz", 0);
        Require(u != 0);
        DB_ENABLEERRORHANDLING(u, 0);
        CatalogHandle c = DB_CREATECATALOG(u, "FZ", path.c_str());
        bool ok = c != 0;
        TableDefHandle glass = DB_DEFINETABLE(u, c, "Glass", "glass.dat", "glass", 1);
        ok = ok && DB_DEFINECOLUMN(u, glass, "Glass", 1, 10, 0, "", 1) &&
             DB_DEFINECOLUMN(u, glass, "Size", 2, 3, 0, "", 2) && DB_DEFINEPK(u, glass, "Glass");
        TableDefHandle drink = DB_DEFINETABLE(u, c, "Drink", "drink.dat", "drink", 1);
        ok = ok && DB_DEFINECOLUMN(u, drink, "Drink", 1, 12, 0, "", 1) &&
             DB_DEFINECOLUMN(u, drink, "Glass", 1, 10, 0, "", 2) &&
             DB_DEFINECOLUMN(u, drink, "Price", 2, 6, 2, "", 3) && DB_DEFINEPK(u, drink, "Drink") &&
             DB_DEFINEFK(u, drink, "Glass", "Glass", DB_FK_NULLS_ALLOWED) &&
             DB_DEFINEINDEX(u, drink, "Price");
        TableDefHandle ingred = DB_DEFINETABLE(u, c, "Ingred", "ingred.dat", "ingred", 1);
        ok = ok && DB_DEFINECOLUMN(u, ingred, "Drink", 1, 12, 0, "", 1) &&
             DB_DEFINECOLUMN(u, ingred, "Item", 1, 10, 0, "", 2) &&
             DB_DEFINEPK(u, ingred, "Drink + Item") && DB_DEFINEFK(u, ingred, "Drink", "Drink", 0);
        TableDefHandle menu = DB_DEFINETABLE(u, c, "Menu", "menu.dat", "menu", 1);
        ok = ok && DB_DEFINECOLUMN(u, menu, "Drink", 1, 12, 0, "", 1) &&
             DB_DEFINECOLUMN(u, menu, "Glass", 1, 10, 0, "", 2) &&
             DB_DEFINECOLUMN(u, menu, "Price", 2, 6, 2, "", 3) && DB_DEFINEPK(u, menu, "Drink") &&
             DB_DEFINEFK(u, menu, "Glass", "Glass", DB_FK_NULLS_ALLOWED);
        TableDefHandle shelf = DB_DEFINETABLE(u, c, "Shelf", "shelf.dat", "shelf", 1);
        ok = ok && DB_DEFINECOLUMN(u, shelf, "Code", 1, 4, 0, "", 1) && DB_DEFINEPK(u, shelf, "Code");
        ok = ok && DB_DEFINEDERIVEDTABLE(u, c, "Mixed", "drink NJOIN ingred") != 0;
        Require(ok && DB_WRITECATALOG(u, c) == 1);
        Require(DB_LOADCATALOG(u, "FZ", path.c_str()) == 1);
        SessionRecord& s = *FindSession(u);
        WriteRows(s, "Glass", {{"Highball", "12"}, {"Flute", "6"}});
        WriteRows(s, "Drink", {{"Martini", "Flute", "4.00"}, {"Gin Fizz", "Highball", "3.50"},
                               {"Water", "", "0.50"}});
        WriteRows(s, "Ingred", {{"Gin Fizz", "Gin"}, {"Martini", "Gin"}, {"Ghost", "Rum"}});
        WriteRows(s, "Menu", {{"Water", "", "0.50"}, {"Mojito", "Highball", "4.50"}});
        WriteRows(s, "Shelf", {{"A1"}, {"B2"}});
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
