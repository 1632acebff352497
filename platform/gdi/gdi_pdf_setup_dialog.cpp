// The PDF printer's setup dialog: paper size, orientation and output
// folder, in the Windows 3.1 look. The template is a resource of the
// driver module PDF.DRV, registered on first use; the caption is made
// from the device name when the dialog starts.
#include "gdi/gdi_pdf_setup_dialog.h"

#include <win/windows.h>

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace gdi {

namespace {

constexpr int16_t kLetterId = 101;
constexpr int16_t kA4Id = 102;
constexpr int16_t kLegalId = 103;
constexpr int16_t kPortraitId = 201;
constexpr int16_t kLandscapeId = 202;
constexpr int16_t kFolderId = 301;
// The longest folder the edit takes (the printer reads at most this many
// bytes of OutputFolder from WIN.INI).
constexpr WPARAM kMaxFolderLength = 1023;

constexpr const char* kDialogName = "PDFSETUP";
constexpr const char kDialogScript[] = R"(
PDFSETUP DIALOG 24, 24, 254, 94
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Setup"
FONT 8, "Helv"
BEGIN
    GROUPBOX "Paper Size", -1, 6, 4, 118, 52
    AUTORADIOBUTTON "&Letter 8 1/2 x 11 in", 101, 12, 16, 108, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "A&4 210 x 297 mm", 102, 12, 28, 108, 10
    AUTORADIOBUTTON "Le&gal 8 1/2 x 14 in", 103, 12, 40, 108, 10
    GROUPBOX "Orientation", -1, 130, 4, 70, 52
    AUTORADIOBUTTON "&Portrait", 201, 136, 16, 60, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "L&andscape", 202, 136, 28, 60, 10
    LTEXT "&Output folder:", -1, 6, 64, 80, 8
    EDITTEXT 301, 6, 74, 194, 12, ES_AUTOHSCROLL | WS_GROUP
    DEFPUSHBUTTON "OK", IDOK, 208, 6, 40, 14, WS_GROUP
    PUSHBUTTON "Cancel", IDCANCEL, 208, 24, 40, 14
END
)";

const PLATFORMRESOURCE kResources[] = {
    {RT_DIALOG, kDialogName, kDialogScript, sizeof kDialogScript - 1},
    {nullptr, nullptr, nullptr, 0},
};

// One per running dialog; nested dialogs (one driver call from inside
// another's message loop) stack.
struct SetupState {
    std::string caption;
    PdfSetupChoices* choices = nullptr;
    HWND dialog = 0;
};

std::vector<SetupState*>& runningDialogs() {
    static std::vector<SetupState*> states;
    return states;
}

SetupState* stateOf(HWND dialog) {
    for (SetupState* s : runningDialogs()) {
        if (s->dialog == dialog) return s;
    }
    return nullptr;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int16_t paperButton(int paper) {
    if (paper == DMPAPER_A4) return kA4Id;
    if (paper == DMPAPER_LEGAL) return kLegalId;
    return kLetterId;
}

void showChoices(HWND dialog, const PdfSetupChoices& c) {
    CheckRadioButton(dialog, kLetterId, kLegalId, paperButton(c.settings.paperSize));
    CheckRadioButton(dialog, kPortraitId, kLandscapeId,
                     c.settings.orientation == DMORIENT_LANDSCAPE ? kLandscapeId : kPortraitId);
    SendDlgItemMessage(dialog, kFolderId, EM_LIMITTEXT, kMaxFolderLength, 0);
    SetDlgItemText(dialog, kFolderId, c.outputFolder.c_str());
}

std::string folderText(HWND dialog) {
    std::vector<char> buffer(kMaxFolderLength + 1, '\0');
    int16_t n = GetDlgItemText(dialog, kFolderId, buffer.data(), static_cast<int16_t>(buffer.size()));
    return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

// OK: a folder that does not exist is refused and the dialog stays, with
// the folder selected for correcting.
void confirm(HWND dialog, SetupState& state) {
    std::string folder = folderText(dialog);
    if (!isDirectory(folder)) {
        std::string text = "The folder \"" + folder + "\" does not exist.";
        MessageBox(dialog, text.c_str(), state.caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        if (!IsWindow(dialog)) return;
        HWND edit = GetDlgItem(dialog, kFolderId);
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        return;
    }
    PrinterSettings& s = state.choices->settings;
    if (IsDlgButtonChecked(dialog, kA4Id))
        s.paperSize = DMPAPER_A4;
    else if (IsDlgButtonChecked(dialog, kLegalId))
        s.paperSize = DMPAPER_LEGAL;
    else
        s.paperSize = DMPAPER_LETTER;
    s.orientation = IsDlgButtonChecked(dialog, kLandscapeId) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    state.choices->outputFolder = folder;
    EndDialog(dialog, IDOK);
}

BOOL SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* state = reinterpret_cast<SetupState*>(lParam);
            state->dialog = dialog;
            SetWindowText(dialog, state->caption.c_str());
            showChoices(dialog, *state->choices);
            return TRUE;
        }
        case WM_COMMAND: {
            SetupState* state = stateOf(dialog);
            if (!state) return FALSE;
            if (wParam == IDOK) {
                confirm(dialog, *state);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        }
        default: return FALSE;
    }
}

}  // namespace

int16_t RunPdfSetupDialog(HWND owner, const std::string& device, PdfSetupChoices& choices) {
    // The dialog is the driver module's resource; the module is held
    // loaded while the dialog runs.
    HINSTANCE instance = LoadLibrary("PDF.DRV");
    if (instance < 32) return -1;
    if (!FindResource(instance, kDialogName, RT_DIALOG)) PlatformRegisterResources(instance, kResources);
    PdfSetupChoices edited = choices;
    SetupState state;
    state.caption = device + " Setup";
    state.choices = &edited;
    runningDialogs().push_back(&state);
    int16_t result = DialogBoxParam(instance, kDialogName, owner, ProcId(SetupDialogProc),
                                    reinterpret_cast<LPARAM>(&state));
    runningDialogs().pop_back();
    FreeLibrary(instance);
    if (result == IDOK) {
        choices = edited;
        return IDOK;
    }
    // A dialog whose loop ended without an answer (WM_QUIT) changes nothing.
    return result < 0 ? static_cast<int16_t>(-1) : static_cast<int16_t>(IDCANCEL);
}

}  // namespace gdi
