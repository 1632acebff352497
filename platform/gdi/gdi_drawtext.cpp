// DrawText: text laid out in a rectangle.
//
// Steps: "&" prefixes are resolved ("&x" underlines x, "&&" is "&", a last
// lone "&" is dropped); the text is cut into lines at CR, LF and CR LF
// (unless DT_SINGLELINE); with DT_WORDBREAK each line is cut again between
// words where it would pass the right edge (a word wider than the rectangle
// stays whole; blanks at a cut are dropped); each line is then aligned and
// drawn, or only measured for DT_CALCRECT. Layout runs in device units.
#include "gdi/gdi_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace gdi;

namespace {

// The two vectors run in parallel: underlined[i] belongs to chars[i]. Spans index these vectors
// and not the caller's text, because each dropped "&" shifts the positions after it.
struct Glyphs {
    std::vector<unsigned char> chars;
    std::vector<uint8_t> underlined;
};

Glyphs resolvePrefixes(const unsigned char* s, int n, bool prefixes) {
    Glyphs g;
    g.chars.reserve(n);
    g.underlined.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (prefixes && s[i] == '&') {
            if (i + 1 >= n) break;  // a lone last "&" shows nothing
            // The character after "&" is consumed here, so "&&x" gives "&" and an unmarked x,
            // while "&File" gives F marked 1 and "ile" marked 0.
            ++i;
            g.chars.push_back(s[i]);
            g.underlined.push_back(s[i] != '&');
            continue;
        }
        g.chars.push_back(s[i]);
        g.underlined.push_back(0);
    }
    return g;
}

// Half-open range into Glyphs::chars. An empty span is still a line and takes up a line height.
struct Span {
    int begin, end;
};

// Measures and cuts text for DrawText. It keeps references to the font and the glyphs, so both
// must outlive it.
class Layout {
public:
    Layout(const Dc& dc, const RealFont& font, const Glyphs& g, bool expandTabs, int tabChars)
        : font_(font), g_(g), expandTabs_(expandTabs), extra_(charExtraDevice(dc)) {
        // At least 1, because advance() divides by it. An average width of 7 with 8 characters
        // puts a stop every 56 units.
        tabWidth_ = std::max(1, font.aveCharWidth * (tabChars > 0 ? tabChars : 8));
    }

    // Device advance of character i when the line so far is `pos` wide.
    int advance(int i, int pos) const {
        unsigned char c = g_.chars[i];
        // Stops count from the start of the line, so the result depends on pos: with stops every
        // 56, pos 60 advances by 52, and pos 56, already on a stop, by a full 56.
        if (c == '\t' && expandTabs_) return (pos / tabWidth_ + 1) * tabWidth_ - pos;
        return font_.widths[c] + extra_;
    }

    int width(const Span& s) const {
        int pos = 0;
        for (int i = s.begin; i < s.end; ++i) pos += advance(i, pos);
        return pos;
    }

    std::vector<int> advances(const Span& s) const {
        std::vector<int> dx;
        int pos = 0;
        for (int i = s.begin; i < s.end; ++i) {
            dx.push_back(advance(i, pos));
            pos += dx.back();
        }
        return dx;
    }

    // The lines of the text between line breaks.
    std::vector<Span> hardLines(bool singleLine) const {
        std::vector<Span> lines;
        int n = static_cast<int>(g_.chars.size());
        if (singleLine) {
            lines.push_back({0, n});
            return lines;
        }
        int start = 0;
        for (int i = 0; i < n; ++i) {
            unsigned char c = g_.chars[i];
            if (c != '\r' && c != '\n') continue;
            lines.push_back({start, i});
            if (c == '\r' && i + 1 < n && g_.chars[i + 1] == '\n') ++i;
            start = i + 1;
        }
        // A break at the very end opens no further line: "a" plus LF is one line, two LFs are two
        // empty ones, and empty text gives one empty span.
        if (start < n || lines.empty()) lines.push_back({start, n});
        return lines;
    }

