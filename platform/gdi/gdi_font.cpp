// Fonts: the fixed mapping of Windows face names onto the Liberation fonts,
// realization at a device size with metrics in the Windows manner, and the
// drawing of character runs through cairo.
//
// Metrics come from the font files alone (the OS/2 and hhea tables and the
// unhinted advance widths, rounded to device units), so that text measures
// the same on every machine. Sizes: a negative height is the em (character)
// height, a positive one the cell height usWinAscent + usWinDescent. Each
// character advances by its rounded width, and glyphs are placed at exactly
// those positions, so drawing and GetTextExtent always agree.
#include "gdi/gdi_core.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace gdi {

// The numeric value is part of the cache key in faceFile(), so each family needs its own.
enum class Family { Sans, Serif, Mono };

// Metrics of one font file in font units, shared by all sizes; realize() scales them by em / upem.
// faceFile() creates these objects and keeps them until exit, which lets a RealFont hold a plain
// pointer.
struct FaceFile {
    std::string path;
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
    int upem = 2048;
    // Both win values count as positive distances from the baseline, whereas hheaDescender is
    // negative below it. Code that mixes the two sets must flip that sign.
    int winAscent = 0, winDescent = 0;
    int hheaAscender = 0, hheaDescender = 0, lineGap = 0;
    int avgWidth = 0, maxAdvance = 0;
    int underlinePosition = 0, underlineThickness = 0;
    int strikePosition = 0, strikeSize = 0;
    bool fixedPitch = false;
    std::array<int32_t, 256> glyph{};     // -1: nothing drawn
    std::array<uint16_t, 256> advance{};  // font units
};

namespace {

// ---- Face names ---------------------------------------------------------------

struct KnownFace {
    const char* name;
    Family family;
    bool bold;  // always bold (System)
};

// Names match without regard to case, and the table's spelling is what gets reported: "arial"
// comes back as "Arial", and "helv" as "Helv" although a Liberation Sans file is requested for it.
constexpr KnownFace kKnownFaces[] = {
    {"Arial", Family::Sans, false},
    {"Helv", Family::Sans, false},
    {"Helvetica", Family::Sans, false},
    {"MS Sans Serif", Family::Sans, false},
    {"Small Fonts", Family::Sans, false},
    {"Liberation Sans", Family::Sans, false},
    {"System", Family::Sans, true},
    {"Times New Roman", Family::Serif, false},
    {"Times", Family::Serif, false},
    {"Tms Rmn", Family::Serif, false},
    {"MS Serif", Family::Serif, false},
    {"Liberation Serif", Family::Serif, false},
    {"Courier", Family::Mono, false},
    {"Courier New", Family::Mono, false},
    {"Terminal", Family::Mono, false},
    {"Fixedsys", Family::Mono, false},
    {"Liberation Mono", Family::Mono, false},
};

struct FaceChoice {
    Family family = Family::Sans;
    bool bold = false;
    bool system = false;
    std::string name;  // reported by GetTextFace
};

FaceChoice chooseFace(const LOGFONT& lf) {
    // One byte longer than the field and zeroed, so a name that fills lfFaceName without a
    // terminator still ends.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    FaceChoice c;
    for (const KnownFace& k : kKnownFaces) {
        if (strcasecmp(face, k.name) == 0) {
            c.family = k.family;
            c.bold = k.bold;
            c.system = strcasecmp(k.name, "System") == 0;
            c.name = k.name;
            return c;
        }
    }
    // For an unknown name the high four bits give the family and the low two the pitch. FF_ROMAN
    // is tested first, so a fixed-pitch roman request becomes serif, not mono.
    int family = lf.lfPitchAndFamily & 0xF0;
    int pitch = lf.lfPitchAndFamily & 0x03;
    if (family == FF_ROMAN) {
        c.family = Family::Serif;
        c.name = "Times New Roman";
    } else if (pitch == FIXED_PITCH || family == FF_MODERN) {
        c.family = Family::Mono;
        c.name = "Courier New";
    } else {
        c.family = Family::Sans;
        c.name = "Arial";
    }
    return c;
}

// ---- Font files -----------------------------------------------------------------

FT_Library library() {
    // Initialized on first use. A failure is kept as null, which faceFile() tests before it opens
    // a file.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

const char* familyName(Family f) {
    switch (f) {
        case Family::Serif: return "Liberation Serif";
        case Family::Mono: return "Liberation Mono";
        default: return "Liberation Sans";
    }
}

std::string findFontFile(Family family, bool bold, bool italic) {
    static bool ready = FcInit();
    if (!ready) return {};
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName(family)));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Fontconfig needs both substitution steps before FcFontMatch, to apply the configured rules
    // and fill in properties the pattern leaves open.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // Copied now, because the string belongs to match, which is destroyed below.
        path = reinterpret_cast<const char*>(file);
        FcChar8* found = nullptr;
        // FcFontMatch returns the nearest font, not necessarily the family asked for, so the name
        // is compared. Another family is still used, with one warning per process.
        if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
            strcasecmp(reinterpret_cast<const char*>(found), familyName(family)) != 0) {
            static bool warned = false;
            if (!warned) {
                std::fprintf(stderr, "GDI: %s is not installed; text metrics will differ (using %s)\n",
                             familyName(family), path.c_str());
                warned = true;
            }
        }
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(p);
    return path;
}

