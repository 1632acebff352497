// Shared pieces of the window manager tests: a window procedure that
// records every message it gets, a way to make it answer a message
// differently, and a fixture that leaves no window, timer or queued message
// behind.
#ifndef TESTS_PLATFORM_USER_TEST_SUPPORT_H
#define TESTS_PLATFORM_USER_TEST_SUPPORT_H

#include <win/windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace usertest {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received> g_received;

// Called before the default handling; a value it returns is the answer.
using Reaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Reaction g_reaction;

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back({window, message, wParam, lParam});
    if (g_reaction) {
        if (auto answer = g_reaction(window, message, wParam, lParam)) return *answer;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

inline constexpr const char* kClassName = "UserTestWindow";
inline constexpr HINSTANCE kInstance = 0x0123;
inline constexpr int16_t kExtraBytes = 16;

// The messages one window received, in order.
inline std::vector<UINT> MessagesOf(HWND window) {
    std::vector<UINT> out;
    for (const Received& r : g_received) {
        if (r.window == window) out.push_back(r.message);
    }
    return out;
}

// The messages of a set, in the order all windows received them.
inline std::vector<std::pair<HWND, UINT>> Sequence(const std::vector<UINT>& wanted) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Received& r : g_received) {
        for (UINT m : wanted) {
            if (r.message == m) out.emplace_back(r.window, r.message);
        }
    }
    return out;
}

inline const Received* FirstOf(HWND window, UINT message) {
    for (const Received& r : g_received) {
        if (r.window == window && r.message == message) return &r;
    }
    return nullptr;
}

inline void DrainQueue() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = kExtraBytes;
        wc.hInstance = kInstance;
        wc.lpszClassName = kClassName;
        ASSERT_NE(RegisterClass(&wc), 0);
        g_received.clear();
        g_reaction = nullptr;
        DrainQueue();
    }

    void TearDown() override {
        g_reaction = nullptr;
        for (HWND w : created_) {
            if (IsWindow(w)) DestroyWindow(w);
        }
        EXPECT_TRUE(UnregisterClass(kClassName, kInstance));
        DrainQueue();
        PlatformUseManualClock(FALSE);
        PlatformSetMessageBoxResponder(nullptr);
        g_received.clear();
    }

    HWND Make(DWORD style, int16_t x = 10, int16_t y = 20, int16_t width = 200,
              int16_t height = 150, HWND parent = 0, HMENU menu = 0, DWORD exStyle = 0,
              const char* text = "Window") {
        HWND w = CreateWindowEx(exStyle, kClassName, text, style, x, y, width, height, parent,
                                menu, kInstance, nullptr);
        if (w) created_.push_back(w);
        return w;
    }

    HWND MakeChild(HWND parent, WORD id, DWORD style = WS_CHILD | WS_VISIBLE, int16_t x = 5,
                   int16_t y = 5, int16_t width = 50, int16_t height = 20) {
        return Make(style, x, y, width, height, parent, id);
    }

    std::vector<HWND> created_;
};

}  // namespace usertest

#endif
