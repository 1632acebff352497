// The PDF printer: documents with pages and text (checked with pdfinfo and
// pdftotext when they are installed), page sizes from the DEVMODE and
// WIN.INI, file names, aborting, escapes, and the driver's ExtDeviceMode.
#include "gdi_test_support.h"

#include <win/platform.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace gditest;
namespace fs = std::filesystem;

// Runs a shell command and returns what it wrote to standard output. The exit status is not passed
// on: a command that can't be started or prints nothing gives "", and the callers judge by the
// text.
std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// True when the shell finds both tools; with one of them missing the PDF checks are skipped.
bool HavePoppler() { return std::system("command -v pdfinfo >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") == 0; }

// Quoted for the shell, since names such as "A4 page.pdf" contain spaces.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Reads the number after "Pages:", whose six characters are skipped; atoi passes over the blanks.
// Without such a line the result is -1, which no real document gives.
int PageCount(const fs::path& pdf) {
    std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null");
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Width and height in points of the first page.
std::pair<double, double> PageSize(const fs::path& pdf) {
    std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null");
    size_t at = info.find("Page size:");
    double w = 0, h = 0;
    // Skips the ten characters of "Page size:" and reads a text such as "612 x 792 pts". If the
    // line is missing, both sizes stay 0 and the caller's comparison fails.
    if (at != std::string::npos) std::sscanf(info.c_str() + at + 10, " %lf x %lf", &w, &h);
    return {w, h};
}

// Page 0 stands for the whole document; page 2 becomes "-f 2 -l 2", first and last page alike. The
// lone "-" sends the text to standard output, where Run picks it up.
std::string TextOf(const fs::path& pdf, int page = 0) {
    std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return Run("pdftotext" + range + " " + Quote(pdf) + " - 2>/dev/null");
}

// Answers for AbortProc to give, in order. The vector belongs to the test, which must set this
// back to null before the vector goes away.
std::vector<BOOL>* g_abortAnswers = nullptr;
std::vector<std::pair<HDC, int16_t>> g_abortCalls;

// The application's abort procedure: notes the call and takes the next answer off the front of the
// list. With no list or an empty one it says TRUE, go on printing.
BOOL AbortProc(HDC dc, int16_t error) {
    g_abortCalls.emplace_back(dc, error);
    if (!g_abortAnswers || g_abortAnswers->empty()) return TRUE;
    BOOL answer = g_abortAnswers->front();
    g_abortAnswers->erase(g_abortAnswers->begin());
    return answer;
}

// Gives each test an empty folder that WIN.INI names as the printer's output folder, so the PDF
// files found there are the ones this test made.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vn_gdi_printer_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(folder_ / "WIN.INI") << "[windows]\ndevice=PDF Printer,PDF,FILE:\n\n[PDF Printer]\nOutputFolder="
                                           << folder_.string() << "\n";
        // Has to come before a test creates a printer DC, so that the driver's settings come from
        // this file and not from the user's own.
        PlatformSetWinIniPath((folder_ / "WIN.INI").c_str());
        g_abortCalls.clear();
    }
    void TearDown() override {
        PlatformSetWinIniPath(nullptr);
        fs::remove_all(folder_);
    }
    // The default printer as the program finds it: WIN.INI [windows] device.
    HDC DefaultPrinter() {
        char device[64] = {};
        GetProfileString("windows", "device", "", device, sizeof device);
        std::string s(device);
        // "PDF Printer,PDF,FILE:" splits into name, driver and port. With no comma at all, a + 1
        // wraps round to 0, the second search fails as well and the result is 0.
        size_t a = s.find(','), b = s.find(',', a + 1);
        if (a == std::string::npos || b == std::string::npos) return 0;
        std::string name = s.substr(0, a), driver = s.substr(a + 1, b - a - 1), port = s.substr(b + 1);
        // The order changes here: WIN.INI puts the printer's name first, CreateDC wants the driver
        // first.
        return CreateDC(driver.c_str(), name.c_str(), port.c_str(), nullptr);
    }
    // The extension test leaves out WIN.INI, which lies in the same folder. A directory is read in
    // no fixed order, so the names are sorted to be comparable.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_))
            if (e.path().extension() == ".pdf") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder_;
};

