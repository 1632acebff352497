// The registry of the modules' resource tables, the lookup of resources by
// type and name, the raw resource calls (FindResource, LoadResource ...),
// string tables, and the templates parsed from menu and dialog texts.
//
// Invariants:
//  1. Each instance has at most one table; registering again replaces it
//     and drops everything parsed from the old one (cached templates,
//     strings, HRSRC handles, which then find nothing).
//  2. A template is parsed at its first use and kept; a text that does not
//     parse is reported once and finds nothing.
#include "resources/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace resources {

namespace {

// What is kept for one instance. The caller's table is pointed to, not copied, and the maps are
// keyed by the addresses of its entries, so the table has to stay in place while it is registered.
// Erasing this struct drops the cached templates, strings and failures together.
struct ModuleResources {
    const PLATFORMRESOURCE* table = nullptr;
    // Tells one registration from the next under the same instance. The picture cache has it in
    // its key, so an icon loaded from an earlier table is not taken for one of a new table whose
    // entries lie at the same addresses.
    unsigned serial = 0;
    // A null pointer kept here marks a text that did not parse, so later lookups fail without
    // parsing it again.
    std::map<const PLATFORMRESOURCE*, std::shared_ptr<const res::MenuTemplate>> menus;
    std::map<const PLATFORMRESOURCE*, std::shared_ptr<const res::DialogTemplate>> dialogs;
    std::map<const PLATFORMRESOURCE*, bool> failed;  // reported once
    bool stringsRead = false;
    std::unordered_map<uint16_t, std::string> strings;
};

struct FoundResource {
    HINSTANCE instance = 0;
    const PLATFORMRESOURCE* entry = nullptr;
};

constexpr HRSRC kFirstResourceHandle = 0x0100;
// The last handle is 0x0100 + 0xFE00 - 1 = 0xFEFF, which still fits in 16 bits; 0 stays free to
// mean "not found".
constexpr size_t kMaxResourceHandles = 0xFE00;

struct Registry {
    std::map<HINSTANCE, ModuleResources> modules;
    // Counted up before it is used, so the first table gets 1 and TableSerial can give 0 for an
    // instance without a table.
    unsigned serials = 0;
    // A handle is an index into this list, so entries are appended and not removed: taking one out
    // would shift the later handles to other resources.
    std::vector<FoundResource> found;  // HRSRC kFirstResourceHandle + i
};

Registry& registry() {
    static Registry* instance = new Registry();  // used until exit
    return *instance;
}

ModuleResources* FindModule(HINSTANCE instance) {
    auto it = registry().modules.find(instance);
    return it == registry().modules.end() || !it->second.table ? nullptr : &it->second;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The number a name stands for: MAKEINTRESOURCE(n) or "#n"; -1 for a text.
long NumberOf(LPCSTR name) {
    // This test has to come first, because a MAKEINTRESOURCE value is a number in a pointer's
    // place and must not be read as text.
    if (IS_INTRESOURCE(name)) return static_cast<long>(reinterpret_cast<uintptr_t>(name));
    if (name[0] != '#' || name[1] == '\0') return -1;
    long n = 0;
    for (const char* p = name + 1; *p; ++p) {
        // The bound is tested before the multiplication, so n stays at or below 65535 * 10 + 9 =
        // 655359 and cannot overflow a long. "#65536" leaves the loop as 65536 and is turned down
        // by the last test.
        if (*p < '0' || *p > '9' || n > 65535) return -1;
        n = n * 10 + (*p - '0');
    }
    return n <= 65535 ? n : -1;
}

std::string_view TextOf(const PLATFORMRESOURCE& e) {
    if (!e.data) return {};
    const char* text = static_cast<const char*>(e.data);
    // The text ends at its first NUL or at the entry's size, whichever comes first, so data
    // without a NUL is not read past its end.
    return std::string_view(text, strnlen(text, e.size));
}

std::string EntryLabel(const PLATFORMRESOURCE& e) {
    long n = NumberOf(e.name);
    return n >= 0 ? "#" + std::to_string(n) : std::string(e.name ? e.name : "");
}

void ReportOnce(ModuleResources& m, const PLATFORMRESOURCE* e, const char* kind,
                const std::string& error) {
    if (m.failed[e]) return;
    m.failed[e] = true;
    std::string line = std::string("resource ") + kind + " \"" + EntryLabel(*e) + "\": " + error + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Parses the text of one statement of the wanted kind.
bool ParseOne(std::string_view text, res::StatementKind kind, res::Script* script,
              std::string* error) {
    // The table entry carries the name already, so the text may begin with MENU or DIALOG itself.
    // Statements that would name a file are refused.
    res::ParseOptions options;
    options.allowUnnamed = true;
    options.allowFiles = false;
    if (!res::ParseScript(text, options, script, error)) return false;
    // Exactly one statement of the wanted kind means that its list in the script has one element,
    // which is why the callers take index 0 without a test.
    if (script->statements.size() != 1 || script->statements[0].kind != kind) {
        *error = "the text must hold exactly one statement of its kind";
        return false;
    }
    return true;
}

void ReadStrings(ModuleResources& m) {
    // Set before the loop, so that the tables are read once even if some of them do not parse.
    m.stringsRead = true;
    for (const PLATFORMRESOURCE* e = m.table; e->type; ++e) {
        if (!NamesMatch(e->type, RT_STRING)) continue;
        res::Script script;
        std::string error;
        if (!ParseOne(TextOf(*e), res::StatementKind::kStringTable, &script, &error)) {
            ReportOnce(m, e, "STRINGTABLE", error);
            continue;
        }
        // The tables are merged in the order of the entries, so an id given by two of them keeps
        // the text of the later one.
        for (res::StringEntry& s : script.stringTables[0]) m.strings[s.id] = std::move(s.text);
    }
}

const FoundResource* FindFound(HRSRC handle) {
    Registry& r = registry();
    if (handle < kFirstResourceHandle) return nullptr;
    size_t i = handle - kFirstResourceHandle;
    if (i >= r.found.size()) return nullptr;
    const FoundResource& f = r.found[i];
    // A handle into a table that was replaced finds nothing.
    ModuleResources* m = FindModule(f.instance);
    if (!m) return nullptr;
    // The stored pointer is compared but not followed until it turns up in the current table,
    // since the table it came from may be gone.
    for (const PLATFORMRESOURCE* e = m->table; e->type; ++e) {
        if (e == f.entry) return &f;
    }
    return nullptr;
}

}  // namespace

bool NamesMatch(LPCSTR a, LPCSTR b) {
    if (!a || !b) return false;
    long na = NumberOf(a), nb = NumberOf(b);
    // A number on one side is enough to decide: "#100" matches MAKEINTRESOURCE(100), but the plain
    // text "100" gives -1 and does not.
    if (na >= 0 || nb >= 0) return na == nb;
    for (; *a && *b; ++a, ++b) {
        if (Upper(*a) != Upper(*b)) return false;
    }
    // At least one of the texts has ended here. They match if both have, so "MAIN" does not match
    // "MAINMENU".
    return *a == *b;
}

unsigned TableSerial(HINSTANCE instance) {
    ModuleResources* m = FindModule(instance);
    return m ? m->serial : 0;
}

const PLATFORMRESOURCE* FindEntry(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    ModuleResources* m = FindModule(instance);
    if (!m || !name || !type) return nullptr;
    for (const PLATFORMRESOURCE* e = m->table; e->type; ++e) {
        if (NamesMatch(e->type, type) && NamesMatch(e->name, name)) return e;
    }
    return nullptr;
}

bool ParseMenuText(std::string_view text, res::MenuTemplate* out, std::string* error) {
    res::Script script;
    if (!ParseOne(text, res::StatementKind::kMenu, &script, error)) return false;
    *out = std::move(script.menus[0]);
    return true;
}

std::shared_ptr<const res::MenuTemplate> FindMenuTemplate(HINSTANCE instance, LPCSTR name) {
    const PLATFORMRESOURCE* e = FindEntry(instance, name, RT_MENU);
    if (!e) return nullptr;
    // FindEntry has just found an entry for this instance, so FindModule cannot give null here.
    ModuleResources& m = *FindModule(instance);
    auto it = m.menus.find(e);
    if (it != m.menus.end()) return it->second;
    auto menu = std::make_shared<res::MenuTemplate>();
    std::string error;
    if (!ParseMenuText(TextOf(*e), menu.get(), &error)) {
        ReportOnce(m, e, "MENU", error);
        m.menus[e] = nullptr;
        return nullptr;
    }
    // Callers share ownership of the template, so one they hold stays valid after the table is
    // replaced.
    m.menus[e] = menu;
    return menu;
}

std::shared_ptr<const res::DialogTemplate> FindDialogTemplate(HINSTANCE instance, LPCSTR name) {
    const PLATFORMRESOURCE* e = FindEntry(instance, name, RT_DIALOG);
    if (!e) return nullptr;
    ModuleResources& m = *FindModule(instance);
    auto it = m.dialogs.find(e);
    if (it != m.dialogs.end()) return it->second;
    res::Script script;
    std::string error;
    if (!ParseOne(TextOf(*e), res::StatementKind::kDialog, &script, &error)) {
        ReportOnce(m, e, "DIALOG", error);
        m.dialogs[e] = nullptr;
        return nullptr;
    }
    auto dialog = std::make_shared<const res::DialogTemplate>(std::move(script.dialogs[0]));
    m.dialogs[e] = dialog;
    return dialog;
}

}  // namespace resources

using namespace resources;

extern "C" {

BOOL PlatformRegisterResources(HINSTANCE instance, const PLATFORMRESOURCE* table) {
    if (instance == 0) return FALSE;
    Registry& r = registry();
    // Erased even when a new table follows, so that nothing parsed from the old one survives. With
    // a null table this is all that happens, which unregisters the instance.
    r.modules.erase(instance);
    if (table) {
        ModuleResources& m = r.modules[instance];
        m.table = table;
        m.serial = ++r.serials;
    }
    return TRUE;
}

HINSTANCE PlatformRegisterModuleResources(LPCSTR moduleName, const PLATFORMRESOURCE* table) {
    if (!moduleName || !*moduleName) return 0;
    // A module registered already keeps its exports; loading it counts it
    // as loaded (it is part of the program), so that GetModuleHandle finds
    // it.
    HINSTANCE instance = LoadLibrary(moduleName);
    // LoadLibrary results below 32 are error codes, not handles. A name it does not know is
    // registered as a module without exports and then loaded again.
    if (instance < 32) {
        static const PLATFORMEXPORT kNoExports[] = {{nullptr, nullptr}};
        if (!PlatformRegisterModule(moduleName, kNoExports)) return 0;
        instance = LoadLibrary(moduleName);
        if (instance < 32) return 0;
    }
    PlatformRegisterResources(instance, table);
    return instance;
}

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    const PLATFORMRESOURCE* e = FindEntry(instance, name, type);
    if (!e) return 0;
    Registry& r = registry();
    for (size_t i = 0; i < r.found.size(); ++i) {
        // The same entry gives the same handle at each call, so repeated lookups do not use up the
        // handle range.
        if (r.found[i].instance == instance && r.found[i].entry == e)
            return static_cast<HRSRC>(kFirstResourceHandle + i);
    }
    if (r.found.size() >= kMaxResourceHandles) return 0;
    r.found.push_back(FoundResource{instance, e});
    return static_cast<HRSRC>(kFirstResourceHandle + r.found.size() - 1);
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
    const FoundResource* f = FindFound(resource);
    // Instance 0 is accepted for a resource of any module; another value has to be the one the
    // handle was found with.
    if (!f || (instance != 0 && instance != f->instance)) return 0;
    const PLATFORMRESOURCE& e = *f->entry;
    DWORD size = e.data ? e.size : 0;
    // Texts get a NUL after them, so that LoadMenuIndirect can take them.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
    if (!block) return 0;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    if (size) std::memcpy(p, e.data, size);
    GlobalUnlock(block);
    return block;
}

void* LockResource(HGLOBAL resource) { return GlobalLock(resource); }

// GlobalFree gives 0 when the block was freed, so FALSE means success here.
BOOL FreeResource(HGLOBAL resource) { return GlobalFree(resource) == 0 ? FALSE : TRUE; }

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
    const FoundResource* f = FindFound(resource);
    if (!f || (instance != 0 && instance != f->instance)) return 0;
    // The size as registered, without the NUL that LoadResource adds.
    return f->entry->data ? f->entry->size : 0;
}

int16_t LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    // Emptied before the lookups, so that the caller has a valid empty text when the module or the
    // id is not found.
    buffer[0] = '\0';
    ModuleResources* m = FindModule(instance);
    if (!m) return 0;
    if (!m->stringsRead) ReadStrings(*m);
    auto it = m->strings.find(static_cast<uint16_t>(id));
    if (it == m->strings.end()) return 0;
    // One byte is held back for the NUL: with size 5 and a string of 10 bytes, n is 4 and
    // buffer[4] ends the text. As size is at most 32767, n fits the result.
    size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

}  // extern "C"
