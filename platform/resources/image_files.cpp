// Reading .BMP, .ICO and .CUR files.
//
// .BMP layout (little-endian):
//   OFFSET SIZE FIELD
//   0      2    "BM"
//   2      4    file size (not trusted)
//   6      4    reserved
//   10     4    offset of the pixels from the start of the file
//   14     4    header size: 12 (BITMAPCOREHEADER), 40 (BITMAPINFOHEADER),
//               or 52 .. 124 (larger forms, read as BITMAPINFOHEADER)
//   18     ...  the header, then the colour table: 2^bits entries (or
//               biClrUsed) of 4 bytes (3 for the core header) for 1, 4 and
//               8 bits; biClrUsed entries, skipped, for more bits
//   rows   each ((width x bits + 31) / 32) x 4 bytes, bottom row first
//          unless the height is negative; RLE data take biSizeImage bytes
//
// .ICO / .CUR layout:
//   0      2    0
//   2      2    1 (icon) or 2 (cursor)
//   4      2    number of images (1 .. 256)
//   6      16 per image: width, height (0 means 256), colours, 0, planes or
//               hot spot x (2), bits or hot spot y (2), bytes (4), offset (4)
//   image  BITMAPINFOHEADER with twice the height, colour table, the colour
//          rows, then the one-bit AND rows
#include "image_files.h"

#include <win/gdi.h>

#include <cstring>

namespace res {

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

struct Header {
    int64_t width = 0;
    int64_t height = 0;  // signed: negative is top-down
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t sizeImage = 0;
    uint32_t colorsUsed = 0;
    size_t headerSize = 0;
    bool core = false;
};

// The header at `p` with `room` bytes up to the end of the data.
bool ReadHeader(const uint8_t* p, size_t room, Header* h, std::string* error) {
    if (room < 4) return Fail(error, "the bitmap header is cut short");
    uint32_t size = Read32(p);
    if (size == 12) {
        if (room < 12) return Fail(error, "the bitmap header is cut short");
        h->core = true;
        h->width = Read16(p + 4);
        h->height = Read16(p + 6);
        if (Read16(p + 8) != 1) return Fail(error, "the bitmap has more than one plane");
        h->bitCount = Read16(p + 10);
    } else if (size >= 40 && size <= 124) {
        if (room < size) return Fail(error, "the bitmap header is cut short");
        h->width = static_cast<int32_t>(Read32(p + 4));
        h->height = static_cast<int32_t>(Read32(p + 8));
        if (Read16(p + 12) != 1) return Fail(error, "the bitmap has more than one plane");
        h->bitCount = Read16(p + 14);
        h->compression = Read32(p + 16);
        h->sizeImage = Read32(p + 20);
        h->colorsUsed = Read32(p + 32);
    } else {
        return Fail(error, "unknown bitmap header size");
    }
    h->headerSize = size;
    switch (h->bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return Fail(error, "unsupported number of bits per pixel");
    }
    if (h->compression == BI_RLE8 ? h->bitCount != 8
        : h->compression == BI_RLE4 ? h->bitCount != 4
                                    : h->compression != BI_RGB)
        return Fail(error, "unsupported compression");
    return true;
}

bool CheckSize(int64_t width, int64_t rows, std::string* error) {
    if (width <= 0 || rows <= 0) return Fail(error, "the bitmap has no pixels");
    if (width > kMaxPictureSide || rows > kMaxPictureSide || width * rows > kMaxPicturePixels)
        return Fail(error, "the bitmap is too large");
    return true;
}

size_t RowBytes(int64_t width, int bits) {
    return static_cast<size_t>(((width * bits + 31) / 32) * 4);
}

// Builds the BITMAPINFO of `out` from a header and the colour table at
// `table` (`entries` of 3 or 4 bytes each, already checked to lie inside
// the data).
void BuildInfo(const Header& h, int64_t rows, const uint8_t* table, size_t entries,
               size_t entrySize, DibPicture* out) {
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = static_cast<LONG>(h.width);
    bi.biHeight = static_cast<LONG>(h.height < 0 ? -rows : rows);
    bi.biPlanes = 1;
    bi.biBitCount = static_cast<WORD>(h.bitCount);
    bi.biCompression = h.compression;
    bi.biSizeImage = static_cast<DWORD>(out->bitsSize);
    bi.biClrUsed = static_cast<DWORD>(entries);
    size_t bytes = sizeof bi + entries * sizeof(RGBQUAD);
    out->info.assign((bytes + 3) / 4, 0);
    auto* base = reinterpret_cast<uint8_t*>(out->info.data());
    std::memcpy(base, &bi, sizeof bi);
    bool black = false, white = false;
    for (size_t i = 0; i < entries; ++i) {
        RGBQUAD q{};
        q.rgbBlue = table[i * entrySize];
        q.rgbGreen = table[i * entrySize + 1];
        q.rgbRed = table[i * entrySize + 2];
        std::memcpy(base + sizeof bi + i * sizeof q, &q, sizeof q);
        if (q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0) black = true;
        if (q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255) white = true;
    }
    out->width = static_cast<int>(h.width);
    out->height = static_cast<int>(rows);
    out->bitCount = h.bitCount;
    out->blackAndWhite = h.bitCount == 1 && entries == 2 && black && white;
}

// The number of colour-table entries the header announces.
bool TableEntries(const Header& h, size_t* entries, std::string* error) {
    if (h.bitCount <= 8) {
        uint32_t full = 1u << h.bitCount;
        if (h.core || h.colorsUsed == 0) {
            *entries = full;
        } else if (h.colorsUsed > full) {
            return Fail(error, "the colour table is larger than the bits allow");
        } else {
            *entries = h.colorsUsed;
        }
    } else {
        if (h.colorsUsed > 256) return Fail(error, "the colour table is too large");
        *entries = h.core ? 0 : h.colorsUsed;
    }
    return true;
}

}  // namespace

