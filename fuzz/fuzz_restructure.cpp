// The catalog open over a hostile data file: the input becomes the data file
// of the table "Item" of a fixed catalog, whose embedded definition the open
// reads and compares, restructuring the rows when it differs. Error handling
// is off, so messages only pile up and are dropped.
//
// Item: Code Character 6 (Id 1), Name Character 20 (Id 2), Price Numeric 6.2
// (Id 3), Made Date (Id 4), Num AutoKey 4 (Id 5); primary key Code, index
// Name.
#include <vn/vnrdbms.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

using namespace vn::fuzz;

struct Setup {
    std::string folder;
    std::string catalogPath;
    UserHandle user = 0;

    Setup() {
        folder = ScratchFolder("vn_fuzz_restructure");
        catalogPath = DosPath(folder + "/shop.sc");
        user = QuietSession();
        const CatalogHandle catalog =
            DefineCatalog(user, "SHOP", catalogPath,
                          {{"Item", "item",
                            {{"Code", DB_CHARACTER, 6, 0, ""},
                             {"Name", DB_CHARACTER, 20, 0, "none"},
                             {"Price", DB_NUMERIC, 6, 2, "0"},
                             {"Made", DB_DATE, 0, 0, ""},
                             {"Num", DB_AUTOKEY, 4, 0, ""}},
                            "Code", {}, {"Name"}}});
        Require(DB_WRITECATALOG(user, catalog) == 1);
    }

    // Every file but the catalog goes, so that each input meets the same
    // folder.
    void Clear() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            if (entry.path().filename() != "shop.sc") std::filesystem::remove(entry.path(), ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    setup.Clear();
    if (!WriteHostFile(setup.folder + "/item.dat", data, size)) return 0;

    Require(DB_LOADCATALOG(setup.user, "SHOP", setup.catalogPath.c_str()) == 1);
    DB_OPENCATALOG(setup.user, "SHOP");
    Require(DB_UNLOADCATALOG(setup.user, "SHOP") == 1);
    DB_CLEARWARNINGS(setup.user);
    return 0;
}
