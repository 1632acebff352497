// Choosing the host a program runs under: the SDL2 window when a display is
// there and VN_HEADLESS is not "1", headless otherwise. Either way the
// desktop takes its size from WIN.INI: [Desktop] Width and Height (640 x 480
// by default), and the SDL window its scale from Scale (0 or missing: the
// largest whole factor that fits the display).
#include "host/host_internal.h"

#include "user/paint_model.h"

#include <win/kernel.h>
#include <win/platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxDesktop = 4096;

bool DisplayAvailable() {
    const char* headless = std::getenv("VN_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int ProfileNumber(const char* key, int fallback, int low, int high) {
    int value = static_cast<int16_t>(GetProfileInt("Desktop", key, static_cast<int16_t>(fallback)));
    return (value < low || value > high) ? fallback : value;
}

struct HostChoice {
    bool started = false;
    bool shown = false;
};

HostChoice& choice() {
    static HostChoice instance;
    return instance;
}

}  // namespace

extern "C" {

BOOL PlatformStartHost(void) {
    HostChoice& c = choice();
    if (c.started) return c.shown ? TRUE : FALSE;
    c.started = true;
    int width = ProfileNumber("Width", 640, 160, kMaxDesktop);
    int height = ProfileNumber("Height", 480, 120, kMaxDesktop);
    int scale = ProfileNumber("Scale", 0, 0, 16);
    wm::Rect current = wm::DesktopRect();
    if (current.width() != width || current.height() != height) wm::ResetScreen(width, height);
    if (DisplayAvailable()) c.shown = host::StartSdlHost(width, height, scale);
    return c.shown ? TRUE : FALSE;
}

BOOL PlatformSaveDisplayPNG(const char* hostPath) {
    if (!hostPath) return FALSE;
    return host::SaveSdlDisplay(hostPath);
}

}  // extern "C"
