// Profile file text: parsing, lookup and line-preserving edits.
#include "kernel/ini_text.h"

namespace kernel {
namespace {

// Splits profile text into classified lines that keep their raw text and line ends, so Serialize
// gives unedited text back byte for byte. Parse fills lines_ and picks newline_, Classify derives
// a name and value from each raw line, and FindSection supplies the line range that lookups and
// edits work on. Inserted and rewritten lines also pass through Classify, which keeps the parsed
// fields in step with the text. Lookups take the first match, while deletions remove every match.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Upper case of an ANSI (code page 1252) byte.
unsigned char UpperAnsi(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    // Lower case lies 0x20 above upper case here, so 0xE9 becomes 0xC9. 0xF7 is the division sign,
    // which has no case.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    switch (c) {
        case 0x9A: return 0x8A;  // š
        case 0x9C: return 0x8C;  // œ
        case 0x9E: return 0x8E;  // ž
        case 0xFF: return 0x9F;  // ÿ
        default: return c;
    }
}

}  // namespace

// Folding maps one byte to one byte, so names of different lengths cannot match.
bool ProfileNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAnsi(static_cast<unsigned char>(a[i])) != UpperAnsi(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// A line of no known form, such as "[abc" without its bracket, keeps the default kind but also its
// text, so it survives a rewrite of the file.
IniText::Line IniText::Classify(std::string text, std::string end) {
    Line line;
    std::string_view t = TrimBlanks(text);
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t[0] == ';') {
        line.kind = Kind::Comment;
    } else if (t[0] == '[') {
        size_t close = t.find(']');
        if (close != std::string_view::npos) {
            line.kind = Kind::Section;
            // Text after the first "]" is left out of the name: "[ Fonts ] x" gives "Fonts".
            line.name = TrimBlanks(t.substr(1, close - 1));
        }
    } else if (size_t eq = t.find('='); eq != std::string_view::npos) {
        line.kind = Kind::Entry;
        line.name = TrimBlanks(t.substr(0, eq));
        std::string_view value = TrimBlanks(t.substr(eq + 1));
        // One pair of quotes is dropped after trimming, so blanks inside it survive. The size
        // check stops a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        line.value = value;
    }
    // The move comes last because t and the views cut from it point into text.
    line.text = std::move(text);
    line.end = std::move(end);
    return line;
}

// For "a=1\r\nb=2" the line ends are "\r\n" and "", and newline_ becomes "\r\n". A final line end
// adds no empty line after it.
void IniText::Parse(std::string_view text) {
    lines_.clear();
    newline_ = "\n";
    bool styleKnown = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        std::string end;
        if (lf != std::string_view::npos) {
            end = "\n";
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
                end = "\r\n";
            }
            // The first line end decides the style of inserted lines, even in a file that mixes
            // both.
            if (!styleKnown) {
                newline_ = end;
                styleKnown = true;
            }
        }
        lines_.push_back(Classify(std::string(line), std::move(end)));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
}

std::string IniText::Serialize() const {
    size_t total = 0;
    for (const Line& line : lines_) total += line.text.size() + line.end.size();
    std::string out;
    out.reserve(total);
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

// A missing section gives lines_.size() as both the result and *end. Otherwise *end is one past
// the section's last line.
size_t IniText::FindSection(std::string_view section, size_t* end) const {
    size_t header = lines_.size();
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && ProfileNamesEqual(lines_[i].name, section)) {
            header = i;
            break;
        }
    }
    size_t after = header;
    if (header < lines_.size()) {
        after = header + 1;
        while (after < lines_.size() && lines_[after].kind != Kind::Section) ++after;
    }
    if (end) *end = after;
    return header;
}

// Leaves value untouched on failure. Entries above the first header belong to no section and are
// not found.
bool IniText::Find(std::string_view section, std::string_view key, std::string& value) const {
    size_t end;
    size_t header = FindSection(section, &end);
    if (header == lines_.size()) return false;
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Entry && ProfileNamesEqual(lines_[i].name, key)) {
            value = lines_[i].value;
            return true;
        }
    }
    return false;
}

// Names come in file order, duplicates included. False means a missing section; an existing
// section without entries gives true and an empty list.
bool IniText::Keys(std::string_view section, std::vector<std::string>& keys) const {
    keys.clear();
    size_t end;
    size_t header = FindSection(section, &end);
    if (header == lines_.size()) return false;
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Entry) keys.push_back(lines_[i].name);
    }
    return true;
}

// at must not exceed lines_.size(). Inserting shifts later lines, so indices from an earlier
// FindSection go stale.
void IniText::Insert(size_t at, std::string text) {
    // The line before may be the last of a file that had no final line end.
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = newline_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Classify(std::move(text), newline_));
}

bool IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
    size_t end;
    size_t header = FindSection(section, &end);
    if (header == lines_.size()) {
        if (!lines_.empty() && lines_.back().kind != Kind::Blank) Insert(lines_.size(), std::string());
        Insert(lines_.size(), "[" + std::string(section) + "]");
        Insert(lines_.size(), std::string(key) + "=" + std::string(value));
        return true;
    }
    // A new key goes after the last non-blank line, keeping the blank lines before the next
    // section. With the header at 0, an entry at 1 and a blank at 2, it is inserted at 2.
    size_t lastFilled = header;
    for (size_t i = header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Entry && ProfileNamesEqual(line.name, key)) {
            // Keeps the file's own spelling of the key and the line's own end.
            Line rewritten = Classify(line.name + "=" + std::string(value), line.end);
            if (rewritten.value == line.value) return false;  // reads the same: leave the line as it is
            line = std::move(rewritten);
            return true;
        }
        if (line.kind != Kind::Blank) lastFilled = i;
    }
    Insert(lastFilled + 1, std::string(key) + "=" + std::string(value));
    return true;
}

bool IniText::DeleteKey(std::string_view section, std::string_view key) {
    size_t end;
    size_t header = FindSection(section, &end);
    if (header == lines_.size()) return false;
    bool changed = false;
    // Runs backwards so that an erase does not shift the lines still to be checked.
    for (size_t i = end; i-- > header + 1;) {
        if (lines_[i].kind == Kind::Entry && ProfileNamesEqual(lines_[i].name, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    return changed;
}

bool IniText::DeleteSection(std::string_view section) {
    bool changed = false;
    for (;;) {
        size_t end;
        size_t header = FindSection(section, &end);
        if (header == lines_.size()) return changed;
        // Comments and blank lines up to the next header go too. Each pass removes at least the
        // header, so the loop ends once no section of that name is left.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
}

}  // namespace kernel
