// Packed pixel rows, as device-dependent bitmap bits (GetBitmapBits) and
// device-independent bitmaps (BITMAPINFO + bits) hold them.
//
// DIB layout (every field little-endian):
//
//   OFFSET SIZE FIELD
//   0      4    biSize: 40 (BITMAPINFOHEADER), 12 (BITMAPCOREHEADER), or a
//               larger header whose first 40 bytes are a BITMAPINFOHEADER
//   4      4    biWidth (core: 2 bytes)
//   8      4    biHeight; > 0 rows bottom-up, < 0 top-down (core: 2 bytes)
//   12     2    biPlanes
//   14     2    biBitCount: 1, 4, 8, 16 (5-5-5), 24, 32
//   16     4    biCompression: BI_RGB, BI_RLE8 (8 bits), BI_RLE4 (4 bits)
//   20     4    biSizeImage: bytes of RLE data
//   32     4    biClrUsed: colour table entries, 0 for 2^bits
//   biSize      colour table: RGBQUADs (core: RGBTRIPLEs), or with
//               DIB_PAL_COLORS 16-bit indexes into the DC's palette
//
// Rows: ((width x bits + 31) div 32) x 4 bytes; pixels from the most
// significant bits of each byte. DDB rows are padded to 2 bytes instead and
// run top-down.
#pragma once

#include "gdi/gdi_core.h"

#include <cstddef>
#include <vector>

namespace gdi {

inline size_t packedRowBytes(int width, int bitsPixel, int alignBytes) {
    size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bitsPixel);
    size_t alignBits = static_cast<size_t>(alignBytes) * 8;
    return (bits + alignBits - 1) / alignBits * alignBytes;
}

// Pixels of one row; indexes at or beyond colorCount give colors[0] (black
// when there is no table).
void unpackRow(const uint8_t* src, int width, int bitsPixel, const uint32_t* colors, int colorCount,
               uint32_t* out);
// One row; indexed depths take the nearest colour of the table.
void packRow(const uint32_t* pixels, int width, int bitsPixel, const uint32_t* colors,
             int colorCount, uint8_t* dst);

// The colour table a DDB of that depth uses for its packed bits.
void ddbColors(int bitsPixel, std::vector<uint32_t>& colors);

struct DibInfo {
    int width = 0, height = 0;  // height positive
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t headerSize = 0;
    bool core = false;
    uint32_t sizeImage = 0;
    std::vector<uint32_t> colors;  // decoded colour table (indexed formats)
    size_t stride = 0;             // bytes per row (BI_RGB)
};

// Reads and checks a BITMAPINFO (header and colour table). With usage
// DIB_PAL_COLORS the table indexes the palette of `dc` (default palette
// without one). FALSE for a header this GDI does not take.
bool readDibInfo(const void* info, UINT usage, const Dc* dc, DibInfo& out);

// Decodes DIB rows [firstRow, firstRow + rows), counted from the bottom of
// the image (from the top for a top-down DIB), into top-down pixels (rows x width; the row at index 0 is the
// topmost of them). `bits` holds `size` bytes: for BI_RGB exactly those rows,
// first the one nearest the bottom (or the top, for a top-down DIB); for RLE
// the whole encoded image. FALSE when the data is damaged or too short.
bool decodeDibRows(const DibInfo& info, const uint8_t* bits, size_t size, int firstRow, int rows,
                   std::vector<uint32_t>& pixels);

// The bytes of BI_RGB rows, or the RLE data size, that the calls read.
size_t dibBitsSize(const DibInfo& info, int rows);

}  // namespace gdi
