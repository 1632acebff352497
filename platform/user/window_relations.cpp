// Parents, owners, siblings and the searches and walks over them.
#include "user/user_internal.h"

#include <algorithm>

using namespace wm;

namespace {

// Children in z-order, each followed by its own children (the order
// EnumChildWindows reports them in).
void CollectDescendants(const WindowRecord& parent, std::vector<HWND>& out) {
    for (HWND child : parent.children) {
        out.push_back(child);
        if (WindowRecord* c = FindWindowRecord(child)) CollectDescendants(*c, out);
    }
}

// Calls the procedure for each window of a list taken beforehand; windows
// destroyed meanwhile are skipped. FALSE when the procedure stopped it.
BOOL EnumerateList(const std::vector<HWND>& windows, WNDENUMPROC proc, LPARAM data) {
    for (HWND h : windows) {
        if (!FindWindowRecord(h)) continue;
        if (!proc(h, data)) return FALSE;
    }
    return TRUE;
}

}  // namespace

extern "C" {

BOOL IsWindow(HWND window) { return FindWindowRecord(window) ? TRUE : FALSE; }

HWND GetDesktopWindow(void) { return DesktopHandle(); }

HWND GetParent(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return 0;
    // A top-level window answers with its owner.
    return IsTopLevel(*w) ? w->owner : w->parent;
}

HWND SetParent(HWND child, HWND newParent) {
    WindowRecord* w = FindWindowRecord(child);
    if (!w || child == DesktopHandle()) return 0;
    HWND target = newParent ? newParent : DesktopHandle();
    WindowRecord* p = FindWindowRecord(target);
    // A window cannot go below itself or one of its descendants.
    if (!p || p->destroying || IsSelfOrDescendant(child, target)) return 0;
    // Only top-level windows are active.
    if (target != DesktopHandle() && ActiveWindow() == child) {
        ActivateWindow(NextActiveCandidate(child));
        w = FindWindowRecord(child);
        p = FindWindowRecord(target);
        if (!w || !p) return 0;
    }
    HWND old = w->parent;
    if (WindowRecord* oldParent = FindWindowRecord(old)) UnlinkChild(*oldParent, child);
    w->parent = target;
    if (target != DesktopHandle()) w->owner = 0;
    LinkChild(*p, child, true);
    NotifyZOrderChanged(child);
    NotifyMoved(child, w->window, w->client);
    return old;
}

BOOL IsChild(HWND parent, HWND window) {
    // Only parent links count: top-level windows are no one's children.
    for (WindowRecord* w = FindWindowRecord(window); w && !IsTopLevel(*w);
         w = FindWindowRecord(w->parent)) {
        if (w->parent == parent) return TRUE;
    }
    return FALSE;
}

HWND GetWindow(HWND window, UINT relation) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_OWNER) return IsTopLevel(*w) ? w->owner : 0;
    WindowRecord* parent = FindWindowRecord(w->parent);
    if (!parent) return 0;  // the desktop has no siblings
    const auto& list = parent->children;
    auto at = std::find(list.begin(), list.end(), window);
    if (at == list.end()) return 0;
    switch (relation) {
        case GW_HWNDFIRST: return list.front();
        case GW_HWNDLAST: return list.back();
        case GW_HWNDNEXT: return (at + 1 == list.end()) ? 0 : *(at + 1);
        case GW_HWNDPREV: return (at == list.begin()) ? 0 : *(at - 1);
        default: return 0;
    }
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    ClassRecord* wanted = nullptr;
    if (className && IS_INTRESOURCE(className)) {
        // MAKEINTATOM: the atom names the class, whatever instance owns it.
        wanted = FindClassForWindow(className, 0);
        if (!wanted) return 0;
    }
    for (HWND top : DesktopRecord().children) {
        WindowRecord* w = FindWindowRecord(top);
        if (!w) continue;
        if (wanted && w->windowClass->atom != wanted->atom) continue;
        if (className && !wanted && !NamesEqual(w->windowClass->name, className)) continue;
        if (windowName && !NamesEqual(w->text, windowName)) continue;
        return top;
    }
    return 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
    if (proc == nullptr) return FALSE;
    if (parent == 0) return EnumWindows(proc, data);
    WindowRecord* p = FindWindowRecord(parent);
    if (!p) return FALSE;
    std::vector<HWND> windows;
    CollectDescendants(*p, windows);
    return EnumerateList(windows, proc, data);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM data) {
    if (proc == nullptr) return FALSE;
    std::vector<HWND> windows = DesktopRecord().children;
    return EnumerateList(windows, proc, data);
}

HWND GetDlgItem(HWND dialog, int16_t id) {
    WindowRecord* d = FindWindowRecord(dialog);
    if (!d) return 0;
    for (HWND child : d->children) {
        WindowRecord* c = FindWindowRecord(child);
        if (c && c->id == static_cast<WORD>(id)) return child;
    }
    return 0;
}

int16_t GetDlgCtrlID(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || IsTopLevel(*w) || window == DesktopHandle()) return 0;
    return static_cast<int16_t>(w->id);
}

}  // extern "C"
