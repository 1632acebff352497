// The catalog open over a hostile data file: the input becomes the data file
// of the table "Item" of a fixed catalog, whose embedded definition the open
// reads and compares, restructuring the rows when it differs. Error handling
// is off, so messages only pile up and are dropped.
//
// Item: Code Character 6 (Id 1), Name Character 20 (Id 2), Price Numeric 6.2
// (Id 3), Made Date (Id 4), Num AutoKey 4 (Id 5); primary key Code, index
// Name.
#include <unistd.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int SilentBox(HWND, const char*, const char*, UINT) { return IDOK; }

std::string DosPath(const std::string& hostPath) {
    std::string dos = "C:" + hostPath;
    for (char& c : dos)
        if (c == '/') c = '\\';
    return dos;
}

struct Setup {
    std::string folder;
    std::string catalogPath;
    UserHandle user = 0;

    Setup() {
        char pattern[] = "/tmp/vn_fuzz_restructure_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        catalogPath = DosPath(folder + "/shop.sc");
        PlatformSetMessageBoxResponder(&SilentBox);
        user = DB_INIT("Fuzz", 0);
        if (!user) std::abort();
        DB_ENABLEERRORHANDLING(user, 0);
        CatalogHandle catalog = DB_CREATECATALOG(user, "SHOP", catalogPath.c_str());
        TableDefHandle item = DB_DEFINETABLE(user, catalog, "Item", "item.dat", "item", 1);
        bool ok = item != 0;
        ok = ok && DB_DEFINECOLUMN(user, item, "Code", 1, 6, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(user, item, "Name", 1, 20, 0, "none", 2);
        ok = ok && DB_DEFINECOLUMN(user, item, "Price", 2, 6, 2, "0", 3);
        ok = ok && DB_DEFINECOLUMN(user, item, "Made", 3, 0, 0, "", 4);
        ok = ok && DB_DEFINECOLUMN(user, item, "Num", 4, 4, 0, "", 5);
        ok = ok && DB_DEFINEPK(user, item, "Code");
        ok = ok && DB_DEFINEINDEX(user, item, "Name");
        ok = ok && DB_WRITECATALOG(user, catalog);
        if (!ok) std::abort();
    }

    // Every file but the catalog goes, so that each input meets the same
    // folder.
    void Clear() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            if (entry.path().filename() != "shop.sc") std::filesystem::remove(entry.path(), ignored);
    }
};

const Setup& TheSetup() {
    static const Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Setup& setup = TheSetup();
    setup.Clear();
    FILE* file = std::fopen((setup.folder + "/item.dat").c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    if (!DB_LOADCATALOG(setup.user, "SHOP", setup.catalogPath.c_str())) std::abort();
    DB_OPENCATALOG(setup.user, "SHOP");
    if (!DB_UNLOADCATALOG(setup.user, "SHOP")) std::abort();
    DB_CLEARWARNINGS(setup.user);
    return 0;
}
