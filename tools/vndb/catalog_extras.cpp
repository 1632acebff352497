/*
 * Reads table details from the bytes of a catalog file and merges them into the catalog's schema
 * text. ReadCatalogExtras walks the file front to back with one ByteReader, so the order of the
 * reads is the file's layout, and parts that are not kept must still be skipped by their exact
 * size. CompleteScript then goes through the text line by line, finds each table by name and kind,
 * and adds index bases, derived expressions and foreign-key options.
 */
#include "tools/vndb/catalog_extras.h"

#include "tools/vndb/catalog_file_name.h"
#include "tools/vndb/schema_script.h"
#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

// The header's last four bytes hold the table count.
constexpr std::size_t kHeaderSize = 118;
constexpr std::size_t kNameField = 41;
constexpr std::size_t kIndexBaseField = 9;
constexpr std::size_t kFileNameField = 13;
constexpr std::size_t kReservedField = 110;
// The fewest bytes an entry, a column and a foreign key can take, to check
// counts against what is left of the file before looping over them.
constexpr std::size_t kLeastEntry =
    2 + 2 + kNameField + kIndexBaseField + kFileNameField + 2 + 4 + kReservedField;
// Type code, name field, four skipped bytes and the shortest tail, the 2 bytes of type 4: 49
// bytes.
constexpr std::size_t kLeastColumn = 2 + kNameField + 4 + 2;
// An empty column text still takes its two-byte length; with the rules and the name field that
// makes 45 bytes.
constexpr std::size_t kLeastForeignKey = 2 + 2 + kNameField;

