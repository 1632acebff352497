// Bitmaps and icons from resources: .BMP files of every depth and header
// form decoded into GDI bitmaps with the right pixels, the pixel offset of
// the file header, monochrome bitmaps for black-and-white pictures, and
// damaged files refused without harm; icons loaded once per resource.
#include <win/windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds .BMP and .ICO files byte by byte in memory, registers them as resources of this instance
// and loads them back with LoadBitmap or LoadIcon. A Bmp describes a picture and Encode turns it
// into a file; damaged variants are made by changing or cutting a good one. Loaded pictures are
// judged by their pixels, read through a memory DC. A resource table only points at the bytes, so
// both have to stay alive until the instance is registered again with nullptr.
constexpr HINSTANCE kInstance = 0x0779;

// Stores the low byte first, so 0x1234 becomes 34 12. The string must already be long enough, as
// nothing is checked or extended here; bits above the lowest 16 are dropped.
void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

// The fields may contradict each other: Encode writes them without checking, which is how some of
// the refused files are made.
struct Bmp {
    int32_t width = 3;
    // Negative means the top row is stored first. It is written as an unsigned 32-bit value, so -2
    // becomes 0xFFFFFFFE.
    int32_t height = 2;
    int bits = 24;
    uint32_t compression = BI_RGB;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    // The older form with a 12-byte header and three bytes per palette entry.
    bool core = false;
    size_t gap = 0;  // bytes between the colour table and the pixels
    // Each row has to be padded to a multiple of four bytes here already; Encode adds no padding.
    std::string rows;  // the pixel data as stored
};

// Lays the file out as 14 bytes of file header, the picture header, the colour table, the gap and
// the rows. For SixteenColour the pixels start at 14 + 40 + 4 * 4 = 70 and the file is 78 bytes
// long.
std::string Encode(const Bmp& b) {
    size_t header = b.core ? 12 : 40;
    size_t entry = b.core ? 3 : 4;
    size_t tableEnd = 14 + header + b.palette.size() * entry;
    std::string s(tableEnd + b.gap, '\0');
    s[0] = 'B';
    s[1] = 'M';
    // The offset counts the gap, so a reader has to follow it and cannot assume that the pixels
    // begin right after the table.
    Put32(s, 10, static_cast<uint32_t>(tableEnd + b.gap));
    Put32(s, 14, static_cast<uint32_t>(header));
    if (b.core) {
        // The core header keeps width and height in 16 bits each and has no fields for compression
        // or the number of colours.
        Put16(s, 18, static_cast<uint32_t>(b.width));
        Put16(s, 20, static_cast<uint32_t>(b.height));
        Put16(s, 22, 1);
        Put16(s, 24, static_cast<uint32_t>(b.bits));
    } else {
        Put32(s, 18, static_cast<uint32_t>(b.width));
        Put32(s, 22, static_cast<uint32_t>(b.height));
        Put16(s, 26, 1);
        Put16(s, 28, static_cast<uint32_t>(b.bits));
        Put32(s, 30, b.compression);
        Put32(s, 34, static_cast<uint32_t>(b.rows.size()));
        Put32(s, 46, static_cast<uint32_t>(b.bits <= 8 ? b.palette.size() : 0));
    }
    for (size_t i = 0; i < b.palette.size(); ++i) {
        size_t at = 14 + header + i * entry;
        // Entries are stored blue, green, red. The fourth byte of the longer form stays zero from
        // the initial fill.
        s[at] = static_cast<char>(b.palette[i] & 0xFF);
        s[at + 1] = static_cast<char>((b.palette[i] >> 8) & 0xFF);
        s[at + 2] = static_cast<char>((b.palette[i] >> 16) & 0xFF);
    }
    s += b.rows;
    // The total size is known only once the rows are appended, so this field comes last.
    Put32(s, 2, static_cast<uint32_t>(s.size()));
    return s;
}

// 3 x 2, 24 bits: bottom row blue, green, red; top row white, black, grey.
Bmp TrueColour() {
    Bmp b;
    auto px = [](uint32_t rgb) {
        return std::string{static_cast<char>(rgb & 0xFF), static_cast<char>((rgb >> 8) & 0xFF),
                           static_cast<char>(rgb >> 16)};
    };
    // Three pixels of three bytes make 9, so each row takes 3 bytes of padding to reach 12.
    b.rows = px(0x0000FF) + px(0x00FF00) + px(0xFF0000) + std::string(3, '\0') +  // row 0 (bottom), padded
             px(0xFFFFFF) + px(0x000000) + px(0x808080) + std::string(3, '\0');
    return b;
}

