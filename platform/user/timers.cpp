// Timers. A timer holds no messages: when the queue finds it due it makes
// one WM_TIMER, and taking that message sets the next due time one period
// from then. A timer that was not served for several periods therefore
// fires once, not once per period missed.
#include "user/user_internal.h"

#include <list>

namespace wm {

namespace {

constexpr size_t kMaxTimers = 1024;
// Ids handed out to timers without a window, never 0.
constexpr UINT kFirstTaskTimerId = 0x7F00;

struct Timer {
    HWND window = 0;
    UINT id = 0;
    DWORD elapse = 0;
    FARPROC proc = 0;
    DWORD due = 0;
};

struct TimerTable {
    std::list<Timer> timers;  // in the order they were set
    UINT nextTaskId = kFirstTaskTimerId;
};

TimerTable& timers() {
    static TimerTable* instance = new TimerTable();  // used until exit
    return *instance;
}

bool IsDue(DWORD due, DWORD now) { return static_cast<int32_t>(now - due) >= 0; }

bool TimerPasses(const Timer& t, HWND filter, UINT first, UINT last) {
    return MessagePassesFilter(t.window, WM_TIMER, filter, first, last);
}

Timer* FindTimer(HWND window, UINT id) {
    for (Timer& t : timers().timers) {
        if (t.window == window && t.id == id) return &t;
    }
    return nullptr;
}

UINT NewTaskTimerId() {
    TimerTable& table = timers();
    for (;;) {
        UINT id = table.nextTaskId++;
        if (table.nextTaskId == 0) table.nextTaskId = 1;
        if (id != 0 && !FindTimer(0, id)) return id;
    }
}

}  // namespace

void KillWindowTimers(HWND window) {
    timers().timers.remove_if([window](const Timer& t) { return t.window == window; });
}

bool TakeDueTimer(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    DWORD now = GetTickCount();
    Timer* best = nullptr;
    for (Timer& t : timers().timers) {
        if (!TimerPasses(t, filter, first, last) || !IsDue(t.due, now)) continue;
        if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
    }
    if (!best) return false;
    POINT pt{Saturate16(CursorPosition().x), Saturate16(CursorPosition().y)};
    *msg = MSG{best->window, WM_TIMER, best->id, static_cast<LPARAM>(best->proc), now, pt};
    if (remove) best->due = now + best->elapse;
    return true;
}

bool NextTimerDue(HWND filter, UINT first, UINT last, DWORD* due) {
    bool found = false;
    for (const Timer& t : timers().timers) {
        if (!TimerPasses(t, filter, first, last)) continue;
        if (!found || static_cast<int32_t>(t.due - *due) < 0) *due = t.due;
        found = true;
    }
    return found;
}

}  // namespace wm

using namespace wm;

extern "C" {

UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc) {
    if (window != 0 && !FindWindowRecord(window)) return 0;
    // A period of 0 would fire on every look at the queue.
    DWORD period = elapse ? elapse : 1;
    FARPROC procId = proc ? ProcId(proc) : 0;
    DWORD due = GetTickCount() + period;
    if (window != 0) {
        if (Timer* t = FindTimer(window, id)) {
            t->elapse = period;
            t->proc = procId;
            t->due = due;
            return id ? id : 1;  // non-zero: success, even for id 0
        }
    }
    TimerTable& table = timers();
    if (table.timers.size() >= kMaxTimers) return 0;
    UINT timerId = window != 0 ? id : NewTaskTimerId();
    table.timers.push_back(Timer{window, timerId, period, procId, due});
    return timerId ? timerId : 1;
}

BOOL KillTimer(HWND window, UINT id) {
    auto& list = timers().timers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->window == window && it->id == id) {
            list.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

}  // extern "C"