// A forward cursor over bytes it does not own, so the buffer must outlive it. A read that does not
// fit returns false and leaves the position where it was, which keeps pos_ at or below size_ and
// left() from wrapping.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t left() const { return size_ - pos_; }

    bool Skip(std::size_t count) {
        if (count > left()) return false;
        pos_ += count;
        return true;
    }
    bool U16(uint16_t& value) {
        if (left() < 2) return false;
        // Low byte first: 34 12 reads as 0x1234.
        value = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& value) {
        if (left() < 4) return false;
        // Widened before shifting, so that a top byte of 0x80 or more does not shift into the sign
        // bit of an int.
        value = static_cast<uint32_t>(bytes_[pos_]) | static_cast<uint32_t>(bytes_[pos_ + 1]) << 8 |
                static_cast<uint32_t>(bytes_[pos_ + 2]) << 16 |
                static_cast<uint32_t>(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    // A NUL-terminated text in a field of `count` bytes (all of it when it
    // holds no NUL).
    bool Text(std::size_t count, std::string& text) {
        if (count > left()) return false;
        const char* start = reinterpret_cast<const char*>(bytes_ + pos_);
        std::size_t length = 0;
        while (length < count && start[length] != '\0') ++length;
        text.assign(start, length);
        pos_ += count;
        return true;
    }

private:
    const uint8_t* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Keeps nothing; it only moves the reader past the columns to the keys. A plain false leaves the
// error empty, and ReadCatalogExtras then reports that the entry ends early.
bool ReadColumns(ByteReader& reader, std::string& error) {
    uint32_t count = 0;
    // Dividing what is left avoids an overflowing product: with 100 bytes left, at most 100 / 49 =
    // 2 columns are accepted.
    if (!reader.Skip(6) || !reader.U32(count) || count > reader.left() / kLeastColumn) {
        error = "a table's column count does not fit the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t type = 0;
        if (!reader.U16(type) || !reader.Skip(kNameField + 4)) return false;
        // The size of a column's tail depends on its type code: 43, 45, 41 or 2 bytes for types 1
        // to 4. No known type has an empty tail, so 0 can mark an unknown one.
        std::size_t rest = type == 1   ? kNameField + 2
                           : type == 2 ? kNameField + 4
                           : type == 3 ? kNameField
                           : type == 4 ? 2
                                       : 0;
        if (rest == 0) {
            error = "a column has the unknown type code " + std::to_string(type);
            return false;
        }
        if (!reader.Skip(rest)) return false;
    }
    return true;
}

// Keeps only the foreign keys' rules, in file order, because CompleteScript pairs them with the
// text's foreign-key lines by position.
bool ReadKeys(ByteReader& reader, TableExtras& table, std::string& error) {
    uint16_t length = 0;
    if (!reader.U16(length) || !reader.Skip(length)) return false;
    uint32_t count = 0;
    if (!reader.U32(count) || count > reader.left() / kLeastForeignKey) {
        error = "a table's foreign-key count does not fit the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t rules = 0;
        if (!reader.U16(length) || !reader.Skip(length) || !reader.U16(rules) ||
            !reader.Skip(kNameField))
            return false;
        table.foreignKeyRules.push_back(static_cast<int16_t>(rules));
    }
    // Each index takes at least its two-byte length.
    if (!reader.U32(count) || count > reader.left() / 2) {
        error = "a table's index count does not fit the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!reader.U16(length) || !reader.Skip(length)) return false;
    return true;
}

bool ReadEntry(ByteReader& reader, TableExtras& table, std::string& error) {
    uint16_t kind = 0;
    uint16_t length = 0;
    if (!reader.U16(kind) || !reader.Skip(2) || !reader.Text(kNameField, table.name) ||
        !reader.Text(kIndexBaseField, table.indexBase) ||
        !reader.Text(kFileNameField, table.fileName) || !reader.U16(length) ||
        !reader.Text(length, table.expression) || !reader.Skip(4 + kReservedField))
        return false;
    // Tested after the fixed part is read, so a cut-off entry is reported as ending early rather
    // than as an unknown kind.
    if (kind != 1 && kind != 2) {
        error = "a table entry has the unknown kind " + std::to_string(kind);
        return false;
    }
    table.derived = kind == 2;
    // No columns or keys follow a derived table's entry, so the reader already stands at the next
    // one.
    if (table.derived) return true;
    return ReadColumns(reader, error) && ReadKeys(reader, table, error);
}

// The table named by a line of the schema text that starts a table; "" for
// any other line.
std::string TitleName(std::string_view line, bool& derived) {
    // Titles start in the first column; indented lines belong to the table above.
    if (line.empty() || IsBlank(line.front())) return "";
    line = TrimRight(line);
    static constexpr std::string_view kDerived = "   (Derived Table)";
    static constexpr std::string_view kData = "   (data in ";
    derived =
        line.size() > kDerived.size() && line.substr(line.size() - kDerived.size()) == kDerived;
    if (derived) return std::string(line.substr(0, line.size() - kDerived.size()));
    // The last match counts, so a name that holds the same words stays whole. "Orders   (data in
    // ORD.DAT)" gives "Orders".
    std::size_t open = FindLastIgnoringCase(line, kData);
    if (open == std::string_view::npos || open == 0 || line.back() != ')') return "";
    return std::string(line.substr(0, open));
}

}  // namespace

bool ReadCatalogExtras(const uint8_t* bytes, std::size_t size, CatalogExtras& extras,
                       std::string& error) {
    extras = CatalogExtras();
    error.clear();
    CatalogNameResult name = CatalogNameFromHeader(bytes, size);
    if (!name.error.empty()) {
        error = name.error;
        return false;
    }
    ByteReader reader(bytes, size);
    uint32_t count = 0;
    if (!reader.Skip(kHeaderSize - 4) || !reader.U32(count) ||
        count > reader.left() / kLeastEntry) {
        error = "the table count does not fit the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        TableExtras table;
        if (!ReadEntry(reader, table, error)) {
            if (error.empty()) error = "table entry " + std::to_string(i + 1) + " ends early";
            return false;
        }
        // On a later failure the tables added so far stay in extras, so callers must go by the
        // return value.
        extras.tables.push_back(std::move(table));
    }
    return true;
}

// Lines that need no addition pass through unchanged, except that titles lose trailing blanks and
// a last line without a line break gets one.
std::string CompleteScript(std::string_view schemaText, const CatalogExtras& extras) {
    std::string out;
    const TableExtras* table = nullptr;
    std::size_t foreignKey = 0;
    std::size_t start = 0;
    while (start < schemaText.size()) {
        std::size_t end = schemaText.find('\n', start);
        std::size_t next = end == std::string_view::npos ? schemaText.size() : end + 1;
        std::string_view line = schemaText.substr(
            start, (end == std::string_view::npos ? schemaText.size() : end) - start);
        // Taken from each line, so an added expression line ends the same way as the title above
        // it.
        std::string lineEnd = "\n";
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            lineEnd = "\r\n";
        }
        start = next;
        bool derived = false;
        std::string name = TitleName(line, derived);
        if (!name.empty()) {
            // Cleared first, so that the members under a title with no match are not given the
            // previous table's rules.
            table = nullptr;
            foreignKey = 0;
            for (const TableExtras& candidate : extras.tables)
                if (candidate.name == name && candidate.derived == derived) table = &candidate;
            std::string title(TrimRight(line));
            // Only an index base that differs from the default is written. It goes in before the
            // closing parenthesis, as in "(data in ORD.DAT, index base ORDX)".
            if (table && !derived && table->indexBase != DefaultIndexBase(table->fileName))
                title.insert(title.size() - 1, ", index base " + table->indexBase);
            out += title + lineEnd;
            if (table && derived && !table->expression.empty())
                out += "   Expression (" + table->expression + ")" + lineEnd;
            continue;
        }
        std::string_view member = Trim(line);
        static constexpr std::string_view kForeignKey = "Foreign Key (";
        if (table && !table->derived && member.size() > kForeignKey.size() &&
            member.substr(0, kForeignKey.size()) == kForeignKey) {
            std::string text(line);
            if (foreignKey < table->foreignKeyRules.size() &&
                table->foreignKeyRules[foreignKey] != 0)
                text += " (" + ForeignKeyOptionsText(table->foreignKeyRules[foreignKey]) + ")";
            // Counted even when nothing was added: with rules 0 and 5, the first line stays as it
            // is and the second gets the text for 5.
            ++foreignKey;
            out += text + lineEnd;
            continue;
        }
        out += std::string(line) + lineEnd;
    }
    return out;
}

}  // namespace vndb