TEST_F(PrinterTest, TwoPageDocumentWithText) {
    HDC dc = DefaultPrinter();
    ASSERT_NE(dc, 0);
    int16_t k = GetDeviceCaps(dc, LOGPIXELSY);
    // At 300 dots per inch a Letter page of 8.5 by 11 inches is 2550 by 3300 dots.
    EXPECT_EQ(k, 300);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2550);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3300);
    ASSERT_GT(Escape(dc, STARTDOC, 5, "Drink", nullptr), 0);
    // 300 * 2 / 11 is 54 in whole numbers, so the font is 54 dots high, about 13 points.
    HFONT name = CreateFont(static_cast<int16_t>(-(k * 2 / 11)), 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, name);
    TextOut(dc, 225, 150, "Bloody Mary", 11);
    MoveTo(dc, 225, 216);
    LineTo(dc, 2325, 216);
    Rectangle(dc, 200, 100, 2400, 800);
    // NEWFRAME ends the page, and what is drawn next goes onto a new one. The text checks below
    // rely on this split.
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    TextOut(dc, 225, 150, "Margarita", 9);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    SelectObject(dc, old);
    DeleteObject(name);
    EXPECT_TRUE(DeleteDC(dc));
    ASSERT_EQ(Files(), std::vector<std::string>{"Drink.pdf"});
    // The file's existence is checked before this point, so that part counts even where the tools
    // are missing.
    if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
    fs::path pdf = folder_ / "Drink.pdf";
    EXPECT_EQ(PageCount(pdf), 2);
    auto [w, h] = PageSize(pdf);
    // PDF sizes are in points, 72 to the inch: 8.5 * 72 = 612 and 11 * 72 = 792.
    EXPECT_NEAR(w, 612, 0.5);
    EXPECT_NEAR(h, 792, 0.5);
    EXPECT_NE(TextOf(pdf, 1).find("Bloody Mary"), std::string::npos);
    EXPECT_EQ(TextOf(pdf, 1).find("Margarita"), std::string::npos);
    EXPECT_NE(TextOf(pdf, 2).find("Margarita"), std::string::npos);
}

TEST_F(PrinterTest, DevModeChoosesA4AndLandscape) {
    DEVMODE dm{};
    std::strcpy(dm.dmDeviceName, "PDF Printer");
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    // dmFields says which members count; the others keep the printer's own settings.
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = DMPAPER_A4;
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", &dm);
    ASSERT_NE(dc, 0);
    // A4 is 210 by 297 mm: 210 / 25.4 * 300 gives 2480 dots and 297 / 25.4 * 300 gives 3508.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3508);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2480);
    // The offset starts at 1 so that the 0 expected below must have been written by the escape.
    POINT size{}, offset{1, 1};
    EXPECT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 0);
    EXPECT_GT(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
    EXPECT_EQ(size.x, 2480);
    EXPECT_EQ(size.y, 3508);
    EXPECT_EQ(offset.x, 0);
    DOCINFO info{sizeof(DOCINFO), "A4 page", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    TextOut(dc, 100, 100, "Daiquiri", -1);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // dmPaperSize still says A4 but is no longer marked, so it is ignored: 3300 by 2550 is Letter
    // on its side.
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    HDC wide = CreateDC("PDF.DRV", "PDF Printer", "FILE:", &dm);
    EXPECT_EQ(GetDeviceCaps(wide, HORZRES), 3300);
    EXPECT_EQ(GetDeviceCaps(wide, VERTRES), 2550);
    DeleteDC(wide);
    // The landscape DC never started a document and so left no file.
    ASSERT_EQ(Files(), std::vector<std::string>{"A4 page.pdf"});
    if (!HavePoppler()) GTEST_SKIP() << "pdfinfo not installed";
    auto [w, h] = PageSize(folder_ / "A4 page.pdf");
    // 210 mm are 210 / 25.4 * 72 = 595.3 points, and 297 mm are 841.9.
    EXPECT_NEAR(w, 595.3, 0.5);
    EXPECT_NEAR(h, 841.9, 0.5);
    EXPECT_EQ(PageCount(folder_ / "A4 page.pdf"), 1);
}

TEST_F(PrinterTest, FileNamesAreMadeSafeAndNeverOverwrite) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    // Prints a one-page document under the given title. STARTDOC takes the length of the title as
    // its count.
    auto print = [&](const char* title) {
        ASSERT_GT(Escape(dc, STARTDOC, static_cast<int16_t>(std::strlen(title)), title, nullptr), 0) << title;
        TextOut(dc, 0, 0, "x", 1);
        Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        Escape(dc, ENDDOC, 0, nullptr, nullptr);
    };
    print("Menu/Bar\t1");
    print("Menu/Bar\t1");
    print("Menu/Bar\t1");
    print("   ");
    print(std::string(100, 'x').c_str());
    print("Caf\xe9");
    DeleteDC(dc);
    // The slash becomes a dash and the tab is dropped; a title used again gets (2), then (3).
    // Blanks alone turn into "Document", 100 letters are cut to 64, and the single byte E9 becomes
    // the two UTF-8 bytes C3 A9.
    std::vector<std::string> expected = {"Caf\xc3\xa9.pdf",    "Document.pdf",         "Menu-Bar1 (2).pdf",
                                         "Menu-Bar1 (3).pdf", "Menu-Bar1.pdf", std::string(64, 'x') + ".pdf"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
}

TEST_F(PrinterTest, AbortProcedureIsAskedAtEachPageAndFalseDropsTheDocument) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    // The first page is allowed and the second refused, which drops the whole document, the
    // finished first page included.
    std::vector<BOOL> answers = {TRUE, FALSE};
    g_abortAnswers = &answers;
    FARPROC proc = MakeProcInstance(ProcId(&AbortProc), 0);
    // The escape takes the procedure in its data argument, so the value from MakeProcInstance is
    // cast to a pointer; it doesn't point to text.
    EXPECT_GT(Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(proc)), nullptr), 0);
    ASSERT_GT(Escape(dc, STARTDOC, 6, "Broken", nullptr), 0);
    TextOut(dc, 0, 0, "one", 3);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    TextOut(dc, 0, 0, "two", 3);
    EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_APPABORT);
    // The document is already gone after the refusal, so there is nothing to end.
    EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    // Two pages, two questions: the failed ENDDOC asks no further one. The code 0 handed to the
    // procedure means that no error occurred.
    ASSERT_EQ(g_abortCalls.size(), 2u);
    EXPECT_EQ(g_abortCalls[0].first, dc);
    EXPECT_EQ(g_abortCalls[0].second, 0);
    EXPECT_TRUE(Files().empty());
    // The DC prints again afterwards.
    g_abortAnswers = nullptr;
    // The procedure is still set but now answers TRUE. A document with nothing drawn in it still
    // leaves a file.
    ASSERT_GT(Escape(dc, STARTDOC, 5, "Again", nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Files(), std::vector<std::string>{"Again.pdf"});
    FreeProcInstance(proc);
    DeleteDC(dc);
}