    // Cuts one line between words so that each piece fits `maxWidth`.
    void wrap(const Span& line, int maxWidth, std::vector<Span>& out) const {
        const auto& c = g_.chars;
        int i = line.begin;
        bool first = true;
        while (true) {
            if (!first)
                while (i < line.end && c[i] == ' ') ++i;
            if (i >= line.end) {
                // An empty hard line keeps one empty piece, and so its height. Blanks left over
                // after a cut add no piece.
                if (first) out.push_back({i, i});
                return;
            }
            first = false;
            int end = -1;
            int k = i, pos = 0;
            while (k < line.end) {
                // Blanks and the word after them are tried as one unit, so blanks before a word
                // that does not fit stay outside the piece. With 10 units a character and maxWidth
                // 50, "ab cd ef" takes "ab" (20) and " cd" (50), refuses " ef" (80), and goes on
                // at "ef". Only ' ' separates words; a tab belongs to its word.
                int kk = k, p = pos;
                while (kk < line.end && c[kk] == ' ') p += advance(kk++, p);
                while (kk < line.end && c[kk] != ' ') p += advance(kk++, p);
                // The first unit is taken at any width. This keeps end past i, so the outer loop
                // moves forward even when maxWidth is zero or negative.
                if (p <= maxWidth || end < 0) {
                    end = kk;
                    k = kk;
                    pos = p;
                    if (p > maxWidth) break;
                } else {
                    break;
                }
            }
            out.push_back({i, end});
            i = end;
        }
    }

private:
    const RealFont& font_;
    const Glyphs& g_;
    bool expandTabs_;
    int extra_;
    int tabWidth_ = 8;
};

}  // namespace

extern "C" {

int16_t DrawText(HDC dc, LPCSTR text, int16_t count, RECT* rect, UINT format) {
    Dc* d = findDc(dc);
    if (!d || !rect || (!text && count != 0)) return 0;
    // A negative count means zero-terminated text, scanned for at most 32767 characters.
    int n = !text ? 0 : count < 0 ? static_cast<int>(strnlen(text, 32767)) : count;
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = (format >> 8) & 0xFF;
        // The second byte was the tab size, so its bits must not be read as flags. DT_CALCRECT,
        // DT_NOCLIP and the other flags above the low byte have no effect together with
        // DT_TABSTOP.
        format &= 0xFF;
    }
    std::shared_ptr<const RealFont> font = dcFont(*d);
    const DcState& s = d->state;
    IRect area = toDeviceRect(s, rect->left, rect->top, rect->right, rect->bottom);
    Glyphs glyphs = resolvePrefixes(reinterpret_cast<const unsigned char*>(text), n, !(format & DT_NOPREFIX));
    Layout layout(*d, *font, glyphs, format & DT_EXPANDTABS, tabChars);

    bool single = format & DT_SINGLELINE;
    std::vector<Span> lines;
    for (const Span& line : layout.hardLines(single)) {
        if ((format & DT_WORDBREAK) && !single)
            layout.wrap(line, area.width(), lines);
        else
            lines.push_back(line);
    }
    // hardLines() returns one empty span even for no text; without this, empty text would measure
    // one line high.
    if (n == 0) lines.clear();
    int lineHeight = font->height + ((format & DT_EXTERNALLEADING) ? font->externalLeading : 0);
    int total = lineHeight * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Span& line : lines) widest = std::max(widest, layout.width(line));
        // Only right and bottom change. The bottom edge uses the signed logical length, while the
        // returned height is absolute.
        rect->right = static_cast<int16_t>(rect->left + toLogicalLengthX(s, widest));
        rect->bottom = static_cast<int16_t>(rect->top + toLogicalLengthY(s, total));
        return static_cast<int16_t>(std::abs(toLogicalLengthY(s, total)));
    }

    Target t = targetOf(*d);
    if (t.type != Target::None) {
        int y = area.top;
        if (single && (format & DT_VCENTER))
            y = area.top + (area.height() - lineHeight) / 2;
        else if (single && (format & DT_BOTTOM))
            y = area.bottom - lineHeight;
        const IRect* clip = (format & DT_NOCLIP) ? nullptr : &area;
        uint32_t back = devicePixel(*d, s.bkColor);
        for (const Span& line : lines) {
            // The same advances serve alignment, background and glyph positions, so the three
            // agree.
            std::vector<int> dx = layout.advances(line);
            int w = 0;
            for (int a : dx) w += a;
            int x = area.left;
            if (format & DT_CENTER)
                x = area.left + (area.width() - w) / 2;
            else if (format & DT_RIGHT)
                x = area.right - w;
            int len = line.end - line.begin;
            // The fill is font->height tall, not lineHeight, so external leading between lines
            // stays unpainted.
            if (s.bkMode == OPAQUE && len > 0) fillDeviceRect(*d, t, {x, y, x + w, y + font->height}, back, clip);
            if (len > 0)
                drawTextRun(*d, t, *font, x, y + font->ascent, glyphs.chars.data() + line.begin, len, dx.data(), clip,
                            glyphs.underlined.data() + line.begin);
            y += lineHeight;
        }
    }
    return static_cast<int16_t>(std::abs(toLogicalLengthY(s, total)));
}

}  // extern "C"
