// The PDF printer driver's setup dialog, driven headless with injected
// keys: the choices it returns through ExtDeviceMode and DeviceMode, what
// it keeps in WIN.INI, Cancel, a missing output folder, and its picture.
#include "tests/platform/dialog_test_support.h"

#include <win/platform.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace dlgtest;

namespace {

namespace fs = std::filesystem;

// Control ids in the driver's dialog: the paper sizes, the orientations and the folder field. The
// tests read the buttons and the focus through them, so they must agree with the dialog.
constexpr int16_t kLetterId = 101, kA4Id = 102, kLegalId = 103;
constexpr int16_t kPortraitId = 201, kLandscapeId = 202, kFolderId = 301;

// One message box as RecordBox saw it. ownerOpen is taken down at that moment, because the owning
// dialog is gone by the time a test looks at the record.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    bool ownerOpen;
};
// Outlives a single test, so SetUp empties it.
std::vector<Box> g_boxes;

// Stands in for the message box: notes the call and answers OK at once, so no box waits for a key.
// Null text or caption is stored as an empty string.
int RecordBox(HWND owner, const char* text, const char* caption, UINT) {
    g_boxes.push_back({owner, text ? text : "", caption ? caption : "", IsWindowVisible(owner) != 0});
    return IDOK;
}

// Gives each test its own WIN.INI and output folder, a freshly loaded driver with its two entry
// points, and a visible owner window for the dialog to disable.
class PdfSetupDialog : public PlatformUiTest {
protected:
    void SetUp() override {
        PlatformUiTest::SetUp();
        // The process id and the test name keep runs side by side out of each other's folders, and
        // remove_all clears what an earlier run may have left.
        folder_ = fs::temp_directory_path() / ("vn_pdf_setup_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the platform is pointed at it.
        std::ofstream(folder_ / "WIN.INI") << "[windows]\ndevice=PDF Printer,PDF,FILE:\n\n[PDF Printer]\nOutputFolder="
                                           << folder_.string() << "\n";
        PlatformSetWinIniPath((folder_ / "WIN.INI").c_str());
        g_boxes.clear();
        PlatformSetMessageBoxResponder(RecordBox);
        driver_ = LoadLibrary("PDF.DRV");
        // LoadLibrary reports failure with a value below 32, not only with zero.
        ASSERT_GE(driver_, 32);
        extDeviceMode_ = ProcPointer<LPFNDEVMODE>(GetProcAddress(driver_, "ExtDeviceMode"));
        deviceMode_ = ProcPointer<LPFNDEVICEMODE>(GetProcAddress(driver_, "DeviceMode"));
        ASSERT_NE(extDeviceMode_, nullptr);
        ASSERT_NE(deviceMode_, nullptr);
        owner_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 20, 20, 560, 400, 0, "Drinks");
        PlatformPumpMessages();
    }

    void TearDown() override {
        PlatformSetMessageBoxResponder(nullptr);
        FreeLibrary(driver_);
        PlatformUiTest::TearDown();
        // The platform lets go of this WIN.INI before the folder that holds it is removed.
        PlatformSetWinIniPath(nullptr);
        fs::remove_all(folder_);
    }

    // Calls ExtDeviceMode with no input DEVMODE, so the dialog starts from the stored settings. By
    // default it shows the dialog, fills out and writes WIN.INI. It returns when the dialog has
    // ended, so keys and idle callbacks must be set up beforehand.
    int16_t Prompt(DEVMODE* out, UINT mode = DM_COPY | DM_PROMPT | DM_UPDATE) {
        return extDeviceMode_(owner_, driver_, out, device_, port_, nullptr, nullptr, mode);
    }

    // Reads a key from the printer's section of WIN.INI; a key that is missing reads as "".
    static std::string Ini(const char* key) {
        char buffer[1024] = {};
        GetProfileString("PDF Printer", key, "", buffer, sizeof buffer);
        return buffer;
    }

    fs::path folder_;
    HINSTANCE driver_ = 0;
    LPFNDEVMODE extDeviceMode_ = nullptr;
    LPFNDEVICEMODE deviceMode_ = nullptr;
    HWND owner_ = 0;
    // These are writable arrays because the driver's entry points take plain char pointers and not
    // const ones.
    char device_[16] = "PDF Printer";
    char port_[8] = "FILE:";
};

