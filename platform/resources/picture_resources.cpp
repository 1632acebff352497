// Bitmaps, icons and cursors made from a module's resources.
//
// LoadBitmap makes a new GDI bitmap at each call (the caller deletes it).
// Icons and cursors are loaded once per resource: the handle stands for the
// pictures made from it until the program ends, as the resources of a
// loaded module do in Windows. Their handles lie in ranges of their own,
// apart from the predefined IDI_ and IDC_ handles.
#include "resources/image_files.h"
#include "resources/resources.h"
#include "user/paint_model.h"
#include "user/window_manager.h"

#include <map>
#include <tuple>
#include <vector>

namespace resources {

namespace {

constexpr HICON kFirstIconHandle = 0x3A00;
constexpr HCURSOR kFirstCursorHandle = 0x3E00;
constexpr size_t kMaxPictures = 0x0400;

struct LoadedPicture {
    HBITMAP color = 0;
    HBITMAP mask = 0;  // 0: drawn opaque
    int width = 0;
    int height = 0;
};

struct PictureTable {
    std::vector<LoadedPicture> icons;
    std::vector<LoadedPicture> cursors;
    // By instance, table serial and entry.
    std::map<std::tuple<HINSTANCE, unsigned, const PLATFORMRESOURCE*>, WORD> loaded;
};

PictureTable& table() {
    static PictureTable* instance = new PictureTable();  // used until exit
    return *instance;
}

// A GDI bitmap of the picture: monochrome for black-and-white pictures,
// else in the colours of the screen.
HBITMAP MakeBitmap(const res::DibPicture& picture) {
    HDC dc = picture.blackAndWhite ? CreateCompatibleDC(0) : CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return 0;
    const auto* info = static_cast<const BITMAPINFO*>(picture.header());
    HBITMAP bitmap = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, picture.bits, info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return bitmap;
}

WORD LoadPicture(HINSTANCE instance, LPCSTR name, LPCSTR type, bool cursor) {
    const PLATFORMRESOURCE* e = FindEntry(instance, name, type);
    if (!e || !e->data) return 0;
    PictureTable& t = table();
    auto key = std::make_tuple(instance, TableSerial(instance), e);
    auto it = t.loaded.find(key);
    if (it != t.loaded.end()) return it->second;
    res::IconPicture picture;
    std::string error;
    if (!res::ReadIconFile(static_cast<const uint8_t*>(e->data), e->size, &picture, &error)) return 0;
    std::vector<LoadedPicture>& list = cursor ? t.cursors : t.icons;
    if (list.size() >= kMaxPictures) return 0;
    LoadedPicture loaded;
    loaded.width = picture.width;
    loaded.height = picture.height;
    loaded.color = MakeBitmap(picture.color);
    if (!loaded.color) return 0;
    if (picture.hasMask) {
        loaded.mask = MakeBitmap(picture.mask);
        if (!loaded.mask) {
            DeleteObject(loaded.color);
            return 0;
        }
    }
    list.push_back(loaded);
    WORD handle = static_cast<WORD>((cursor ? kFirstCursorHandle : kFirstIconHandle) + list.size() - 1);
    t.loaded[key] = handle;
    return handle;
}

HICON LoadIconHook(HINSTANCE instance, LPCSTR name) {
    HICON icon = LoadPicture(instance, name, RT_GROUP_ICON, false);
    return icon ? icon : LoadPicture(instance, name, RT_ICON, false);
}

HCURSOR LoadCursorHook(HINSTANCE instance, LPCSTR name) {
    HCURSOR cursor = LoadPicture(instance, name, RT_GROUP_CURSOR, true);
    return cursor ? cursor : LoadPicture(instance, name, RT_CURSOR, true);
}

bool InstallHooks() {
    static const wm::ResourceHooks hooks = [] {
        wm::ResourceHooks h;
        h.loadCursor = LoadCursorHook;
        h.loadIcon = LoadIconHook;
        return h;
    }();
    wm::SetResourceHooks(&hooks);
    wm::SetIconPainter(DrawApplicationIcon);
    return true;
}

[[maybe_unused]] const bool g_installed = InstallHooks();

}  // namespace

bool DrawApplicationIcon(HDC dc, int x, int y, HICON icon) {
    PictureTable& t = table();
    if (icon < kFirstIconHandle || icon - kFirstIconHandle >= static_cast<int>(t.icons.size())) return false;
    const LoadedPicture& p = t.icons[icon - kFirstIconHandle];
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return false;
    const int size = 32;
    HGDIOBJ old = 0;
    if (p.mask) {
        // The mask's 0 bits must come out black and its 1 bits white.
        COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
        COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
        old = SelectObject(memory, p.mask);
        StretchBlt(dc, wm::Saturate16(x), wm::Saturate16(y), size, size, memory, 0, 0,
                   wm::Saturate16(p.width), wm::Saturate16(p.height), SRCAND);
        SelectObject(memory, p.color);
        StretchBlt(dc, wm::Saturate16(x), wm::Saturate16(y), size, size, memory, 0, 0,
                   wm::Saturate16(p.width), wm::Saturate16(p.height), SRCINVERT);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
    } else {
        old = SelectObject(memory, p.color);
        StretchBlt(dc, wm::Saturate16(x), wm::Saturate16(y), size, size, memory, 0, 0,
                   wm::Saturate16(p.width), wm::Saturate16(p.height), SRCCOPY);
    }
    if (old) SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

}  // namespace resources

extern "C" HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    const PLATFORMRESOURCE* e = resources::FindEntry(instance, name, RT_BITMAP);
    if (!e || !e->data) return 0;
    res::DibPicture picture;
    std::string error;
    if (!res::ReadBmpFile(static_cast<const uint8_t*>(e->data), e->size, &picture, &error)) return 0;
    return resources::MakeBitmap(picture);
}
