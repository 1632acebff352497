// The resource part's interface to the rest of the platform: registered
// tables, the templates parsed from them, and application icons.
#ifndef PLATFORM_RESOURCES_RESOURCES_H
#define PLATFORM_RESOURCES_RESOURCES_H

#include <win/windows.h>

#include "resources/resource_script.h"

#include <memory>
#include <string_view>

namespace resources {

// The entry of a module's table with that type and name (texts compared
// without regard to case, "#n" equal to MAKEINTRESOURCE(n)); nullptr when
// there is none.
const PLATFORMRESOURCE* FindEntry(HINSTANCE instance, LPCSTR name, LPCSTR type);
// A number that changes each time the instance's table is registered, so
// that what was made from an old table is not taken for the new one's.
unsigned TableSerial(HINSTANCE instance);
bool NamesMatch(LPCSTR a, LPCSTR b);

// The parsed form of a module's RT_MENU or RT_DIALOG entry, kept until the
// module's table changes; nullptr when there is none or its text is not a
// valid statement (the reason is written to standard error once).
std::shared_ptr<const res::MenuTemplate> FindMenuTemplate(HINSTANCE instance, LPCSTR name);
std::shared_ptr<const res::DialogTemplate> FindDialogTemplate(HINSTANCE instance, LPCSTR name);

// Parses the text of one MENU statement (the name may be left out).
bool ParseMenuText(std::string_view text, res::MenuTemplate* out, std::string* error);

// Draws an icon loaded from a module's resources at its position, scaled to
// 32 x 32 pixels; false for handles that are not such icons. DrawIcon calls
// it (through wm::SetIconPainter) for every icon that is not one of the
// predefined IDI_ icons, which it draws itself.
bool DrawApplicationIcon(HDC dc, int x, int y, HICON icon);

}  // namespace resources

#endif
