/* The platform's Windows 3.1 programming interface. */
#ifndef WIN_WINDOWS_H
#define WIN_WINDOWS_H

#include "wintypes.h"
#include "kernel.h"
#include "dos.h"
#include "user.h"
#include "gdi.h"
#include "controls.h"
#include "dialogs.h"
#include "platform.h"

#endif
