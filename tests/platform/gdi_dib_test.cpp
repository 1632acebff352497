// Device-independent bitmaps: round trips at every depth with row padding,
// bottom-up rows, colour tables, RLE data, damaged headers, and painting a
// DIB straight onto a DC.
#include "gdi_test_support.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace gditest;

// A BITMAPINFO with room for 256 colours.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    Info(int width, int height, int bits, DWORD compression = BI_RGB, DWORD sizeImage = 0) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = compression;
        header.biSizeImage = sizeImage;
    }
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

size_t RowBytes(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// The colour of every pixel of BI_RGB rows, through the colour table for
// indexed depths (padding plays no part).
std::vector<uint32_t> Colours(const std::vector<uint8_t>& data, int width, int height, int bits, const RGBQUAD* table) {
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + RowBytes(width, bits) * y;
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                out.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
                continue;
            }
            int bit = x * bits;
            int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            const RGBQUAD& q = table[index];
            out.push_back(q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16));
        }
    }
    return out;
}

TEST(GdiDib, RoundTripsEveryDepthWithRowPadding) {
    std::mt19937 random(7);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    for (int bits : {1, 4, 8, 24}) {
        for (int width : {1, 3, 5, 7, 9, 13}) {
            const int height = 3;
            HBITMAP bm = CreateCompatibleBitmap(screen, static_cast<int16_t>(width), height);
            // The colour table GetDIBits uses is the one to write with, so
            // that every index survives the trip.
            Info info(width, height, bits);
            ASSERT_EQ(GetDIBits(screen, bm, 0, height, nullptr, info.get(), DIB_RGB_COLORS), height);
            EXPECT_EQ(info.header.biSizeImage, RowBytes(width, bits) * height);
            std::vector<uint8_t> in(RowBytes(width, bits) * height);
            for (uint8_t& b : in) b = static_cast<uint8_t>(random());
            ASSERT_EQ(SetDIBits(screen, bm, 0, height, in.data(), info.get(), DIB_RGB_COLORS), height)
                << bits << " bits, width " << width;
            std::vector<uint8_t> out(in.size(), 0xEE);
            ASSERT_EQ(GetDIBits(screen, bm, 0, height, out.data(), info.get(), DIB_RGB_COLORS), height);
            EXPECT_EQ(Colours(out, width, height, bits, info.colors), Colours(in, width, height, bits, info.colors))
                << bits << " bits, width " << width;
            // Padding comes back as zeros.
            size_t used = (static_cast<size_t>(width) * bits + 7) / 8;
            for (size_t i = used; i < RowBytes(width, bits); ++i) EXPECT_EQ(out[i], 0) << bits << "/" << width;
            DeleteObject(bm);
        }
    }
    DeleteDC(screen);
}

TEST(GdiDib, RowsRunBottomUpAndColoursComeFromTheTable) {
    // 2 x 2, 4 bits: bottom row first in the data.
    Info info(2, 2, 4);
    info.colors[1] = {0, 0, 255, 0};  // red (blue, green, red order)
    info.colors[2] = {255, 0, 0, 0};  // blue
    info.colors[3] = {255, 255, 255, 0};
    const uint8_t bits[8] = {0x12, 0, 0, 0,   // bottom row: red, blue
                             0x30, 0, 0, 0};  // top row: white, black
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bm = CreateDIBitmap(screen, &info.header, CBM_INIT, bits, info.get(), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0);
    Canvas c(2, 2);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(c.dc(), 0, 0, 2, 2, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(), Rows({".#", "rb"}));
    // A top-down DIB holds the same rows the other way round.
    Info down(2, -2, 4);
    std::memcpy(down.colors, info.colors, sizeof info.colors);
    const uint8_t flipped[8] = {0x12, 0, 0, 0, 0x30, 0, 0, 0};
    SetDIBits(screen, bm, 0, 2, flipped, down.get(), DIB_RGB_COLORS);
    BitBlt(c.dc(), 0, 0, 2, 2, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(), Rows({"rb", ".#"}));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    DeleteDC(screen);
}

TEST(GdiDib, ColourImageIntoAMonochromeBitmapTakesTheNearerOfBlackAndWhite) {
    Info info(4, 1, 24);
    const uint8_t bits[12] = {0, 0, 0, 255, 255, 255, 200, 200, 200, 40, 40, 40};
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
    ASSERT_EQ(SetDIBits(0, mono, 0, 1, bits, info.get(), DIB_RGB_COLORS), 1);
    uint8_t packed[2] = {};
    ASSERT_EQ(GetBitmapBits(mono, 2, packed), 2);
    EXPECT_EQ(packed[0] & 0xF0, 0x60);  // black, white, white, black
    DeleteObject(mono);
}

TEST(GdiDib, HeaderOnlyQueryFillsInTheBitmapsFormat) {
    HBITMAP bm = CreateBitmap(10, 4, 1, 1, nullptr);
    Info info(0, 0, 0);
    ASSERT_EQ(GetDIBits(0, bm, 0, 4, nullptr, info.get(), DIB_RGB_COLORS), 4);
    EXPECT_EQ(info.header.biWidth, 10);
    EXPECT_EQ(info.header.biHeight, 4);
    EXPECT_EQ(info.header.biBitCount, 1);
    EXPECT_EQ(info.header.biSizeImage, 16u);
    // Asking for 8 bits gives the 256-entry table, system colours at the ends.
    Info eight(10, 4, 8);
    GetDIBits(0, bm, 0, 4, nullptr, eight.get(), DIB_RGB_COLORS);
    EXPECT_EQ(eight.colors[0].rgbRed, 0);
    EXPECT_EQ(eight.colors[255].rgbRed, 255);
    EXPECT_EQ(eight.colors[255].rgbBlue, 255);
    DeleteObject(bm);
}

