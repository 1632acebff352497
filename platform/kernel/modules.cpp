// Modules: the registry of modules built into the program.
//
// LoadLibrary never reaches outside the program: it finds a registered module
// by name and counts a reference. A name matches without regard to case,
// with or without a path and with or without the extension .DLL, .DRV or
// .EXE ("c:\windows\system\MMSYSTEM.dll" finds "MMSYSTEM"). Each module has
// one handle, 32 or more, for as long as the program runs; results below 32
// are errors, as in Windows 3.1.
#include <win/kernel.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr HINSTANCE kFirstModuleHandle = 0x2000;
constexpr size_t kMaxModules = 4096;
constexpr HINSTANCE kFileNotFound = 2;

struct Module {
    std::string key;       // normalized name
    std::string fileName;  // as registered
    const PLATFORMEXPORT* exports = nullptr;
    uint32_t references = 0;
};

std::vector<Module>& Modules() {
    static std::vector<Module>* modules = new std::vector<Module>();  // used until exit
    return *modules;
}

// The part after the last "\", "/" or ":", upper case, without .DLL, .DRV or
// .EXE.
std::string ModuleKey(const char* name) {
    std::string key;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            key.clear();
        } else {
            key += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
        }
    }
    if (key.size() > 4) {
        std::string_view extension = std::string_view(key).substr(key.size() - 4);
        if (extension == ".DLL" || extension == ".DRV" || extension == ".EXE") key.resize(key.size() - 4);
    }
    return key;
}

Module* FindByName(const char* name) {
    if (!name || !*name) return nullptr;
    const std::string key = ModuleKey(name);
    for (Module& m : Modules()) {
        if (m.key == key) return &m;
    }
    return nullptr;
}

Module* FindByHandle(HINSTANCE handle) {
    std::vector<Module>& modules = Modules();
    if (handle < kFirstModuleHandle || handle - kFirstModuleHandle >= static_cast<int>(modules.size())) return nullptr;
    return &modules[handle - kFirstModuleHandle];
}

HINSTANCE HandleOf(const Module* m) {
    return static_cast<HINSTANCE>(kFirstModuleHandle + (m - Modules().data()));
}

}  // namespace

extern "C" {

BOOL PlatformRegisterModule(LPCSTR name, const PLATFORMEXPORT* exports) {
    if (!name || !*name) return FALSE;
    const std::string key = ModuleKey(name);
    if (key.empty()) return FALSE;
    // Registering again replaces the exports; the handle stays.
    if (Module* m = FindByName(name)) {
        m->exports = exports;
        return TRUE;
    }
    std::vector<Module>& modules = Modules();
    if (modules.size() >= kMaxModules) return FALSE;
    modules.push_back(Module{key, name, exports, 0});
    return TRUE;
}

HINSTANCE LoadLibrary(LPCSTR name) {
    Module* m = FindByName(name);
    if (!m) return kFileNotFound;
    if (m->references < UINT32_MAX) ++m->references;
    return HandleOf(m);
}

void FreeLibrary(HINSTANCE module) {
    Module* m = FindByHandle(module);
    if (m && m->references > 0) --m->references;
}

// Names only: an ordinal (a "name" below 0x10000, as MAKEINTRESOURCE makes
// it) finds nothing, since built-in exports carry no ordinals.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name) {
    Module* m = FindByHandle(module);
    if (!m || m->references == 0 || !m->exports) return 0;
    // An ordinal (MAKEINTRESOURCE(n)) names the export registered as "#n".
    std::string ordinalName;
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
        ordinalName = "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
        name = ordinalName.c_str();
    }
    for (const PLATFORMEXPORT* e = m->exports; e->name; ++e) {
        if (std::strcmp(e->name, name) == 0) return PlatformProcId(e->proc);
    }
    return 0;
}

HMODULE GetModuleHandle(LPCSTR name) {
    Module* m = FindByName(name);
    return m && m->references > 0 ? HandleOf(m) : 0;
}

int16_t GetModuleFileName(HINSTANCE module, LPSTR buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    Module* m = FindByHandle(module);
    if (!m) return 0;
    const size_t n = std::min(m->fileName.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, m->fileName.data(), n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

}  // extern "C"