TEST_F(PrinterTest, AbortDocAndDeleteDcInADocumentLeaveNoFile) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Gone", nullptr), 0);
    EXPECT_LT(Escape(dc, STARTDOC, 4, "Gone", nullptr), 0);  // one document at a time
    TextOut(dc, 0, 0, "x", 1);
    // Succeeds because the refused second STARTDOC left the first document open.
    EXPECT_GT(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
    EXPECT_LT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    DOCINFO open{sizeof(DOCINFO), "Left open", nullptr};
    ASSERT_GT(StartDoc(dc, &open), 0);
    // The document is still open here; deleting its DC drops it instead of finishing it.
    DeleteDC(dc);
    EXPECT_TRUE(Files().empty());
}

TEST_F(PrinterTest, OutputNamedInTheDocInfoAndALastPageWithoutNewFrame) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    fs::path out = folder_ / "chosen.pdf";
    // DOCINFO holds a bare pointer into this string, so the string must live until the document
    // has been started.
    std::string outName = out.string();
    // An output name in the record decides the file, and the title then has no part in naming it.
    DOCINFO info{sizeof(DOCINFO), "Ignored title", outName.c_str()};
    ASSERT_GT(StartDoc(dc, &info), 0);
    TextOut(dc, 100, 100, "Pina Colada", -1);
    EXPECT_GT(EndDoc(dc), 0);  // the drawn page is kept
    DeleteDC(dc);
    EXPECT_EQ(Files(), std::vector<std::string>{"chosen.pdf"});
    if (!HavePoppler()) GTEST_SKIP() << "pdfinfo not installed";
    EXPECT_EQ(PageCount(out), 1);
    EXPECT_NE(TextOf(out).find("Pina Colada"), std::string::npos);
}

TEST_F(PrinterTest, OutsideADocumentDrawingDoesNothing) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    // Drawing outside a document reports success and leaves nothing behind, while GetPixel has no
    // colour to give and the page escapes fail.
    EXPECT_TRUE(Rectangle(dc, 0, 0, 100, 100));
    EXPECT_TRUE(TextOut(dc, 0, 0, "x", 1));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS));
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    EXPECT_LT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    // An information context never prints.
    HDC ic = CreateIC("PDF", "PDF Printer", "FILE:", nullptr);
    // An information context answers questions about the device just as a printer DC does, but
    // refuses to start a document.
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 300);
    EXPECT_LT(Escape(ic, STARTDOC, 2, "IC", nullptr), 0);
    DeleteDC(ic);
    DeleteDC(dc);
    EXPECT_TRUE(Files().empty());
}

