// Printer DCs of the PDF driver: documents, pages and escapes.
//
// Document states:
//   idle ──STARTDOC──► printing ──NEWFRAME──► printing (one more page)
//                         │ ENDDOC: the file is finished and kept
//                         │ ABORTDOC, abort procedure FALSE, DeleteDC:
//                         ▼        the file is removed
//                        idle
// While printing, the DC draws on the current page of a cairo PDF surface
// whose user space is device units (300 per inch); outside a document
// drawing does nothing. ENDDOC emits a last page only when something was
// drawn on it since the last NEWFRAME.
#include "gdi/gdi_printer.h"

#include <win/kernel.h>
#include <win/platform.h>

#include <cairo-pdf.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace gdi {

// Runs the print jobs of printer DCs, writing each document as a PDF through cairo. openPrinter
// gives the DC a PrinterJob with its settings and page size; startDoc opens the file, endPage
// emits a page and asks the abort procedure, and endDoc or abortDoc closes the job. The Escape
// codes and the StartDoc family call the same helpers, so both styles share one job state. Drawing
// code gets its context from printerPage, which is null outside a document.
struct PrinterJob {
    std::string section;
    PrinterSettings settings;
    // 8.5 x 11 inches at 300 units per inch, until openPrinter sets the size from the settings.
    int width = 2550, height = 3300;
    FARPROC abortProc = 0;
    bool printing = false;
    std::string path;
    cairo_surface_t* pdf = nullptr;
    cairo_t* cr = nullptr;

    // Ends the document and returns the job to idle, ready for another. The file is removed when
    // keep is false, and also when cairo failed to write it, so no broken PDF stays behind.
    void close(bool keep) {
        if (cr) cairo_destroy(cr);
        cr = nullptr;
        bool ok = true;
        if (pdf) {
            // Finishing writes out the remaining data, so the status is read after it and before
            // the surface is released.
            cairo_surface_finish(pdf);
            ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(pdf);
        }
        pdf = nullptr;
        if ((!keep || !ok) && !path.empty()) unlink(path.c_str());
        printing = false;
        // Set only when the file was wanted, so an abort does not count as a failed write.
        lastCloseFailed = keep && !ok;
    }
    bool lastCloseFailed = false;

    // A DC deleted in the middle of a document leaves no partial file.
    ~PrinterJob() {
        if (printing) close(false);
    }
};

// Deleting needs the complete PrinterJob type, which is defined above.
void PrinterJobDeleter::operator()(PrinterJob* job) const { delete job; }

namespace {

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a dangling link also counts as a taken name.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// HOME comes first, then the password entry, then /tmp, so the result is never empty unless the
// password entry is.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An empty or absent setting falls back to the default folder. The buffer takes 1023 characters
// and the terminator.
std::string outputFolder(const std::string& section) {
    char buffer[1024] = {};
    GetProfileString(section.c_str(), "OutputFolder", "", buffer, sizeof buffer);
    if (buffer[0]) return buffer;
    return defaultOutputFolder();
}

// Writes one to three bytes, enough for code points up to 0xFFFF: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

// The document title as a host file name (UTF-8): no "/" or control
// characters, at most 64 characters, never empty, "." or "..".
std::string fileNameOf(const std::string& title) {
    constexpr size_t kMaxCharacters = 64;
    std::string name;
    size_t characters = 0;
    size_t start = 0, end = title.size();
    while (start < end && title[start] == ' ') ++start;
    while (end > start && title[end - 1] == ' ') --end;
    // The limit counts characters kept, not bytes: skipped ones do not count, and 64 characters
    // may take up to 192 bytes.
    for (size_t i = start; i < end && characters < kMaxCharacters; ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // Both slashes become "-", so a title such as "a/b" cannot name a subfolder.
        uint32_t u = c == '/' || c == '\\' ? '-' : ansiToUnicode(c);
        if (u >= 0x80 && u < 0xA0) continue;  // unassigned in code page 1252
        appendUtf8(name, u);
        ++characters;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty() || name == "." || name == "..") name = "Document";
    return name;
}

// When "Report.pdf" exists, "Report (2).pdf" is tried next, then "Report (3).pdf", so earlier
// documents are not overwritten.
std::string uniquePath(const std::string& folder, const std::string& name) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::string path = base + name + ".pdf";
    for (int n = 2; exists(path) && n < 10000; ++n) path = base + name + " (" + std::to_string(n) + ").pdf";
    return path;
}

