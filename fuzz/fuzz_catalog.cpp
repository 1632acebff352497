// The system catalog reader on arbitrary bytes: the input becomes a catalog
// file that DB_LOADCATALOG reads (error handling off, so messages only pile
// up and are dropped); a catalog that loads is unloaded again.
#include <vn/vnrdbms.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

using namespace vn::fuzz;

struct Setup {
    std::string hostPath;
    std::string dosPath;
    UserHandle user = 0;

    Setup() {
        hostPath = ScratchFolder("vn_fuzz_catalog") + "/fuzz.sc";
        dosPath = DosPath(hostPath);
        user = QuietSession();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    if (!WriteHostFile(setup.hostPath, data, size)) return 0;

    // The catalog's name is the one the seeds carry.
    if (DB_LOADCATALOG(setup.user, "BAR", setup.dosPath.c_str()))
        Require(DB_UNLOADCATALOG(setup.user, "BAR") == 1);
    DB_CLEARWARNINGS(setup.user);
    return 0;
}
