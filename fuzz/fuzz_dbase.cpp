// Arbitrary bytes as a dBASE III file: the header decoder on the bytes
// themselves, the reader over every record of the file, and the import into
// a small table (inside a transaction that is rolled back). It must not
// crash, read out of bounds or loop without end.
#include <vn/vnrdbms.h>

#include <cstdint>
#include <string>

#include "engine/transfer/dbase_file.h"
#include "fuzz/fuzz_support.h"

using namespace vn::engine;
using namespace vn::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ImportTarget setting("vn_fuzz_dbase", "in.dbf",
                                      {"Stock", "stock",
                                       {{"Name", DB_CHARACTER, 8, 0, ""},
                                        {"Qty", DB_NUMERIC, 5, 1, ""},
                                        {"Made", DB_DATE, 0, 0, ""}},
                                       "Name"});
    DbaseHeader header;
    DecodeDbaseHeader({data, size}, header);
    if (!WriteHostFile(setting.input, data, size)) return 0;
    const std::string file = DosPath(setting.input);
    DbaseReader reader;
    if (reader.Open(file) == DbaseReader::OpenResult::Opened) {
        DbaseRecord record;
        std::size_t records = 0;
        volatile std::size_t sum = 0;
        while (reader.Next(record) == DbaseReader::RecordRead::Record) {
            Require(++records <= size);  // every record takes at least one byte
            for (const DbaseField& field : reader.Header().fields)
                sum = sum + record.FieldText(field).size();
        }
        reader.Close();
    }
    Require(DB_BEGINWORK(setting.user) == 1);
    DB_IMPORTDBASE(setting.user, setting.table, file.c_str());
    DB_ROLLBACKWORK(setting.user);
    DB_CLEARWARNINGS(setting.user);
    return 0;
}
