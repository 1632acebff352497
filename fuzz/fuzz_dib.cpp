// Fuzzes the reader of device-independent bitmaps (headers, colour tables,
// BI_RGB rows and RLE data) through the calls that take them.
//
// Input: a BITMAPINFO (header and colour table, 1152 bytes, zero-filled when
// the input is shorter), then the bits. As the calls require, the bits buffer
// holds what the header describes (BI_RGB: rows of the image; RLE:
// biSizeImage bytes), filled from the rest of the input and zero-padded.
#include <win/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kInfoBytes = 124 + 256 * 4 + 4;
constexpr size_t kMaxBits = 4u << 20;

bool bitsSize(const uint8_t* info, size_t* out) {
    uint32_t size;
    std::memcpy(&size, info, 4);
    int64_t width, height, bits;
    uint32_t compression = BI_RGB, sizeImage = 0;
    if (size == 12) {
        uint16_t w, h, b;
        std::memcpy(&w, info + 4, 2);
        std::memcpy(&h, info + 6, 2);
        std::memcpy(&b, info + 10, 2);
        width = w;
        height = h;
        bits = b;
    } else {
        BITMAPINFOHEADER h;
        std::memcpy(&h, info, sizeof h);
        width = std::llabs(static_cast<int64_t>(h.biWidth));
        height = std::llabs(static_cast<int64_t>(h.biHeight));
        bits = h.biBitCount;
        compression = h.biCompression;
        sizeImage = h.biSizeImage;
    }
    uint64_t need = compression == BI_RLE8 || compression == BI_RLE4
                        ? sizeImage
                        : static_cast<uint64_t>((width * bits + 31) / 32 * 4) * static_cast<uint64_t>(height);
    if (need > kMaxBits) return false;
    *out = static_cast<size_t>(need);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    UINT usage = data[0] & 1 ? DIB_PAL_COLORS : DIB_RGB_COLORS;
    ++data;
    --size;
    std::vector<uint8_t> info(kInfoBytes, 0);
    std::memcpy(info.data(), data, std::min(size, kInfoBytes));
    size_t need;
    if (!bitsSize(info.data(), &need)) return 0;
    std::vector<uint8_t> bits(need ? need : 1, 0);
    if (size > kInfoBytes) std::memcpy(bits.data(), data + kInfoBytes, std::min(size - kInfoBytes, need));

    auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
    auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    HDC dc = CreateCompatibleDC(0);
    HBITMAP target = CreateBitmap(16, 16, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    if (HBITMAP b = CreateDIBitmap(dc, header, CBM_INIT, bits.data(), bmi, usage)) {
        std::vector<uint8_t> back(16 * 16 * 4 + 64);
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colors[256];
        } out{};
        out.h.biSize = sizeof(BITMAPINFOHEADER);
        out.h.biBitCount = 8;
        GetDIBits(dc, b, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS);
        DeleteObject(b);
    }
    SetDIBits(dc, target, 0, 16, bits.data(), bmi, usage);
    StretchDIBits(dc, 0, 0, 16, 16, 0, 0, 8, 8, bits.data(), bmi, usage, SRCCOPY);
    SetDIBitsToDevice(dc, 0, 0, 8, 8, 0, 0, 0, 4, bits.data(), bmi, usage);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    return 0;
}
