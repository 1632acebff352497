// The program's clipboard: one set of formats with their data handles, an
// owner window, and the window (or the task, for OpenClipboard(0)) that has
// it open.
//
// Invariants:
//  1. SetClipboardData, EmptyClipboard and GetClipboardData work only while
//     the clipboard is open.
//  2. A handle given to SetClipboardData belongs to the clipboard: it is
//     freed (GlobalFree, or DeleteObject for CF_BITMAP and CF_PALETTE) when
//     the format is replaced or the clipboard emptied.
//  3. A format stored with a NULL handle is rendered on demand: the owner
//     gets WM_RENDERFORMAT and is expected to call SetClipboardData.
#include "controls/controls_internal.h"

#include <cstring>
#include <map>

namespace controls {

namespace {

struct Clipboard {
    bool open = false;
    HWND openedBy = 0;
    HWND owner = 0;
    std::map<UINT, HANDLE> formats;  // ordered as EnumClipboardFormats lists them
};

Clipboard& clipboard() {
    static Clipboard instance;
    return instance;
}

bool IsGdiFormat(UINT format) { return format == CF_BITMAP || format == CF_PALETTE; }

void FreeData(UINT format, HANDLE data) {
    if (data == 0) return;
    if (IsGdiFormat(format)) {
        DeleteObject(data);
    } else if (PlatformGlobalIsValid(data)) {
        GlobalFree(data);
    }
}

void FreeAll(Clipboard& c) {
    std::map<UINT, HANDLE> formats;
    formats.swap(c.formats);
    for (auto& [format, data] : formats) FreeData(format, data);
}

}  // namespace

bool PutClipboardText(HWND owner, std::string_view text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
    if (!block) return false;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    GlobalUnlock(block);
    if (!OpenClipboard(owner)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    bool stored = SetClipboardData(CF_TEXT, block) != 0;
    CloseClipboard();
    if (!stored) GlobalFree(block);
    return stored;
}

std::string ClipboardText(HWND owner) {
    std::string text;
    if (!OpenClipboard(owner)) return text;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data && PlatformGlobalIsValid(data)) {
        auto* bytes = static_cast<const char*>(GlobalLock(data));
        if (bytes) {
            size_t size = GlobalSize(data);
            text.assign(bytes, strnlen(bytes, std::min(size, kMaxControlText + 1)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace controls

using controls::clipboard;

extern "C" {

BOOL OpenClipboard(HWND window) {
    auto& c = clipboard();
    if (window != 0 && !IsWindow(window)) return FALSE;
    if (c.open) return FALSE;
    c.open = true;
    c.openedBy = window;
    return TRUE;
}

BOOL CloseClipboard(void) {
    auto& c = clipboard();
    if (!c.open) return FALSE;
    c.open = false;
    c.openedBy = 0;
    return TRUE;
}

BOOL EmptyClipboard(void) {
    auto& c = clipboard();
    if (!c.open) return FALSE;
    HWND previous = c.owner;
    if (previous && IsWindow(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
    controls::FreeAll(c);
    c.owner = c.openedBy;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    auto& c = clipboard();
    if (!c.open || format == 0) return 0;
    if (data != 0) {
        bool valid = controls::IsGdiFormat(format) ? IsGDIObject(data) != 0
                                                   : PlatformGlobalIsValid(data) != 0;
        if (!valid) return 0;
    }
    auto it = c.formats.find(format);
    if (it != c.formats.end()) {
        if (it->second != data) controls::FreeData(format, it->second);
        it->second = data;
    } else {
        c.formats.emplace(format, data);
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    auto& c = clipboard();
    if (!c.open) return 0;
    auto it = c.formats.find(format);
    if (it == c.formats.end()) return 0;
    if (it->second == 0 && c.owner && IsWindow(c.owner)) {
        SendMessage(c.owner, WM_RENDERFORMAT, static_cast<WPARAM>(format), 0);
        it = c.formats.find(format);
        if (it == c.formats.end()) return 0;
    }
    return it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return clipboard().formats.count(format) ? TRUE : FALSE;
}

int16_t CountClipboardFormats(void) {
    return static_cast<int16_t>(std::min<size_t>(clipboard().formats.size(), 32767));
}

UINT EnumClipboardFormats(UINT format) {
    auto& c = clipboard();
    if (!c.open) return 0;
    auto it = format == 0 ? c.formats.begin() : c.formats.upper_bound(format);
    return it == c.formats.end() ? 0 : it->first;
}

HWND GetClipboardOwner(void) {
    HWND owner = clipboard().owner;
    return IsWindow(owner) ? owner : 0;
}

HWND GetOpenClipboardWindow(void) {
    auto& c = clipboard();
    return c.open ? c.openedBy : 0;
}

}  // extern "C"
