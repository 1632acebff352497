// The symbolic constants a resource script may use, with the values the
// platform headers give them.
#include "resource_script.h"

#include <win/controls.h>
#include <win/dialogs.h>
#include <win/user.h>

namespace res {

namespace {

// One row of the lookup table. The value is 64 bits wide so that a style with its top bit set and
// the -1 of IDC_STATIC both fit without being confused.
struct Symbol {
    const char* name;
    int64_t value;
};

// The # operator takes the argument before macro expansion, so the row holds the constant's
// spelling beside its value. Going through uint32_t stops sign extension: WS_POPUP, 0x80000000, is
// stored as 2147483648 even if the header's expression is signed.
#define SYM(name) {#name, static_cast<int64_t>(static_cast<uint32_t>(name))}

// IDC_STATIC is written out by hand because SYM would store its -1 as 4294967295.
const Symbol kSymbols[] = {
    // Window styles.
    SYM(WS_OVERLAPPED), SYM(WS_POPUP), SYM(WS_CHILD), SYM(WS_MINIMIZE), SYM(WS_VISIBLE),
    SYM(WS_DISABLED), SYM(WS_CLIPSIBLINGS), SYM(WS_CLIPCHILDREN), SYM(WS_MAXIMIZE),
    SYM(WS_CAPTION), SYM(WS_BORDER), SYM(WS_DLGFRAME), SYM(WS_VSCROLL), SYM(WS_HSCROLL),
    SYM(WS_SYSMENU), SYM(WS_THICKFRAME), SYM(WS_GROUP), SYM(WS_TABSTOP), SYM(WS_MINIMIZEBOX),
    SYM(WS_MAXIMIZEBOX), SYM(WS_OVERLAPPEDWINDOW), SYM(WS_POPUPWINDOW), SYM(WS_CHILDWINDOW),
    SYM(WS_EX_DLGMODALFRAME), SYM(WS_EX_NOPARENTNOTIFY), SYM(WS_EX_TOPMOST),
    // Dialog styles.
    SYM(DS_ABSALIGN), SYM(DS_SYSMODAL), SYM(DS_LOCALEDIT), SYM(DS_SETFONT), SYM(DS_MODALFRAME),
    SYM(DS_NOIDLEMSG),
    // Buttons.
    SYM(BS_PUSHBUTTON), SYM(BS_DEFPUSHBUTTON), SYM(BS_CHECKBOX), SYM(BS_AUTOCHECKBOX),
    SYM(BS_RADIOBUTTON), SYM(BS_3STATE), SYM(BS_AUTO3STATE), SYM(BS_GROUPBOX),
    SYM(BS_USERBUTTON), SYM(BS_AUTORADIOBUTTON), SYM(BS_OWNERDRAW), SYM(BS_LEFTTEXT),
    // Edits.
    SYM(ES_LEFT), SYM(ES_CENTER), SYM(ES_RIGHT), SYM(ES_MULTILINE), SYM(ES_UPPERCASE),
    SYM(ES_LOWERCASE), SYM(ES_PASSWORD), SYM(ES_AUTOVSCROLL), SYM(ES_AUTOHSCROLL),
    SYM(ES_NOHIDESEL), SYM(ES_OEMCONVERT), SYM(ES_READONLY), SYM(ES_WANTRETURN),
    // List boxes.
    SYM(LBS_NOTIFY), SYM(LBS_SORT), SYM(LBS_NOREDRAW), SYM(LBS_MULTIPLESEL),
    SYM(LBS_OWNERDRAWFIXED), SYM(LBS_OWNERDRAWVARIABLE), SYM(LBS_HASSTRINGS),
    SYM(LBS_USETABSTOPS), SYM(LBS_NOINTEGRALHEIGHT), SYM(LBS_MULTICOLUMN),
    SYM(LBS_WANTKEYBOARDINPUT), SYM(LBS_EXTENDEDSEL), SYM(LBS_DISABLENOSCROLL),
    SYM(LBS_STANDARD),
    // Statics.
    SYM(SS_LEFT), SYM(SS_CENTER), SYM(SS_RIGHT), SYM(SS_ICON), SYM(SS_BLACKRECT),
    SYM(SS_GRAYRECT), SYM(SS_WHITERECT), SYM(SS_BLACKFRAME), SYM(SS_GRAYFRAME),
    SYM(SS_WHITEFRAME), SYM(SS_USERITEM), SYM(SS_SIMPLE), SYM(SS_LEFTNOWORDWRAP),
    SYM(SS_NOPREFIX),
    // Scroll bars.
    SYM(SBS_HORZ), SYM(SBS_VERT), SYM(SBS_TOPALIGN), SYM(SBS_LEFTALIGN), SYM(SBS_BOTTOMALIGN),
    SYM(SBS_RIGHTALIGN), SYM(SBS_SIZEBOX),
    // Command ids.
    SYM(IDOK), SYM(IDCANCEL), SYM(IDABORT), SYM(IDRETRY), SYM(IDIGNORE), SYM(IDYES), SYM(IDNO),
    {"IDC_STATIC", -1},
};

#undef SYM

// Folds only a to z, so the result does not depend on the locale. The view need not end in a null:
// its size bounds `a`, while the terminator bounds `b`.
bool SameNoCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    // Both must end together, or a prefix would match: "WS_" against "WS_CHILD" leaves the loop at
    // i = 3, where b[3] is 'C', and gives false.
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// Scans the table from the top and takes the first match. An empty name matches no row.
bool LookUpSymbol(std::string_view name, int64_t* value) {
    for (const Symbol& s : kSymbols) {
        if (SameNoCase(name, s.name)) {
            *value = s.value;
            return true;
        }
    }
    // `*value` is left untouched here, so callers must test the result before using it.
    return false;
}

}  // namespace res
