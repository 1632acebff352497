// The window table: handles, the desktop, parent links, geometry on screen
// and the hooks through which the other platform parts follow windows.
#include "user/user_internal.h"

#include <algorithm>
#include <deque>
#include <map>

namespace wm {

namespace {

// Window handles are even numbers from 0x1000, clear of HWND_TOP,
// HWND_BOTTOM, HWND_TOPMOST and HWND_NOTOPMOST and of small integers that
// are easily passed by mistake.
constexpr unsigned kFirstHandle = 0x1000;
constexpr unsigned kLastHandle = 0xFFEC;
// Both ends are even, so this makes 30711 slots: slot 0 is handle 0x1000 and slot 30710 is 0xFFEC.
constexpr unsigned kSlotCount = (kLastHandle - kFirstHandle) / 2 + 1;

// Slot i belongs to handle 0x1000 + 2 * i, and an empty pointer marks a slot without a window. The
// vector has its full size from the start and each record is its own allocation, so a WindowRecord
// pointer stays good until that window is released.
struct WindowTable {
    std::vector<std::unique_ptr<WindowRecord>> slots =
        std::vector<std::unique_ptr<WindowRecord>>(kSlotCount);
    unsigned nextUnused = 0;
    std::deque<unsigned> freed;  // oldest first
    HWND desktop = 0;
    Rect screen{0, 0, 640, 480};

