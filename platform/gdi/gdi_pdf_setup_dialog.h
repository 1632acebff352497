// The setup dialog of the built-in PDF printer driver.
#pragma once

#include "gdi/gdi_printer.h"

#include <string>

namespace gdi {

// What the dialog shows and the user may change: paper size, orientation
// and the host folder the documents are written to.
struct PdfSetupChoices {
    PrinterSettings settings;
    std::string outputFolder;
};

// Shows "<device> Setup" modally, owned by `owner` (may be 0). OK (the
// folder must exist) stores the user's choices into `choices` and gives
// IDOK; Cancel, Esc or Close leave them as they were and give IDCANCEL; -1
// when the dialog cannot be made.
int16_t RunPdfSetupDialog(HWND owner, const std::string& device, PdfSetupChoices& choices);

}  // namespace gdi