// 4 x 2, 4 bits: indexes 0 1 2 3 (bottom) and 3 2 1 0 (top).
Bmp SixteenColour() {
    Bmp b;
    b.width = 4;
    b.bits = 4;
    b.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The high half of a byte is the left pixel: 0x01 0x23 reads as 0 1 2 3. Two more bytes pad
    // the row to four.
    b.rows = std::string{0x01, 0x23, 0, 0} + std::string{0x32, 0x10, 0, 0};
    return b;
}

class ResourceBitmap : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the registration never outlasts the bytes it
    // points to.
    void TearDown() override { PlatformRegisterResources(kInstance, nullptr); }

    // Registers the bytes as the bitmap "PIC" and loads it.
    HBITMAP Load(const std::string& bytes) {
        // The copy in the fixture keeps the bytes alive after a temporary argument has gone.
        bytes_ = bytes;
        table_ = {{RT_BITMAP, "PIC", bytes_.data(), static_cast<DWORD>(bytes_.size())}, {nullptr, nullptr, nullptr, 0}};
        PlatformRegisterResources(kInstance, table_.data());
        // The lower-case name also checks that the lookup ignores case.
        HBITMAP b = LoadBitmap(kInstance, "pic");
        if (b) loaded_.push_back(b);
        return b;
    }

    // The colour of a bitmap's pixel, read through a memory DC.
    static COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        COLORREF c = GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(y));
        // The bitmap has to leave the DC before it can be selected into another one or deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        return c;
    }

    static BITMAP InfoOf(HBITMAP bitmap) {
        BITMAP bm{};
        GetObject(bitmap, sizeof bm, &bm);
        return bm;
    }

    ~ResourceBitmap() override {
        for (HBITMAP b : loaded_) DeleteObject(b);
    }

    std::string bytes_;
    std::vector<PLATFORMRESOURCE> table_;
    std::vector<HBITMAP> loaded_;
};