void loadTables(FaceFile& f) {
    FT_Face ft = f.ft;
    // scaled() divides by upem, so a font that reports 0 gets 2048.
    f.upem = ft->units_per_EM ? ft->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    f.hheaAscender = hhea ? hhea->Ascender : ft->ascender;
    f.hheaDescender = hhea ? hhea->Descender : ft->descender;
    f.lineGap = hhea ? hhea->Line_Gap : 0;
    f.maxAdvance = hhea ? hhea->advance_Width_Max : ft->max_advance_width;
    // FreeType marks a missing OS/2 table with version 0xFFFF. The other branch then estimates the
    // same values from the hhea figures and the em size.
    if (os2 && os2->version != 0xFFFF) {
        f.winAscent = os2->usWinAscent;
        f.winDescent = os2->usWinDescent;
        f.avgWidth = os2->xAvgCharWidth;
        f.strikePosition = os2->yStrikeoutPosition;
        f.strikeSize = os2->yStrikeoutSize;
    } else {
        f.winAscent = f.hheaAscender;
        f.winDescent = -f.hheaDescender;
        f.avgWidth = f.maxAdvance / 2;
        f.strikePosition = f.winAscent / 3;
        f.strikeSize = f.upem / 20;
    }
    // realize() divides by the sum of these two, so it must be positive. With 2048 units per em
    // the replacement is 1843 + 409 = 2252.
    if (f.winAscent + f.winDescent <= 0) {
        f.winAscent = f.upem * 9 / 10;
        f.winDescent = f.upem / 5;
    }
    f.underlinePosition = ft->underline_position;
    f.underlineThickness = ft->underline_thickness;
    f.fixedPitch = FT_IS_FIXED_WIDTH(ft);
    for (int c = 0; c < 256; ++c) {
        f.glyph[c] = -1;
        f.advance[c] = 0;
        // Control codes and DEL keep glyph -1 and advance 0, so they draw nothing and take no
        // width of their own. Other characters the font lacks get glyph 0, the font's
        // missing-character shape, and its advance.
        if (c < 0x20 || c == 0x7F) continue;
        FT_UInt gid = FT_Get_Char_Index(ft, ansiToUnicode(static_cast<unsigned char>(c)));
        FT_Fixed adv = 0;
        // FT_LOAD_NO_SCALE returns the advance in unhinted font units, so one table serves every
        // size.
        FT_Get_Advance(ft, gid, FT_LOAD_NO_SCALE, &adv);
        f.glyph[c] = static_cast<int32_t>(gid);
        f.advance[c] = static_cast<uint16_t>(std::clamp<FT_Fixed>(adv, 0, 0xFFFF));
    }
}

const FaceFile* faceFile(Family family, bool bold, bool italic) {
    static auto* files = new std::map<int, FaceFile*>();  // used until exit
    // The two low bits hold bold and italic: Mono bold italic is 2 * 4 + 2 + 1 = 11.
    int key = static_cast<int>(family) * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
    auto it = files->find(key);
    if (it != files->end()) return it->second;
    FaceFile* f = nullptr;
    std::string path = findFontFile(family, bold, italic);
    FT_Face ft = nullptr;
    if (!path.empty() && library() && FT_New_Face(library(), path.c_str(), 0, &ft) == 0) {
        f = new FaceFile();
        f->path = path;
        f->ft = ft;
        // The cairo face uses ft without owning it, so ft must stay open as long as cairo may draw
        // with it. Neither is released here.
        f->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
        loadTables(*f);
    }
    (*files)[key] = f;
    return f;
}

