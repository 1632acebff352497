// Device-dependent bitmaps: creation, compatible bitmaps, and their packed
// bits (rows top-down, padded to 2 bytes; 1 bits white in monochrome).
#include "gdi/gdi_core.h"
#include "gdi/gdi_pixels.h"

#include <algorithm>
#include <cstring>

namespace gdi {

// The surface is RGB24 whatever the depth; bitsPixel only decides how rows are packed and
// unpacked. Null for a size out of range, too many pixels or a cairo failure.
std::unique_ptr<Bitmap> newBitmap(int width, int height, int bitsPixel) {
    if (width < 1 || height < 1 || width > 32767 || height > 32767) return nullptr;
    if (int64_t(width) * height > kMaxBitmapPixels) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface, not null, and destroying it is allowed.
        cairo_surface_destroy(s);
        return nullptr;
    }
    // New image surfaces are zeroed: black.
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->bitsPixel = bitsPixel;
    b->surface = s;
    return b;
}

}  // namespace gdi

using namespace gdi;

namespace {

// Takes planes times bits per pixel: 4 planes of 1 bit pass as 4, while 3 planes of 1 bit are
// refused.
bool validDepth(int depth) {
    switch (depth) {
        case 1: case 4: case 8: case 16: case 24: case 32: return true;
        default: return false;
    }
}

// Rows end on a 2-byte boundary: 17 monochrome pixels need 3 bytes and take 4.
size_t ddbRowBytes(const Bitmap& b) { return packedRowBytes(b.width, b.bitsPixel, 2); }

// Writes as many rows as the bytes reach. With 4-byte rows and 10 bytes, rows 0 and 1 are replaced
// whole, row 2 gets its first 2 bytes, and the loop stops at row 3.
void writeBits(Bitmap& b, const uint8_t* bits, size_t bytes) {
    std::vector<uint32_t> colors;
    ddbColors(b.bitsPixel, colors);
    size_t rowBytes = ddbRowBytes(b);
    std::vector<uint8_t> row(rowBytes);
    // Cairo wants a flush before its pixels are touched directly, and the mark_dirty below once
    // they have changed.
    cairo_surface_flush(b.surface);
    uint32_t* px = b.pixels();
    int stride = b.stride();
    for (int y = 0; y < b.height; ++y) {
        size_t at = rowBytes * y;
        if (at >= bytes) break;
        size_t n = std::min(rowBytes, bytes - at);
        // A short last row keeps the pixels it does not reach.
        packRow(px + static_cast<ptrdiff_t>(y) * stride, b.width, b.bitsPixel, colors.data(),
                static_cast<int>(colors.size()), row.data());
        // The row buffer already holds the current pixels in packed form, so bytes beyond n unpack
        // to what was there.
        std::memcpy(row.data(), bits + at, n);
        unpackRow(row.data(), b.width, b.bitsPixel, colors.data(), static_cast<int>(colors.size()),
                  px + static_cast<ptrdiff_t>(y) * stride);
    }
    cairo_surface_mark_dirty(b.surface);
}

HBITMAP makeBitmap(int width, int height, int depth, const void* bits) {
    if (width < 0 || height < 0) return 0;
    // A zero size gives a 1 x 1 monochrome bitmap, and the bits are dropped, as they were not laid
    // out for it. This comes before the depth check, so any depth will do here.
    if (width == 0 || height == 0) {
        width = height = 1;
        depth = 1;
        bits = nullptr;
    }
    if (!validDepth(depth)) return 0;
    std::unique_ptr<Bitmap> b = newBitmap(width, height, depth);
    if (!b) return 0;
    // The caller's buffer must hold the whole image, every row padded to 2 bytes; no length comes
    // with it. With null the bitmap stays black.
    if (bits) writeBits(*b, static_cast<const uint8_t*>(bits), ddbRowBytes(*b) * b->height);
    return addObject(std::move(b));
}

}  // namespace

extern "C" {

HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPixel, const void* bits) {
    // Both factors are bounded before they are multiplied, so the product is at most 1024 when
    // validDepth judges it.
    if (planes < 1 || planes > 32 || bitsPixel < 1 || bitsPixel > 32) return 0;
    return makeBitmap(width, height, static_cast<int>(planes * bitsPixel), bits);
}

// bmWidthBytes is not read: the rows at bmBits must have the 2-byte padding CreateBitmap expects.
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
    if (!bitmap) return 0;
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                        bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int16_t width, int16_t height) {
    Dc* d = findDc(dc);
    if (!d) return 0;
    // Any device context that is not monochrome gets 24 bits.
    return makeBitmap(width, height, isMonoDc(*d) ? 1 : 24, nullptr);
}

HBITMAP CreateDiscardableBitmap(HDC dc, int16_t width, int16_t height) {
    return CreateCompatibleBitmap(dc, width, height);
}

// Returns the number of bytes copied, at most the packed size of the bitmap; the buffer needs room
// for the smaller of that and the count asked for.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits) {
    Bitmap* b = findBitmap(bitmap);
    if (!b || bytes <= 0 || !bits) return 0;
    std::vector<uint32_t> colors;
    ddbColors(b->bitsPixel, colors);
    size_t rowBytes = ddbRowBytes(*b);
    std::vector<uint8_t> row(rowBytes);
    cairo_surface_flush(b->surface);
    uint8_t* out = static_cast<uint8_t*>(bits);
    size_t total = std::min(static_cast<size_t>(bytes), rowBytes * b->height);
    for (int y = 0; y < b->height; ++y) {
        size_t at = rowBytes * y;
        if (at >= total) break;
        packRow(b->pixels() + static_cast<ptrdiff_t>(y) * b->stride(), b->width, b->bitsPixel,
                colors.data(), static_cast<int>(colors.size()), row.data());
        // Each row is packed whole in the side buffer, then cut to what is left, so a count ending
        // in mid-row never writes past the caller's buffer.
        std::memcpy(out + at, row.data(), std::min(rowBytes, total - at));
    }
    return static_cast<LONG>(total);
}

// Stock bitmaps are refused. A count larger than the image is cut to it, and the return value
// tells how much was used.
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits) {
    Bitmap* b = findBitmap(bitmap);
    if (!b || !bits || b->stock) return 0;
    size_t total = std::min(static_cast<size_t>(bytes), ddbRowBytes(*b) * b->height);
    writeBits(*b, static_cast<const uint8_t*>(bits), total);
    return static_cast<LONG>(total);
}

// 0 can mean an unknown bitmap or a stored size of 0 by 0.
DWORD GetBitmapDimension(HBITMAP bitmap) {
    Bitmap* b = findBitmap(bitmap);
    return b ? static_cast<DWORD>(MAKELONG(b->dimensionX, b->dimensionY)) : 0;
}

DWORD SetBitmapDimension(HBITMAP bitmap, int16_t x, int16_t y) {
    Bitmap* b = findBitmap(bitmap);
    if (!b) return 0;
    // Read before the new values go in. A former size of 100 by 50 returns 100 in the low word and
    // 50 in the high word.
    DWORD old = static_cast<DWORD>(MAKELONG(b->dimensionX, b->dimensionY));
    b->dimensionX = x;
    b->dimensionY = y;
    return old;
}

}  // extern "C"
