// Shared pieces of the painting, input and host tests: a window class whose
// windows fill their update region with a colour of their own and record
// the messages they get, screen pixels, and a fixture that leaves no
// window, input or message behind.
#ifndef TESTS_PLATFORM_PAINT_TEST_SUPPORT_H
#define TESTS_PLATFORM_PAINT_TEST_SUPPORT_H

#include <win/windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace painttest {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received> g_received;
// The colour each window paints its client area with at WM_PAINT (none:
// the window only validates).
inline std::map<HWND, COLORREF> g_paintColor;
// The rcPaint and fErase of each WM_PAINT, in order.
inline std::vector<std::pair<HWND, PAINTSTRUCT>> g_paints;

using Reaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Reaction g_reaction;

inline LRESULT PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back({window, message, wParam, lParam});
    if (g_reaction) {
        if (auto answer = g_reaction(window, message, wParam, lParam)) return *answer;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        g_paints.emplace_back(window, ps);
        auto it = g_paintColor.find(window);
        if (it != g_paintColor.end()) {
            HBRUSH brush = CreateSolidBrush(it->second);
            RECT all;
            GetClientRect(window, &all);
            FillRect(dc, &all, brush);  // the DC keeps it inside the update region
            DeleteObject(brush);
        }
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

inline constexpr const char* kClass = "PaintTestWindow";
inline constexpr const char* kDoubleClickClass = "PaintTestDblClk";
inline constexpr HINSTANCE kInstance = 0x0321;

inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kTeal = RGB(0, 128, 128);  // the desktop

inline COLORREF Pixel(int x, int y) { return PlatformScreenPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)); }

inline std::vector<UINT> MessagesOf(HWND window) {
    std::vector<UINT> out;
    for (const Received& r : g_received) {
        if (r.window == window) out.push_back(r.message);
    }
    return out;
}

inline int CountOf(HWND window, UINT message) {
    int n = 0;
    for (const Received& r : g_received) n += (r.window == window && r.message == message) ? 1 : 0;
    return n;
}

inline const Received* LastOf(HWND window, UINT message) {
    const Received* found = nullptr;
    for (const Received& r : g_received) {
        if (r.window == window && r.message == message) found = &r;
    }
    return found;
}

// The windows that got WM_PAINT, in order.
inline std::vector<HWND> PaintOrder() {
    std::vector<HWND> out;
    for (const auto& p : g_paints) out.push_back(p.first);
    return out;
}

inline void Clear() {
    g_received.clear();
    g_paints.clear();
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = PaintingProc;
        wc.hInstance = kInstance;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClass(&wc), 0);
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = kDoubleClickClass;
        ASSERT_NE(RegisterClass(&wc), 0);
        g_reaction = nullptr;
        g_paintColor.clear();
        PlatformPumpMessages();
        Clear();
    }

    void TearDown() override {
        g_reaction = nullptr;
        for (HWND w : created_) {
            if (IsWindow(w)) DestroyWindow(w);
        }
        PlatformPumpMessages();
        EXPECT_EQ(PlatformPendingInput(), 0u) << "every injected event was taken";
        EXPECT_TRUE(UnregisterClass(kClass, kInstance));
        EXPECT_TRUE(UnregisterClass(kDoubleClickClass, kInstance));
        ReleaseCapture();
        PlatformUseManualClock(FALSE);
        PlatformSetMessageBoxResponder(nullptr);
        g_paintColor.clear();
        Clear();
    }

    HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = 0,
              COLORREF color = kRed, const char* text = "Window", DWORD exStyle = 0,
              const char* className = kClass, WORD id = 0) {
        HMENU menuOrId = (style & WS_CHILD) ? id : 0;
        HWND w = CreateWindowEx(exStyle, className, text, style, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                static_cast<int16_t>(width), static_cast<int16_t>(height), parent, menuOrId,
                                kInstance, nullptr);
        if (w) {
            created_.push_back(w);
            g_paintColor[w] = color;
        }
        return w;
    }

    // A popup without a frame: its window and client rectangles are one.
    HWND Plain(int x, int y, int width, int height, COLORREF color) {
        return Make(WS_POPUP | WS_VISIBLE, x, y, width, height, 0, color);
    }

    std::vector<HWND> created_;
};

}  // namespace painttest

#endif
