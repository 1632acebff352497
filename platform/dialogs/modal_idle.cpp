// The idle step of the modal loops and the test idle handler.
#include "dialogs/modal_idle.h"

namespace dialogs {

namespace {

using IdleHandler = void (*)(HWND window, UINT kind);

IdleHandler& handler() {
    static IdleHandler instance = nullptr;
    return instance;
}

}  // namespace

void IdleWait::Idle(HWND owner, UINT kind, HWND idleWindow, HWND subject, bool tellOwner) {
    if (!told_) {
        told_ = true;
        if (tellOwner && owner && IsWindow(owner))
            SendMessage(owner, WM_ENTERIDLE, static_cast<WPARAM>(kind), static_cast<LPARAM>(idleWindow));
        if (IdleHandler h = handler()) h(subject, kind);
        return;
    }
    WaitMessage();
}

}  // namespace dialogs

extern "C" void PlatformSetModalIdleHandler(void (*handler)(HWND window, UINT kind)) {
    dialogs::handler() = handler;
}