TEST_F(ResourceBitmap, TrueColourPixelsLandBottomRowFirst) {
    HBITMAP b = Load(Encode(TrueColour()));
    ASSERT_NE(b, 0);
    BITMAP bm = InfoOf(b);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_GT(bm.bmBitsPixel * bm.bmPlanes, 1);
    // The first stored row ends up at y = 1, the bottom of the picture.
    EXPECT_EQ(PixelOf(b, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(b, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(b, 2, 1), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(b, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(b, 2, 0), RGB(128, 128, 128));
}

TEST_F(ResourceBitmap, PalettedPicturesInEveryHeaderForm) {
    struct Case {
        const char* what;
        Bmp bmp;
    };
    Bmp eight = SixteenColour();
    eight.bits = 8;
    // One byte per pixel: four pixels fill a row exactly and need no padding.
    eight.rows = std::string{0, 1, 2, 3} + std::string{3, 2, 1, 0};
    Bmp core = SixteenColour();
    core.core = true;
    core.palette.resize(16);  // the core form always has the full table
    Bmp gap = SixteenColour();
    // The gap is filled with zeros. A reader that skipped the offset would take them for index 0
    // and show black where red is expected.
    gap.gap = 17;
    Bmp topDown = SixteenColour();
    // Kept out of the list below because its rows come out the other way round, so the shared
    // expectations do not fit.
    topDown.height = -2;
    const Case cases[] = {{"4 bits", SixteenColour()}, {"8 bits", eight}, {"core header", core},
                          {"pixels after a gap", gap}};
    for (const Case& c : cases) {
        HBITMAP b = Load(Encode(c.bmp));
        ASSERT_NE(b, 0) << c.what;
        EXPECT_EQ(PixelOf(b, 0, 1), RGB(0, 0, 0)) << c.what;
        EXPECT_EQ(PixelOf(b, 1, 1), RGB(255, 0, 0)) << c.what;
        EXPECT_EQ(PixelOf(b, 3, 1), RGB(0, 0, 255)) << c.what;
        EXPECT_EQ(PixelOf(b, 0, 0), RGB(0, 0, 255)) << c.what;
    }
    HBITMAP b = Load(Encode(topDown));
    ASSERT_NE(b, 0);
    EXPECT_EQ(PixelOf(b, 1, 0), RGB(255, 0, 0)) << "top-down: the first row is the top";
    EXPECT_EQ(PixelOf(b, 0, 1), RGB(0, 0, 255));
}

TEST_F(ResourceBitmap, BlackAndWhitePicturesBecomeMonochromeBitmaps) {
    Bmp mono;
    mono.width = 8;
    mono.height = 1;
    mono.bits = 1;
    mono.palette = {0x000000, 0xFFFFFF};
    // The highest bit is the leftmost pixel: 0xF0 gives four pixels of index 1, white, and then
    // four of index 0, black.
    mono.rows = std::string{static_cast<char>(0xF0), 0, 0, 0};
    HBITMAP b = Load(Encode(mono));
    ASSERT_NE(b, 0);
    EXPECT_EQ(InfoOf(b).bmBitsPixel, 1);
    EXPECT_EQ(PixelOf(b, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(b, 7, 0), RGB(0, 0, 0));

    Bmp coloured = mono;
    // The same bits with other colours: index 1 is now red and index 0 blue. Only the palette
    // decides whether the bitmap becomes monochrome.
    coloured.palette = {0x0000FF, 0xFF0000};
    HBITMAP c = Load(Encode(coloured));
    ASSERT_NE(c, 0);
    EXPECT_GT(InfoOf(c).bmBitsPixel, 1) << "two colours that are not black and white";
    EXPECT_EQ(PixelOf(c, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(c, 7, 0), RGB(0, 0, 255));
}

TEST_F(ResourceBitmap, DamagedFilesLoadNothing) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string good = Encode(SixteenColour());
    // Both helpers change one field in a copy of the good file, so each such case has a single
    // reason to be refused.
    auto patched16 = [&](size_t at, uint32_t v) {
        std::string s = good;
        Put16(s, at, v);
        return s;
    };
    auto patched32 = [&](size_t at, uint32_t v) {
        std::string s = good;
        Put32(s, at, v);
        return s;
    };
    Bmp rleTopDown = SixteenColour();
    rleTopDown.bits = 8;
    rleTopDown.compression = BI_RLE8;
    rleTopDown.height = -2;
    // In RLE8 the pair 0, 1 marks the end of the bitmap, so the data itself is well formed and the
    // negative height is what is wrong.
    rleTopDown.rows = std::string{0, 1};
    Bmp rleWrongDepth = TrueColour();
    rleWrongDepth.compression = BI_RLE8;
    // The patched offsets are 10 for the pixel offset, 14 for the header size, 18 and 22 for width
    // and height, 26 for planes, 28 for bits, 30 for compression and 46 for the colour count. The
    // huge area is 8000 x 8000: the bytes 40 1F are 0x1F40, or 8000. That string needs an explicit
    // length because it contains zeros.
    const Case cases[] = {
        {"empty", ""},
        {"only a file header", good.substr(0, 14)},
        {"not BM", "BX" + good.substr(2)},
        {"unknown header size", patched32(14, 20)},
        {"two planes", patched16(26, 2)},
        {"3 bits per pixel", patched16(28, 3)},
        {"bit fields", patched32(30, 3)},
        {"zero width", patched32(18, 0)},
        {"zero height", patched32(22, 0)},
        {"negative width", patched32(18, 0xFFFFFFFF)},
        {"a huge width", patched32(18, 100000)},
        {"a huge area", patched32(18, 8000) .replace(22, 4, std::string("\x40\x1F\0\0", 4))},
        {"more colours than the bits allow", patched32(46, 17)},
        {"pixel offset past the end", patched32(10, static_cast<uint32_t>(good.size() + 10))},
        {"pixel offset inside the header", patched32(10, 20)},
        {"pixels cut short", good.substr(0, good.size() - 1)},
        {"compressed top-down", Encode(rleTopDown)},
        {"RLE8 on 24 bits", Encode(rleWrongDepth)},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), 0) << c.what;
    // Every shorter piece of a good file is refused too.
    std::string whole = Encode(TrueColour());
    // Tries all 78 lengths from 0 to 77. The complete file is loaded afterwards to show that the
    // refusals come from the missing bytes.
    for (size_t n = 0; n < whole.size(); ++n) EXPECT_EQ(Load(whole.substr(0, n)), 0) << n << " bytes";
    EXPECT_NE(Load(whole), 0);
    EXPECT_EQ(LoadBitmap(kInstance, "missing"), 0);
    // Resources belong to the instance they were registered for, so the same name is not found
    // under 0.
    EXPECT_EQ(LoadBitmap(0, "pic"), 0);
}

// A .ICO file with one 32 x 32, 4-bit image: a red square on a transparent
// background.
std::string MakeIcon(uint16_t count = 1) {
    const int w = 32, h = 32;
    std::string image(40, '\0');
    Put32(image, 0, 40);
    Put32(image, 4, w);
    // The height counts the colour image and the mask below it, hence twice 32.
    Put32(image, 8, 2 * h);
    Put16(image, 12, 1);
    Put16(image, 14, 4);
    // The other fourteen entries are zero, and the loop writes them all: 16 * 4 = 64 bytes.
    const uint32_t palette[16] = {0x000000, 0xFF0000};
    for (uint32_t c : palette) {
        image += static_cast<char>(c & 0xFF);
        image += static_cast<char>((c >> 8) & 0xFF);
        image += static_cast<char>((c >> 16) & 0xFF);
        image += '\0';
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            // Here x counts bytes of two pixels, so 4-11 means pixels 8-23. The square is centred
            // vertically, so the bottom-up row order makes no difference.
            bool inside = y >= 8 && y < 24 && x >= 4 && x < 12;
            image += static_cast<char>(inside ? 0x11 : 0x00);
        }
    }
    for (int y = 0; y < h; ++y) {
        bool rowInside = y >= 8 && y < 24;
        // In the mask a set bit is transparent. The two zero bytes in the middle open pixels 8-23,
        // exactly the red square.
        image += rowInside ? std::string{static_cast<char>(0xFF), 0, 0, static_cast<char>(0xFF)}
                           : std::string(4, static_cast<char>(0xFF));
    }
    std::string file(6 + 16, '\0');
    Put16(file, 2, 1);
    Put16(file, 4, count);
    file[6] = static_cast<char>(w);
    file[7] = static_cast<char>(h);
    Put16(file, 6 + 4, 1);
    Put16(file, 6 + 6, 4);
    Put32(file, 6 + 8, static_cast<uint32_t>(image.size()));
    // The image follows the 6-byte directory and its single 16-byte entry, at 22. The count
    // argument changes only the number in the directory.
    Put32(file, 6 + 12, 22);
    return file + image;
}

TEST(ResourceIcons, AnIconLoadsOnceAndDamagedOnesNotAtAll) {
    std::string good = MakeIcon();
    std::string noImages = MakeIcon(0);
    // The last 10 bytes belong to the mask, and the directory entry still gives the full size.
    std::string cut = good.substr(0, good.size() - 10);
    std::string png = good;
    png.replace(22, 4, "\x89PNG");
    std::string farOffset = good;
    // Adding the image size to this offset exceeds a signed 32-bit integer, so a bounds check must
    // not rely on such a sum.
    Put32(farOffset, 6 + 12, 0x7FFFFFFF);
    // A plain bitmap registered as an icon is accepted and gives an icon of its own.
    std::string bmp = Encode(SixteenColour());
    const PLATFORMRESOURCE table[] = {
        {RT_GROUP_ICON, "APP", good.data(), static_cast<DWORD>(good.size())},
        {RT_GROUP_ICON, MAKEINTRESOURCE(2), bmp.data(), static_cast<DWORD>(bmp.size())},
        {RT_GROUP_ICON, "NOIMAGES", noImages.data(), static_cast<DWORD>(noImages.size())},
        {RT_GROUP_ICON, "CUT", cut.data(), static_cast<DWORD>(cut.size())},
        {RT_GROUP_ICON, "PNG", png.data(), static_cast<DWORD>(png.size())},
        {RT_GROUP_ICON, "FAR", farOffset.data(), static_cast<DWORD>(farOffset.size())},
        {nullptr, nullptr, nullptr, 0},
    };
    ASSERT_TRUE(PlatformRegisterResources(kInstance, table));
    HICON icon = LoadIcon(kInstance, "app");
    ASSERT_NE(icon, 0);
    EXPECT_EQ(LoadIcon(kInstance, "APP"), icon) << "the same resource, the same handle";
    EXPECT_NE(icon, LoadIcon(0, IDI_APPLICATION));
    HICON fromBitmap = LoadIcon(kInstance, MAKEINTRESOURCE(2));
    EXPECT_NE(fromBitmap, 0);
    EXPECT_NE(fromBitmap, icon);
    for (const char* name : {"NOIMAGES", "CUT", "PNG", "FAR", "MISSING"}) EXPECT_EQ(LoadIcon(kInstance, name), 0) << name;

    // Drawn through its mask: the red square, and the background around it.
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with
    // it would have no colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(dc, canvas);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, green);
    // The icon covers 4-35 and its red square 12-27, so (20, 20) is red and (6, 6) keeps the
    // green. (38, 38) is outside the icon.
    EXPECT_TRUE(DrawIcon(dc, 4, 4, icon));
    EXPECT_EQ(GetPixel(dc, 4 + 16, 4 + 16), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 4 + 2, 4 + 2), RGB(0, 255, 0)) << "transparent where the mask is white";
    EXPECT_EQ(GetPixel(dc, 38, 38), RGB(0, 255, 0));
    EXPECT_TRUE(DrawIcon(dc, 0, 0, fromBitmap)) << "an icon made from a bitmap is drawn opaque";
    // Each of the 4 x 2 source pixels becomes 8 wide and 16 high, so the corner shows the last
    // pixel of the bottom row, blue.
    EXPECT_EQ(GetPixel(dc, 31, 31), RGB(0, 0, 255)) << "stretched to 32 x 32";
    EXPECT_FALSE(DrawIcon(dc, 0, 0, 0x3BFF)) << "no such icon";
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteObject(green);
    DeleteDC(dc);
    DeleteDC(screen);
    EXPECT_EQ(LoadCursor(kInstance, "APP"), 0) << "an icon is no cursor";
    // This test has no fixture to do it, and the table and its bytes are local, so they are
    // unregistered before the function ends.
    PlatformRegisterResources(kInstance, nullptr);
}

}  // namespace
