// Window classes: registration, lookup and the class words and longs.
//
// A class name is compared without regard to case. Each name has one atom
// for the life of the program (0xC000 and up, as string atoms are). An
// instance may register a name once; global classes (CS_GLOBALCLASS, and
// the platform's own control classes) are found by every instance after its
// own local classes.
#include "user/user_internal.h"

#include <cstring>
#include <list>
#include <map>

namespace wm {

namespace {

constexpr unsigned kFirstAtom = 0xC000;
constexpr unsigned kLastAtom = 0xFFFF;
constexpr size_t kMaxClassName = 255;

struct ClassTable {
    std::list<ClassRecord> classes;          // stable addresses for windows
    std::map<std::string, ATOM> atomByName;  // keyed by the upper-cased name
    std::vector<std::string> nameByAtom;     // index atom - kFirstAtom
};

ClassTable& classes() {
    static ClassTable* instance = new ClassTable();  // used until exit
    return *instance;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperName(const char* name) {
    std::string s(name);
    for (char& c : s) c = UpperAscii(c);
    return s;
}

// The atom of a name, made on first use; 0 when the atom table is full.
ATOM AtomFor(const std::string& name) {
    ClassTable& t = classes();
    std::string key = UpperName(name.c_str());
    auto it = t.atomByName.find(key);
    if (it != t.atomByName.end()) return it->second;
    if (kFirstAtom + t.nameByAtom.size() > kLastAtom) return 0;
    ATOM atom = static_cast<ATOM>(kFirstAtom + t.nameByAtom.size());
    t.nameByAtom.push_back(name);
    t.atomByName.emplace(std::move(key), atom);
    return atom;
}

// The name a class argument stands for: a text, or MAKEINTATOM(atom) of a
// registered name. Empty when it names nothing.
std::string ClassNameArgument(LPCSTR name) {
    if (name == nullptr) return {};
    if (IS_INTRESOURCE(name)) {
        auto atom = static_cast<unsigned>(reinterpret_cast<uintptr_t>(name));
        const ClassTable& t = classes();
        if (atom < kFirstAtom || atom - kFirstAtom >= t.nameByAtom.size()) return {};
        return t.nameByAtom[atom - kFirstAtom];
    }
    return std::string(name, strnlen(name, kMaxClassName + 1));
}

enum class Scope { kLocal, kGlobal, kAnyModule };

ClassRecord* FindClass(const std::string& name, HINSTANCE instance, Scope scope) {
    for (ClassRecord& c : classes().classes) {
        if (!NamesEqual(c.name, name.c_str())) continue;
        switch (scope) {
            case Scope::kLocal:
                if (!c.global && c.instance == instance) return &c;
                break;
            case Scope::kGlobal:
                if (c.global) return &c;
                break;
            case Scope::kAnyModule:
                return &c;
        }
    }
    return nullptr;
}

// The class GetClassInfo and registration see: the instance's own, then a
// global one.
ClassRecord* FindVisibleClass(const std::string& name, HINSTANCE instance) {
    ClassRecord* c = FindClass(name, instance, Scope::kLocal);
    return c ? c : FindClass(name, instance, Scope::kGlobal);
}

ATOM AddClass(const WNDCLASS& wc, bool system) {
    if (wc.lpfnWndProc == nullptr || wc.lpszClassName == nullptr) return 0;
    if (IS_INTRESOURCE(wc.lpszClassName)) return 0;
    size_t length = strnlen(wc.lpszClassName, kMaxClassName + 1);
    if (length == 0 || length > kMaxClassName) return 0;
    if (wc.cbClsExtra < 0 || wc.cbWndExtra < 0) return 0;
    std::string name(wc.lpszClassName, length);
    bool global = system || (wc.style & CS_GLOBALCLASS);
    // A local class may shadow another module's global one; two classes of
    // one instance, or two global classes, may not share a name.
    for (const ClassRecord& c : classes().classes) {
        if (!NamesEqual(c.name, name.c_str())) continue;
        if (c.instance == wc.hInstance || (c.global && global)) return 0;
    }
    ATOM atom = AtomFor(name);
    if (atom == 0) return 0;

    ClassRecord record;
    record.atom = atom;
    record.name = std::move(name);
    record.style = wc.style;
    record.proc = ProcId(wc.lpfnWndProc);
    record.clsExtraBytes = wc.cbClsExtra;
    record.wndExtraBytes = wc.cbWndExtra;
    record.instance = wc.hInstance;
    record.icon = wc.hIcon;
    record.cursor = wc.hCursor;
    record.background = wc.hbrBackground;
    if (wc.lpszMenuName != nullptr) {
        if (IS_INTRESOURCE(wc.lpszMenuName))
            record.menuId = static_cast<WORD>(reinterpret_cast<uintptr_t>(wc.lpszMenuName));
        else
            record.menuName.assign(wc.lpszMenuName, strnlen(wc.lpszMenuName, kMaxClassName));
    }
    record.global = global;
    record.system = system;
    record.extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    classes().classes.push_back(std::move(record));
    return atom;
}

// Reads and writes of the class extra bytes: `size` bytes at a non-negative
// offset that lies wholly inside cbClsExtra.
bool ExtraRange(const ClassRecord& c, int16_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) + size <= c.extra.size();
}

ClassRecord* ClassOf(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w ? w->windowClass : nullptr;
}

}  // namespace

bool NamesEqual(const std::string& a, const char* b) {
    if (b == nullptr) return false;
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return b[i] == '\0';
}

ClassRecord* FindClassForWindow(LPCSTR name, HINSTANCE instance) {
    std::string className = ClassNameArgument(name);
    if (className.empty()) return nullptr;
    ClassRecord* c = FindVisibleClass(className, instance);
    // Every module of the program runs in one task, so a local class of
    // another module is still found when nothing nearer has the name.
    return c ? c : FindClass(className, instance, Scope::kAnyModule);
}

ATOM RegisterSystemClass(const WNDCLASS& windowClass) { return AddClass(windowClass, true); }

}  // namespace wm

