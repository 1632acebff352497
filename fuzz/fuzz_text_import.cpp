// Arbitrary bytes as a text file imported into a small table with a primary
// key and an index; the first byte picks the form (fixed width, comma,
// semicolon or the second byte as the delimiter). Every import runs inside a
// transaction that is rolled back, so the table stays small. It must not
// crash, and the table must read back afterwards.
#include <vn/vnrdbms.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

using namespace vn::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ImportTarget setting("vn_fuzz_text", "in.txt",
                                      {"Stock", "stock",
                                       {{"Name", DB_CHARACTER, 8, 0, ""},
                                        {"Qty", DB_NUMERIC, 5, 1, ""},
                                        {"Made", DB_DATE, 0, 0, ""},
                                        {"Note", DB_CHARACTER, 6, 0, "n/a"}},
                                       "Name", {}, {"Qty"}});
    if (size < 2) return 0;
    if (!WriteHostFile(setting.input, data + 2, size - 2)) return 0;
    const std::string file = DosPath(setting.input);
    Require(DB_BEGINWORK(setting.user) == 1);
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
