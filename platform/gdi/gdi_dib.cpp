// Device-independent bitmaps: CreateDIBitmap, SetDIBits, GetDIBits,
// SetDIBitsToDevice and StretchDIBits (formats in gdi_pixels.h).
#include "gdi/gdi_core.h"
#include "gdi/gdi_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace gdi;

namespace {

// Rows [start, start + lines) of the DIB written into the bitmap, the DIB's
// top row on the bitmap's top row. Returns the rows written, -1 on failure.
int writeRows(Bitmap& b, const DibInfo& info, const uint8_t* bits, UINT start, UINT lines) {
    // A start past the last row writes nothing and is not an error. Otherwise the count is cut to
    // what the DIB has: height 100, start 90 and 50 lines leave 10 rows.
    if (start >= static_cast<UINT>(info.height)) return 0;
    int rows = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(info.height) - start));
    if (rows <= 0) return 0;
    std::vector<uint32_t> px;
    // The bits begin with row start, not with row 0, and their size is worked out from the header,
    // so the caller's buffer must really hold that many rows.
    if (!decodeDibRows(info, bits, dibBitsSize(info, rows), static_cast<int>(start), rows, px)) return -1;
    // Top-down index of the first decoded row in the whole DIB.
    int top = info.topDown ? static_cast<int>(start) : info.height - static_cast<int>(start) - rows;
    // Columns beyond the bitmap are dropped; if the DIB is narrower, the bitmap's remaining
    // columns keep their contents.
    int width = std::min(info.width, b.width);
    cairo_surface_flush(b.surface);
    uint32_t* dst = b.pixels();
    int stride = b.stride();
    for (int j = 0; j < rows; ++j) {
        int y = top + j;
        // For a bottom-up DIB of height 100, the first 10 rows land on rows 90 to 99. Rows outside
        // the bitmap are skipped, yet still count in the result.
        if (y < 0 || y >= b.height) continue;
        // Decoded rows lie a full DIB width apart, even when fewer columns are copied.
        const uint32_t* src = &px[static_cast<size_t>(j) * info.width];
        uint32_t* line = dst + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) line[x] = b.mono() ? monoPixel(src[x]) : src[x];
    }
    cairo_surface_mark_dirty(b.surface);
    return rows;
}

// Width and height of a BITMAPINFOHEADER or BITMAPCOREHEADER.
bool headerSize(const void* header, int* width, int* height) {
    // The first four bytes give the header's size and thereby its layout. Fields are copied out
    // with memcpy, so the header need not be aligned.
    const uint8_t* p = static_cast<const uint8_t*>(header);
    uint32_t size;
    std::memcpy(&size, p, 4);
    int64_t w, h;
    if (size == sizeof(BITMAPCOREHEADER)) {
        uint16_t cw, ch;
        std::memcpy(&cw, p + 4, 2);
        std::memcpy(&ch, p + 6, 2);
        w = cw;
        h = ch;
    } else if (size >= sizeof(BITMAPINFOHEADER) && size <= 124) {
        int32_t lw, lh;
        std::memcpy(&lw, p + 4, 4);
        std::memcpy(&lh, p + 8, 4);
        w = lw;
        // A negative height only marks a top-down DIB, so -100 gives 100. Taking the absolute
        // value in 64 bits keeps the smallest 32-bit number from overflowing.
        h = std::llabs(lh);
    } else {
        return false;
    }
    if (w < 1 || w > 32767 || h < 1 || h > 32767) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// The whole DIB decoded, top-down.
bool decodeWhole(const DibInfo& info, const void* bits, std::vector<uint32_t>& px) {
    return decodeDibRows(info, static_cast<const uint8_t*>(bits), dibBitsSize(info, info.height), 0, info.height, px);
}

// The image borrows the vector's memory, so px must outlive it and must not be resized meanwhile.
// The stride is in pixels.
SourceImage imageOf(const DibInfo& info, const std::vector<uint32_t>& px) {
    SourceImage s;
    s.pixels = px.data();
    s.stride = info.width;
    s.width = info.width;
    s.height = info.height;
    s.dib = true;
    return s;
}

}  // namespace

extern "C" {

// The bitmap's size comes from header, while the pixels are described by info; where the two
// differ, writeRows() crops. Without CBM_INIT, bits and info are not looked at.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header) return 0;
    Dc* d = dc ? findDc(dc) : nullptr;
    if (dc && !d) return 0;
    int width, height;
    if (!headerSize(header, &width, &height)) return 0;
    // Monochrome only if the DC currently holds a monochrome bitmap; a null DC gives 24 bits.
    std::unique_ptr<Bitmap> b = newBitmap(width, height, d && isMonoDc(*d) ? 1 : 24);
    if (!b) return 0;
    if (init & CBM_INIT) {
        DibInfo di;
        if (!bits || !readDibInfo(info, usage, d, di)) return 0;
        if (writeRows(*b, di, static_cast<const uint8_t*>(bits), 0, static_cast<UINT>(di.height)) < 0) return 0;
    }
    return addObject(std::move(b));
}

