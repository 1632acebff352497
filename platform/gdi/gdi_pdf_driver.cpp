// The printer driver module "PDF" (PDF.DRV): ExtDeviceMode and DeviceMode,
// with the device settings kept in WIN.INI and the setup dialog.
#include "gdi/gdi_pdf_setup_dialog.h"
#include "gdi/gdi_printer.h"

#include <win/kernel.h>
#include <win/platform.h>
#include <win/user.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gdi {

namespace {

// Keeps a printer's settings in an INI section named after the device and lets callers read,
// change and store them through the two driver entries. Settings are loaded over built-in
// defaults, overlaid with the caller's DEVMODE, shown in the dialog, and only then copied out or
// saved, each step as the mode flags ask. A null profile means WIN.INI throughout. Numbers are
// stored as decimal text; text that does not start with a number gives the fallback, while "12abc"
// reads as 12.
int readInt(const std::string& section, const char* key, int fallback, const char* profile) {
    char buffer[32] = {};
    char def[16];
    std::snprintf(def, sizeof def, "%d", fallback);
    if (profile)
        GetPrivateProfileString(section.c_str(), key, def, buffer, sizeof buffer, profile);
    else
        GetProfileString(section.c_str(), key, def, buffer, sizeof buffer);
    char* end = nullptr;
    long v = std::strtol(buffer, &end, 10);
    return end == buffer ? fallback : static_cast<int>(v);
}

void writeInt(const std::string& section, const char* key, int value, const char* profile) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    if (profile)
        WritePrivateProfileString(section.c_str(), key, text, profile);
    else
        WriteProfileString(section.c_str(), key, text);
}

// Values outside these sets are ignored both from the profile and from a DEVMODE. A new paper size
// needs its dimensions in pageSize too, which treats whatever it does not recognise as Letter.
bool knownPaper(int paper) { return paper == DMPAPER_LETTER || paper == DMPAPER_LEGAL || paper == DMPAPER_A4; }
bool knownOrientation(int o) { return o == DMORIENT_PORTRAIT || o == DMORIENT_LANDSCAPE; }

std::string readText(const std::string& section, const char* key, const char* profile) {
    // Holds 1023 characters and the final zero, so a longer value is cut. A missing key reads as
    // an empty string.
    char buffer[1024] = {};
    if (profile)
        GetPrivateProfileString(section.c_str(), key, "", buffer, sizeof buffer, profile);
    else
        GetProfileString(section.c_str(), key, "", buffer, sizeof buffer);
    return buffer;
}

void writeText(const std::string& section, const char* key, const std::string& value, const char* profile) {
    if (profile)
        WritePrivateProfileString(section.c_str(), key, value.c_str(), profile);
    else
        WriteProfileString(section.c_str(), key, value.c_str());
}

// An empty entry stands for the default folder, which is worked out at each call.
std::string effectiveOutputFolder(const std::string& section, const char* profile) {
    std::string folder = readText(section, "OutputFolder", profile);
    return folder.empty() ? defaultOutputFolder() : folder;
}

// Headless with no input queued, a modal dialog could only end by its
// loop finding that nothing can ever arrive (which posts WM_QUIT into the
// caller's queue); the settings are then taken as confirmed, as if the
// user had pressed OK. Tests that drive the dialog queue its keys first.
bool userCanAnswer() { return !PlatformIsHeadless() || PlatformPendingInput() != 0; }

// The setup dialog over the settings. IDOK: `s` holds the choices and,
// when the folder changed, `folder` the new one; else nothing changes.
int16_t askUser(HWND owner, const std::string& section, const char* profile, PrinterSettings& s,
                std::string* folder) {
    // Leaves `s` and `folder` as they are, so the caller goes on with the settings it already had.
    if (!userCanAnswer()) return IDOK;
    // The dialog works on a copy, so that cancelling leaves the caller's settings alone.
    PdfSetupChoices choices{s, effectiveOutputFolder(section, profile)};
    std::string shown = choices.outputFolder;
    int16_t answer = RunPdfSetupDialog(owner, section, choices);
    if (answer != IDOK) return answer;
    s = choices.settings;
    // Compared with the folder shown, so that merely confirming the default does not write it to
    // the profile, where it would then stay fixed.
    if (choices.outputFolder != shown) *folder = choices.outputFolder;
    return IDOK;
}

int16_t PdfExtDeviceMode(HWND owner, HINSTANCE, DEVMODE* output, LPSTR deviceName, LPSTR, DEVMODE* input,
                         LPSTR profile, UINT mode) {
    // Mode 0 asks how large a DEVMODE buffer must be. devModeOf reports no extra driver data, so
    // the plain structure is enough.
    if (mode == 0) return static_cast<int16_t>(sizeof(DEVMODE));
    std::string section = printerSection(deviceName);
    PrinterSettings s = loadPrinterSettings(section, profile);
    // Comes before the prompt so that the dialog opens with the caller's values.
    if ((mode & DM_MODIFY) && input) applyDevMode(*input, s);
    std::string folder;  // set when the user chose another output folder
    if (mode & DM_PROMPT) {
        int16_t answer = askUser(owner, section, profile, s, &folder);
        // Leaves before the output and the profile are touched, so a cancelled dialog has no
        // effect on either.
        if (answer != IDOK) return answer;
    }
    if ((mode & DM_COPY) && output) *output = devModeOf(section, s);
    if (mode & DM_UPDATE) {
        savePrinterSettings(section, profile, s);
        // The folder has no place in the DEVMODE, so it is kept only when DM_UPDATE is given, and
        // written only when it was changed.
        if (!folder.empty()) writeText(section, "OutputFolder", folder, profile);
    }
    return IDOK;
}

