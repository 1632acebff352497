// The message queue of the program's one task, and sent messages.
//
// A message is taken, among those that pass the window and range filter, in
// this order: posted messages (first in, first out), input, WM_QUIT once
// PostQuitMessage has been called, WM_PAINT from the paint source, then the
// WM_TIMER of the earliest due timer. WM_QUIT comes before painting and
// timers, so that a window that keeps needing paint cannot hold the program
// open.
//
// When nothing is there, GetMessage waits: with a display host, for input
// until the next timer falls due; headless, by moving the manual clock to
// the next timer or sleeping until it. Headless with nothing to wait for, no
// message can ever arrive: the loop is ended as if WM_QUIT had been posted,
// with a line on standard error, so that a program without a screen never
// hangs.
#include "user/user_internal.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>

namespace wm {

namespace {

// Sent messages nest as deeply as this; a procedure that recurses further
// gets 0 instead of exhausting the stack.
constexpr int kMaxSendDepth = 1000;
// Posting fails beyond this many waiting messages.
constexpr size_t kMaxPosted = 65535;

struct Queue {
    std::deque<MSG> posted;
    bool quit = false;
    WPARAM quitCode = 0;
    DWORD lastMessageTime = 0;
    int sendDepth = 0;
    MessageSource input = nullptr;
    MessageSource paint = nullptr;
};

Queue& queue() {
    static Queue* instance = new Queue();  // used until exit
    return *instance;
}

POINT CursorPoint() {
    Point p = CursorPosition();
    return POINT{Saturate16(p.x), Saturate16(p.y)};
}

bool TakePosted(Queue& q, HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!MessagePassesFilter(it->hwnd, it->message, filter, first, last)) continue;
        *msg = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    return false;
}

bool TakeQuit(Queue& q, UINT first, UINT last, bool remove, MSG* msg) {
    // WM_QUIT belongs to the task, whatever window the filter names.
    if (!q.quit || !MessagePassesFilter(0, WM_QUIT, 0, first, last)) return false;
    *msg = MSG{0, WM_QUIT, q.quitCode, 0, GetTickCount(), CursorPoint()};
    if (remove) q.quit = false;
    return true;
}

bool Peek(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    Queue& q = queue();
    bool found = TakePosted(q, filter, first, last, remove, msg) ||
                 (q.input && q.input(filter, first, last, remove, msg)) ||
                 TakeQuit(q, first, last, remove, msg) ||
                 (q.paint && q.paint(filter, first, last, remove, msg)) ||
                 TakeDueTimer(filter, first, last, remove, msg);
    if (found) q.lastMessageTime = msg->time;
    return found;
}

// Waits until a message may have arrived. False when none can ever arrive.
bool WaitForMessage(HWND filter, UINT first, UINT last) {
    DWORD due = 0;
    bool timer = NextTimerDue(filter, first, last, &due);
    DWORD now = GetTickCount();
    DWORD wait = timer ? (static_cast<int32_t>(due - now) > 0 ? due - now : 0) : kWaitForever;
    const HostHooks* host = GetHostHooks();
    if (host && host->waitForInput) {
        host->waitForInput(wait);
        return true;
    }
    if (!timer) return false;
    if (PlatformIsManualClock())
        PlatformAdvanceClock(wait);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    return true;
}

void EndHopelessLoop() {
    std::fputs("no messages can arrive: ending the message loop\n", stderr);
    std::fflush(stderr);
    PostQuitMessage(0);
}

}  // namespace

bool MessagePassesFilter(HWND hwnd, UINT message, HWND filter, UINT first, UINT last) {
    if (filter != 0 && hwnd != filter) return false;
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

void SetInputSource(MessageSource source) { queue().input = source; }

void SetPaintSource(MessageSource source) { queue().paint = source; }

void DropPostedMessages(HWND window) {
    auto& posted = queue().posted;
    std::erase_if(posted, [window](const MSG& m) { return m.hwnd == window; });
}

LRESULT CallProcId(FARPROC id, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = ProcPointer<WNDPROC>(id);
    if (!proc) return 0;
    Queue& q = queue();
    if (q.sendDepth >= kMaxSendDepth) return 0;
    ++q.sendDepth;
    LRESULT result = proc(window, message, wParam, lParam);
    --q.sendDepth;
    return result;
}

LRESULT CallCurrentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    return w ? CallProcId(w->proc, window, message, wParam, lParam) : 0;
}

}  // namespace wm

using namespace wm;

extern "C" {

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallCurrentProc(window, message, wParam, lParam);
}

LRESULT CallWindowProc(FARPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallProcId(proc, window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != 0 && !FindWindowRecord(window)) return FALSE;
    Queue& q = queue();
    if (q.posted.size() >= kMaxPosted) return FALSE;
    q.posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), CursorPoint()});
    return TRUE;
}

void PostQuitMessage(int16_t exitCode) {
    Queue& q = queue();
    q.quit = true;
    q.quitCode = static_cast<WPARAM>(exitCode);
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) return FALSE;
    return Peek(window, first, last, (remove & PM_REMOVE) != 0, msg) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    if (msg == nullptr) return FALSE;
    if (window != 0 && !FindWindowRecord(window)) {
        // No message can ever come for a window that is gone: a loop over
        // it ends instead of waiting for ever.
        *msg = MSG{0, WM_QUIT, 0, 0, GetTickCount(), CursorPoint()};
        return FALSE;
    }
    for (;;) {
        if (Peek(window, first, last, true, msg)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!WaitForMessage(window, first, last)) {
            EndHopelessLoop();
            if (!Peek(0, WM_QUIT, WM_QUIT, true, msg))
                *msg = MSG{0, WM_QUIT, 0, 0, GetTickCount(), CursorPoint()};
            return FALSE;
        }
    }
}

BOOL WaitMessage(void) {
    MSG msg;
    for (;;) {
        if (Peek(0, 0, 0, false, &msg)) return TRUE;
        if (!WaitForMessage(0, 0, 0)) {
            EndHopelessLoop();
            return TRUE;
        }
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // lParam holds the id of the timer's TIMERPROC.
        TIMERPROC proc = ProcPointer<TIMERPROC>(static_cast<FARPROC>(msg->lParam));
        if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (msg->hwnd == 0) return 0;
    return CallCurrentProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime(void) { return queue().lastMessageTime; }

// One task sends only to itself, so no message is ever from another task.
BOOL InSendMessage(void) { return FALSE; }

}  // extern "C"
