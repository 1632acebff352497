// The resource script: the text form in which each module writes its menus,
// dialog templates, string tables and the files of its bitmaps, icons and
// cursors. The language is described at the top of resource_script.cpp.
//
// This unit is plain C++ over the standard library and the constants of the
// platform headers: the resource compiler (tools/rescomp.cpp) builds it in as
// well, so that a script is checked by the same parser at build time as at
// run time.
#ifndef PLATFORM_RESOURCES_RESOURCE_SCRIPT_H
#define PLATFORM_RESOURCES_RESOURCE_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace res {

// A resource's name: a number (MAKEINTRESOURCE) or a text.
struct ResourceName {
    bool numeric = false;
    uint16_t id = 0;
    std::string text;

    bool empty() const { return !numeric && text.empty(); }
};

// ---- Menus -------------------------------------------------------------------

struct MenuItemTemplate {
    std::string text;
    uint16_t id = 0;
    uint16_t flags = 0;  // MF_ flags: MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED ...
    std::vector<MenuItemTemplate> items;  // a popup's items
};

struct MenuTemplate {
    ResourceName name;
    std::vector<MenuItemTemplate> items;
};

// ---- Dialogs -----------------------------------------------------------------

struct ControlTemplate {
    std::string className;  // BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR ... or an application's
    std::string text;
    int16_t id = 0;
    uint32_t style = 0;  // WS_CHILD and WS_VISIBLE unless removed with NOT
    uint32_t exStyle = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
};

struct DialogTemplate {
    ResourceName name;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0;  // dialog units (pixels when `pixelUnits`)
    int16_t y = 0;
    int16_t cx = 0;  // the size of the client area
    int16_t cy = 0;
    std::string caption;
    bool hasFont = false;
    int16_t pointSize = 0;
    std::string faceName;
    std::string className;  // empty: the dialog class
    ResourceName menu;      // empty: no menu
    std::vector<ControlTemplate> controls;
    // Not from scripts: the platform's own dialogs (the message box) are laid
    // out in pixels.
    bool pixelUnits = false;
};

// ---- String tables and files ---------------------------------------------------

struct StringEntry {
    uint16_t id = 0;
    std::string text;
};

enum class FileKind { kBitmap, kIcon, kCursor, kData };

struct FileResource {
    FileKind kind = FileKind::kData;
    ResourceName name;
    std::string path;  // as written, relative to the script's folder
};

// ---- A whole script ---------------------------------------------------------------

enum class StatementKind { kMenu, kDialog, kStringTable, kFile };

// Where each statement lies in the text, for the resource compiler, which
// hands each statement on as the data of its resource.
struct Statement {
    StatementKind kind = StatementKind::kMenu;
    size_t index = 0;  // into menus, dialogs, stringTables or files
    size_t begin = 0;  // byte offsets of the statement in the text
    size_t end = 0;
    int line = 0;
};

struct Script {
    std::vector<MenuTemplate> menus;
    std::vector<DialogTemplate> dialogs;
    std::vector<std::vector<StringEntry>> stringTables;
    std::vector<FileResource> files;
    std::vector<Statement> statements;
};

struct ParseOptions {
    // A statement may leave out its name (the text of one resource, as the
    // platform keeps it, or LoadMenuIndirect's argument).
    bool allowUnnamed = false;
    // File statements may appear (scripts read by the resource compiler).
    bool allowFiles = true;
};

// Parses the whole text. On failure returns false with `error` as
// "line N: what is wrong"; `out` is then incomplete. Never reads outside the
// text, whatever it holds.
bool ParseScript(std::string_view text, const ParseOptions& options, Script* out,
                 std::string* error);

// Limits that keep a hostile script from costing more than a real one.
constexpr size_t kMaxTextLength = 32767;  // one string literal
constexpr int kMaxMenuDepth = 16;
constexpr size_t kMaxMenuItems = 1024;  // in one menu or popup
constexpr size_t kMaxControls = 255;    // in one dialog, as Windows 3.1 templates allow

// The value of a symbolic constant a script may name (WS_, DS_, BS_, ES_,
// LBS_, SS_, SBS_, CBS_ styles and IDOK ... IDNO, IDC_STATIC); false when the
// name is unknown (compared without regard to case).
bool LookUpSymbol(std::string_view name, int64_t* value);

}  // namespace res

#endif