std::string utf8Of(const std::string& ansi) {
    std::string out;
    for (unsigned char c : ansi) {
        if (c < 0x20) continue;
        appendUtf8(out, ansiToUnicode(c));
    }
    return out;
}

// Null for an unknown handle and for a DC that is not a printer's. Callers look the job up again
// after running application code.
PrinterJob* jobOf(HDC dc) {
    Dc* d = findDc(dc);
    return d && d->printer ? d->printer.get() : nullptr;
}

int16_t startDoc(HDC dc, const std::string& title, const char* output) {
    PrinterJob* job = jobOf(dc);
    Dc* d = findDc(dc);
    // A non-null job proves that d is valid too, so infoOnly may be read. A second start during a
    // document is refused and leaves the first one running.
    if (!job || d->infoOnly || job->printing) return SP_ERROR;
    std::string path;
    // A path given by the caller is used as it stands; only the configured folder gets a
    // generated, unused name.
    if (output && *output) {
        path = output;
    } else {
        std::string folder = outputFolder(job->section);
        if (!isDirectory(folder)) return SP_ERROR;
        path = uniquePath(folder, fileNameOf(title));
    }
    // PDF sizes are in points: 72 / 300 = 0.24 per unit, so 2550 x 3300 units make a 612 x 792
    // page.
    double points = 72.0 / kPrinterDpi;
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), job->width * points, job->height * points);
    // cairo reports failure through the surface's status, not a null pointer. The job has not been
    // touched yet, so it stays idle.
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pdf);
        return SP_ERROR;
    }
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, utf8Of(title).c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "Vorn PDF Printer");
    cairo_t* cr = cairo_create(pdf);
    // Lets callers draw in device units while the page is measured in points.
    cairo_scale(cr, points, points);
    job->pdf = pdf;
    job->cr = cr;
    job->path = path;
    job->printing = true;
    return 1;
}

int16_t endPage(HDC dc) {
    PrinterJob* job = jobOf(dc);
    if (!job || !job->printing) return SP_ERROR;
    cairo_show_page(job->cr);
    if (job->abortProc) {
        auto proc = ProcPointer<ABORTPROC>(job->abortProc);
        // Runs application code, which may call back into this API. A procedure that cannot be
        // resolved counts as consent.
        bool goOn = !proc || proc(dc, 0);
        job = jobOf(dc);  // the procedure may have ended the job, or the DC
        if (!job || !job->printing) return SP_APPABORT;
        if (!goOn) {
            job->close(false);
            return SP_APPABORT;
        }
    }
    return 1;
}

int16_t endDoc(HDC dc) {
    PrinterJob* job = jobOf(dc);
    if (!job || !job->printing) return SP_ERROR;
    job->close(true);
    // The job outlives the close, so the result can still be read from it.
    return job->lastCloseFailed ? SP_OUTOFDISK : 1;
}

int16_t abortDoc(HDC dc) {
    PrinterJob* job = jobOf(dc);
    if (!job || !job->printing) return SP_ERROR;
    job->close(false);
    return 1;
}

// Must list the same escapes that Escape handles, since programs query here before using one.
bool supported(int escape) {
    switch (escape) {
        case NEWFRAME: case ABORTDOC: case QUERYESCSUPPORT: case SETABORTPROC: case STARTDOC: case ENDDOC:
        case GETPHYSPAGESIZE: case GETPRINTINGOFFSET: case GETSCALINGFACTOR: case SETCOPYCOUNT:
        case FLUSHOUTPUT: case DRAFTMODE:
            return true;
        default: return false;
    }
}

}  // namespace

std::string defaultOutputFolder() {
    std::string home = homeFolder();
    std::string documents = home + "/Documents";
    return isDirectory(documents) ? documents : home;
}

bool openPrinter(Dc& dc, LPCSTR device, const DEVMODE* devMode) {
    registerPdfDriver();
    auto job = std::unique_ptr<PrinterJob, PrinterJobDeleter>(new PrinterJob());
    job->section = printerSection(device);
    job->settings = loadPrinterSettings(job->section, nullptr);
    // Stored settings are loaded first so that devMode can override them, and the page size is
    // computed last from the combined result.
    if (devMode) applyDevMode(*devMode, job->settings);
    pageSize(job->settings, &job->width, &job->height);
    dc.logPixelsX = dc.logPixelsY = kPrinterDpi;
    dc.printer = std::move(job);
    return true;
}

