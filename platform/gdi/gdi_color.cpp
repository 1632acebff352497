// Colours: COLORREF to pixels, the fixed colour tables, the monochrome
// mapping, and the palette objects.
#include "gdi/gdi_core.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// The order matters: dib8Pixels puts the first ten at the start of its table and the last ten at
// the end.
constexpr PALETTEENTRY kSystemColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

}  // namespace

const std::vector<PALETTEENTRY>& defaultPaletteEntries() {
    static const std::vector<PALETTEENTRY> entries(std::begin(kSystemColors), std::end(kSystemColors));
    return entries;
}

const std::array<uint32_t, 16>& vgaPixels() {
    static const std::array<uint32_t, 16> table = {
        pixelFromRgb(0, 0, 0),       pixelFromRgb(128, 0, 0),   pixelFromRgb(0, 128, 0),
        pixelFromRgb(128, 128, 0),   pixelFromRgb(0, 0, 128),   pixelFromRgb(128, 0, 128),
        pixelFromRgb(0, 128, 128),   pixelFromRgb(192, 192, 192), pixelFromRgb(128, 128, 128),
        pixelFromRgb(255, 0, 0),     pixelFromRgb(0, 255, 0),   pixelFromRgb(255, 255, 0),
        pixelFromRgb(0, 0, 255),     pixelFromRgb(255, 0, 255), pixelFromRgb(0, 255, 255),
        pixelFromRgb(255, 255, 255)};
    return table;
}

// The first ten system colours, a 6 x 6 x 6 colour cube, grey steps, and the
// last ten system colours, as a 256-entry table.
const std::array<uint32_t, 256>& dib8Pixels() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        int n = 0;
        for (int i = 0; i < 10; ++i)
            t[n++] = pixelFromRgb(kSystemColors[i].peRed, kSystemColors[i].peGreen, kSystemColors[i].peBlue);
        // Blue runs fastest, so a cube colour sits at 10 + 36r + 6g + b; pure red (r = 5) is entry
        // 190. Steps of 51 reach exactly 255 at 5.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t[n++] = pixelFromRgb(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                          static_cast<BYTE>(b * 51));
        // 10 + 216 = 226; 20 greys fill up to 246.
        for (int i = 1; n < 246; ++i) {
            BYTE v = static_cast<BYTE>(i * 12);
            t[n++] = pixelFromRgb(v, v, v);
        }
        for (int i = 10; i < 20; ++i)
            t[n++] = pixelFromRgb(kSystemColors[i].peRed, kSystemColors[i].peGreen, kSystemColors[i].peBlue);
        return t;
    }();
    return table;
}

// Picks the entry with the smallest squared RGB distance. On a tie the lowest index wins, because
// only a strictly smaller distance replaces the best. A count of 0 also returns 0, so callers that
// care must check for an empty table.
int nearestIndex(const uint32_t* table, int count, uint32_t pixel) {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    for (int i = 0; i < count; ++i) {
        // The table value is made signed before subtracting; unsigned arithmetic would wrap for
        // negative differences.
        int dr = r - int((table[i] >> 16) & 0xFF);
        int dg = g - int((table[i] >> 8) & 0xFF);
        int db = b - int(table[i] & 0xFF);
        int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

uint32_t monoPixel(uint32_t pixel) {
    int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // The weights add up to 1000, so the threshold is a grey of 128: grey 128 turns white and 127
    // black. Pure red gives 76245 and turns black, pure green 149685 and turns white.
    return r * 299 + g * 587 + b * 114 >= 128 * 1000 ? 0xFFFFFF : 0x000000;
}

uint32_t resolvePixel(const Dc& dc, COLORREF color) {
    // A high byte of 1 marks a palette index in the low 16 bits: 0x01000003 is entry 3 of the DC's
    // palette. An index beyond the palette gives black. With other high bytes the colour is read
    // as plain RGB.
    if ((color >> 24) == 0x01) {
        const Palette* pal = findPalette(dc.state.palette);
        unsigned index = color & 0xFFFF;
        if (pal && index < pal->entries.size()) {
            const PALETTEENTRY& e = pal->entries[index];
            return pixelFromRgb(e.peRed, e.peGreen, e.peBlue);
        }
        return 0;
    }
    return pixelFromRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

uint32_t devicePixel(const Dc& dc, COLORREF color) {
    uint32_t p = resolvePixel(dc, color);
    return isMonoDc(dc) ? monoPixel(p) : p;
}

}  // namespace gdi

using namespace gdi;

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 1024) return 0;
    auto p = std::make_unique<Palette>();
    // The entries are copied, so the caller's LOGPALETTE is not needed afterwards.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return addObject(std::move(p));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    Dc* d = findDc(dc);
    Palette* p = findPalette(palette);
    if (!d || !p) return 0;
    HPALETTE previous = d->state.palette;
    // Selecting the palette already held must leave its use count alone.
    if (previous == palette) return previous;
    // releaseState and retainState take whole states, so a temporary one is passed with only the
    // palette handle filled in and the other handles at 0. This keeps `uses` in step with what the
    // DC holds.
    DcState old;
    old.palette = previous;
    releaseState(*d, old);
    d->state.palette = palette;
    DcState now;
    now.palette = palette;
    retainState(*d, now);
    return previous;
}

// The screen shows every colour, so realizing maps no entries.
UINT RealizePalette(HDC dc) { return findDc(dc) ? 0 : static_cast<UINT>(-1); }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    Palette* p = findPalette(palette);
    if (!p) return 0;
    // Without a buffer the call reports the number of entries, whatever start and count are.
    if (!entries) return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size()) return 0;
    // start is already known to be below the size, so the subtraction cannot wrap. With 20
    // entries, start 18 and count 5 copy 2.
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
    std::memcpy(entries, p->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* p = findPalette(palette);
    // Stock palettes are shared by all DCs that hold them and cannot be changed.
    if (!p || !entries || p->stock || start >= p->entries.size()) return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
    // resolvePixel reads the entries at each call, so a change affects later drawing and not
    // pixels already written.
    std::memcpy(p->entries.data() + start, entries, n * sizeof(PALETTEENTRY));
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    Palette* p = findPalette(palette);
    if (!p || p->entries.empty()) return static_cast<UINT>(CLR_INVALID & 0xFFFF);
    std::vector<uint32_t> table;
    table.reserve(p->entries.size());
    // The entries are turned into pixel words in the same order, so the index found in the table
    // is also the palette index.
    for (const PALETTEENTRY& e : p->entries) table.push_back(pixelFromRgb(e.peRed, e.peGreen, e.peBlue));
    return static_cast<UINT>(nearestIndex(table.data(), static_cast<int>(table.size()),
                                          pixelFromRgb(GetRValue(color), GetGValue(color), GetBValue(color))));
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
    Dc* d = findDc(dc);
    if (!d) return CLR_INVALID;
    // The colour changes only if it is a palette index or the DC is monochrome; other RGB values
    // come back without their high byte.
    return rgbFromPixel(devicePixel(*d, color));
}

}  // extern "C"