// Font units to device units, rounded to nearest: 1854 units at em 16 with 2048 per em is 14.48,
// so 14.
int scaled(double units, double em, int upem) { return static_cast<int>(std::lround(units * em / upem)); }

// Builds the device-size font for dcFont(). deviceHeight is negative for a character height and
// positive for a cell height, and deviceWidth 0 keeps the natural proportions. It does not fail
// when no font file is found: face is then null and the widths are made up.
std::shared_ptr<RealFont> realize(const LOGFONT& lf, int deviceHeight, int deviceWidth) {
    FaceChoice choice = chooseFace(lf);
    int weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    // A face marked bold in the table is raised to at least FW_BOLD; a heavier request is kept.
    if (choice.bold) weight = std::max(weight, static_cast<int>(FW_BOLD));
    // Only regular and bold files exist here, so weights from FW_SEMIBOLD up select bold.
    // font->weight still reports the requested number.
    bool bold = weight >= FW_SEMIBOLD;
    bool italic = lf.lfItalic != 0;
    auto font = std::make_shared<RealFont>();
    const FaceFile* f = faceFile(choice.family, bold, italic);
    font->face = f;
    font->weight = weight;
    font->italic = italic;
    font->underline = lf.lfUnderline != 0;
    font->strikeOut = lf.lfStrikeOut != 0;
    font->charSet = lf.lfCharSet;
    font->faceName = choice.name;
    int familyBits = choice.family == Family::Serif ? FF_ROMAN : choice.family == Family::Mono ? FF_MODERN : FF_SWISS;
    // In Windows metrics a set TMPF_FIXED_PITCH bit means variable pitch, the reverse of its name.
    // That is why Mono leaves it clear.
    font->pitchAndFamily = static_cast<BYTE>(familyBits | TMPF_TRUETYPE | TMPF_VECTOR |
                                             (choice.family == Family::Mono ? 0 : TMPF_FIXED_PITCH));
    int upem = f ? f->upem : 2048;
    int winAscent = f ? f->winAscent : 1854, winDescent = f ? f->winDescent : 434;
    int cell = winAscent + winDescent;
    // With 1854 + 434 = 2288 units of cell and 2048 per em, height 16 gives an em of 16 * 2048 /
    // 2288 = 14.32, and height -16 gives an em of exactly 16.
    double em = deviceHeight < 0 ? -deviceHeight : double(deviceHeight) * upem / cell;
    if (em < 1) em = 1;
    font->em = em;
    font->descent = scaled(winDescent, em, upem);
    // For a cell height the ascent is whatever the descent leaves, so ascent + descent equals the
    // request despite rounding: 16 splits into 13 + 3. Height -16 rounds each part by itself to 14
    // + 3, a cell of 17 with internal leading 1.
    font->ascent = deviceHeight > 0 ? deviceHeight - font->descent : scaled(winAscent, em, upem);
    font->height = font->ascent + font->descent;
    font->internalLeading = std::max(0, font->height - static_cast<int>(std::lround(em)));
    if (f) {
        // External leading is the amount by which the hhea line spacing exceeds the win cell. A
        // negative difference counts as 0.
        int gap = f->hheaAscender - f->hheaDescender + f->lineGap - cell;
        font->externalLeading = std::max(0, scaled(gap, em, upem));
        double naturalAverage = double(f->avgWidth) * em / upem;
        // Stretches the font sideways until its average width meets the request: natural average 7
        // with deviceWidth 14 gives xScale 2. Only horizontal measures use wem; heights and line
        // positions keep em.
        if (deviceWidth > 0 && naturalAverage > 0) font->xScale = deviceWidth / naturalAverage;
        double wem = em * font->xScale;
        for (int c = 0; c < 256; ++c) font->widths[c] = static_cast<int16_t>(scaled(f->advance[c], wem, upem));
        font->aveCharWidth = std::max(1, scaled(f->avgWidth, wem, upem));
        font->maxCharWidth = std::max(1, scaled(f->maxAdvance, wem, upem));
        // The font's position is negative below the baseline, so the sign is flipped to a distance
        // downward. The minimum of 1 keeps the line visible at small sizes.
        font->underlinePos = std::max(1, scaled(-f->underlinePosition, em, upem));
        font->underlineThickness = std::max(1, scaled(f->underlineThickness, em, upem));
        font->strikePos = std::max(1, scaled(f->strikePosition, em, upem));
        font->strikeThickness = std::max(1, scaled(f->strikeSize, em, upem));
    } else {
        // No font file at all: fixed-width boxes, so that layout still works.
        int w = std::max(1, static_cast<int>(std::lround(em / 2)));
        for (int c = 0; c < 256; ++c) font->widths[c] = static_cast<int16_t>(c < 0x20 ? 0 : w);
        font->aveCharWidth = font->maxCharWidth = w;
        font->underlinePos = font->underlineThickness = font->strikeThickness = 1;
        font->strikePos = std::max(1, font->ascent / 3);
    }
    return font;
}

}  // namespace

