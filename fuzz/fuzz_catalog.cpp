// The system catalog reader on arbitrary bytes: the input becomes a catalog
// file that DB_LOADCATALOG reads (error handling off, so messages only pile
// up and are dropped); a catalog that loads is unloaded again.
#include <unistd.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int SilentBox(HWND, const char*, const char*, UINT) { return IDOK; }

struct Setup {
    std::string hostPath;
    std::string dosPath;
    UserHandle user = 0;

    Setup() {
        char folder[] = "/tmp/vn_fuzz_catalog_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        hostPath = std::string(folder) + "/fuzz.sc";
        dosPath = "C:" + hostPath;
        for (char& c : dosPath)
            if (c == '/') c = '\\';
        PlatformSetMessageBoxResponder(&SilentBox);
        user = DB_INIT("Fuzz", 0);
        if (!user) std::abort();
        DB_ENABLEERRORHANDLING(user, 0);
    }
};

const Setup& TheSetup() {
    static const Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Setup& setup = TheSetup();
    FILE* file = std::fopen(setup.hostPath.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    // The catalog's name is the one the seeds carry.
    if (DB_LOADCATALOG(setup.user, "BAR", setup.dosPath.c_str()))
        if (!DB_UNLOADCATALOG(setup.user, "BAR")) std::abort();
    DB_CLEARWARNINGS(setup.user);
    return 0;
}
