// The printed schema of DB_PRINTSCHEMATEXT: its lines, drawn on the PDF
// printer and read back with pdftotext -bbox (words with their positions),
// the page layout, cancelling through the abort procedure, and failures.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/gdi.h>
#include <win/platform.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/schema_rules.h"
#include "engine/core/schema_text.h"
#include "engine/core/table_def.h"

namespace vn::engine::testing {
namespace {

// Last line of the error text that the failing DB_PRINTSCHEMATEXT calls below are expected to
// leave, after the line naming the cause.
const std::string kClosing = "Error in \"DB_PrintSchema\".";

// Returns the command's standard output. A pipe that can't be opened and a command that prints
// nothing both give an empty string, because the exit status is not looked at; PageCount turns
// that into -1 and ReadLines into no lines.
std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool HavePoppler() {
    return std::system("command -v pdfinfo >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") == 0;
}

// Single quotes make the shell take blanks and other special characters in the path literally. The
// path itself must hold no single quote.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

int PageCount(const fs::path& pdf) {
    std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null");
    std::size_t at = info.find("Pages:");
    // Skips the six characters of "Pages:"; atoi passes over the blanks that follow. -1 can't be
    // mistaken for a real page count.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A printed line as read back: its page (1-based), its line number on the
// page and its words joined by single blanks.
struct PrintedLine {
    int page;
    int line;
    std::string text;
};

// A word of pdftotext's HTML as printed.
std::string Unescaped(std::string text) {
    // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;"
    // first would leave an entity that the "&lt;" step then turned into "<".
    static const std::pair<std::string, std::string> kEntities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities)
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), plain);
    return text;
}

// The lines of a PDF printed with the given line height (device units at
// 300 per inch), from the word boxes pdftotext reports in points.
std::vector<PrintedLine> ReadLines(const fs::path& pdf, int lineHeight) {
    std::string html = Run("pdftotext -bbox " + Quote(pdf) + " - 2>/dev/null");
    std::vector<PrintedLine> lines;
    int page = 0;
    // Keyed by line number, so a page's lines come out from top to bottom whatever order the words
    // were reported in. Words of one line keep their reported order.
    std::map<int, std::string> onPage;
    // Moves the collected page into the result under the current page number. It therefore has to
    // run before the number is raised at the next page tag; at the first tag the map is empty and
    // nothing is added.
    auto flush = [&] {
        for (auto& [line, text] : onPage) lines.push_back({page, line, text});
        onPage.clear();
    };
    const std::string pageTag = "<page ", wordTag = "<word ", yTag = "yMin=\"";
    // Goes from one "<" to the next and acts on page and word tags alone. The increment steps past
    // the "<" just handled.
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
        if (html.compare(at, pageTag.size(), pageTag) == 0) {
            flush();
            ++page;
            continue;
        }
        if (html.compare(at, wordTag.size(), wordTag) != 0) continue;
        std::size_t y = html.find(yTag, at);
        std::size_t open = html.find('>', at);
        std::size_t close = html.find("</word>", at);
        if (y == std::string::npos || open == std::string::npos || close == std::string::npos) break;
        // Points are 72 to the inch and device units 300, so a top of 36 points becomes 150 units.
        double top = std::atof(html.c_str() + y + yTag.size()) * 300.0 / 72.0;
        int line = static_cast<int>(std::floor(top / lineHeight + 0.25));
        std::string& text = onPage[line];
        if (!text.empty()) text += ' ';
        text += Unescaped(html.substr(open + 1, close - open - 1));
        at = close;
    }
    // No page tag follows the last page, so its lines are moved over here.
    flush();
    return lines;
}