bool ReadBmpFile(const uint8_t* data, size_t size, DibPicture* out, std::string* error) {
    *out = DibPicture{};
    if (!data || size < 14 + 12) return Fail(error, "the file is too short for a bitmap");
    if (data[0] != 'B' || data[1] != 'M') return Fail(error, "the file is not a bitmap");
    uint32_t pixelOffset = Read32(data + 10);
    Header h;
    if (!ReadHeader(data + 14, size - 14, &h, error)) return false;
    int64_t rows = h.height < 0 ? -h.height : h.height;
    if (!CheckSize(h.width, rows, error)) return false;
    if (h.height < 0 && h.compression != BI_RGB) return Fail(error, "a compressed bitmap cannot be top-down");

    size_t entries = 0;
    if (!TableEntries(h, &entries, error)) return false;
    size_t entrySize = h.core ? 3 : 4;
    size_t tableStart = 14 + h.headerSize;
    if (entries > (size - tableStart) / entrySize) return Fail(error, "the colour table is cut short");
    size_t tableEnd = tableStart + entries * entrySize;

    size_t start = tableEnd;
    if (pixelOffset != 0) {
        if (pixelOffset < tableEnd || pixelOffset >= size)
            return Fail(error, "the pixel offset lies outside the file");
        start = pixelOffset;
    }
    size_t room = size - start;
    if (h.compression == BI_RGB) {
        size_t need = RowBytes(h.width, h.bitCount) * static_cast<size_t>(rows);
        if (need > room) return Fail(error, "the pixels are cut short");
        out->bitsSize = need;
    } else {
        size_t need = h.sizeImage ? h.sizeImage : room;
        if (need > room) return Fail(error, "the pixels are cut short");
        out->bitsSize = need;
    }
    out->bits = data + start;
    // Colour tables of deeper pictures are only hints: they are left out.
    size_t kept = h.bitCount <= 8 ? entries : 0;
    BuildInfo(h, rows, data + tableStart, kept, entrySize, out);
    return true;
}

