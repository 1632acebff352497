// Index management and snapshot definitions on arbitrary texts: the input is
// split at NUL bytes into a table name, an index name and a column
// expression (also used as a relational expression). Each run creates the
// index on an open catalog with rows, drops it again by name, defines a
// snapshot of the expression and drops that too, so the catalog comes back
// to its first state after every input. Error handling is off; messages
// pile up and are dropped.
#include <vn/vnrdbms.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

using namespace vn::fuzz;

struct Setup {
    UserHandle user = 0;

    Setup() {
        user = QuietSession();
        OpenNewCatalog(user, "FUZZ", DosPath(ScratchFolder("vn_fuzz_index") + "/fuzz.sc"),
                       {{"Item", "item",
                         {{"Code", DB_CHARACTER, 6, 0, ""},
                          {"Name", DB_CHARACTER, 20, 0, ""},
                          {"Price", DB_NUMERIC, 7, 2, ""},
                          {"Made", DB_DATE, 0, 0, ""},
                          {"Wide", DB_CHARACTER, 255, 0, ""}},
                         "Code"}});
        TableHandle table = DB_OPENTABLE(user, "Item");
        if (table) {
            DB_ADDROW(user, table, "Code = ^A1^, Name = ^Tumbler^, Price = 4.5, Made = ^19930101^");
            DB_ADDROW(user, table, "Code = ^B2^, Name = ^Shaker^, Price = 12");
            DB_CLOSETABLE(user, table);
        }
        DB_CLEARWARNINGS(user);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && fields.size() < 3) {
            fields.emplace_back();
            continue;
        }
        fields.back() += static_cast<char>(data[i]);
    }
    fields.resize(3);
    const std::string& table = fields[0].empty() ? std::string("Item") : fields[0];
    const std::string& index = fields[1];
    const std::string& columns = fields[2];
    const UserHandle user = setup.user;

    DB_CREATEINDEX(user, "FUZZ", table.c_str(), index.c_str(), columns.c_str());
    DB_DROPINDEX(user, "FUZZ", table.c_str(), index.c_str());
    if (DB_CREATESNAPSHOTTABLE(user, "FUZZ", index.c_str(), columns.c_str(), 1))
        DB_DROPTABLE(user, index.c_str());
    DB_CLEARWARNINGS(user);
    return 0;
}
