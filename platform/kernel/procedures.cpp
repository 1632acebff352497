// The procedure registry: 32-bit ids for C functions, so that procedures can
// be kept where Windows keeps 32 bits (window longs, procedure instances).
#include <win/kernel.h>

#include <unordered_map>

namespace {

struct Registry {
    std::unordered_map<PlatformProc, FARPROC> ids;
    std::unordered_map<FARPROC, PlatformProc> procs;
    std::unordered_map<FARPROC, bool> isInstance;
    FARPROC next = 0x00010001;  // never 0, and unlike any 16-bit value

    FARPROC issue(PlatformProc p, bool instance) {
        FARPROC id = next++;
        procs[id] = p;
        if (instance) isInstance[id] = true;
        return id;
    }
};

Registry& registry() {
    static Registry* instance = new Registry();
    return *instance;
}

}  // namespace

extern "C" {

FARPROC PlatformProcId(PlatformProc proc) {
    if (!proc) return 0;
    Registry& r = registry();
    auto it = r.ids.find(proc);
    if (it != r.ids.end()) return it->second;
    FARPROC id = r.issue(proc, false);
    r.ids[proc] = id;
    return id;
}

PlatformProc PlatformProcPointer(FARPROC proc) {
    Registry& r = registry();
    auto it = r.procs.find(proc);
    return it == r.procs.end() ? nullptr : it->second;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    PlatformProc p = PlatformProcPointer(proc);
    return p ? registry().issue(p, true) : 0;
}

void FreeProcInstance(FARPROC proc) {
    Registry& r = registry();
    if (r.isInstance.erase(proc)) r.procs.erase(proc);
}

UINT SetHandleCount(UINT count) {
    // Host descriptors are not limited the way DOS handles were.
    return count;
}

}  // extern "C"