bool ReadIconFile(const uint8_t* data, size_t size, IconPicture* out, std::string* error) {
    *out = IconPicture{};
    if (data && size >= 2 && data[0] == 'B' && data[1] == 'M') {
        if (!ReadBmpFile(data, size, &out->color, error)) return false;
        out->width = out->color.width;
        out->height = out->color.height;
        return true;
    }
    if (!data || size < 6) return Fail(error, "the file is too short for an icon");
    uint16_t type = Read16(data + 2);
    uint16_t count = Read16(data + 4);
    if (Read16(data) != 0 || (type != 1 && type != 2)) return Fail(error, "the file is not an icon or cursor");
    if (count == 0 || count > 256) return Fail(error, "bad number of images");
    if (static_cast<size_t>(count) * 16 > size - 6) return Fail(error, "the image directory is cut short");

    // The image nearest to 32 x 32, then the one with the most bits.
    int best = -1;
    int bestDistance = 0;
    int bestBits = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        int w = e[0] ? e[0] : 256;
        int hgt = e[1] ? e[1] : 256;
        int distance = (w > 32 ? w - 32 : 32 - w) + (hgt > 32 ? hgt - 32 : 32 - hgt);
        int bits = type == 1 ? Read16(e + 6) : 0;
        if (best < 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = i;
            bestDistance = distance;
            bestBits = bits;
        }
    }
    const uint8_t* e = data + 6 + best * 16;
    uint32_t bytes = Read32(e + 8);
    uint32_t offset = Read32(e + 12);
    if (offset >= size || bytes > size - offset || bytes < 40) return Fail(error, "the image lies outside the file");
    const uint8_t* image = data + offset;
    if (bytes >= 8 && std::memcmp(image, "\x89PNG", 4) == 0) return Fail(error, "PNG icons are not supported");
    if (type == 2) {
        out->hotX = Read16(e + 4);
        out->hotY = Read16(e + 6);
    }

    Header h;
    if (!ReadHeader(image, bytes, &h, error)) return false;
    if (h.core || h.compression != BI_RGB) return Fail(error, "unsupported icon image");
    if (h.height <= 0 || h.height % 2 != 0) return Fail(error, "bad icon image height");
    int64_t rows = h.height / 2;
    if (!CheckSize(h.width, rows, error)) return false;
    size_t entries = 0;
    if (!TableEntries(h, &entries, error)) return false;
    size_t tableStart = h.headerSize;
    if (entries > (bytes - tableStart) / 4) return Fail(error, "the colour table is cut short");
    size_t pos = tableStart + entries * 4;
    size_t colorBytes = RowBytes(h.width, h.bitCount) * static_cast<size_t>(rows);
    size_t maskBytes = RowBytes(h.width, 1) * static_cast<size_t>(rows);
    if (colorBytes > bytes - pos || maskBytes > bytes - pos - colorBytes)
        return Fail(error, "the icon's pixels are cut short");

    Header colorHeader = h;
    colorHeader.height = rows;
    out->color.bits = image + pos;
    out->color.bitsSize = colorBytes;
    BuildInfo(colorHeader, rows, image + tableStart, h.bitCount <= 8 ? entries : 0, 4, &out->color);

    static const uint8_t kBlackWhite[] = {0, 0, 0, 0, 255, 255, 255, 0};
    Header maskHeader = colorHeader;
    maskHeader.bitCount = 1;
    out->mask.bits = image + pos + colorBytes;
    out->mask.bitsSize = maskBytes;
    BuildInfo(maskHeader, rows, kBlackWhite, 2, 4, &out->mask);
    out->hasMask = true;
    out->width = static_cast<int>(h.width);
    out->height = static_cast<int>(rows);
    return true;
}

}  // namespace res
