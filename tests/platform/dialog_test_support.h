// Shared pieces of the menu, dialog and message-box tests: a window class
// and a dialog procedure that record what they get, a way to make them
// answer differently, resource tables registered for a test, the commands
// a window was sent, and a fixture that leaves no window, input, handler or
// resource behind.
#ifndef TESTS_PLATFORM_DIALOG_TEST_SUPPORT_H
#define TESTS_PLATFORM_DIALOG_TEST_SUPPORT_H

#include <win/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dlgtest {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received> g_received;

using Reaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Reaction g_reaction;  // windows of the test class
using DialogReaction = std::function<std::optional<BOOL>(HWND, UINT, WPARAM, LPARAM)>;
inline DialogReaction g_dialogReaction;  // the recording dialog procedure

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back({window, message, wParam, lParam});
    if (g_reaction) {
        if (auto answer = g_reaction(window, message, wParam, lParam)) return *answer;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Records; WM_INITDIALOG answers TRUE, IDOK and IDCANCEL end the dialog
// with their id, unless the reaction answers first.
inline BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back({dialog, message, wParam, lParam});
    if (g_dialogReaction) {
        if (auto answer = g_dialogReaction(dialog, message, wParam, lParam)) return *answer;
    }
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(dialog, static_cast<int16_t>(wParam));
        return TRUE;
    }
    return FALSE;
}

inline FARPROC DialogProcId() { return ProcId(RecordingDialogProc); }

inline constexpr const char* kClass = "DialogTestWindow";
inline constexpr HINSTANCE kInstance = 0x0456;

inline int CountOf(HWND window, UINT message) {
    int n = 0;
    for (const Received& r : g_received) n += (r.window == window && r.message == message) ? 1 : 0;
    return n;
}

inline const Received* FirstOf(HWND window, UINT message) {
    for (const Received& r : g_received) {
        if (r.window == window && r.message == message) return &r;
    }
    return nullptr;
}

// The ids of the WM_COMMAND (or other) messages a window got, in order.
inline std::vector<WPARAM> CommandsOf(HWND window, UINT message = WM_COMMAND) {
    std::vector<WPARAM> out;
    for (const Received& r : g_received) {
        if (r.window == window && r.message == message) out.push_back(r.wParam);
    }
    return out;
}

inline std::string TextOf(HWND window) {
    char buffer[256];
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
}

// A resource entry holding a script text.
inline PLATFORMRESOURCE Text(LPCSTR type, LPCSTR name, const char* text) {
    return PLATFORMRESOURCE{type, name, text, static_cast<DWORD>(std::strlen(text))};
}

// The top-level windows of a class, topmost first.
inline std::vector<HWND> WindowsOfClass(const char* className) {
    std::vector<HWND> out;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[64];
        if (GetClassName(w, name, sizeof name) && std::strcmp(name, className) == 0 && IsWindowVisible(w))
            out.push_back(w);
    }
    return out;
}

// The centre of a window's rectangle on the screen.
inline POINT CentreOf(const RECT& r) {
    return POINT{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
}

// What the idle handler runs next; each call of the handler takes one step.
inline std::vector<std::function<void(HWND, UINT)>> g_idleSteps;
inline size_t g_idleStep = 0;
inline void IdleSteps(HWND window, UINT kind) {
    if (g_idleStep < g_idleSteps.size()) g_idleSteps[g_idleStep++](window, kind);
}

class PlatformUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = kInstance;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClass;
        wc.lpszMenuName = menuName_;
        ASSERT_NE(RegisterClass(&wc), 0);
        Drain();
        g_received.clear();
        g_reaction = nullptr;
        g_dialogReaction = nullptr;
        g_idleSteps.clear();
        g_idleStep = 0;
    }

    void TearDown() override {
        PlatformSetModalIdleHandler(nullptr);
        PlatformUseMessageBoxDialog(FALSE);
        g_reaction = nullptr;
        g_dialogReaction = nullptr;
        for (HWND w : created_) {
            if (IsWindow(w)) DestroyWindow(w);
        }
        Drain();
        EXPECT_TRUE(UnregisterClass(kClass, kInstance));
        PlatformRegisterResources(kInstance, nullptr);
        g_received.clear();
        g_idleSteps.clear();
    }

    // Takes every message and injected event there is, WM_QUIT included.
    static void Drain() {
        MSG msg;
        for (int i = 0; i < 100000 && (PeekMessage(&msg, 0, 0, 0, PM_REMOVE) || PlatformPendingInput()); ++i) {
        }
    }

    void Register(std::vector<PLATFORMRESOURCE> entries) {
        table_ = std::move(entries);
        table_.push_back(PLATFORMRESOURCE{nullptr, nullptr, nullptr, 0});
        ASSERT_TRUE(PlatformRegisterResources(kInstance, table_.data()));
    }

    HWND Make(DWORD style, HMENU menu = 0, int16_t x = 40, int16_t y = 30, int16_t width = 360,
              int16_t height = 240, HWND parent = 0, const char* text = "Test window") {
        HWND w = CreateWindow(kClass, text, style, x, y, width, height, parent, menu, kInstance, nullptr);
        if (w) created_.push_back(w);
        return w;
    }

    // Runs the idle steps whenever a modal loop waits.
    void OnIdle(std::vector<std::function<void(HWND, UINT)>> steps) {
        g_idleSteps = std::move(steps);
        g_idleStep = 0;
        PlatformSetModalIdleHandler(IdleSteps);
    }

    const char* menuName_ = nullptr;
    std::vector<HWND> created_;
    std::vector<PLATFORMRESOURCE> table_;
};

}  // namespace dlgtest

#endif