// Runs of blanks as one, no blank at either end: the form pdftotext gives.
std::string Words(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Drops leading blanks and each blank after another one, so at most one is left at the end
        // for the loop below. A line of blanks alone becomes empty, which the tests use to
        // recognise lines that leave no words in the PDF.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Answers still to be given, first one first; once they run out the procedure answers TRUE. These
// two are globals because the abort procedure is a plain function with no way to reach the
// fixture.
std::vector<BOOL> g_abortAnswers;
std::vector<std::pair<HDC, int16_t>> g_abortCalls;

BOOL AnswerAbort(HDC dc, int16_t code) {
    // Logged before the answer is chosen, so calls answered FALSE are counted too.
    g_abortCalls.emplace_back(dc, code);
    if (g_abortAnswers.empty()) return TRUE;
    BOOL answer = g_abortAnswers.front();
    g_abortAnswers.erase(g_abortAnswers.begin());
    return answer;
}

// The standard catalog "BAR", loaded, and the PDF printer writing into the
// scratch folder through a WIN.INI of its own.
class SchemaPrintTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // The stream is a temporary that ends with this statement, so the file is written and
        // closed before its path is handed to the platform layer. The printer, driver and port
        // named here match those passed to CreateDC.
        std::ofstream(folder().Host("WIN.INI"))
            << "[windows]\ndevice=PDF Printer,PDF,FILE:\n\n[PDF Printer]\nOutputFolder="
            << folder().Path().string() << "\n";
        PlatformSetWinIniPath(folder().Host("WIN.INI").c_str());
        g_abortAnswers.clear();
        g_abortCalls.clear();
        ASSERT_TRUE(WriteStandardCatalog(folder().Dos("bar.sc"))) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "BAR", folder().Dos("bar.sc").c_str()), 1);
    }
    void TearDown() override {
        if (font_) DeleteObject(font_);
        PlatformSetWinIniPath(nullptr);
        CatalogTest::TearDown();
    }
    // The name must be that of a loaded catalog, as the result is dereferenced at once.
    CatalogRecord& Catalog(const char* name = "BAR") { return *LockCatalog(FindLoadedCatalog(name)); }

    // A printer DC with a 10-point Courier selected and its document
    // started, writing to `file` in the scratch folder.
    HDC StartPrinting(const std::string& file) {
        HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
        EXPECT_NE(dc, 0);
        // 10 points at 300 units per inch are 41.7 units, rounded to 42. The minus sign asks for
        // that character height rather than cell height.
        font_ = CreateFont(-42, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
        SelectObject(dc, font_);
        TEXTMETRIC metrics{};
        GetTextMetrics(dc, &metrics);
        // Taken from the font actually selected. ReadLines divides by this value, so its line
        // numbers fit only text printed with the same spacing.
        lineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
        // Kept in a member because DOCINFO only points to the name, and the tests open or look for
        // the file afterwards.
        output_ = folder().Host(file).string();
        DOCINFO info{sizeof(DOCINFO), "Schema", output_.c_str()};
        EXPECT_GT(StartDoc(dc, &info), 0);
        EXPECT_GT(StartPage(dc), 0);
        return dc;
    }
    // Has to come before PageCount and ReadLines, which need the finished file.
    void EndPrinting(HDC dc) {
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(DeleteDC(dc));
    }
    int LineHeight() const { return lineHeight_; }
    // Whole lines in 3300 device units, less one: a line height of 47 gives 70 - 1 = 69.
    int LinesPerPage() const { return 3300 / lineHeight_ - 1; }

    // A loaded catalog "MANY" of `count` tables T01, T02 ... with 1 to 4
    // Character columns each, so that table lengths vary from 7 to 10 lines.
    void LoadManyTables(int count) {
        std::string path = folder().Dos("many.sc");
        CatalogHandle catalog = DB_CREATECATALOG(user(), "MANY", path.c_str());
        ASSERT_NE(catalog, 0);
        for (int i = 1; i <= count; ++i) {
            char name[16], file[16];
            std::snprintf(name, sizeof name, "T%02d", i);
            std::snprintf(file, sizeof file, "t%02d.dat", i);
            TableDefHandle table = DB_DEFINETABLE(user(), catalog, name, file, name, 1);
            ASSERT_NE(table, 0) << TakeErrors();
            // Runs i % 4 + 1 times: T03 gets four columns, T04 only C0. Every table thus has the
            // C0 that its primary key names. The other six lines are the title, the key and four
            // empty ones.
            for (int c = 0; c <= i % 4; ++c) {
                std::string column = "C" + std::to_string(c);
                ASSERT_EQ(DB_DEFINECOLUMN(user(), table, column.c_str(), 1, 10, 0, "",
                                          static_cast<int16_t>(c + 1)),
                          1);
            }
            ASSERT_EQ(DB_DEFINEPK(user(), table, "C0"), 1);
        }
        // The catalog is built through the API, written to its file and then loaded under the name
        // that the tests pass to the printing call.
        ASSERT_EQ(DB_WRITECATALOG(user(), catalog), 1) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "MANY", path.c_str()), 1) << TakeErrors();
    }

    std::string output_;

