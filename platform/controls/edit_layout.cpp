// The line layout of edit controls (see edit_layout.h).
#include "controls/edit_layout.h"

namespace controls {

// Turns a text into a list of line records and converts between character positions, line indexes
// and pixel offsets. Rebuild must run first: it stores the records, the options and a pointer to
// the metrics, which must outlive their use here. The later queries take the text again and expect
// the same one, since only indexes into it are kept. Widths come from Advance, which measures a
// tab by the pen position it starts from.
int EditLayout::NextTabStop(int x) const {
    const std::vector<int>& stops = options_.tabStops;
    if (stops.size() > 1) {
        for (int stop : stops) {
            if (stop > x) return stop;
        }
        return x + std::max(1, metrics_ ? metrics_->width(' ') : 1);
    }
    int every = stops.size() == 1 ? stops[0] : options_.defaultTab;
    if (every <= 0) every = options_.defaultTab > 0 ? options_.defaultTab : 32;
    return (x / every + 1) * every;
}

// The result depends on x only for a tab: with stops each 32 pixels, a tab at x = 40 is 24 wide,
// one at x = 32 is a full 32.
int EditLayout::Advance(unsigned char c, int x) const {
    if (c == '\t' && options_.multiline) return NextTabStop(x) - x;
    return metrics_ ? metrics_->width(c) : 0;
}

void EditLayout::Rebuild(const std::string& text, const FontMetrics& metrics, const Options& options) {
    metrics_ = &metrics;
    options_ = options;
    lines_.clear();
    const int n = static_cast<int>(text.size());
    if (!options.multiline) {
        // With next equal to start + length, hardBreak() is false for this line, even when the
        // text holds CR LF.
        lines_.push_back(EditLine{0, n, n});
        return;
    }
    lines_.reserve(static_cast<size_t>(n / 40 + 1));
    int paragraph = 0;
    while (true) {
        // The paragraph runs to the next CR LF or the end of the text.
        int end = paragraph;
        while (end < n && !(text[static_cast<size_t>(end)] == '\r' && end + 1 < n &&
                            text[static_cast<size_t>(end) + 1] == '\n')) {
            ++end;
        }
        // A text that ends in CR LF goes round once more with paragraph == n and so gets a final
        // empty line for the caret.
        int after = end < n ? end + 2 : end;
        int start = paragraph;
        if (options.wrapWidth > 0) {
            while (true) {
                int x = 0, i = start, lastBreak = -1;
                while (i < end) {
                    auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
                    int w = Advance(c, x);
                    if (c == ' ') {
                        x += w;
                        ++i;
                        lastBreak = i;
                        continue;
                    }
                    // The test i > start puts at least one character on a line even when it is
                    // wider than the wrap width; without it the loop would never advance.
                    if (x + w > options.wrapWidth && i > start) break;
                    x += w;
                    ++i;
                    if (c == '\t') lastBreak = i;
                }
                if (i >= end) break;
                // With 10-pixel characters and a width of 30, "ab cd" stops at the c with
                // lastBreak = 3, giving the lines "ab " and "cd".
                int cut = lastBreak > start ? lastBreak : i;
                lines_.push_back(EditLine{start, cut - start, cut});
                start = cut;
            }
        }
        lines_.push_back(EditLine{start, end - start, after});
        if (end >= n) break;
        paragraph = after;
    }
}

int EditLayout::LineOf(int position) const {
    int low = 0, high = lineCount() - 1;
    while (low < high) {
        // Rounding the middle up is needed because low = mid keeps mid; rounding down would loop
        // forever once high == low + 1.
        int mid = low + (high - low + 1) / 2;
        if (lines_[static_cast<size_t>(mid)].start <= position) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

int EditLayout::XOf(const std::string& text, int lineIndex, int position) const {
    const EditLine& l = line(lineIndex);
    int stop = std::clamp(position, l.start, l.start + l.length);
    int x = 0;
    // The sum has to start at the line's first character because a tab's width depends on what
    // precedes it.
    for (int i = l.start; i < stop; ++i) x += Advance(static_cast<unsigned char>(text[static_cast<size_t>(i)]), x);
    return x;
}

int EditLayout::PositionAt(const std::string& text, int lineIndex, int x) const {
    const EditLine& l = line(lineIndex);
    int pen = 0;
    for (int i = l.start; i < l.start + l.length; ++i) {
        int w = Advance(static_cast<unsigned char>(text[static_cast<size_t>(i)]), pen);
        // The left half of a character yields its own index, the right half the next: with w = 8,
        // offsets 0 to 3 give i and 4 gives i + 1.
        if (x < pen + (w + 1) / 2) return i;
        pen += w;
    }
    return l.start + l.length;
}

int EditLayout::LineWidth(const std::string& text, int lineIndex) const {
    const EditLine& l = line(lineIndex);
    return XOf(text, lineIndex, l.start + l.length);
}

int EditLayout::WidestLine(const std::string& text) const {
    int widest = 0;
    for (int i = 0; i < lineCount(); ++i) widest = std::max(widest, LineWidth(text, i));
    return widest;
}

}  // namespace controls
