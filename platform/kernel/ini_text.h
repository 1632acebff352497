// The text of a profile (INI) file, kept line by line so that a change
// rewrites only the lines it must: comments, blank lines, order and lines of
// no known form stay as they were, byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kernel {

// Section and key names compare without regard to case (ANSI letters).
bool ProfileNamesEqual(std::string_view a, std::string_view b);
// Blanks around a name or value: space, tab, CR, FF, VT.
std::string_view TrimBlanks(std::string_view text);

class IniText {
public:
    // Any bytes are accepted. Lines end with LF or CR LF; the last one may
    // have no end. "[name]" starts a section (text after "]" is ignored), a
    // line whose first non-blank character is ";" is a comment, "key=value"
    // is an entry; anything else is kept and otherwise ignored.
    void Parse(std::string_view text);
    std::string Serialize() const;

    // Lookups use the first section of the name and in it the first entry of
    // the key. Values are trimmed of blanks and lose surrounding quotes.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    // The keys of the section in file order; false when there is no section.
    bool Keys(std::string_view section, std::vector<std::string>& keys) const;

    // Changes; each returns true when the text changed. Set rewrites the first
    // entry of the key in the first section of the name, or adds the entry
    // after the section's last non-blank line, or adds the section at the
    // end of the text.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every entry of the key from the first section of the name.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of the name, from its header to the next one.
    bool DeleteSection(std::string_view section);

private:
    enum class Kind { Blank, Comment, Section, Entry, Other };
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\n", "\r\n" or "" (last line without one)
        Kind kind = Kind::Other;
        std::string name;   // section name or key, trimmed
        std::string value;  // entry value, trimmed and unquoted
    };

    static Line Classify(std::string text, std::string end);
    // Index of the first section header of the name, lines_.size() if none;
    // *end receives the index after its last line.
    size_t FindSection(std::string_view section, size_t* end) const;
    void Insert(size_t at, std::string text);

    std::vector<Line> lines_;
    std::string newline_ = "\n";  // the file's own line end, for lines added
};

}  // namespace kernel