// The older entry: the setup dialog for the device; what OK confirms goes
// to WIN.INI.
int16_t PdfDeviceMode(HWND owner, HINSTANCE, LPSTR deviceName, LPSTR) {
    // Works like the newer entry with prompt and update, but takes no DEVMODE in or out and uses
    // WIN.INI alone.
    std::string section = printerSection(deviceName);
    PrinterSettings s = loadPrinterSettings(section, nullptr);
    std::string folder;
    int16_t answer = askUser(owner, section, nullptr, s, &folder);
    if (answer != IDOK) return answer;
    savePrinterSettings(section, nullptr, s);
    if (!folder.empty()) writeText(section, "OutputFolder", folder, nullptr);
    return IDOK;
}

// Each function is listed under its name and under a number. The casts drop the real signatures,
// so a caller must cast back to the exact type. The table is passed on without a count, so the
// null pair has to stay last.
const PLATFORMEXPORT kExports[] = {
    {"ExtDeviceMode", reinterpret_cast<PlatformProc>(&PdfExtDeviceMode)},
    {"DeviceMode", reinterpret_cast<PlatformProc>(&PdfDeviceMode)},
    {"#90", reinterpret_cast<PlatformProc>(&PdfExtDeviceMode)},
    {"#13", reinterpret_cast<PlatformProc>(&PdfDeviceMode)},
    {nullptr, nullptr},
};

// Built-in modules are there before the program runs.
[[maybe_unused]] const bool kRegistered = (registerPdfDriver(), true);

}  // namespace

void registerPdfDriver() {
    // The static makes the registration run once, whoever calls first; later calls do nothing,
    // even if it failed.
    static bool done = PlatformRegisterModule("PDF.DRV", kExports) != FALSE;
    (void)done;
}

std::string printerSection(const char* device) {
    // A null or empty name selects the section of the default printer.
    return device && *device ? std::string(device) : std::string(kDefaultPrinterName);
}

// Each value is checked by itself, so a bad one falls back to its default without spoiling the
// others: Copies=1000 is ignored while a valid PaperSize beside it still counts.
PrinterSettings loadPrinterSettings(const std::string& section, const char* profile) {
    PrinterSettings s;
    int o = readInt(section, "Orientation", s.orientation, profile);
    int p = readInt(section, "PaperSize", s.paperSize, profile);
    int c = readInt(section, "Copies", s.copies, profile);
    if (knownOrientation(o)) s.orientation = o;
    if (knownPaper(p)) s.paperSize = p;
    if (c >= 1 && c <= 999) s.copies = c;
    return s;
}

// Writes the values unchecked; loadPrinterSettings checks them when they are read back.
void savePrinterSettings(const std::string& section, const char* profile, const PrinterSettings& s) {
    writeInt(section, "Orientation", s.orientation, profile);
    writeInt(section, "PaperSize", s.paperSize, profile);
    writeInt(section, "Copies", s.copies, profile);
}

// Takes over only members that are flagged in dmFields and hold an accepted value; anything else
// leaves the present setting. With DM_COPIES set and dmCopies 0, the copies stay as they were.
void applyDevMode(const DEVMODE& dm, PrinterSettings& s) {
    if ((dm.dmFields & DM_ORIENTATION) && knownOrientation(dm.dmOrientation)) s.orientation = dm.dmOrientation;
    if ((dm.dmFields & DM_PAPERSIZE) && knownPaper(dm.dmPaperSize)) s.paperSize = dm.dmPaperSize;
    if ((dm.dmFields & DM_COPIES) && dm.dmCopies >= 1 && dm.dmCopies <= 999) s.copies = dm.dmCopies;
}

DEVMODE devModeOf(const std::string& section, const PrinterSettings& s) {
    DEVMODE dm{};
    // The structure starts zeroed and the last byte is never written, so a name that is too long
    // is cut but still terminated.
    std::strncpy(dm.dmDeviceName, section.c_str(), CCHDEVICENAME - 1);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = 0x100;
    dm.dmSize = sizeof(DEVMODE);
    dm.dmDriverExtra = 0;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION | DM_TTOPTION;
    dm.dmOrientation = static_cast<int16_t>(s.orientation);
    dm.dmPaperSize = static_cast<int16_t>(s.paperSize);
    dm.dmScale = 100;
    dm.dmCopies = static_cast<int16_t>(s.copies);
    dm.dmPrintQuality = kPrinterDpi;
    dm.dmColor = DMCOLOR_COLOR;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmYResolution = kPrinterDpi;
    dm.dmTTOption = DMTT_DOWNLOAD;
    return dm;
}

// Gives the whole sheet in pixels at 300 per inch: 8.5 x 300 = 2550, and 210 mm / 25.4 x 300 =
// 2480. The numbers do not follow kPrinterDpi, so a change of resolution has to be made here as
// well.
void pageSize(const PrinterSettings& s, int* width, int* height) {
    int w = 2550, h = 3300;  // Letter, 8.5 x 11 in
    if (s.paperSize == DMPAPER_A4) {
        w = 2480;  // 210 x 297 mm
        h = 3508;
    } else if (s.paperSize == DMPAPER_LEGAL) {
        h = 4200;  // 8.5 x 14 in
    }
    // The sizes above are all upright, so landscape swaps them last: Letter becomes 3300 x 2550.
    if (s.orientation == DMORIENT_LANDSCAPE) std::swap(w, h);
    *width = w;
    *height = h;
}

}  // namespace gdi