// The DC may be null, but a non-null handle must be valid. Stock bitmaps are refused, and a
// decoding failure is returned as 0 rows.
int16_t SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
                  const BITMAPINFO* info, UINT usage) {
    Dc* d = dc ? findDc(dc) : nullptr;
    Bitmap* b = findBitmap(bitmap);
    if ((dc && !d) || !b || b->stock || !bits) return 0;
    DibInfo di;
    if (!readDibInfo(info, usage, d, di)) return 0;
    int rows = writeRows(*b, di, static_cast<const uint8_t*>(bits), startScan, scanLines);
    return static_cast<int16_t>(std::max(rows, 0));
}

int16_t GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info,
                  UINT usage) {
    Dc* d = dc ? findDc(dc) : nullptr;
    Bitmap* b = findBitmap(bitmap);
    if ((dc && !d) || !b || !info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return 0;
    // Three requests share this function: a bit count of 0 without bits fills in the header, a bit
    // count without bits adds the colour table, and with bits the rows are copied too.
    uint8_t* p = reinterpret_cast<uint8_t*>(info);
    uint32_t size;
    std::memcpy(&size, p, 4);
    bool core = size == sizeof(BITMAPCOREHEADER);
    if (!core && (size < sizeof(BITMAPINFOHEADER) || size > 124)) return 0;
    int bitCount;
    bool topDown = false;
    if (core) {
        uint16_t bc;
        std::memcpy(&bc, p + 10, 2);
        bitCount = bc;
    } else {
        bitCount = info->bmiHeader.biBitCount;
        topDown = info->bmiHeader.biHeight < 0;
        // Rows are written uncompressed only, but a query without bits may carry another
        // compression value.
        if (info->bmiHeader.biCompression != BI_RGB && bits) return 0;
    }
    if (bitCount == 0) {
        // Only the header: the bitmap's own format, no colour table.
        if (bits) return 0;
        bitCount = b->mono() ? 1 : 24;
        if (core) {
            BITMAPCOREHEADER h{sizeof(BITMAPCOREHEADER), static_cast<WORD>(b->width), static_cast<WORD>(b->height), 1,
                               static_cast<WORD>(bitCount)};
            std::memcpy(p, &h, sizeof h);
        } else {
            BITMAPINFOHEADER& h = info->bmiHeader;
            h.biWidth = b->width;
            h.biHeight = b->height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(bitCount);
            h.biCompression = BI_RGB;
            h.biSizeImage = static_cast<DWORD>(packedRowBytes(b->width, bitCount, 4) * b->height);
            h.biClrUsed = h.biClrImportant = 0;
        }
        return static_cast<int16_t>(b->height);
    }
    switch (bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return 0;
    }
    // The colour table: black and white, the 16 VGA colours or the 256
    // colours of the default table.
    std::vector<uint32_t> colors;
    ddbColors(bitCount, colors);
    if (bitCount <= 8) {
        // The table starts right after the header, whatever its size, and the caller must have
        // room for every entry: at 8 bits, 256 entries of 4 bytes are 1024.
        uint8_t* table = p + size;
        for (size_t i = 0; i < colors.size(); ++i) {
            if (usage == DIB_PAL_COLORS) {
                // Each entry is its own index, stored in 16 bits.
                uint16_t index = static_cast<uint16_t>(i);
                std::memcpy(table + 2 * i, &index, 2);
            } else {
                uint8_t* q = table + (core ? 3 : 4) * i;
                // Colours are held with blue in the lowest byte, so shifting gives the blue,
                // green, red order of DIB tables. Core headers use 3-byte entries, the others 4
                // with a zero last.
                q[0] = static_cast<uint8_t>(colors[i]);
                q[1] = static_cast<uint8_t>(colors[i] >> 8);
                q[2] = static_cast<uint8_t>(colors[i] >> 16);
                if (!core) q[3] = 0;
            }
        }
    }
    // DIB rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes, stored as 16.
    size_t stride = packedRowBytes(b->width, bitCount, 4);
    if (!core) {
        BITMAPINFOHEADER& h = info->bmiHeader;
        h.biWidth = b->width;
        // The caller's sign is kept, since it also decides the row order below.
        h.biHeight = topDown ? -b->height : b->height;
        h.biPlanes = 1;
        h.biSizeImage = static_cast<DWORD>(stride * b->height);
        h.biClrUsed = 0;
    }
    if (!bits) return static_cast<int16_t>(b->height);
    if (startScan >= static_cast<UINT>(b->height)) return 0;
    int rows = static_cast<int>(std::min<UINT>(scanLines, static_cast<UINT>(b->height) - startScan));
    cairo_surface_flush(b->surface);
    const uint32_t* px = b->pixels();
    std::vector<uint8_t> row(stride);
    for (int k = 0; k < rows; ++k) {
        int dibRow = static_cast<int>(startScan) + k;
        // Row 0 of a bottom-up DIB is the bitmap's last: at height 100 it reads y = 99.
        int y = topDown ? dibRow : b->height - 1 - dibRow;
        // Clears the previous row's data, so padding bytes go out as zero.
        std::fill(row.begin(), row.end(), 0);
        packRow(px + static_cast<ptrdiff_t>(y) * b->stride(), b->width, bitCount, colors.data(),
                static_cast<int>(colors.size()), row.data());
        // The first requested row goes to the start of bits, whatever startScan is.
        std::memcpy(static_cast<uint8_t*>(bits) + stride * k, row.data(), stride);
    }
    return static_cast<int16_t>(rows);
}

int16_t SetDIBitsToDevice(HDC dc, int16_t destX, int16_t destY, int16_t width, int16_t height, int16_t srcX,
                          int16_t srcY, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                          UINT usage) {
    Dc* d = findDc(dc);
    if (!d || !bits || width <= 0 || height <= 0) return 0;
    DibInfo di;
    if (!readDibInfo(info, usage, d, di)) return 0;
    if (startScan >= static_cast<UINT>(di.height)) return 0;
    int rows = static_cast<int>(std::min<UINT>(scanLines, static_cast<UINT>(di.height) - startScan));
    std::vector<uint32_t> px;
    if (!decodeDibRows(di, static_cast<const uint8_t*>(bits), dibBitsSize(di, rows), static_cast<int>(startScan), rows,
                       px))
        return 0;
    SourceImage s = imageOf(di, px);
    // Only the band was decoded, so the full DIB height set by imageOf() would reach past the
    // pixels.
    s.height = rows;
    // The rows decoded, top-down; the source rectangle's origin counts from
    // the DIB's bottom (its top for a top-down DIB).
    int top = di.topDown ? srcY - static_cast<int>(startScan)
                         : static_cast<int>(startScan) + rows - srcY - height;
    // Only the origin is mapped; width and height are already device pixels. As an example for
    // top, a bottom-up band of 30 rows from scan 20, with srcY 25 and height 10, starts at 20 + 30
    // - 25 - 10 = 15.
    int x = toDeviceX(d->state, destX), y = toDeviceY(d->state, destY);
    stretchBlit(*d, x, y, width, height, &s, srcX, top, width, height, 0xCC, COLORONCOLOR);
    return static_cast<int16_t>(rows);
}

int16_t StretchDIBits(HDC dc, int16_t destX, int16_t destY, int16_t destWidth, int16_t destHeight, int16_t srcX,
                      int16_t srcY, int16_t srcWidth, int16_t srcHeight, const void* bits, const BITMAPINFO* info,
                      UINT usage, DWORD rop) {
    Dc* d = findDc(dc);
    if (!d) return 0;
    // The third byte of the code selects the operation; SRCCOPY, 0x00CC0020, gives 0xCC.
    uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const DcState& st = d->state;
    // Both corners are mapped and then subtracted, so the extent follows the mapping's scale and
    // turns negative when an axis is flipped.
    int x0 = toDeviceX(st, destX), y0 = toDeviceY(st, destY);
    int x1 = toDeviceX(st, destX + destWidth), y1 = toDeviceY(st, destY + destHeight);
    // Operations without a source never look at bits or info, so both may be null here.
    if (!ropUsesSource(code)) {
        stretchBlit(*d, x0, y0, x1 - x0, y1 - y0, nullptr, 0, 0, 0, 0, code, st.stretchMode);
        return srcHeight;
    }
    DibInfo di;
    if (!bits || !readDibInfo(info, usage, d, di)) return 0;
    std::vector<uint32_t> px;
    if (!decodeWhole(di, bits, px)) return 0;
    SourceImage s = imageOf(di, px);
    // The source rectangle's y counts from the DIB's bottom (its top for a
    // top-down DIB); its top row in the decoded image:
    int top = di.topDown ? srcY : di.height - srcY - srcHeight;
    // For a bottom-up DIB of height 100, srcY 10 and srcHeight 20 give top = 70.
    if (!stretchBlit(*d, x0, y0, x1 - x0, y1 - y0, &s, srcX, top, srcWidth, srcHeight, code, st.stretchMode))
        return 0;
    return srcHeight;
}

}  // extern "C"