// Removes the unfinished file but leaves the job attached to the DC, idle.
void dropPrinterJob(Dc& dc) {
    if (dc.printer && dc.printer->printing) dc.printer->close(false);
}

int printerPageWidth(const Dc& dc) { return dc.printer ? dc.printer->width : 0; }
int printerPageHeight(const Dc& dc) { return dc.printer ? dc.printer->height : 0; }

// The null result is what makes drawing outside a document do nothing.
cairo_t* printerPage(Dc& dc) {
    return dc.printer && dc.printer->printing ? dc.printer->cr : nullptr;
}

}  // namespace gdi

using namespace gdi;

extern "C" {

int16_t Escape(HDC dc, int16_t escape, int16_t count, LPCSTR input, void* output) {
    Dc* d = findDc(dc);
    if (!d) return SP_ERROR;
    PrinterJob* job = d->printer.get();
    if (escape == QUERYESCSUPPORT) {
        if (!job || !input) return 0;
        int16_t which;
        // input is a plain byte pointer that may not be aligned for int16_t, so the number is
        // copied out.
        std::memcpy(&which, input, sizeof which);
        return supported(which) ? 1 : 0;
    }
    if (!job) return 0;
    switch (escape) {
        case STARTDOC: {
            std::string title;
            // A positive count bounds the title; otherwise at most 255 characters are read. A
            // terminator ends it earlier in both cases.
            if (input) title = count > 0 ? std::string(input, strnlen(input, count)) : std::string(input, strnlen(input, 255));
            return startDoc(dc, title, nullptr);
        }
        case NEWFRAME: return endPage(dc);
        case ENDDOC: return endDoc(dc);
        case ABORTDOC: return abortDoc(dc);
        case SETABORTPROC:
            // The pointer argument itself carries the procedure's value; nothing is read through
            // it.
            job->abortProc = static_cast<FARPROC>(reinterpret_cast<uintptr_t>(input));
            return 1;
        case GETPHYSPAGESIZE:
            if (!output) return SP_ERROR;
            *static_cast<POINT*>(output) = {static_cast<int16_t>(job->width), static_cast<int16_t>(job->height)};
            return 1;
        case GETPRINTINGOFFSET:
        case GETSCALINGFACTOR:
            // A zero offset puts the printable area at the page corner, and zero scaling exponents
            // mean a factor of 1.
            if (!output) return SP_ERROR;
            *static_cast<POINT*>(output) = {0, 0};
            return 1;
        case SETCOPYCOUNT:
            // Reports one copy whatever number was asked for.
            if (output) *static_cast<int16_t*>(output) = 1;
            return 1;
        case FLUSHOUTPUT:
        case DRAFTMODE: return 1;
        default: return 0;
    }
}

int16_t StartDoc(HDC dc, const DOCINFO* info) {
    if (!info) return SP_ERROR;
    std::string title = info->lpszDocName ? std::string(info->lpszDocName, strnlen(info->lpszDocName, 255)) : "";
    return startDoc(dc, title, info->lpszOutput);
}

int16_t EndDoc(HDC dc) { return endDoc(dc); }

// Only checks that a document is open: cairo begins the first page with the surface and each later
// one after cairo_show_page.
int16_t StartPage(HDC dc) {
    PrinterJob* job = jobOf(dc);
    return job && job->printing ? 1 : SP_ERROR;
}

int16_t EndPage(HDC dc) { return endPage(dc); }

int16_t AbortDoc(HDC dc) { return abortDoc(dc); }

// Only asks the procedure and leaves the job open even on FALSE; without a procedure printing goes
// on.
BOOL QueryAbort(HDC dc, int16_t /*reserved*/) {
    PrinterJob* job = jobOf(dc);
    if (!job || !job->abortProc) return TRUE;
    auto proc = ProcPointer<ABORTPROC>(job->abortProc);
    return !proc || proc(dc, 0) ? TRUE : FALSE;
}

// May be called before or during a document; a value of 0 turns the checks off.
int16_t SetAbortProc(HDC dc, FARPROC abortProc) {
    PrinterJob* job = jobOf(dc);
    if (!job) return SP_ERROR;
    job->abortProc = abortProc;
    return 1;
}

}  // extern "C"