TEST(GdiDib, RunLengthEncodedImagesDecode) {
    // RLE8, 4 x 2: bottom row "1 1 2 2" as two runs, end of line; top row
    // an absolute run "3 1 2" then one pixel of 3; end of bitmap.
    const uint8_t rle8[] = {2, 1, 2, 2, 0, 0, 0, 3, 3, 1, 2, 0, 1, 3, 0, 1};
    Info info(4, 2, 8, BI_RLE8, sizeof rle8);
    info.colors[1] = {0, 0, 255, 0};
    info.colors[2] = {255, 0, 0, 0};
    info.colors[3] = {255, 255, 255, 0};
    HBITMAP bm = CreateDIBitmap(0, &info.header, CBM_INIT, rle8, info.get(), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0);
    Canvas c(4, 2);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(c.dc(), 0, 0, 4, 2, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(), Rows({".rb.", "rrbb"}));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);

    // RLE4: a run of 4 alternating pixels 1, 2, 1, 2.
    const uint8_t rle4[] = {4, 0x12, 0, 1};
    Info info4(4, 1, 4, BI_RLE4, sizeof rle4);
    info4.colors[1] = {0, 0, 255, 0};
    info4.colors[2] = {255, 0, 0, 0};
    HBITMAP bm4 = CreateDIBitmap(0, &info4.header, CBM_INIT, rle4, info4.get(), DIB_RGB_COLORS);
    ASSERT_NE(bm4, 0);
    Canvas c4(4, 1);
    StretchDIBits(c4.dc(), 0, 0, 4, 1, 0, 0, 4, 1, rle4, info4.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c4.Picture(), "rbrb\n");
    DeleteObject(bm4);
}

TEST(GdiDib, DamagedHeadersAndDataAreRefused) {
    const uint8_t bits[64] = {};
    struct Case {
        const char* what;
        void (*spoil)(Info&);
    } cases[] = {
        {"header size", [](Info& i) { i.header.biSize = 20; }},
        {"bit count", [](Info& i) { i.header.biBitCount = 7; }},
        {"planes", [](Info& i) { i.header.biPlanes = 3; }},
        {"width", [](Info& i) { i.header.biWidth = -4; }},
        {"huge", [](Info& i) { i.header.biWidth = 30000; i.header.biHeight = 30000; }},
        {"compression", [](Info& i) { i.header.biCompression = 3; }},
        {"RLE8 with 4 bits", [](Info& i) { i.header.biCompression = BI_RLE8; i.header.biSizeImage = 4; }},
        {"RLE without size", [](Info& i) { i.header.biBitCount = 8; i.header.biCompression = BI_RLE8; }},
    };
    for (const Case& k : cases) {
        Info info(4, 4, 4);
        k.spoil(info);
        HBITMAP bm = CreateBitmap(4, 4, 1, 24, nullptr);
        EXPECT_EQ(SetDIBits(0, bm, 0, 4, bits, info.get(), DIB_RGB_COLORS), 0) << k.what;
        EXPECT_EQ(CreateDIBitmap(0, &info.header, CBM_INIT, bits, info.get(), DIB_RGB_COLORS), 0) << k.what;
        DeleteObject(bm);
    }
    // RLE data that promises more absolute bytes than it has.
    const uint8_t shortRle[] = {0, 200, 1, 2};
    Info info(4, 1, 8, BI_RLE8, sizeof shortRle);
    EXPECT_EQ(CreateDIBitmap(0, &info.header, CBM_INIT, shortRle, info.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(CreateDIBitmap(0, nullptr, 0, nullptr, nullptr, 0), 0);
}

TEST(GdiDib, StretchDIBitsAndSetDIBitsToDevicePlaceTheImage) {
    // 2 x 2, 24 bits, bottom row red/blue, top row black/white.
    Info info(2, 2, 24);
    const uint8_t bits[16] = {0, 0, 255, 255, 0, 0, 0, 0,   // bottom: red, blue
                              0, 0, 0, 255, 255, 255, 0, 0};  // top: black, white
    Canvas c(4, 4);
    ASSERT_EQ(StretchDIBits(c.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, info.get(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.Picture(), Rows({"##..", "##..", "rrbb", "rrbb"}));
    c.Clear(kWhite);
    // Only the bottom row, placed at (1, 1).
    EXPECT_EQ(SetDIBitsToDevice(c.dc(), 1, 1, 2, 1, 0, 0, 0, 2, bits, info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(c.Picture(), Rows({"....", ".rb.", "....", "...."}));
}

TEST(GdiBitmapBits, CreateBitmapBitsRoundTrip) {
    const uint8_t mono[4] = {0xA0, 0x00, 0x50, 0x00};  // rows of 2 bytes
    HBITMAP bm = CreateBitmap(4, 2, 1, 1, mono);
    uint8_t back[4] = {};
    EXPECT_EQ(GetBitmapBits(bm, sizeof back, back), 4);
    EXPECT_EQ(back[0] & 0xF0, 0xA0);
    EXPECT_EQ(back[2] & 0xF0, 0x50);
    const uint8_t other[4] = {0xF0, 0, 0x00, 0};
    EXPECT_EQ(SetBitmapBits(bm, 4, other), 4);
    GetBitmapBits(bm, sizeof back, back);
    EXPECT_EQ(back[0] & 0xF0, 0xF0);
    EXPECT_EQ(back[2] & 0xF0, 0x00);
    DeleteObject(bm);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 7, nullptr), 0);
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), 0);
}

}  // namespace
