// The line layout of an edit control's text: where each line starts and
// ends, and where each character stands across its line.
//
// A multi-line text breaks at CR LF (hard breaks) and, when it wraps, also
// between words where a line would pass the wrap width (soft breaks): the
// line ends after the last blank that fits, blanks may hang past the edge,
// and a word longer than a line breaks between characters. A single-line
// text is one line whatever it holds. Widths are whole pixels per character
// (the font's GDI widths); a tab of a multi-line text advances to the next
// tab stop.
//
// The layout is rebuilt in one pass over the text (linear in its length),
// which keeps texts of 30 000 characters quick to edit.
#pragma once

#include "controls/controls_internal.h"

#include <string>
#include <vector>

namespace controls {

struct EditLine {
    int start = 0;   // index of the first character
    int length = 0;  // characters on the line, without its CR LF
    int next = 0;    // index where the following line starts
    bool hardBreak() const { return next > start + length; }
};

class EditLayout {
public:
    struct Options {
        bool multiline = false;
        int wrapWidth = 0;             // 0: no word wrap
        std::vector<int> tabStops;     // pixels; several stops, or one for "every"
        int defaultTab = 32;           // pixels between stops when none are given
    };

    void Rebuild(const std::string& text, const FontMetrics& metrics, const Options& options);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const EditLine& line(int index) const { return lines_[static_cast<size_t>(index)]; }
    // The line holding the position; a position at the start of a line
    // after a soft break belongs to that later line.
    int LineOf(int position) const;

    // Pixel offset of a position from the start of its line.
    int XOf(const std::string& text, int lineIndex, int position) const;
    // The position nearest to a pixel offset on a line.
    int PositionAt(const std::string& text, int lineIndex, int x) const;
    // The width of a line's characters (trailing blanks included).
    int LineWidth(const std::string& text, int lineIndex) const;
    int WidestLine(const std::string& text) const;

private:
    int Advance(unsigned char c, int x) const;
    int NextTabStop(int x) const;

    std::vector<EditLine> lines_{EditLine{}};
    const FontMetrics* metrics_ = nullptr;
    Options options_;
};

// True for the characters that separate words: blanks, tabs, CR and LF.
inline bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace controls