// Codes 0x80 to 0x9F go through the table and every other code is its own code point: 0x80 gives
// 0x20AC, 0xE9 stays 0xE9. loadTables() picks glyphs with it and drawTextRun() writes UTF-8 from
// it, so both see the same character.
uint32_t ansiToUnicode(unsigned char c) {
    static constexpr uint16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
}

// Turns the font selected in the DC into a RealFont for its current mapping and resolution,
// realizing it only on a cache miss. An unknown font handle falls back to the stock system font,
// then to a zeroed LOGFONT.
std::shared_ptr<const RealFont> dcFont(const Dc& dc) {
    static auto* cache = new std::map<std::string, std::shared_ptr<const RealFont>>();  // used until exit
    const Font* f = findFont(dc.state.font);
    if (!f) f = findFont(stockObject(SYSTEM_FONT));
    LOGFONT lf = f ? f->lf : LOGFONT{};
    int deviceHeight;
    if (lf.lfHeight == 0) {
        // The default size: the system font's 16-pixel cell for "System",
        // else a 12-pixel character height, both at 96 per inch.
        bool system = chooseFace(lf).system;
        // Adding 48, half of 96, rounds to nearest. At 96 per inch this gives 16 or -12, at 120
        // per inch 20 or -15; the minus sign makes realize() read a character height.
        deviceHeight = system ? (16 * dc.logPixelsY + 48) / 96 : -((12 * dc.logPixelsY + 48) / 96);
    } else {
        int h = std::abs(toDeviceLengthY(dc.state, lf.lfHeight));
        // The mapping may flip the sign of a length, so abs() drops it and the sign of lfHeight is
        // put back, since that sign chooses character or cell height. A height that maps to 0
        // becomes 1.
        deviceHeight = std::max(1, h) * (lf.lfHeight < 0 ? -1 : 1);
    }
    int deviceWidth = lf.lfWidth == 0 ? 0 : std::abs(toDeviceLengthX(dc.state, lf.lfWidth));
    // The key is the raw bytes of the LOGFONT plus the device sizes, because the same LOGFONT
    // realizes differently under another mapping or resolution. Bytes after the end of the face
    // name count as well, so they can cause a second entry for an equal font.
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    key.append(reinterpret_cast<const char*>(&deviceHeight), sizeof deviceHeight);
    key.append(reinterpret_cast<const char*>(&deviceWidth), sizeof deviceWidth);
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    // The cache is emptied as a whole at 512 entries. Callers hold a shared_ptr, so a font in use
    // survives this.
    if (cache->size() >= 512) cache->clear();
    std::shared_ptr<const RealFont> font = realize(lf, deviceHeight, deviceWidth);
    (*cache)[key] = font;
    return font;
}

// The layout in DrawText, textWidth() and drawTextRun() all take the extra spacing from here,
// which keeps measured and drawn widths equal.
int charExtraDevice(const Dc& dc) { return toDeviceLengthX(dc.state, dc.state.charExtra); }

// Adds up the same advances drawTextRun() uses when dx is null. Tabs are not expanded, so they
// count with their table width.
int textWidth(const Dc& dc, const RealFont& font, const unsigned char* text, int count) {
    int extra = charExtraDevice(dc);
    int w = 0;
    for (int i = 0; i < count; ++i) w += font.widths[text[i]] + extra;
    return w;
}