private:
    HFONT font_ = 0;
    int lineHeight_ = 1;
};

// A column line of the printed form: three blanks, the name padded to 41.
std::string Column(const std::string& name, const std::string& rest) {
    return "   " + name + std::string(41 - name.size(), ' ') + rest;
}

TEST_F(SchemaPrintTest, PrintedLinesDifferFromTheTextFileOnlyWhereDescribed) {
    using Lines = std::vector<std::string>;
    // Lengths are right-aligned to end at the 13th character after the name field, so "Character
    // 30" and "Numeric     6.2" line up before the decimals. The two empty lines at the end
    // separate a table from the next one.
    const Lines drink = {
        "Drink   (data in DRINK.DAT in Vorn format)",
        "",
        Column("Name", "Character  30  Default \"none\""),
        Column("Price", "Numeric     6.2  Default \"0\""),
        Column("Made", "Date     Default \"19900101\""),
        Column("Num", "AutoKey     5"),
        Column("Glass", "Character  10"),
        Column("Shelf", "Numeric     3.0"),
        "",
        "   Primary Key (Name + Num)",
        "",
        "   Foreign Key (Glass + Shelf) references Glass",
        "",
        "   Index (Price)",
        "",
        "",
    };
    EXPECT_EQ(TableSchemaLines(*Catalog().TableAt(1), SchemaForm::Printed), drink);
    // Without foreign keys or indexes nothing stands for them.
    const Lines glass = {
        "Glass   (data in GLASS.DAT in Vorn format)",
        "",
        Column("Glass", "Character  10"),
        Column("Shelf", "Numeric     3.0"),
        "",
        "   Primary Key (Glass + Shelf)",
        "",
        "",
    };
    EXPECT_EQ(TableSchemaLines(*Catalog().TableAt(2), SchemaForm::Printed), glass);

    // These two tables exist only in the loaded catalog in memory. They cover what Drink and Glass
    // lack: the dBASE format, a two-digit numeric length with decimals, and a two-digit AutoKey.
    SessionRecord& session = Session(user());
    TableDef* stock = DefineTable(session, Catalog(), "Stock", "stock.dbf", "stock", 2);
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(DefineColumn(session, *stock, "Count", 2, 12, 4, "", 1));
    TableDef* keys = DefineTable(session, Catalog(), "Keys", "keys.dat", "keys", 1);
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(DefineColumn(session, *keys, "Key", 4, 10, 0, "", 1));
    Lines lines = TableSchemaLines(*stock, SchemaForm::Printed);
    // Fatal, because the lines below index up to element 2.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Stock   (data in STOCK.DBF in dBASE II,III,IV format)");
    EXPECT_EQ(lines[2], Column("Count", "Numeric    12.4"));
    EXPECT_EQ(TableSchemaLines(*keys, SchemaForm::Printed)[2], Column("Key", "AutoKey    10"));
    // The text file keeps its own forms.
    Lines text = TableSchemaLines(*stock, SchemaForm::TextFile);
    // Two differences from the printed form: the file name keeps its lower case, and a blank
    // instead of a dot stands before the decimals. The AutoKey line is the same in both.
    EXPECT_EQ(text[0], "Stock   (data in stock.dbf in dBASE II,III,IV format)");
    EXPECT_EQ(text[2], Column("Count", "Numeric    12 4"));
    EXPECT_EQ(TableSchemaLines(*keys, SchemaForm::TextFile)[2], Column("Key", "AutoKey    10"));
}

