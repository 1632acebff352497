// The printed schema (DB_PRINTSCHEMATEXT): the schema text of a loaded
// catalog drawn on a printer DC, without the catalog title.
//
// Page layout, in MM_TEXT device units and the DC's current font:
//   line height      = tmHeight + tmExternalLeading
//   lines per page   = VERTRES / line height - 1 (the last line number used)
//   line n is drawn  at x 0, y = n × line height
// The first page starts at line 5. After line `lines per page` the page is
// ended (EndPage), the abort procedure asked (QueryAbort) and a new page
// started (StartPage) at line 0. A table starts on a new page when 5 or
// fewer lines remain on the current one, so that its title never ends a page.
#include <vn/vnrdbms.h>
#include <win/gdi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/export_frame.h"
#include "engine/core/schema_text.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

constexpr int kFirstLine = 5;
constexpr int kTableMinimumRoom = 5;  // a table needs more lines than this left

constexpr const char* kCancelled = "Printing of the schema was cancelled.";
constexpr const char* kPrinterFailed = "Error printing the schema.";

class SchemaPrinter {
public:
    // The session is found by its handle at each failure: the abort
    // procedure runs the caller's code, which might end it.
    SchemaPrinter(UserHandle user, HDC dc) : user_(user), dc_(dc) {}

    // Sets the mapping and measures the page; a DC that cannot be measured
    // (not a DC, or a font or page without height) fails.
    bool Begin() {
        TEXTMETRIC metrics{};
        if (!SetMapMode(dc_, MM_TEXT) || !GetTextMetrics(dc_, &metrics)) return Fail(kPrinterFailed);
        lineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
        int pageHeight = GetDeviceCaps(dc_, VERTRES);
        if (lineHeight_ <= 0 || pageHeight <= 0) return Fail(kPrinterFailed);
        linesPerPage_ = pageHeight / lineHeight_ - 1;
        line_ = kFirstLine;
        return true;
    }

    bool StartTable() {
        if (line_ > 0 && linesPerPage_ - line_ <= kTableMinimumRoom) return NewPage();
        return true;
    }

    // Draws one line; an empty line is drawn as a single blank.
    bool Print(const std::string& text) {
        const std::string& shown = text.empty() ? kBlank : text;
        int y = std::min(line_ * lineHeight_, 32767);
        if (!TextOut(dc_, 0, static_cast<int16_t>(y), shown.c_str(),
                     static_cast<int16_t>(std::min<std::size_t>(shown.size(), 32767))))
            return Fail(kPrinterFailed);
        ++line_;
        return line_ > linesPerPage_ ? NewPage() : true;
    }

private:
    inline static const std::string kBlank = " ";

    bool NewPage() {
        int16_t ended = EndPage(dc_);
        if (!QueryAbort(dc_, 0)) return Fail(kCancelled);
        // An abort procedure that answered FALSE to EndPage has already
        // dropped the document.
        if (ended == SP_APPABORT || ended == SP_USERABORT) return Fail(kCancelled);
        if (ended < 0 || StartPage(dc_) <= 0) return Fail(kPrinterFailed);
        line_ = 0;
        return true;
    }

    bool Fail(const char* message) {
        if (SessionRecord* session = FindSession(user_)) AppendError(*session, message);
        return false;
    }

    UserHandle user_;
    HDC dc_;
    int lineHeight_ = 0;
    int linesPerPage_ = 0;
    int line_ = 0;
};

bool PrintSchemaText(const ExportCall& call, const char* name, HDC dc) {
    std::string catalogName = name ? name : "";
    const CatalogRecord* catalog = LockCatalog(FindLoadedCatalog(catalogName));
    if (!catalog) {
        AppendError(call.session(), "The catalog \"" + catalogName + "\" does not exist.");
        return false;
    }
    // The text is taken before drawing: the abort procedure runs the
    // caller's code, which might change or release the catalog.
    std::vector<std::vector<std::string>> tables;
    for (uint16_t i = 1; i <= catalog->tables.Count(); ++i)
        if (const TableDef* table = catalog->TableAt(i))
            tables.push_back(TableSchemaLines(*table, SchemaForm::Printed));

    SchemaPrinter printer(call.user(), dc);
    if (!printer.Begin()) return false;
    for (const auto& lines : tables) {
        if (!printer.StartTable()) return false;
        for (const std::string& line : lines)
            if (!printer.Print(line)) return false;
    }
    return true;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_PRINTSCHEMATEXT(UserHandle user, const char* catalog, HDC dc) {
    return RunExport(user, "DB_PrintSchema",
                     [&](ExportCall& call) { return PrintSchemaText(call, catalog, dc); });
}

}  // extern "C"