    std::vector<const WindowObserver*> observers;
    const HostHooks* host = nullptr;
    const MenuHooks* menus = nullptr;
};

WindowTable& table();

// Gives the index for a handle, or -1 for a value the table cannot have handed out: 0x1004 gives
// 2, while 0, 0x1003 and 0xFFFE give -1. The result indexes the slots directly, so callers test
// for -1 first.
int SlotOf(HWND window) {
    if (window < kFirstHandle || window > kLastHandle || (window - kFirstHandle) % 2 != 0)
        return -1;
    return static_cast<int>((window - kFirstHandle) / 2);
}

LRESULT DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// Takes the table as an argument because it runs while the static in table() is being initialized;
// calling table() from here would enter that initialization again. The desktop gets slot 0, so its
// handle is 0x1000.
void CreateDesktop(WindowTable& t) {
    auto record = std::make_unique<WindowRecord>();
    // IsShownOnScreen climbs through the desktop too, so without WS_VISIBLE here no window would
    // count as shown.
    record->style = WS_VISIBLE | WS_CLIPCHILDREN;
    record->window = t.screen;
    record->client = t.screen;
    record->normalWindow = t.screen;
    record->proc = ProcId(&DesktopProc);
    unsigned slot = t.nextUnused++;
    HWND handle = static_cast<HWND>(kFirstHandle + 2 * slot);
    record->handle = handle;
    t.slots[slot] = std::move(record);
    t.desktop = handle;
}

WindowTable& table() {
    static WindowTable* instance = [] {
        auto* t = new WindowTable();  // used until exit
        CreateDesktop(*t);
        return t;
    }();
    return *instance;
}

}  // namespace

// ---- Geometry helpers --------------------------------------------------------

int16_t Saturate16(int value) {
    // Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

RECT ToRECT(const Rect& r) {
    return RECT{Saturate16(r.left), Saturate16(r.top), Saturate16(r.right), Saturate16(r.bottom)};
}

Rect FromRECT(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

const char* SafeText(const char* text) {
    // An integer packed into a pointer is no address to read from, so it is treated like null.
    if (text == nullptr || IS_INTRESOURCE(text)) return "";
    return text;
}

// ---- The table ---------------------------------------------------------------

WindowRecord* FindWindowRecord(HWND window) {
    int slot = SlotOf(window);
    if (slot < 0) return nullptr;
    return table().slots[static_cast<size_t>(slot)].get();
}

HWND DesktopHandle() { return table().desktop; }

// Needs no null check: ReleaseWindowRecord refuses the desktop, so its slot is never emptied.
WindowRecord& DesktopRecord() { return *FindWindowRecord(table().desktop); }

// Takes ownership and writes the handle into the record. When every slot is taken it returns 0 and
// the record is destroyed. Linking to a parent and notifying are left to the caller.
HWND StoreWindowRecord(std::unique_ptr<WindowRecord> record) {
    WindowTable& t = table();
    unsigned slot;
    if (t.nextUnused < kSlotCount) {
        slot = t.nextUnused++;
    } else if (!t.freed.empty()) {
        // Reuse starts only after every slot has been used once, and then with the one freed
        // longest ago, so a stale handle fails lookups for as long as possible before it names
        // another window.
        slot = t.freed.front();
        t.freed.pop_front();
    } else {
        return 0;
    }
    HWND handle = static_cast<HWND>(kFirstHandle + 2 * slot);
    record->handle = handle;
    t.slots[slot] = std::move(record);
    return handle;
}

void ReleaseWindowRecord(HWND window) {
    int slot = SlotOf(window);
    if (slot < 0 || window == table().desktop) return;
    WindowTable& t = table();
    // A second release of the same handle stops here; otherwise the slot would be queued twice and
    // given to two windows.
    if (!t.slots[static_cast<size_t>(slot)]) return;
    t.slots[static_cast<size_t>(slot)].reset();
    t.freed.push_back(static_cast<unsigned>(slot));
}

// The front of the list is the top of the z-order. Only the list changes; the child's own parent
// field is set by the caller, as SetParent does.
void LinkChild(WindowRecord& parent, HWND child, bool atTop) {
    // Unlinking first keeps a child in the list once, so linking it again under the same parent
    // just restacks it.
    UnlinkChild(parent, child);
    if (atTop)
        parent.children.insert(parent.children.begin(), child);
    else
        parent.children.push_back(child);
}

void UnlinkChild(WindowRecord& parent, HWND child) {
    auto& c = parent.children;
    c.erase(std::remove(c.begin(), c.end(), child), c.end());
}

bool IsTopLevel(const WindowRecord& w) { return w.parent == table().desktop; }

// Follows parent links, not owners, so an owned top-level window is its own answer. The desktop
// and unknown handles give 0.
HWND TopLevelAncestor(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == table().desktop) return 0;
    while (!IsTopLevel(*w)) {
        w = FindWindowRecord(w->parent);
        if (!w) return 0;
    }
    return w->handle;
}

// Climbs from the window, itself included, up through the desktop. SetParent relies on it to
// refuse a loop of parents, on which the upward walks here would never end.
bool IsSelfOrDescendant(HWND ancestor, HWND window) {
    if (ancestor == 0) return false;
    for (WindowRecord* w = FindWindowRecord(window); w; w = FindWindowRecord(w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

bool IsShownOnScreen(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return false;
    for (; w; w = FindWindowRecord(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
    }
    return true;
}

// Client rectangles are stored relative to the parent's client area, so the offsets add up on the
// way to the desktop: a client area at (10, 20) inside one at (100, 50) starts at (110, 70).
Point ClientOriginOnScreen(HWND window) {
    Point origin;
    for (WindowRecord* w = FindWindowRecord(window); w && w->handle != table().desktop;
         w = FindWindowRecord(w->parent)) {
        origin.x += w->client.left;
        origin.y += w->client.top;
    }
    return origin;
}

Rect WindowRectOnScreen(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return Rect{};
    if (window == table().desktop) return table().screen;
    // Starts at the parent, since starting at the window itself would add its own client offset as
    // well.
    Point origin = ClientOriginOnScreen(w->parent);
    return w->window.offset(origin.x, origin.y);
}

Rect ClientRectOnScreen(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return Rect{};
    if (window == table().desktop) return table().screen;
    Point origin = ClientOriginOnScreen(w->parent);
    return w->client.offset(origin.x, origin.y);
}

namespace {

// Children are tried from the top of the z-order down, and the first visible one containing the
// point decides; siblings below it are not tried.
HWND HitChild(const WindowRecord& parent, Point screen, bool includeDisabled) {
    for (HWND childHandle : parent.children) {
        WindowRecord* child = FindWindowRecord(childHandle);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        if (!WindowRectOnScreen(childHandle).contains(screen)) continue;
        // A disabled child ends the search at this level. The caller one level up then answers
        // with the parent, and for a top-level window the result is 0.
        if (!includeDisabled && (child->style & WS_DISABLED)) return 0;
        // A point on the frame belongs to the child itself, and a minimized window's children
        // cannot be hit.
        if (ClientRectOnScreen(childHandle).contains(screen) && !(child->style & WS_MINIMIZE)) {
            HWND deeper = HitChild(*child, screen, includeDisabled);
            if (deeper) return deeper;
        }
        return childHandle;
    }
    return 0;
}

}  // namespace

HWND WindowAtScreenPoint(Point point, bool includeDisabled) {
    return HitChild(DesktopRecord(), point, includeDisabled);
}

void SetDesktopSize(int width, int height) {
    WindowTable& t = table();
    // The limits keep the size positive and within a 16-bit RECT: 0 by 40000 becomes 1 by 32767.
    // The desktop record must follow, as it repeats this rectangle.
    t.screen = Rect{0, 0, std::clamp(width, 1, 32767), std::clamp(height, 1, 32767)};
    WindowRecord& d = DesktopRecord();
    d.window = d.client = d.normalWindow = t.screen;
}

Rect DesktopRect() { return table().screen; }

// ---- Observers and hooks -----------------------------------------------------

void AddWindowObserver(const WindowObserver* observer) {
    if (!observer) return;
    auto& list = table().observers;
    if (std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void RemoveWindowObserver(const WindowObserver* observer) {
    auto& list = table().observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

namespace {

// Calls one notification on the host and every observer; the list is
// copied first since an observer may remove itself.
template <class Call>
void Notify(Call call) {
    WindowTable& t = table();
    // The host hears of each change before the observers, which follow in the order they were
    // added.
    if (t.host) call(t.host->windows);
    std::vector<const WindowObserver*> observers = t.observers;
    for (const WindowObserver* o : observers) call(*o);
}

}  // namespace

void NotifyCreated(HWND window) {
    Notify([&](const WindowObserver& o) {
        if (o.created) o.created(window);
    });
}

void NotifyDestroyed(HWND window) {
    Notify([&](const WindowObserver& o) {
        if (o.destroyed) o.destroyed(window);
    });
}

// Takes the former rectangles; observers can look up the current ones by handle.
void NotifyMoved(HWND window, const Rect& oldWindow, const Rect& oldClient) {
    Notify([&](const WindowObserver& o) {
        if (o.moved) o.moved(window, oldWindow, oldClient);
    });
}

void NotifyShown(HWND window, bool visible) {
    Notify([&](const WindowObserver& o) {
        if (o.shown) o.shown(window, visible);
    });
}

void NotifyZOrderChanged(HWND window) {
    Notify([&](const WindowObserver& o) {
        if (o.zOrderChanged) o.zOrderChanged(window);
    });
}

// Text and activation changes go to the host alone, not to the observers.
void NotifyTextChanged(HWND window) {
    const HostHooks* host = table().host;
    if (host && host->windowTextChanged) host->windowTextChanged(window);
}

void NotifyActiveWindowChanged(HWND window) {
    const HostHooks* host = table().host;
    if (host && host->activeWindowChanged) host->activeWindowChanged(window);
}

// Keeps the pointer, not a copy, so the hooks must stay alive while set; null detaches the host.
void SetHostHooks(const HostHooks* hooks) { table().host = hooks; }

const HostHooks* GetHostHooks() { return table().host; }

void SetMenuHooks(const MenuHooks* hooks) { table().menus = hooks; }

const MenuHooks* GetMenuHooks() { return table().menus; }

}  // namespace wm

// Headless means that no host hooks are set at the moment of the call.
extern "C" BOOL PlatformIsHeadless(void) { return wm::GetHostHooks() ? FALSE : TRUE; }