TEST_F(PrinterTest, EscapeSupportIsQueryable) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    // The number asked about is passed by address, and the count of 2 is its size in bytes. The
    // answer is 1 for an escape the driver has and 0 for one it lacks.
    for (int16_t supported : {NEWFRAME, ABORTDOC, QUERYESCSUPPORT, SETABORTPROC, STARTDOC, ENDDOC, GETPHYSPAGESIZE})
        EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&supported), nullptr), 1) << supported;
    int16_t unknown = 999;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&unknown), nullptr), 0);
    EXPECT_EQ(Escape(dc, 999, 0, nullptr, nullptr), 0);
    // A known escape without room for its answer is an error, unlike the unknown 999 above, which
    // gives 0.
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, nullptr), SP_ERROR);
    DeleteDC(dc);
    Canvas screen(2, 2);
    int16_t newframe = NEWFRAME;
    EXPECT_EQ(Escape(screen.dc(), QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&newframe), nullptr), 0);
    // 0x7777 is a handle that belongs to no DC.
    EXPECT_EQ(Escape(0x7777, NEWFRAME, 0, nullptr, nullptr), SP_ERROR);
}

TEST_F(PrinterTest, PrinterFontsAreSizedInDeviceUnits) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    HFONT f = CreateFont(-54, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The height without internal leading is the character height, which is what the negative -54
    // asked for. No mapping is set, so one unit is one dot of the printer.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 54);
    EXPECT_EQ(tm.tmDigitizedAspectY, 300);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
}

TEST_F(PrinterTest, DriverExtDeviceModeKeepsSettingsInWinIni) {
    HINSTANCE driver = LoadLibrary("PDF.DRV");
    ASSERT_GE(driver, 32);
    auto extDeviceMode = ProcPointer<LPFNDEVMODE>(GetProcAddress(driver, "ExtDeviceMode"));
    ASSERT_NE(extDeviceMode, nullptr);
    // "#90" looks the function up by its ordinal and must lead to the same address as the name.
    EXPECT_EQ(GetProcAddress(driver, "#90"), GetProcAddress(driver, "ExtDeviceMode"));
    auto deviceMode = ProcPointer<LPFNDEVICEMODE>(GetProcAddress(driver, "DeviceMode"));
    ASSERT_NE(deviceMode, nullptr);
    char device[] = "PDF Printer", port[] = "FILE:";
    // Mode 0 does no work but returns the size of the DEVMODE, so a caller knows how much room to
    // provide.
    EXPECT_EQ(extDeviceMode(0, driver, nullptr, device, port, nullptr, nullptr, 0), static_cast<int16_t>(sizeof(DEVMODE)));
    DEVMODE dm{};
    EXPECT_EQ(extDeviceMode(0, driver, &dm, device, port, nullptr, nullptr, DM_COPY), IDOK);
    EXPECT_STREQ(dm.dmDeviceName, "PDF Printer");
    EXPECT_EQ(dm.dmSpecVersion, DM_SPECVERSION);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(dm.dmCopies, 1);
    EXPECT_NE(dm.dmFields & DM_PAPERSIZE, 0u);
    // Change the paper, with the prompt (answered headless with nothing queued) and the update.
    DEVMODE in = dm;
    // Marks the paper as the one change; the other members are copies of the current settings.
    in.dmFields = DM_PAPERSIZE;
    in.dmPaperSize = DMPAPER_A4;
    DEVMODE out{};
    EXPECT_EQ(extDeviceMode(0, driver, &out, device, port, &in, nullptr, DM_COPY | DM_MODIFY | DM_PROMPT | DM_UPDATE), IDOK);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(GetProfileInt("PDF Printer", "PaperSize", 0), DMPAPER_A4);
    // No DEVMODE is passed, so the A4 width of 2480 dots can come only from the setting just kept
    // in WIN.INI.
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
    DeleteDC(dc);
    // Values the driver does not have are not taken.
    in.dmPaperSize = 77;
    // No paper has the number 77, so the driver falls back on the stored A4. Without DM_UPDATE
    // this call writes nothing to WIN.INI.
    extDeviceMode(0, driver, &out, device, port, &in, nullptr, DM_COPY | DM_MODIFY);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(deviceMode(0, driver, device, port), IDOK);
    FreeLibrary(driver);
}

}  // namespace
