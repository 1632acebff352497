// Readers of the picture files resources are made of: Windows bitmap files
// (.BMP) and icon and cursor files (.ICO, .CUR). They check every length,
// count and offset against the bytes given and hand back what CreateDIBitmap
// takes; nothing is drawn here. Plain C++, built into the resource compiler
// as well, which checks the files at build time.
#ifndef PLATFORM_RESOURCES_IMAGE_FILES_H
#define PLATFORM_RESOURCES_IMAGE_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace res {

// A device-independent bitmap: a BITMAPINFO (a 40-byte BITMAPINFOHEADER and
// its RGBQUAD colour table) and the pixels, which point into the bytes that
// were read (they must outlive the picture).
struct DibPicture {
    std::vector<uint32_t> info;  // 4-byte aligned storage of the BITMAPINFO
    const uint8_t* bits = nullptr;
    size_t bitsSize = 0;
    int width = 0;
    int height = 0;  // rows, whatever their order
    int bitCount = 0;
    // One bit per pixel with a black and a white colour: made into a
    // monochrome bitmap, as Windows does.
    bool blackAndWhite = false;

    const void* header() const { return info.data(); }
};

// The largest picture accepted, in pixels; larger files are refused.
constexpr int kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = 16 * 1024 * 1024;

// A .BMP file: BITMAPFILEHEADER, then a BITMAPINFOHEADER (40 bytes, or the
// larger V4/V5 forms read as one) or a BITMAPCOREHEADER (12 bytes), the
// colour table, and the pixels at the offset the file header gives (right
// after the colour table when that offset is 0). 1, 4, 8, 16, 24 and 32
// bits, BI_RGB, or BI_RLE8/BI_RLE4 for 8 and 4 bits.
bool ReadBmpFile(const uint8_t* data, size_t size, DibPicture* out, std::string* error);

// An icon or cursor: the colour picture and its one-bit AND mask (white
// where the background shows through), and the hot spot of a cursor.
struct IconPicture {
    DibPicture color;
    DibPicture mask;
    bool hasMask = false;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
};

// A .ICO or .CUR file (the image nearest to 32 x 32 with the most colours
// is taken; PNG-compressed images are refused), or a .BMP file, which gives
// an icon without a mask.
bool ReadIconFile(const uint8_t* data, size_t size, IconPicture* out, std::string* error);

}  // namespace res

#endif
