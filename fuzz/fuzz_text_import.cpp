// Arbitrary bytes as a text file imported into a small table with a primary
// key and an index; the first byte picks the form (fixed width, comma,
// semicolon or the second byte as the delimiter). Every import runs inside a
// transaction that is rolled back, so the table stays small. It must not
// crash, and the table must read back afterwards.
#include <stdlib.h>
#include <vn/vnrdbms.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Dos(const std::string& host) {
    std::string dos = host;
    for (char& c : dos)
        if (c == '/') c = '\\';
    return "C:" + dos;
}

struct Setting {
    UserHandle user = 0;
    TableHandle table = 0;
    std::string input;

    Setting() {
        std::string pattern = (fs::temp_directory_path() / "vn_fuzz_text_XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        const std::string folder = fs::canonical(pattern).string();
        input = folder + "/in.txt";
        user = DB_INIT("FUZZ", 0);
        if (!user) abort();
        DB_ENABLEERRORHANDLING(user, 0);
        const std::string catalogPath = Dos(folder + "/fuzz.sc");
        CatalogHandle catalog = DB_CREATECATALOG(user, "FUZZ", catalogPath.c_str());
        TableDefHandle t = DB_DEFINETABLE(user, catalog, "Stock", "stock.dat", "stock", 1);
        bool ok = t && DB_DEFINECOLUMN(user, t, "Name", 1, 8, 0, "", 1) &&
                  DB_DEFINECOLUMN(user, t, "Qty", 2, 5, 1, "", 2) &&
                  DB_DEFINECOLUMN(user, t, "Made", 3, 0, 0, "", 3) &&
                  DB_DEFINECOLUMN(user, t, "Note", 1, 6, 0, "n/a", 4) &&
                  DB_DEFINEPK(user, t, "Name") && DB_DEFINEINDEX(user, t, "Qty") &&
                  DB_WRITECATALOG(user, catalog) &&
                  DB_LOADCATALOG(user, "FUZZ", catalogPath.c_str()) &&
                  DB_OPENCATALOG(user, "FUZZ");
        if (!ok) abort();
        table = DB_OPENTABLE(user, "Stock");
        if (!table) abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setting setting;
    if (size < 2) return 0;
    {
        std::ofstream out(setting.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    }
    const std::string file = Dos(setting.input);
    if (!DB_BEGINWORK(setting.user)) abort();
    switch (data[0] % 4) {
    case 0:
        DB_IMPORTASCII(setting.user, setting.table, file.c_str());
        break;
    case 1:
        DB_IMPORTASCIIDELIMITED(setting.user, setting.table, ',', file.c_str());
        break;
    case 2:
        DB_IMPORTASCIIDELIMITED(setting.user, setting.table, ';', file.c_str());
        break;
    default:
        DB_IMPORTASCIIDELIMITED(setting.user, setting.table, data[1], file.c_str());
        break;
    }
    uint8_t found = 0;
    char text[256];
    for (DB_GETFIRSTROW(setting.user, setting.table, &found); found;
         DB_GETNEXTROW(setting.user, setting.table, &found))
        for (int16_t c = 1; c <= 4; ++c) DB_GETTEXT_POS(setting.user, setting.table, c, text);
    DB_ROLLBACKWORK(setting.user);
    DB_CLEARWARNINGS(setting.user);
    return 0;
}
