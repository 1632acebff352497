// Hardware input of the platform: the queue of key and mouse events that the
// hosts and the tests' injection calls fill, and what the window manager's
// input source makes of them. Internal to the platform library.
//
// An event becomes a message only when the queue hands it out: the key
// state table and the cursor position change then, so that GetKeyState and
// GetCursorPos during a message tell the state of that message, as in
// Windows.
#ifndef PLATFORM_USER_INPUT_EVENTS_H
#define PLATFORM_USER_INPUT_EVENTS_H

#include "user/window_manager.h"

namespace wm {

// Queues a key press or release (virtual key), a move of the mouse to a
// screen point, or a press or release of VK_LBUTTON, VK_RBUTTON or
// VK_MBUTTON at the last point the mouse was moved to.
void PushKeyEvent(UINT virtualKey, bool down);
void PushMouseMove(Point screen);
void PushMouseButton(UINT button, bool down);
// A character that no key of the US layout gives (from a host's text
// input): posted to the focus window as WM_CHAR when its turn comes.
void PushCharacter(BYTE ansiCharacter);
// Events queued and not yet taken.
size_t PendingInputCount();

// True while the Alt release being handled followed its press with no other
// key or button in between (the release then opens the menu bar).
bool AltWasAlone();

// Whether the next queued event is a press of the same button at about the
// same place within the double-click time: a first click on the
// system-menu box then waits for the double click instead of opening the
// menu.
bool SecondClickPending();

// Called for each message PlatformPumpMessages takes, before it is
// translated and dispatched; true when the filter has handled it (the way
// IsDialogMessage is used in a message loop). The dialog part sets it.
using PumpFilter = bool (*)(MSG* msg);
void SetPumpFilter(PumpFilter filter);

// The host calls this while the program is busy (from the input source) so
// that its own event queue is read even when the program does not wait.
void SetHostPoll(void (*poll)());

// The character a virtual key gives on a US keyboard with the present
// state of the shift, control and caps-lock keys (GetKeyState); 0 for keys
// that give none. What TranslateMessage uses.
int UsLayoutCharacter(UINT virtualKey);
// The virtual key and whether shift is needed for a character of the US
// layout; false when no key gives it.
bool UsLayoutKeyFor(unsigned char character, UINT* virtualKey, bool* shift);

// Moves or sizes a window with the mouse from the screen point `start`:
// `edge` 0 moves, 1 to 8 size by that edge (left, right, top, top-left,
// top-right, bottom, bottom-left, bottom-right), showing an outline until
// the button is released. Headless, it ends when the queued input runs out.
void MoveSizeWithMouse(HWND window, int edge, Point start);

}  // namespace wm

#endif