TEST_F(SchemaPrintTest, PrintsEveryTableInOrderFromLineFive) {
    HDC dc = StartPrinting("bar.pdf");
    // The lower-case name has to find the catalog loaded as "BAR".
    ASSERT_EQ(DB_PRINTSCHEMATEXT(user(), "bar", dc), 1) << TakeErrors();
    EndPrinting(dc);
    // Skipped only at this point, so that the printing call itself is checked even where the tools
    // are missing.
    if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
    EXPECT_EQ(PageCount(output_), 1);

    std::vector<std::string> expected;
    std::vector<int> expectedLines;
    // Counted from 0, so five line heights stay free above the first title. Drink's 16 lines take
    // 5 to 20 and Glass starts on 21.
    int line = 5;
    for (uint16_t i = 1; i <= 2; ++i)
        for (const std::string& text : TableSchemaLines(*Catalog().TableAt(i), SchemaForm::Printed)) {
            // An empty line leaves no word in the PDF to compare, but it still moves the number
            // on.
            if (!Words(text).empty()) {
                expected.push_back(Words(text));
                expectedLines.push_back(line);
            }
            ++line;
        }
    std::vector<std::string> texts;
    std::vector<int> lines;
    for (const PrintedLine& printed : ReadLines(output_, LineHeight())) {
        texts.push_back(printed.text);
        lines.push_back(printed.line);
    }
    EXPECT_EQ(texts, expected);
    // Empty lines take their place: every line sits where its number says.
    EXPECT_EQ(lines, expectedLines);
}

TEST_F(SchemaPrintTest, ManyTablesRunOntoMorePagesAndNoTableStartsNearThePageEnd) {
    LoadManyTables(40);
    HDC dc = StartPrinting("many.pdf");
    // No answers are queued, so the procedure says TRUE each time and serves here only to log the
    // calls.
    SetAbortProc(dc, ProcId(&AnswerAbort));
    ASSERT_EQ(DB_PRINTSCHEMATEXT(user(), "MANY", dc), 1) << TakeErrors();
    EndPrinting(dc);
    if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
    int pages = PageCount(output_);
    // Every four tables take 8 + 9 + 10 + 7 = 34 lines, so the forty take 340.
    EXPECT_GE(pages, 5);
    // Each page break asked the abort procedure twice: EndPage, QueryAbort.
    EXPECT_EQ(static_cast<int>(g_abortCalls.size()), 2 * (pages - 1));
    for (auto [callDc, code] : g_abortCalls) {
        EXPECT_EQ(callDc, dc);
        EXPECT_EQ(code, 0);
    }

    std::vector<PrintedLine> lines = ReadLines(output_, LineHeight());
    int titles = 0, lastPage = 0, next = 1;
    for (const PrintedLine& printed : lines) {
        EXPECT_LE(printed.line, LinesPerPage()) << printed.text;
        if (printed.page != lastPage) {
            // A page starts at line 5 (the first) or 0, or with a table moved on.
            if (printed.page > 1) {
                EXPECT_EQ(printed.line, 0) << "page " << printed.page;
            }
            lastPage = printed.page;
        }
        // Only titles hold this text; the checks below are for them alone.
        if (printed.text.find("(data in") == std::string::npos) continue;
        ++titles;
        char name[16];
        std::snprintf(name, sizeof name, "T%02d", next++);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(printed.text.rfind(name, 0), 0u) << printed.text;
        EXPECT_GT(LinesPerPage() - printed.line, 5)
            << printed.text << " starts on page " << printed.page << " line " << printed.line;
    }
    // The loop checks only the titles it meets, so a table missing at the end shows up here.
    EXPECT_EQ(titles, 40);
    EXPECT_EQ(lines.front().page, 1);
    EXPECT_EQ(lines.front().line, 5);
    // The last page has to hold text: no blank page may follow the schema.
    EXPECT_EQ(lines.back().page, pages);
}