using namespace wm;

extern "C" {

ATOM RegisterClass(const WNDCLASS* windowClass) {
    if (windowClass == nullptr) return 0;
    return AddClass(*windowClass, false);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    std::string name = ClassNameArgument(className);
    if (name.empty()) return FALSE;
    auto& list = classes().classes;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!NamesEqual(it->name, name.c_str()) || it->instance != instance || it->system)
            continue;
        if (it->windowCount > 0) return FALSE;
        list.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass) {
    if (windowClass == nullptr) return FALSE;
    std::string name = ClassNameArgument(className);
    if (name.empty()) return FALSE;
    ClassRecord* c = FindVisibleClass(name, instance);
    if (c == nullptr) return FALSE;
    windowClass->style = c->style;
    windowClass->lpfnWndProc = ProcPointer<WNDPROC>(c->proc);
    windowClass->cbClsExtra = static_cast<int16_t>(c->clsExtraBytes);
    windowClass->cbWndExtra = static_cast<int16_t>(c->wndExtraBytes);
    windowClass->hInstance = c->instance;
    windowClass->hIcon = c->icon;
    windowClass->hCursor = c->cursor;
    windowClass->hbrBackground = c->background;
    if (c->menuId != 0)
        windowClass->lpszMenuName = MAKEINTRESOURCE(c->menuId);
    else
        windowClass->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    windowClass->lpszClassName = c->name.c_str();
    return TRUE;
}

int16_t GetClassName(HWND window, LPSTR buffer, int16_t size) {
    ClassRecord* c = ClassOf(window);
    if (c == nullptr || buffer == nullptr || size <= 0) return 0;
    size_t n = std::min(c->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, c->name.data(), n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

WORD GetClassWord(HWND window, int16_t index) {
    ClassRecord* c = ClassOf(window);
    if (c == nullptr) return 0;
    if (index >= 0) {
        if (!ExtraRange(*c, index, 2)) return 0;
        WORD value;
        std::memcpy(&value, c->extra.data() + index, 2);
        return value;
    }
    switch (index) {
        case GCW_HBRBACKGROUND: return c->background;
        case GCW_HCURSOR: return c->cursor;
        case GCW_HICON: return c->icon;
        case GCW_HMODULE: return c->instance;
        case GCW_CBWNDEXTRA: return static_cast<WORD>(c->wndExtraBytes);
        case GCW_CBCLSEXTRA: return static_cast<WORD>(c->clsExtraBytes);
        case GCW_STYLE: return c->style;
        case GCW_ATOM: return c->atom;
        default: return 0;
    }
}

WORD SetClassWord(HWND window, int16_t index, WORD value) {
    ClassRecord* c = ClassOf(window);
    if (c == nullptr) return 0;
    WORD old;
    if (index >= 0) {
        if (!ExtraRange(*c, index, 2)) return 0;
        std::memcpy(&old, c->extra.data() + index, 2);
        std::memcpy(c->extra.data() + index, &value, 2);
        return old;
    }
    // The sizes, the atom and the module are fixed at registration.
    WORD* field = nullptr;
    switch (index) {
        case GCW_HBRBACKGROUND: field = &c->background; break;
        case GCW_HCURSOR: field = &c->cursor; break;
        case GCW_HICON: field = &c->icon; break;
        case GCW_STYLE: field = &c->style; break;
        default: return 0;
    }
    old = *field;
    *field = value;
    return old;
}

LONG GetClassLong(HWND window, int16_t index) {
    ClassRecord* c = ClassOf(window);
    if (c == nullptr) return 0;
    if (index == GCL_WNDPROC) return static_cast<LONG>(c->proc);
    if (!ExtraRange(*c, index, 4)) return 0;
    LONG value;
    std::memcpy(&value, c->extra.data() + index, 4);
    return value;
}

LONG SetClassLong(HWND window, int16_t index, LONG value) {
    ClassRecord* c = ClassOf(window);
    if (c == nullptr) return 0;
    if (index == GCL_WNDPROC) {
        // Only a procedure the registry knows can serve new windows.
        if (PlatformProcPointer(static_cast<FARPROC>(value)) == nullptr) return 0;
        LONG old = static_cast<LONG>(c->proc);
        c->proc = static_cast<FARPROC>(value);
        return old;
    }
    if (!ExtraRange(*c, index, 4)) return 0;
    LONG old;
    std::memcpy(&old, c->extra.data() + index, 4);
    std::memcpy(c->extra.data() + index, &value, 4);
    return old;
}

}  // extern "C"
