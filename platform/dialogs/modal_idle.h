// What the platform's modal loops (modal dialogs, message boxes, menus) do
// when no message is waiting.
#ifndef PLATFORM_DIALOGS_MODAL_IDLE_H
#define PLATFORM_DIALOGS_MODAL_IDLE_H

#include <win/windows.h>

namespace dialogs {

// One per run of a modal loop. Each time the loop finds no message it calls
// Idle: the first time in a quiet spell that sends WM_ENTERIDLE(kind,
// idleWindow) to the owner (when there is one and `tellOwner`) and calls
// the test idle handler with `subject`, then returns so that the loop looks
// at its state again (the handler may have ended it); the next time it
// waits until a message may be there. Headless with nothing that could ever
// arrive, the wait ends the loop the way GetMessage does: WM_QUIT is
// posted. MessageTaken starts a new quiet spell.
class IdleWait {
public:
    void Idle(HWND owner, UINT kind, HWND idleWindow, HWND subject, bool tellOwner);
    void MessageTaken() { told_ = false; }

private:
    bool told_ = false;
};

}  // namespace dialogs

#endif
