// Shared pieces of the control tests: a parent window that records what its
// controls tell it (WM_COMMAND notifications, WM_CTLCOLOR questions, scroll
// messages, owner-draw requests), key and mouse messages as a user's
// keyboard and mouse produce them, the modifier keys held for the length of
// a scope, and a picture of a control drawn into a memory bitmap.
#ifndef TESTS_PLATFORM_CONTROL_TEST_SUPPORT_H
#define TESTS_PLATFORM_CONTROL_TEST_SUPPORT_H

#include "tests/platform/gdi_test_support.h"

#include <win/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace controltest {

struct Notice {
    WORD id;
    HWND control;
    WORD code;
};

struct ColorQuestion {
    HWND control;
    UINT type;
};

struct ScrollNotice {
    UINT message;
    WORD code;
    int16_t position;
    HWND control;
};

inline std::vector<Notice> g_notices;
inline std::vector<ColorQuestion> g_colorQuestions;
inline std::vector<ScrollNotice> g_scrolls;
inline std::vector<UINT> g_parentMessages;

// Called first for each message of the parent; a value it returns is the
// answer.
using ParentReaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline ParentReaction g_parentReaction;

inline LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_parentMessages.push_back(message);
    switch (message) {
        case WM_COMMAND:
            g_notices.push_back({wParam, static_cast<HWND>(LOWORD(lParam)), HIWORD(lParam)});
            break;
        case WM_CTLCOLOR:
            g_colorQuestions.push_back({static_cast<HWND>(LOWORD(lParam)), HIWORD(lParam)});
            break;
        case WM_VSCROLL:
        case WM_HSCROLL:
            g_scrolls.push_back({message, wParam, static_cast<int16_t>(LOWORD(lParam)),
                                 static_cast<HWND>(HIWORD(lParam))});
            break;
        default:
            break;
    }
    if (g_parentReaction) {
        if (auto answer = g_parentReaction(window, message, wParam, lParam)) return *answer;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// The notification codes one control sent, in order.
inline std::vector<WORD> CodesFrom(HWND control) {
    std::vector<WORD> out;
    for (const Notice& n : g_notices) {
        if (n.control == control) out.push_back(n.code);
    }
    return out;
}

inline int CountOf(HWND control, WORD code) {
    int n = 0;
    for (const Notice& notice : g_notices) n += notice.control == control && notice.code == code;
    return n;
}

inline constexpr const char* kParentClass = "ControlTestParent";
inline constexpr HINSTANCE kInstance = 0x0456;

// Holds keys down (Shift, Control, an arrow) for the life of the scope, as
// the keyboard would: the key-state table reports them down.
class Held {
public:
    explicit Held(std::initializer_list<UINT> keys) : keys_(keys) {
        for (UINT k : keys_) PlatformKey(k, TRUE);
        PlatformPumpMessages();
    }
    ~Held() {
        for (UINT k : keys_) PlatformKey(k, FALSE);
        PlatformPumpMessages();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    std::vector<UINT> keys_;
};

// Key and mouse messages as a keyboard and mouse deliver them to the focus
// or the window under the mouse.
inline void KeyDown(HWND w, WPARAM vk) { SendMessage(w, WM_KEYDOWN, vk, 1); }
inline void KeyUp(HWND w, WPARAM vk) { SendMessage(w, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u)); }
inline void Press(HWND w, WPARAM vk) {
    KeyDown(w, vk);
    KeyUp(w, vk);
}
inline void Char(HWND w, unsigned char c) { SendMessage(w, WM_CHAR, c, 1); }
inline void Type(HWND w, const std::string& text) {
    for (unsigned char c : text) Char(w, c);
}
inline LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
inline void MouseDown(HWND w, int x, int y) { SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
inline void MouseMove(HWND w, int x, int y) { SendMessage(w, WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
inline void MouseUp(HWND w, int x, int y) { SendMessage(w, WM_LBUTTONUP, 0, At(x, y)); }
inline void Click(HWND w, int x, int y) {
    MouseDown(w, x, y);
    MouseUp(w, x, y);
}
inline void DoubleClick(HWND w, int x, int y) {
    Click(w, x, y);
    SendMessage(w, WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
    MouseUp(w, x, y);
}

inline std::string TextOf(HWND w) {
    int n = GetWindowTextLength(w);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    int got = GetWindowText(w, s.data(), static_cast<int16_t>(n + 1));
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}

inline std::pair<int, int> SelectionOf(HWND edit) {
    LRESULT r = SendMessage(edit, EM_GETSEL, 0, 0);
    return {LOWORD(r), HIWORD(r)};
}

inline LPARAM Text(const char* s) { return reinterpret_cast<LPARAM>(s); }

// Puts a text on the clipboard as another program would.
inline void PutOnClipboard(const char* text) {
    size_t n = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(n));
    std::memcpy(GlobalLock(block), text, n);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

inline std::string ClipboardNow() {
    std::string out;
    if (!OpenClipboard(0)) return "<busy>";
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
        out = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return out;
}

// A file name in the build folder, beside the test program.
inline std::string BesideTheProgram(const std::string& name) {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    return path.substr(0, path.find_last_of('/') + 1) + name;
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = kInstance;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kParentClass;
        ASSERT_NE(RegisterClass(&wc), 0);
        Reset();
        parent_ = CreateWindow(kParentClass, "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400,
                               300, 0, 0, kInstance, nullptr);
        ASSERT_NE(parent_, 0);
    }

    void TearDown() override {
        g_parentReaction = nullptr;
        if (IsWindow(parent_)) DestroyWindow(parent_);
        EXPECT_TRUE(UnregisterClass(kParentClass, kInstance));
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        }
        Reset();
    }

    static void Reset() {
        g_notices.clear();
        g_colorQuestions.clear();
        g_scrolls.clear();
        g_parentMessages.clear();
    }

    HWND Make(const char* className, const char* text, DWORD style, WORD id, int x = 10, int y = 10,
              int width = 120, int height = 24) {
        return CreateWindow(className, text, WS_CHILD | WS_VISIBLE | style, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), static_cast<int16_t>(width), static_cast<int16_t>(height),
                            parent_, static_cast<HMENU>(id), kInstance, nullptr);
    }

    HWND parent_ = 0;
};

// A control drawn into a memory bitmap of its client size: WM_PAINT with the
// DC in wParam makes the control draw all of itself there.
class Picture {
public:
    explicit Picture(HWND control) {
        RECT r{};
        GetClientRect(control, &r);
        canvas_.emplace(std::max(1, static_cast<int>(r.right)), std::max(1, static_cast<int>(r.bottom)));
        SendMessage(control, WM_PAINT, canvas_->dc(), 0);
    }
    gditest::Canvas& canvas() { return *canvas_; }
    COLORREF At(int x, int y) const { return canvas_->At(x, y); }
    bool Save(const std::string& name) const {
        return PlatformSaveBitmapPNG(canvas_->bitmap(), BesideTheProgram(name).c_str()) != 0;
    }

private:
    std::optional<gditest::Canvas> canvas_;
};

}  // namespace controltest

#endif