// The keys are queued first and read by the dialog once Prompt opens it: Alt+4 picks "A&4", Alt+A
// picks "L&andscape", and Enter presses OK.
TEST_F(PdfSetupDialog, KeysChooseA4LandscapeAndUpdateKeepsThem) {
    PlatformKeyCombo(PLATFORM_ALT, '4');
    PlatformKeyCombo(PLATFORM_ALT, 'A');
    PlatformKey(VK_RETURN, TRUE);
    PlatformKey(VK_RETURN, FALSE);
    DEVMODE out{};
    EXPECT_EQ(Prompt(&out), IDOK);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    // WIN.INI holds the DEVMODE numbers as text: DMPAPER_A4 is 9 and DMORIENT_LANDSCAPE is 2.
    EXPECT_EQ(Ini("PaperSize"), "9");
    EXPECT_EQ(Ini("Orientation"), "2");
    EXPECT_EQ(Ini("OutputFolder"), folder_.string()) << "an unchanged folder stays as it was";
    EXPECT_TRUE(IsWindowEnabled(owner_));
    // The next prompt starts from what was kept; Enter confirms it as is.
    std::vector<UINT> shown;
    // Runs while the dialog is open, the one time its buttons can be read. The Enter it queues at
    // the end is what closes the dialog.
    OnIdle({[&](HWND dialog, UINT) {
        for (int16_t id : {kLetterId, kA4Id, kLegalId, kPortraitId, kLandscapeId})
            shown.push_back(IsDlgButtonChecked(dialog, id));
        PlatformKey(VK_RETURN, TRUE);
        PlatformKey(VK_RETURN, FALSE);
    }});
    PlatformKey(VK_SHIFT, TRUE);  // something queued, so that the dialog runs
    PlatformKey(VK_SHIFT, FALSE);
    DEVMODE again{};
    EXPECT_EQ(Prompt(&again, DM_COPY | DM_PROMPT), IDOK);
    // In the order of the ids above: Letter off, A4 on, Legal off, Portrait off, Landscape on.
    EXPECT_EQ(shown, (std::vector<UINT>{0, 1, 0, 0, 1}));
    EXPECT_EQ(again.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(again.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(PdfSetupDialog, EscapeCancelsAndChangesNothing) {
    // Keeps the whole file and not single keys, so even a rewrite with equal values but another
    // layout would be noticed.
    const std::string before = [&] {
        std::ifstream in(folder_ / "WIN.INI");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Changes paper, orientation and folder before Escape, so that each of them would show if it
    // were kept.
    PlatformKeyCombo(PLATFORM_ALT, 'G');
    PlatformKeyCombo(PLATFORM_ALT, 'A');
    PlatformKeyCombo(PLATFORM_ALT, 'O');
    PlatformTypeText("/");
    PlatformKey(VK_ESCAPE, TRUE);
    PlatformKey(VK_ESCAPE, FALSE);
    DEVMODE out{};
    // A value no paper has, to show whether Cancel writes to the caller's record.
    out.dmPaperSize = 1234;
    EXPECT_EQ(Prompt(&out), IDCANCEL);
    EXPECT_EQ(out.dmPaperSize, 1234) << "Cancel gives no DEVMODE";
    std::ifstream in(folder_ / "WIN.INI");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_TRUE(g_boxes.empty());
    // DeviceMode answers the same.
    PlatformKeyCombo(PLATFORM_ALT, '4');
    PlatformKey(VK_ESCAPE, TRUE);
    PlatformKey(VK_ESCAPE, FALSE);
    EXPECT_EQ(deviceMode_(owner_, driver_, device_, port_), IDCANCEL);
    // SetUp writes no PaperSize, so an empty answer means that DeviceMode stored nothing either.
    EXPECT_EQ(Ini("PaperSize"), "");
}

TEST_F(PdfSetupDialog, MissingFolderIsRefusedAndTheDialogStays) {
    const std::string missing = (folder_ / "no such folder").string();
    const std::string chosen = (folder_ / "out").string();
    int16_t focusAfterBox = 0;
    HWND seen = 0;
    // Runs after the first Enter was refused and the queued keys are used up. One box must have
    // been recorded by then; the callback notes the focus, types a folder that exists and presses
    // Enter again.
    OnIdle({[&](HWND dialog, UINT) {
        seen = dialog;
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
        focusAfterBox = GetDlgCtrlID(GetFocus());
        PlatformKeyCombo(PLATFORM_ALT, 'O');
        PlatformTypeText(chosen.c_str());
        PlatformKey(VK_RETURN, TRUE);
        PlatformKey(VK_RETURN, FALSE);
    }});
    PlatformKeyCombo(PLATFORM_ALT, 'O');
    PlatformTypeText(missing.c_str());
    // Besides picking Legal, this takes the focus off the folder field, so finding it there later
    // proves that the refusal moved it back.
    PlatformKeyCombo(PLATFORM_ALT, 'G');
    PlatformKey(VK_RETURN, TRUE);
    PlatformKey(VK_RETURN, FALSE);
    DEVMODE out{};
    EXPECT_EQ(Prompt(&out), IDOK);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "The folder \"" + missing + "\" does not exist.");
    // The box belongs to the dialog and not to the window that called the driver.
    EXPECT_EQ(g_boxes[0].owner, seen);
    EXPECT_TRUE(g_boxes[0].ownerOpen);
    EXPECT_EQ(focusAfterBox, kFolderId) << "the folder is offered for correcting";
    // Legal was chosen before the refusal and must survive it.
    EXPECT_EQ(out.dmPaperSize, DMPAPER_LEGAL);
    EXPECT_EQ(Ini("OutputFolder"), chosen);
    EXPECT_EQ(Ini("PaperSize"), "5");
}

// Goes through DeviceMode, which returns no DEVMODE, so the outcome is read from WIN.INI.
TEST_F(PdfSetupDialog, DeviceModeMnemonicsPickEachPaper) {
    struct Case {
        char key;
        int paper;
    };
    const Case cases[] = {{'4', DMPAPER_A4}, {'G', DMPAPER_LEGAL}, {'L', DMPAPER_LETTER}, {'P', DMPAPER_LETTER}};
    for (const Case& c : cases) {
        // Starts from a paper other than the one the key picks, so the key has to change
        // something: the Letter cases start from A4 (9), the others from Letter (1). For Alt+P the
        // stored A4 must stay while the orientation goes from 2 to Portrait.
        WriteProfileString("PDF Printer", "PaperSize", c.paper == DMPAPER_LETTER ? "9" : "1");
        WriteProfileString("PDF Printer", "Orientation", "2");
        PlatformKeyCombo(PLATFORM_ALT, static_cast<UINT>(c.key));
        PlatformKey(VK_RETURN, TRUE);
        PlatformKey(VK_RETURN, FALSE);
        EXPECT_EQ(deviceMode_(owner_, driver_, device_, port_), IDOK) << c.key;
        int expectedPaper = c.key == 'P' ? DMPAPER_A4 : c.paper;  // Alt+P: Portrait, paper kept
        EXPECT_EQ(GetProfileInt("PDF Printer", "PaperSize", 0), expectedPaper) << c.key;
        EXPECT_EQ(GetProfileInt("PDF Printer", "Orientation", 0), c.key == 'P' ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE)
            << c.key;
    }
}

TEST_F(PdfSetupDialog, HeadlessWithNothingToAnswerTakesTheSettingsAsConfirmed) {
    DEVMODE in{};
    // dmFields marks the paper as the one member to take from this record.
    in.dmFields = DM_PAPERSIZE;
    in.dmPaperSize = DMPAPER_LEGAL;
    DEVMODE out{};
    EXPECT_EQ(extDeviceMode_(owner_, driver_, &out, device_, port_, &in, nullptr,
                             DM_COPY | DM_MODIFY | DM_PROMPT | DM_UPDATE),
              IDOK);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_LEGAL);
    EXPECT_EQ(Ini("PaperSize"), "5");
    EXPECT_EQ(deviceMode_(0, driver_, device_, port_), IDOK);
    MSG msg;
    // A WM_QUIT left in the queue would end the caller's own message loop.
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the caller's loop is left running";
    EXPECT_TRUE(WindowsOfClass(WC_DIALOG).empty());
}

TEST_F(PdfSetupDialog, LooksLikeAWindows31SetupDialog) {
    WriteProfileString("PDF Printer", "PaperSize", "5");
    std::string caption, folderText;
    std::vector<std::string> texts;
    bool ownerEnabled = true;
    int16_t defaultId = 0;
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = length > 0 ? std::string(self, static_cast<size_t>(length)) : "./x";
    const std::string picture = program.substr(0, program.find_last_of('/') + 1) + "pdf_setup_dialog.png";
    // Collects what the dialog shows while it is open, saves its picture and then cancels. The
    // comparisons wait until Prompt has returned, working on the copies.
    OnIdle({[&](HWND dialog, UINT) {
        char buffer[256];
        GetWindowText(dialog, buffer, sizeof buffer);
        caption = buffer;
        GetDlgItemText(dialog, kFolderId, buffer, sizeof buffer);
        folderText = buffer;
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            // The folder field is left out because its text differs from run to run; it was read
            // above.
            if (GetDlgCtrlID(c) == kFolderId) continue;
            GetWindowText(c, buffer, sizeof buffer);
            texts.push_back(buffer);
        }
        ownerEnabled = IsWindowEnabled(owner_) != 0;
        // The low word of the answer is the id of the default button; the high word is a flag.
        defaultId = static_cast<int16_t>(LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)));
        EXPECT_TRUE(PlatformSaveWindowPNG(dialog, picture.c_str()));
        PlatformKey(VK_ESCAPE, TRUE);
        PlatformKey(VK_ESCAPE, FALSE);
    }});
    // A queued key makes the dialog run instead of being confirmed at once, and the picture then
    // shows Landscape chosen.
    PlatformKeyCombo(PLATFORM_ALT, 'A');
    DEVMODE out{};
    EXPECT_EQ(Prompt(&out), IDCANCEL);
    EXPECT_EQ(caption, "PDF Printer Setup");
    EXPECT_EQ(folderText, folder_.string());
    EXPECT_EQ(texts, (std::vector<std::string>{"Paper Size", "&Letter 8 1/2 x 11 in", "A&4 210 x 297 mm",
                                               "Le&gal 8 1/2 x 14 in", "Orientation", "&Portrait", "L&andscape",
                                               "&Output folder:", "OK", "Cancel"}));
    EXPECT_FALSE(ownerEnabled) << "modal to its owner";
    EXPECT_EQ(defaultId, IDOK);
    EXPECT_TRUE(fs::exists(picture));
}

}  // namespace