// Draws one run with its baseline at the given height; x, baseline and extraClip are in device
// units of the DC. If dx is given, it must hold count advances that already include the extra
// spacing; otherwise the font's widths plus that spacing apply. underlined, if given, has one flag
// per character.
void drawTextRun(Dc& dc, Target& t, const RealFont& font, int x, int baseline, const unsigned char* text,
                 int count, const int* dx, const IRect* extraClip, const uint8_t* underlined) {
    if (t.type == Target::None || count <= 0) return;
    // A copy, so that narrowing the clip leaves the caller's target as it was. extraClip is
    // shifted by the target's origin before it meets the clip region.
    Target clipped = t;
    if (extraClip) clipped.clip = regionIntersect(t.clip, extraClip->offset(t.originX, t.originY));
    if (clipped.clip.empty()) return;
    // Only image targets have the origin added to their coordinates here; the others draw at x and
    // baseline as passed.
    const int ox = t.type == Target::Image ? t.originX : 0;
    const int oy = t.type == Target::Image ? t.originY : 0;
    uint32_t ink = devicePixel(dc, dc.state.textColor);
    if (t.mono) ink = monoPixel(ink);

    // Glyph positions.
    int extra = charExtraDevice(dc);
    std::vector<cairo_glyph_t> glyphs;
    // One more entry than characters, so starts[i + 1] - starts[i] is the width of character i,
    // the last one included.
    std::vector<int> starts(count + 1);
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
    int pen = x;
    for (int i = 0; i < count; ++i) {
        unsigned char c = text[i];
        starts[i] = pen;
        int gid = font.face ? font.face->glyph[c] : -1;
        // A character without a glyph adds no glyph, text or cluster but still moves the pen. An
        // expanded tab thus leaves a gap of the width in dx.
        if (gid >= 0) {
            glyphs.push_back({static_cast<unsigned long>(gid), double(pen + ox), double(baseline + oy)});
            uint32_t u = ansiToUnicode(c);
            std::string bytes;
            if (u < 0x80) {
                bytes.push_back(static_cast<char>(u));
            } else if (u < 0x800) {
                bytes.push_back(static_cast<char>(0xC0 | (u >> 6)));
                bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
            } else {
                // Three bytes are enough, because ansiToUnicode() returns at most 16 bits: 0x20AC
                // becomes E2 82 AC.
                bytes.push_back(static_cast<char>(0xE0 | (u >> 12)));
                bytes.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
                bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
            }
            utf8 += bytes;
            // One cluster per glyph. Cairo requires the cluster totals to match the byte and glyph
            // counts exactly, so these three containers must grow together.
            clusters.push_back({static_cast<int>(bytes.size()), 1});
        }
        pen += dx ? dx[i] : font.widths[c] + extra;
    }
    starts[count] = pen;

    cairo_t* cr;
    // An image gets a context of its own, destroyed at the end. Otherwise the target's context is
    // shared, and save and restore keep this run's clip, colour and font out of later drawing.
    if (t.type == Target::Image) {
        cr = cairo_create(t.surface);
    } else {
        cr = t.cr;
        cairo_save(cr);
    }
    applyClip(cr, clipped);
    cairo_set_source_rgb(cr, ((ink >> 16) & 0xFF) / 255.0, ((ink >> 8) & 0xFF) / 255.0, (ink & 0xFF) / 255.0);
    if (font.face && !glyphs.empty()) {
        cairo_set_font_face(cr, font.face->cairo);
        cairo_matrix_t m;
        // The em is used unrounded, and xScale applies to the horizontal axis only, as for the
        // widths in realize().
        cairo_matrix_init_scale(&m, font.em * font.xScale, font.em);
        cairo_set_font_matrix(cr, &m);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        // Vector output keeps the plain outlines, since its final resolution is open. Images are
        // fully hinted to the pixel grid, and mono images go without grey edge pixels.
        if (t.type == Target::Vector) {
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        } else {
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
            cairo_font_options_set_antialias(options, t.mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
        }
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        // The call with text and clusters lets a vector surface such as PDF keep the characters
        // behind the glyphs.
        if (t.type == Target::Vector)
            cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                                   static_cast<int>(glyphs.size()), clusters.data(),
                                   static_cast<int>(clusters.size()), static_cast<cairo_text_cluster_flags_t>(0));
        else
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    // Underline, strike-out and prefix underlines as pixel rectangles.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Cairo does not save the path with the rest of its state, so anything left in a shared
    // context would be filled along with these rectangles.
    cairo_new_path(cr);
    if (font.underline)
        cairo_rectangle(cr, x + ox, baseline + oy + font.underlinePos, pen - x, font.underlineThickness);
    if (font.strikeOut)
        cairo_rectangle(cr, x + ox, baseline + oy - font.strikePos, pen - x, font.strikeThickness);
    // An underlined font already has a line under the whole run, so prefix marks would add
    // nothing.
    if (underlined && !font.underline)
        for (int i = 0; i < count; ++i)
            if (underlined[i])
                cairo_rectangle(cr, starts[i] + ox, baseline + oy + font.underlinePos, starts[i + 1] - starts[i],
                                font.underlineThickness);
    cairo_fill(cr);
    if (t.type == Target::Image) {
        cairo_destroy(cr);
    } else {
        cairo_restore(cr);
    }
}

}  // namespace gdi

