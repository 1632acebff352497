// Cursors and icons. The predefined ones (IDC_, IDI_) have one fixed handle
// each; application resources come through the resource hooks once the
// resource part provides them.
#include "user/window_manager.h"

namespace wm {

namespace {

// Predefined cursor ids 32512 .. 32516 and 32640 .. 32645, icon ids
// 32512 .. 32516. Handles are these bases plus the position in the lists.
constexpr WORD kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32640,
                               32641, 32642, 32643, 32644, 32645};
constexpr WORD kIconIds[] = {32512, 32513, 32514, 32515, 32516};
constexpr HCURSOR kFirstCursorHandle = 0x0F10;
constexpr HICON kFirstIconHandle = 0x0F30;

constexpr int kCursorCount = sizeof kCursorIds / sizeof kCursorIds[0];
constexpr int kIconCount = sizeof kIconIds / sizeof kIconIds[0];

struct CursorState {
    HCURSOR current = kFirstCursorHandle;  // the arrow
    int16_t showCount = 0;
    const ResourceHooks* resources = nullptr;
};

CursorState& state() {
    static CursorState instance;
    return instance;
}

template <size_t N>
int IndexOf(const WORD (&ids)[N], LPCSTR name) {
    if (!IS_INTRESOURCE(name)) return -1;
    auto id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    for (size_t i = 0; i < N; ++i) {
        if (ids[i] == id) return static_cast<int>(i);
    }
    return -1;
}

// A predefined resource (no instance) by its id, or an application's
// through the resource part.
template <size_t N>
WORD LoadPredefined(const WORD (&ids)[N], WORD firstHandle, HINSTANCE instance, LPCSTR name,
                    WORD (*loadResource)(HINSTANCE, LPCSTR)) {
    if (name == nullptr) return 0;
    if (instance != 0) return loadResource ? loadResource(instance, name) : 0;
    int i = IndexOf(ids, name);
    return i < 0 ? 0 : static_cast<WORD>(firstHandle + i);
}

void TellHost() {
    const HostHooks* host = GetHostHooks();
    if (host && host->cursorChanged) host->cursorChanged(state().current, state().showCount);
}

}  // namespace

void SetResourceHooks(const ResourceHooks* hooks) { state().resources = hooks; }

int CursorResourceId(HCURSOR cursor) {
    int i = cursor - kFirstCursorHandle;
    return (i >= 0 && i < kCursorCount) ? kCursorIds[i] : 0;
}

int IconResourceId(HICON icon) {
    int i = icon - kFirstIconHandle;
    return (i >= 0 && i < kIconCount) ? kIconIds[i] : 0;
}

int16_t CursorShowCount() { return state().showCount; }

}  // namespace wm

using namespace wm;

extern "C" {

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    const ResourceHooks* hooks = state().resources;
    return LoadPredefined(kCursorIds, kFirstCursorHandle, instance, name,
                          hooks ? hooks->loadCursor : nullptr);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    const ResourceHooks* hooks = state().resources;
    return LoadPredefined(kIconIds, kFirstIconHandle, instance, name,
                          hooks ? hooks->loadIcon : nullptr);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = state().current;
    state().current = cursor;
    if (old != cursor) TellHost();
    return old;
}

HCURSOR GetCursor(void) { return state().current; }

int16_t ShowCursor(BOOL show) {
    CursorState& s = state();
    if (show && s.showCount < 32767)
        ++s.showCount;
    else if (!show && s.showCount > -32768)
        --s.showCount;
    TellHost();
    return s.showCount;
}

}  // extern "C"
