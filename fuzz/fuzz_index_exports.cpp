// Index management and snapshot definitions on arbitrary texts: the input is
// split at NUL bytes into a table name, an index name and a column
// expression (also used as a relational expression). Each run creates the
// index on an open catalog with rows, drops it again by name, defines a
// snapshot of the expression and drops that too, so the catalog comes back
// to its first state after every input. Error handling is off; messages
// pile up and are dropped.
#include <unistd.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int SilentBox(HWND, const char*, const char*, UINT) { return IDOK; }

struct Setup {
    UserHandle user = 0;

    Setup() {
        char folder[] = "/tmp/vn_fuzz_index_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        std::string dos = "C:" + std::string(folder) + "/fuzz.sc";
        for (char& c : dos)
            if (c == '/') c = '\\';
        PlatformSetMessageBoxResponder(&SilentBox);
        user = DB_INIT("Fuzz", 0);
        if (!user) std::abort();
        DB_ENABLEERRORHANDLING(user, 0);
        CatalogHandle catalog = DB_CREATECATALOG(user, "FUZZ", dos.c_str());
        TableDefHandle item = DB_DEFINETABLE(user, catalog, "Item", "item.dat", "item", 1);
        bool ok = item != 0;
        ok = ok && DB_DEFINECOLUMN(user, item, "Code", 1, 6, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(user, item, "Name", 1, 20, 0, "", 2);
        ok = ok && DB_DEFINECOLUMN(user, item, "Price", 2, 7, 2, "", 3);
        ok = ok && DB_DEFINECOLUMN(user, item, "Made", 3, 0, 0, "", 4);
        ok = ok && DB_DEFINECOLUMN(user, item, "Wide", 1, 255, 0, "", 5);
        ok = ok && DB_DEFINEPK(user, item, "Code");
        ok = ok && DB_WRITECATALOG(user, catalog);
        ok = ok && DB_LOADCATALOG(user, "FUZZ", dos.c_str());
        ok = ok && DB_OPENCATALOG(user, "FUZZ");
        if (!ok) std::abort();
        TableHandle table = DB_OPENTABLE(user, "Item");
        if (table) {
            DB_ADDROW(user, table, "Code = ^A1^, Name = ^Tumbler^, Price = 4.5, Made = ^19930101^");
            DB_ADDROW(user, table, "Code = ^B2^, Name = ^Shaker^, Price = 12");
            DB_CLOSETABLE(user, table);
        }
        DB_CLEARWARNINGS(user);
    }
};

const Setup& TheSetup() {
    static const Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Setup& setup = TheSetup();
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
