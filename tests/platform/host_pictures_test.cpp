// Pictures of the screen, the built-in MMSYSTEM module, and the gallery
// compared with its reference picture.
#include "paint_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace painttest;

// Test programs run side by side: files of this process only.
std::string Temp(const char* name) { return ::testing::TempDir() + std::to_string(getpid()) + "_" + name; }

// A bitmap of one colour written as a PNG, to compare pictures with.
std::string SolidPicture(const char* name, int width, int height, COLORREF color) {
    HDC dc = CreateCompatibleDC(0);
    // No initial bits are given, so the pixels are undefined until FillRect has covered the whole
    // bitmap.
    HBITMAP bitmap = CreateBitmap(static_cast<int16_t>(width), static_cast<int16_t>(height), 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The bitmap has to leave the device context before it is saved and deleted, since GDI does
    // not delete a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    std::string path = Temp(name);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a string.
    EXPECT_TRUE(PlatformSaveBitmapPNG(bitmap, path.c_str()));
    DeleteObject(bitmap);
    return path;
}

using HostPictures = PaintTest;

TEST_F(HostPictures, WindowPictureHoldsExactlyTheWindowAsShown) {
    HWND w = Plain(100, 100, 50, 40, kBlue);
    InvalidateRect(w, nullptr, TRUE);  // painted by the picture call itself
    std::string picture = Temp("host_window.png");
    ASSERT_TRUE(PlatformSaveWindowPNG(w, picture.c_str()));
    // Starts at 1 so that the later check for 0 passes only if the comparison has really written
    // its result.
    DWORD differing = 1, total = 0;
    ASSERT_TRUE(PlatformComparePNG(picture.c_str(), SolidPicture("host_blue.png", 50, 40, kBlue).c_str(), 0, &differing,
                                   &total));
    EXPECT_EQ(total, 50u * 40u);
    EXPECT_EQ(differing, 0u);
    // One column more, 51 against 50, is enough to make the comparison fail as a whole, whatever
    // the tolerance.
    EXPECT_FALSE(PlatformComparePNG(picture.c_str(), SolidPicture("host_other.png", 51, 40, kBlue).c_str(), 0,
                                    &differing, &total))
        << "sizes differ";
}

TEST_F(HostPictures, ScreenPictureCanShowTheCursor) {
    // The white window covers the whole 640 x 480 screen, so the two pictures can differ only
    // where the cursor is drawn.
    HWND w = Plain(0, 0, 640, 480, kWhite);
    PlatformMouseMove(300, 200);
    PlatformPumpMessages();
    std::string plain = Temp("host_screen.png"), withCursor = Temp("host_cursor.png");
    ASSERT_TRUE(PlatformSaveScreenPNG(plain.c_str()));
    PlatformShowCursorInPictures(TRUE);
    ASSERT_TRUE(PlatformSaveScreenPNG(withCursor.c_str()));
    // Switched off again at once, so that pictures saved later come without the arrow.
    PlatformShowCursorInPictures(FALSE);
    DWORD differing = 0, total = 0;
    ASSERT_TRUE(PlatformComparePNG(plain.c_str(), withCursor.c_str(), 0, &differing, &total));
    EXPECT_EQ(total, 640u * 480u);
    EXPECT_GT(differing, 20u) << "an arrow was drawn";
    EXPECT_LT(differing, 400u) << "and only an arrow";
    (void)w;
}

TEST_F(HostPictures, BadArgumentsFail) {
    EXPECT_FALSE(PlatformSaveScreenPNG(nullptr));
    // The handle is a made-up number that did not come from creating a window.
    EXPECT_FALSE(PlatformSaveWindowPNG(0x5555, Temp("never.png").c_str()));
    EXPECT_FALSE(PlatformSaveScreenPNG("/no/such/directory/x.png"));
    EXPECT_FALSE(PlatformSaveDisplayPNG(Temp("display.png").c_str())) << "headless: no display";
    // Both start at 7, so the 0 expected below shows that a failed comparison still resets the
    // count of differing pixels.
    DWORD differing = 7, total = 7;
    EXPECT_FALSE(PlatformComparePNG(Temp("never.png").c_str(), Temp("never.png").c_str(), 0, &differing, &total));
    EXPECT_EQ(differing, 0u);
    // Valid columns run from 0 to 639. The points just outside on either side give the all-ones
    // value, not a colour.
    EXPECT_EQ(PlatformScreenPixel(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PlatformScreenPixel(640, 0), 0xFFFFFFFFu);
}

// ---- The sound module -------------------------------------------------------------

// A valid wave file: 16-bit mono PCM at 8000 Hz, `samples` samples.
std::string Wave(int samples) {
    // Wave files store numbers with the low byte first. Building them with shifts gives that order
    // on any host.
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    std::string data(static_cast<size_t>(samples) * 2, '\0');
    // In order: format 1 for PCM, one channel, 8000 samples a second, 16000 bytes a second, 2
    // bytes a sample frame and 16 bits a sample. These are the 16 bytes announced as the length of
    // the fmt chunk.
    std::string fmt = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" + le32(static_cast<uint32_t>(data.size())) + data;
    // The outer size counts only what follows it. With 80 samples the data is 160 bytes, the body
    // 196 and the whole file 204.
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

TEST(HostSound, MmsystemPlaysWaveFilesAndRefusesOthers) {
    HINSTANCE mm = LoadLibrary("MMSYSTEM.DLL");
    // In 16-bit Windows a LoadLibrary result below 32 is an error code and not a module handle.
    ASSERT_GE(mm, 32);
    auto play = ProcPointer<SNDPLAYSOUNDPROC>(GetProcAddress(mm, "sndPlaySound"));
    ASSERT_NE(play, nullptr);
    std::string good = Temp("host_sound.wav"), cut = Temp("host_cut.wav"), text = Temp("host_text.wav");
    std::string wave = Wave(80);
    std::ofstream(good, std::ios::binary) << wave;
    // The headers take 44 bytes, so only 6 of the 160 announced data bytes remain.
    std::ofstream(cut, std::ios::binary) << wave.substr(0, 50);  // the data chunk runs past the end
    std::ofstream(text, std::ios::binary) << "not a sound";
    EXPECT_TRUE(play(good.c_str(), SND_ASYNC));
    EXPECT_TRUE(play(good.c_str(), SND_SYNC));
    EXPECT_FALSE(play(cut.c_str(), SND_ASYNC));
    EXPECT_FALSE(play(text.c_str(), SND_ASYNC));
    EXPECT_FALSE(play(Temp("host_missing.wav").c_str(), SND_ASYNC));
    // SND_MEMORY declares the pointer to be sound data and not a file name, so the path that
    // played above is refused.
    EXPECT_FALSE(play(good.c_str(), SND_MEMORY));
    EXPECT_TRUE(play(nullptr, 0)) << "stops what plays";
    // The function pointer belongs to the module and must not be called after this.
    FreeLibrary(mm);
    std::remove(good.c_str());
    std::remove(cut.c_str());
    std::remove(text.c_str());
}

// ---- The gallery ------------------------------------------------------------------

std::string ProgramBeside(const char* name) {
    char self[4096];
    // readlink writes no terminator, so the path is built from the returned length. A result of
    // zero or less gives the empty string, which callers take as "not there".
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, static_cast<size_t>(n));
    // Cuts after the last slash and keeps the slash, so the name can be appended directly.
    path.erase(path.find_last_of('/') + 1);
    path += name;
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

std::string WinIni() {
    std::string ini = Temp("host_gallery.WIN.INI");
    // The size and scale fix the desktop at 640 x 480 with one screen pixel for each desktop
    // pixel, which the picture comparisons rely on.
    std::ofstream(ini) << "[Desktop]\nWidth=640\nHeight=480\nScale=1\n";
    return ini;
}

TEST(HostGallery, HeadlessPictureMatchesTheReference) {
    std::string gallery = ProgramBeside("gallery");
    if (gallery.empty()) GTEST_SKIP() << "the gallery program is not built";
    std::string picture = Temp("gallery_test.png");
    // A picture left by an earlier run with the same process number could otherwise pass for the
    // new one.
    std::remove(picture.c_str());
    std::string command = "VN_HEADLESS=1 VN_WIN_INI='" + WinIni() + "' '" + gallery + "' '" + picture + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string reference = std::string(VN_TEST_DATA) + "/pictures/gallery.png";
    DWORD differing = 0, total = 0;
    // The check below allows one pixel in fifty to differ: with 640 x 480 = 307200 pixels that is
    // 6144. The product stays far below the range of a DWORD.
    ASSERT_TRUE(PlatformComparePNG(picture.c_str(), reference.c_str(), 32, &differing, &total));
    // Font rasterisation may differ a little from machine to machine.
    EXPECT_LE(differing * 50, total) << differing << " of " << total << " pixels differ";
}

TEST(HostSdl, DisplayShowsTheDesktopUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    std::string gallery = ProgramBeside("gallery");
    if (gallery.empty()) GTEST_SKIP() << "the gallery program is not built";
    std::string screen = Temp("sdl_screen.png"), display = Temp("sdl_display.png");
    std::remove(screen.c_str());
    std::remove(display.c_str());
    // The display libraries keep memory of their own to the end: the
    // child is not checked for leaks.
    std::string command = "env -u VN_HEADLESS VN_WIN_INI='" + WinIni() +
                          "' ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' '" + gallery +
                          "' '" + screen + "' --quit-after 800 --display-shot '" + display + "' >/dev/null 2>&1";
    // The timeout of 60 seconds ends a child that hangs, which makes the status nonzero and fails
    // here. The virtual screen of 1024 x 768 leaves room for the whole desktop window.
    ASSERT_EQ(std::system(command.c_str()), 0);
    DWORD differing = 0, total = 0;
    ASSERT_TRUE(PlatformComparePNG(screen.c_str(), display.c_str(), 8, &differing, &total))
        << "the SDL window shows the desktop at scale 1";
    EXPECT_EQ(total, 640u * 480u);
    // At most one pixel in a hundred may differ, 3072 of 307200.
    EXPECT_LE(differing * 100, total) << differing << " pixels differ";
    // And it is not blank: the desktop, frames and drawings are there.
    std::string teal = SolidPicture("sdl_teal.png", 640, 480, RGB(0, 128, 128));
    ASSERT_TRUE(PlatformComparePNG(display.c_str(), teal.c_str(), 8, &differing, &total));
    // More than a quarter must differ from plain teal, and yet not all of it, so some bare desktop
    // has to be visible as well.
    EXPECT_GT(differing, total / 4);
    EXPECT_LT(differing, total);
}

}  // namespace