using namespace gdi;

namespace {

// Metrics are sizes, so the sign that a mapping can give a length is dropped.
int16_t logicalHeight(const Dc& dc, int deviceLength) {
    return static_cast<int16_t>(std::abs(toLogicalLengthY(dc.state, deviceLength)));
}
int16_t logicalWidth(const Dc& dc, int deviceLength) {
    return static_cast<int16_t>(std::abs(toLogicalLengthX(dc.state, deviceLength)));
}

}  // namespace

extern "C" {

// Copies the LOGFONT and returns a handle, or 0 for null. No font file is looked up here; that
// waits until dcFont() needs the font.
HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return 0;
    auto f = std::make_unique<Font>();
    f->lf = *font;
    // The caller's field may be full with no terminator, so the last byte is overwritten and a
    // name keeps at most LF_FACESIZE - 1 characters.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return addObject(std::move(f));
}

HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                 BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outputPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outputPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // lf starts zeroed and the last byte is never written, so the name stays terminated. With a
    // null faceName the field remains zero and chooseFace() goes by pitch and family.
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Reports the realized font, not the LOGFONT, with lengths converted back to logical units. It
// goes through dcFont(), so the figures are those that layout and drawing use.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
    Dc* d = findDc(dc);
    if (!d || !tm) return FALSE;
    std::shared_ptr<const RealFont> f = dcFont(*d);
    *tm = TEXTMETRIC{};
    tm->tmHeight = logicalHeight(*d, f->height);
    tm->tmAscent = logicalHeight(*d, f->ascent);
    tm->tmDescent = logicalHeight(*d, f->descent);
    tm->tmInternalLeading = logicalHeight(*d, f->internalLeading);
    tm->tmExternalLeading = logicalHeight(*d, f->externalLeading);
    tm->tmAveCharWidth = logicalWidth(*d, f->aveCharWidth);
    tm->tmMaxCharWidth = logicalWidth(*d, f->maxCharWidth);
    tm->tmWeight = static_cast<int16_t>(f->weight);
    tm->tmItalic = f->italic ? 1 : 0;
    tm->tmUnderlined = f->underline ? 1 : 0;
    tm->tmStruckOut = f->strikeOut ? 1 : 0;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x80;
    tm->tmBreakChar = 0x20;
    tm->tmPitchAndFamily = f->pitchAndFamily;
    tm->tmCharSet = f->charSet;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = static_cast<int16_t>(d->logPixelsX);
    tm->tmDigitizedAspectY = static_cast<int16_t>(d->logPixelsY);
    return TRUE;
}

// Gives the Windows name picked by chooseFace(), not that of the font file. The name is cut to
// fit: "Arial" with size 4 yields "Ari" and returns 3, the terminator not counted.
int16_t GetTextFace(HDC dc, int16_t size, LPSTR faceName) {
    Dc* d = findDc(dc);
    if (!d || !faceName || size <= 0) return 0;
    std::shared_ptr<const RealFont> f = dcFont(*d);
    size_t n = std::min(f->faceName.size(), static_cast<size_t>(size - 1));
    std::memcpy(faceName, f->faceName.data(), n);
    faceName[n] = '\0';
    return static_cast<int16_t>(n);
}

// widths must have room for lastChar - firstChar + 1 entries: 0x41 to 0x43 writes three. The limit
// of 0xFF keeps the index inside the font's 256 widths. Extra character spacing is not included.
BOOL GetCharWidth(HDC dc, UINT firstChar, UINT lastChar, int16_t* widths) {
    Dc* d = findDc(dc);
    if (!d || !widths || firstChar > lastChar || lastChar > 0xFF) return FALSE;
    std::shared_ptr<const RealFont> f = dcFont(*d);
    for (UINT c = firstChar; c <= lastChar; ++c) widths[c - firstChar] = logicalWidth(*d, f->widths[c]);
    return TRUE;
}

}  // extern "C"