TEST_F(SchemaPrintTest, AnAbortProcedureAnsweringFalseCancelsThePrinting) {
    LoadManyTables(40);
    // FALSE to QueryAbort alone, and FALSE already to EndPage (which drops
    // the document).
    for (const std::vector<BOOL>& answers : {std::vector<BOOL>{TRUE, FALSE}, std::vector<BOOL>{FALSE}}) {
        HDC dc = StartPrinting("cancelled.pdf");
        SetAbortProc(dc, ProcId(&AnswerAbort));
        g_abortAnswers = answers;
        g_abortCalls.clear();
        EXPECT_EQ(DB_PRINTSCHEMATEXT(user(), "MANY", dc), 0);
        EXPECT_EQ(TakeErrors(), Joined({"Printing of the schema was cancelled.", kClosing}));
        // Two calls in both rounds. In the second, EndPage takes the single FALSE and QueryAbort
        // then gets TRUE from the empty queue, yet the printing must still count as cancelled.
        EXPECT_EQ(g_abortCalls.size(), 2u);
        // The result is not checked, as the document may already have been dropped by EndPage.
        AbortDoc(dc);
        DeleteDC(dc);
        EXPECT_FALSE(fs::exists(output_));
    }
}

TEST_F(SchemaPrintTest, UnknownCatalogIsReported) {
    HDC dc = StartPrinting("none.pdf");
    // The cast gives the null the same type as the two literals; without it the list would have no
    // common element type. An empty and a null name are reported alike, as "".
    for (const char* name : {"PUB", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(DB_PRINTSCHEMATEXT(user(), name, dc), 0);
        EXPECT_EQ(TakeErrors(),
                  Joined({"The catalog \"" + std::string(name ? name : "") + "\" does not exist.",
                          kClosing}));
    }
    AbortDoc(dc);
    DeleteDC(dc);
}

TEST_F(SchemaPrintTest, BadDeviceContextsFailCleanly) {
    // A handle value that was valid once, in contrast to 0 and 0xFFFF in the list below.
    HDC deleted = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    DeleteDC(deleted);
    for (HDC dc : {HDC(0), HDC(0xFFFF), deleted}) {
        EXPECT_EQ(DB_PRINTSCHEMATEXT(user(), "BAR", dc), 0) << dc;
        EXPECT_EQ(TakeErrors(), Joined({"Error printing the schema.", kClosing})) << dc;
    }
    // A DC that is not a printer has no pages to go on to.
    LoadManyTables(40);
    HDC memory = CreateCompatibleDC(0);
    EXPECT_EQ(DB_PRINTSCHEMATEXT(user(), "MANY", memory), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Error printing the schema.", kClosing}));
    DeleteDC(memory);
}

TEST_F(SchemaPrintTest, QueryAbortAsksTheAbortProcedure) {
    HDC printer = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    HDC memory = CreateCompatibleDC(0);
    EXPECT_TRUE(QueryAbort(printer, 0));  // none set
    EXPECT_TRUE(QueryAbort(memory, 0));
    EXPECT_TRUE(QueryAbort(0, 0));
    EXPECT_TRUE(QueryAbort(0xFFFF, 0));
    // The second way to set the procedure, beside SetAbortProc. The data pointer carries the
    // procedure's id as its value, not the address of a variable holding it.
    ASSERT_GT(Escape(printer, SETABORTPROC, 0,
                     reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ProcId(&AnswerAbort))), nullptr),
              0);
    g_abortAnswers = {FALSE, TRUE};
    EXPECT_FALSE(QueryAbort(printer, 7));
    EXPECT_TRUE(QueryAbort(printer, 7));
    // The 7 passed to QueryAbort must not reach the procedure, which gets 0. Exactly two entries
    // also show that the four calls made before it was set were not logged.
    EXPECT_EQ(g_abortCalls, (std::vector<std::pair<HDC, int16_t>>{{printer, 0}, {printer, 0}}));
    DeleteDC(memory);
    DeleteDC(printer);
}

}  // namespace
}  // namespace vn::engine::testing
