// The built-in PDF printer: its settings in WIN.INI and its page sizes.
#pragma once

#include "gdi/gdi_core.h"

#include <string>

namespace gdi {

// The device settings, kept in WIN.INI in the section named after the device
// (keys Orientation, PaperSize, Copies).
struct PrinterSettings {
    int orientation = DMORIENT_PORTRAIT;
    int paperSize = DMPAPER_LETTER;
    int copies = 1;
};

constexpr int kPrinterDpi = 300;
constexpr const char* kDefaultPrinterName = "PDF Printer";

// The section of a device name (the default printer's for NULL or "").
std::string printerSection(const char* device);
// profile: a private profile file, or NULL for WIN.INI.
PrinterSettings loadPrinterSettings(const std::string& section, const char* profile);
void savePrinterSettings(const std::string& section, const char* profile, const PrinterSettings& s);
// Takes the fields of a DEVMODE that its dmFields name, when their values
// are ones the driver has.
void applyDevMode(const DEVMODE& dm, PrinterSettings& s);
DEVMODE devModeOf(const std::string& section, const PrinterSettings& s);
// Page size in device units (300 per inch), orientation applied.
void pageSize(const PrinterSettings& s, int* width, int* height);

// Where documents go when the printer's OutputFolder is not set:
// ~/Documents when it exists, else the home folder.
std::string defaultOutputFolder();

// Registers the driver module "PDF" (done once, when the library loads).
void registerPdfDriver();

}  // namespace gdi
