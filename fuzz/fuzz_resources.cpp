// Fuzzes the readers of resources through the calls that take them: the
// script text of menus (LoadMenuIndirect, LoadMenu), dialog templates
// (CreateDialog, which makes the dialog and its controls) and string tables
// (LoadString), and the bytes of bitmaps (LoadBitmap) and icons (LoadIcon).
//
// Input: the first byte picks the kind (its value modulo 5), the rest is
// the resource's data.
#include <win/windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr HINSTANCE kInstance = 0x0F00;

BOOL QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void Register(LPCSTR type, const std::string& data) {
    static PLATFORMRESOURCE table[2];
    table[0] = PLATFORMRESOURCE{type, "FUZZ", data.data(), static_cast<DWORD>(data.size())};
    table[1] = PLATFORMRESOURCE{nullptr, nullptr, nullptr, 0};
    PlatformRegisterResources(kInstance, table);
}

int SilenceMessageBoxes(HWND, const char*, const char*, UINT) { return IDOK; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static bool ready = [] {
        PlatformSetMessageBoxResponder(SilenceMessageBoxes);
        return true;
    }();
    (void)ready;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0: {
            HMENU menu = LoadMenuIndirect(body.c_str());
            if (menu) DestroyMenu(menu);
            Register(RT_MENU, body);
            menu = LoadMenu(kInstance, "fuzz");
            if (menu) DestroyMenu(menu);
            break;
        }
        case 1: {
            Register(RT_DIALOG, body);
            HWND dialog = CreateDialog(kInstance, "FUZZ", 0, ProcId(QuietDialogProc));
            if (dialog) DestroyWindow(dialog);
            break;
        }
        case 2: {
            Register(RT_STRING, body);
            char buffer[64];
            for (UINT id : {0u, 1u, 2u, 100u, 65535u}) LoadString(kInstance, id, buffer, sizeof buffer);
            break;
        }
        case 3: {
            Register(RT_BITMAP, body);
            HBITMAP bitmap = LoadBitmap(kInstance, "FUZZ");
            if (bitmap) DeleteObject(bitmap);
            break;
        }
        default:
            Register(RT_GROUP_ICON, body);
            LoadIcon(kInstance, "FUZZ");
            break;
    }
    PlatformRegisterResources(kInstance, nullptr);
    // Whatever a template asked for, nothing is left waiting.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    return 0;
}
