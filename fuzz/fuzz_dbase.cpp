// Arbitrary bytes as a dBASE III file: the header decoder on the bytes
// themselves, the reader over every record of the file, and the import into
// a small table (inside a transaction that is rolled back). It must not
// crash, read out of bounds or loop without end.
#include <stdlib.h>
#include <vn/vnrdbms.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/transfer/dbase_file.h"

namespace {

namespace fs = std::filesystem;
using namespace vn::engine;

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
        std::string pattern = (fs::temp_directory_path() / "vn_fuzz_dbase_XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        const std::string folder = fs::canonical(pattern).string();
        input = folder + "/in.dbf";
        user = DB_INIT("FUZZ", 0);
        if (!user) abort();
        DB_ENABLEERRORHANDLING(user, 0);
        const std::string catalogPath = Dos(folder + "/fuzz.sc");
        CatalogHandle catalog = DB_CREATECATALOG(user, "FUZZ", catalogPath.c_str());
        TableDefHandle t = DB_DEFINETABLE(user, catalog, "Stock", "stock.dat", "stock", 1);
        bool ok = t && DB_DEFINECOLUMN(user, t, "Name", 1, 8, 0, "", 1) &&
                  DB_DEFINECOLUMN(user, t, "Qty", 2, 5, 1, "", 2) &&
                  DB_DEFINECOLUMN(user, t, "Made", 3, 0, 0, "", 3) &&
                  DB_DEFINEPK(user, t, "Name") && DB_WRITECATALOG(user, catalog) &&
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
    DbaseHeader header;
    DecodeDbaseHeader({data, size}, header);
    {
        std::ofstream out(setting.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string file = Dos(setting.input);
    DbaseReader reader;
    if (reader.Open(file) == DbaseReader::OpenResult::Opened) {
        DbaseRecord record;
        std::size_t records = 0;
        volatile std::size_t sum = 0;
        while (reader.Next(record) == DbaseReader::RecordRead::Record) {
            if (++records > size) abort();  // every record takes at least one byte
            for (const DbaseField& field : reader.Header().fields)
                sum = sum + record.FieldText(field).size();
        }
        reader.Close();
    }
    if (!DB_BEGINWORK(setting.user)) abort();
    DB_IMPORTDBASE(setting.user, setting.table, file.c_str());
    DB_ROLLBACKWORK(setting.user);
    DB_CLEARWARNINGS(setting.user);
    return 0;
}
