// Packing and unpacking pixel rows, and reading device-independent bitmaps
// (layout in gdi_pixels.h). The DIB reader treats its input as hostile: the
// header is checked before any size is derived from it, and RLE data is
// decoded strictly within the bytes given.
#include "gdi/gdi_pixels.h"

#include <cstring>

namespace gdi {

namespace {

// Converts packed pixel rows to and from 32-bit pixels with red in bits 16 to 23, and turns DIBs
// into such pixels. readDibInfo has to run first: it checks the header and fills a DibInfo with
// size, stride and decoded colour table, which dibBitsSize and decodeDibRows then use without
// checking them again. decodeDibRows passes uncompressed rows to unpackRow and RLE data to
// decodeRle, which expands the whole image. packRow goes the other way, with Nearest turning
// colours into table indexes.
uint32_t expand5(unsigned v) { return (v << 3) | (v >> 2); }

// A DIB may carry fewer colours than its depth can index, so each lookup is bounded: with 10
// entries at 8 bits, pixel byte 200 reads colors[0] instead of memory past the table.
uint32_t colorAt(const uint32_t* colors, int count, unsigned index) {
    if (!colors || count <= 0) return 0;
    return static_cast<int>(index) < count ? colors[index] : colors[0];
}

// Remembers the last pixel and its index, so a run of equal pixels costs one table search. The
// starting 0xFFFFFFFF cannot equal a pixel that packRow has masked to 24 bits, so the first call
// does search. Only the pointer to the table is held, so the table must outlive the object.
struct Nearest {
    const uint32_t* colors;
    int count;
    uint32_t lastPixel = 0xFFFFFFFF;
    int lastIndex = 0;
    int operator()(uint32_t p) {
        if (p != lastPixel) {
            lastPixel = p;
            lastIndex = count > 0 ? nearestIndex(colors, count, p) : 0;
        }
        return lastIndex;
    }
};

// Copies with memcpy because a field may lie at an address not aligned for T. The bytes are taken
// in host order, so this relies on a little-endian host.
template <class T>
T readLe(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void unpackRow(const uint8_t* src, int width, int bitsPixel, const uint32_t* colors, int colorCount,
               uint32_t* out) {
    switch (bitsPixel) {
        case 1:
            // The leftmost pixel is the top bit: x = 10 reads byte 1 and shifts it right by 7 - 2
            // = 5.
            for (int x = 0; x < width; ++x)
                out[x] = colorAt(colors, colorCount, (src[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (int x = 0; x < width; ++x) {
                uint8_t b = src[x >> 1];
                out[x] = colorAt(colors, colorCount, (x & 1) ? (b & 0x0F) : (b >> 4));
            }
            break;
        case 8:
            for (int x = 0; x < width; ++x) out[x] = colorAt(colors, colorCount, src[x]);
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                unsigned w = src[2 * x] | (unsigned(src[2 * x + 1]) << 8);
                // expand5 repeats a channel's top bits in the low ones, so 31 becomes 248 | 7 =
                // 255 and full white stays white, while 0 stays 0. Bit 15 of the word is ignored.
                out[x] = (expand5((w >> 10) & 31) << 16) | (expand5((w >> 5) & 31) << 8) | expand5(w & 31);
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                out[x] = pixelFromRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            // The bytes are stored blue, green, red; the fourth is skipped.
            for (int x = 0; x < width; ++x)
                out[x] = pixelFromRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
            break;
        default:
            // An unknown depth still fills the row, so the caller never reads unset pixels.
            for (int x = 0; x < width; ++x) out[x] = 0;
            break;
    }
}

// At 8 bits and above only the pixel bytes are written and row padding keeps what it held; an
// unknown depth writes nothing.
void packRow(const uint32_t* pixels, int width, int bitsPixel, const uint32_t* colors, int colorCount,
             uint8_t* dst) {
    Nearest nearest{colors, colorCount};
    switch (bitsPixel) {
        case 1:
            // The pixels are ORed in below, so their bytes must start at zero. Aligning to 1 byte
            // clears just the bytes holding pixels: 10 pixels clear 2 bytes, and dst needs no room
            // for padding.
            std::memset(dst, 0, packedRowBytes(width, 1, 1));
            // The mask drops the unused top byte, so it affects neither the colour match nor the
            // remembered pixel.
            for (int x = 0; x < width; ++x)
                if (nearest(pixels[x] & 0xFFFFFF) & 1) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            break;
        case 4:
            std::memset(dst, 0, packedRowBytes(width, 4, 1));
            for (int x = 0; x < width; ++x) {
                int i = nearest(pixels[x] & 0xFFFFFF) & 0x0F;
                dst[x >> 1] |= static_cast<uint8_t>((x & 1) ? i : (i << 4));
            }
            break;
        case 8:
            for (int x = 0; x < width; ++x) dst[x] = static_cast<uint8_t>(nearest(pixels[x] & 0xFFFFFF));
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                uint32_t p = pixels[x];
                // Keeps the top five bits of each channel: 0xFF8040 gives 31, 16 and 8, packed as
                // 0x7E08.
                unsigned w = (((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31);
                dst[2 * x] = static_cast<uint8_t>(w);
                dst[2 * x + 1] = static_cast<uint8_t>(w >> 8);
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x) {
                dst[3 * x] = static_cast<uint8_t>(pixels[x]);
                dst[3 * x + 1] = static_cast<uint8_t>(pixels[x] >> 8);
                dst[3 * x + 2] = static_cast<uint8_t>(pixels[x] >> 16);
            }
            break;
        case 32:
            for (int x = 0; x < width; ++x) {
                dst[4 * x] = static_cast<uint8_t>(pixels[x]);
                dst[4 * x + 1] = static_cast<uint8_t>(pixels[x] >> 8);
                dst[4 * x + 2] = static_cast<uint8_t>(pixels[x] >> 16);
                dst[4 * x + 3] = 0;
            }
            break;
        default: break;
    }
}

// Depths above 8 hold the colour in the pixel itself, so their table is empty.
void ddbColors(int bitsPixel, std::vector<uint32_t>& colors) {
    switch (bitsPixel) {
        case 1: colors = {0x000000, 0xFFFFFF}; break;
        case 4: colors.assign(vgaPixels().begin(), vgaPixels().end()); break;
        case 8: colors.assign(dib8Pixels().begin(), dib8Pixels().end()); break;
        default: colors.clear(); break;
    }
}

// No length is passed, so info must point to a complete header and colour table. After FALSE, out
// may be partly filled and must not be used.
bool readDibInfo(const void* info, UINT usage, const Dc* dc, DibInfo& out) {
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return false;
    const uint8_t* p = static_cast<const uint8_t*>(info);
    out = DibInfo{};
    out.headerSize = readLe<uint32_t>(p);
    // With 64 bits, a biHeight of -2^31 can be negated and width * height multiplied without
    // overflow.
    int64_t width, height;
    int planes;
    uint32_t clrUsed = 0;
    if (out.headerSize == sizeof(BITMAPCOREHEADER)) {
        out.core = true;
        // Core sizes are unsigned 16-bit values, so such a bitmap is never top-down; its
        // compression stays BI_RGB.
        width = readLe<uint16_t>(p + 4);
        height = readLe<uint16_t>(p + 6);
        planes = readLe<uint16_t>(p + 8);
        out.bitCount = readLe<uint16_t>(p + 10);
    } else if (out.headerSize >= sizeof(BITMAPINFOHEADER) && out.headerSize <= 124) {
        BITMAPINFOHEADER h;
        // A longer header's extra fields are ignored, but headerSize still counts them when the
        // colour table is located.
        std::memcpy(&h, p, sizeof h);
        width = h.biWidth;
        height = h.biHeight;
        planes = h.biPlanes;
        out.bitCount = h.biBitCount;
        out.compression = h.biCompression;
        out.sizeImage = h.biSizeImage;
        clrUsed = h.biClrUsed;
    } else {
        return false;
    }
    if (planes != 1) return false;
    if (height < 0) {
        out.topDown = true;
        height = -height;
    }
    if (width < 1 || width > 32767 || height < 1 || height > 32767) return false;
    // Bounds the pixel count before a decoder allocates memory from it.
    if (width * height > kMaxBitmapPixels) return false;
    switch (out.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    // RLE must match its depth and run bottom-up. Its length cannot be worked out from width and
    // height, so a sizeImage of 0 is refused.
    if (out.compression == BI_RLE8) {
        if (out.bitCount != 8 || out.topDown || out.sizeImage == 0) return false;
    } else if (out.compression == BI_RLE4) {
        if (out.bitCount != 4 || out.topDown || out.sizeImage == 0) return false;
    } else if (out.compression != BI_RGB) {
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    // Rows are padded to 4 bytes: 10 pixels at 4 bits are 40 bits, giving a stride of 8.
    out.stride = packedRowBytes(out.width, out.bitCount, 4);

    if (out.bitCount <= 8) {
        uint32_t full = 1u << out.bitCount;
        // A clrUsed of 0 or above the depth's maximum means a full table: at 4 bits, 20 gives 16
        // entries, and 10 gives 10.
        uint32_t count = clrUsed && clrUsed < full ? clrUsed : full;
        const uint8_t* table = p + out.headerSize;
        out.colors.resize(count);
        if (usage == DIB_PAL_COLORS) {
            const Palette* pal = dc ? findPalette(dc->state.palette) : nullptr;
            const std::vector<PALETTEENTRY>& entries = pal ? pal->entries : defaultPaletteEntries();
            for (uint32_t i = 0; i < count; ++i) {
                uint16_t index = readLe<uint16_t>(table + 2 * i);
                // An index beyond the palette gives black instead of reading past its entries.
                if (index < entries.size()) {
                    const PALETTEENTRY& e = entries[index];
                    out.colors[i] = pixelFromRgb(e.peRed, e.peGreen, e.peBlue);
                } else {
                    out.colors[i] = 0;
                }
            }
        } else {
            size_t step = out.core ? 3 : 4;
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* q = table + step * i;
                out.colors[i] = pixelFromRgb(q[2], q[1], q[0]);
            }
        }
    }
    return true;
}

// RLE rows have no fixed size, so the whole encoded length is given whatever rows is; a negative
// row count gives 0.
size_t dibBitsSize(const DibInfo& info, int rows) {
    if (info.compression != BI_RGB) return info.sizeImage;
    return info.stride * static_cast<size_t>(rows < 0 ? 0 : rows);
}

namespace {

// The whole RLE image, top-down; pixels the data never reaches keep colour 0.
bool decodeRle(const DibInfo& info, const uint8_t* bits, size_t size, std::vector<uint32_t>& image) {
    const int w = info.width, h = info.height;
    const bool four = info.compression == BI_RLE4;
    const uint32_t* colors = info.colors.data();
    const int count = static_cast<int>(info.colors.size());
    image.assign(static_cast<size_t>(w) * h, colorAt(colors, count, 0));
    int64_t x = 0, y = 0;  // y counts rows from the bottom
    // Pixels outside the image are dropped but x still advances, so a delta or long run past the
    // edge cannot write out of bounds.
    auto put = [&](unsigned index) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            image[static_cast<size_t>(h - 1 - y) * w + x] = colorAt(colors, count, index);
        ++x;
    };
    size_t i = 0;
    // A missing end-of-bitmap code is no error: decoding ends when fewer than two bytes remain or
    // the top row is passed.
    while (i + 1 < size && y < h) {
        uint8_t n = bits[i], v = bits[i + 1];
        i += 2;
        if (n > 0) {
            // In RLE4 the two nibbles of v alternate: n = 5 with v = 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < n && x < w; ++k) put(four ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
            continue;
        }
        switch (v) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return true;
            case 2:  // delta
                if (i + 1 >= size) return false;
                x += bits[i];
                y += bits[i + 1];
                i += 2;
                break;
            default: {  // absolute run of v pixels, padded to a word
                size_t bytes = four ? (v + 1u) / 2 : v;
                // Five RLE4 pixels take 3 bytes and are padded to 4. Only the 3 are required
                // below, so a final run may lack its pad byte.
                size_t padded = (bytes + 1) & ~size_t(1);
                if (i + bytes > size) return false;
                for (int k = 0; k < v; ++k) {
                    uint8_t b = bits[i + (four ? k / 2 : k)];
                    put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
                }
                i += padded;
                break;
            }
        }
    }
    return true;
}

}  // namespace

bool decodeDibRows(const DibInfo& info, const uint8_t* bits, size_t size, int firstRow, int rows,
                   std::vector<uint32_t>& pixels) {
    if (!bits || rows <= 0 || firstRow < 0 || firstRow + rows > info.height) return false;
    const int w = info.width;
    pixels.resize(static_cast<size_t>(w) * rows);
    if (info.compression != BI_RGB) {
        std::vector<uint32_t> image;
        // The position of a row inside RLE data is unknown until the rows before it are decoded,
        // so each call expands the full image and copies out the band.
        if (!decodeRle(info, bits, size, image)) return false;
        for (int j = 0; j < rows; ++j) {
            // For height 10, firstRow 2 and rows 3, j = 0 takes DIB row 4, which is image row 5.
            int dibRow = firstRow + rows - 1 - j;  // from the bottom
            int imageRow = info.height - 1 - dibRow;
            std::memcpy(&pixels[static_cast<size_t>(j) * w], &image[static_cast<size_t>(imageRow) * w],
                        sizeof(uint32_t) * w);
        }
        return true;
    }
    if (size < info.stride * static_cast<size_t>(rows)) return false;
    for (int k = 0; k < rows; ++k) {
        // The first stored row of a bottom-up DIB is the lowest, so with 3 rows k = 0 fills output
        // row 2.
        int j = info.topDown ? k : rows - 1 - k;
        unpackRow(bits + info.stride * k, w, info.bitCount, info.colors.data(),
                  static_cast<int>(info.colors.size()), &pixels[static_cast<size_t>(j) * w]);
    }
    return true;
}

}  // namespace gdi
