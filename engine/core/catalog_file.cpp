// The system catalog file.
//
// All integers are little-endian. Names sit in fixed-size fields,
// NUL-terminated, every byte after the NUL zero. Texts of variable length are
// preceded by their length including the NUL.
//
// Header (118 bytes):
//
//   OFFSET  SIZE  FIELD
//   0       4     version, 10000001 (hex 00989681)
//   4       9     catalog name
//   13      101   description (carried unchanged; zero when made here)
//   114     4     number of table entries N
//   118     -     N table entries, back to back
//
// Table entry, leading fields (69 bytes, then L):
//
//   OFFSET  SIZE  FIELD
//   0       2     kind: 1 base, 2 derived
//   2       2     data format: 1 own, 2 dBASE (0 for a derived table)
//   4       41    table name
//   45      9     index base name (empty for a derived table)
//   54      13    table file name; a dBASE table: the file its format holds
//   67      2     L: length of the relational expression with its NUL;
//                 0 for a base table
//   69      L     relational expression (derived tables)
//
// then the trailer (114 bytes):
//
//   0       4     version, 10000001
//   4       110   reserved (carried unchanged; zero when made here)
//
// A derived table's entry ends here. A base table's continues:
//
//   SIZE  FIELD
//   6     restructure options: character overflows, numeric overflows,
//         conversion errors (16-bit each)
//   4     number of columns C
//   ...   C column entries, in storage order
//   2     P: length of the primary-key text with its NUL; 0 when none
//   P     primary-key text: the key's column names joined by " + "
//   4     number of foreign keys F
//   ...   F foreign-key entries
//   4     number of user-defined indexes X
//   ...   X index entries
//
// Column entry (47 bytes, then by type):
//
//   OFFSET  SIZE  FIELD
//   0       2     type code: 1 Character, 2 Numeric, 3 Date, 4 AutoKey
//   2       41    column name
//   43      4     column Id
//   47            Character: default (41), width (2)        -> 90 bytes
//                 Numeric:   default (41), width (2),
//                            decimals (2)                    -> 92 bytes
//                 Date:      default (41)                    -> 88 bytes
//                 AutoKey:   width (2)                       -> 49 bytes
//
// Foreign-key entry:
//
//   SIZE  FIELD
//   2     K = 41 x (number of key columns) + 2
//   K     the key's column names joined by " + ", NUL, zero-padded to K
//   2     integrity options
//   41    referenced table name
//
// (When long names make the joined text longer than K - 1, K is written as
// the text's length + 1 instead, so that the text is never cut.)
//
// Index entry (user-defined indexes only; the indexes that serve keys are
// remade from the keys):
//
//   SIZE  FIELD
//   2     K: length of the text with its NUL
//   K     the index's column names joined by " + "
//
// Reading treats the file as hostile: every stored length is checked against
// the bytes left in the file before anything is allocated for it, and every
// definition goes through the rules of the exports.
#include "engine/core/catalog_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/names.h"
#include "engine/core/schema_rules.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

// ---- Field sizes -----------------------------------------------------------

constexpr std::size_t kCatalogNameField = 9;
constexpr std::size_t kNameField = 41;  // table, column, default, referenced table
constexpr std::size_t kIndexBaseField = 9;
constexpr std::size_t kFileNameField = 13;

constexpr std::size_t kHeaderSize = 118;
constexpr std::size_t kHeaderNamePartSize = 13;  // version and name
constexpr std::size_t kEntryHeadSize = 69;
constexpr std::size_t kEntryTrailerSize = 4 + kTableReservedSize;
constexpr std::size_t kBaseHeadSize = 10;
constexpr std::size_t kColumnHeadSize = 47;

constexpr const char* kEndOfFile = "Error reading file - end of file or disk error.";

std::string ReadError(int code) {
    return "Error reading system catalog (" + std::to_string(code) + ").";
}

// ---- Byte encoding ---------------------------------------------------------

class Encoder {
public:
    void U16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The text, cut to size - 1, NUL, zeros to size.
    void Field(std::string_view text, std::size_t size) {
        std::size_t n = std::min(text.size(), size - 1);
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + n);
        bytes_.insert(bytes_.end(), size - n, 0);
    }
    void Raw(const uint8_t* p, std::size_t n) { bytes_.insert(bytes_.end(), p, p + n); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class Decoder {
public:
    Decoder(const uint8_t* p, std::size_t size) : p_(p), size_(size) {}
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(p_[at_] | (p_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[at_ + i]) << (8 * i);
        at_ += 4;
        return v;
    }
    // The text up to the first NUL of the field, or the whole field when it
    // holds none.
    std::string Field(std::size_t size) {
        const char* start = reinterpret_cast<const char*>(p_ + at_);
        std::size_t n = 0;
        while (n < size && start[n] != '\0') ++n;
        at_ += size;
        return std::string(start, n);
    }
    void Raw(uint8_t* out, std::size_t n) {
        std::memcpy(out, p_ + at_, n);
        at_ += n;
    }
    std::size_t Remaining() const { return size_ - at_; }

private:
    const uint8_t* p_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// ---- One encode/decode pair per structure ---------------------------------

struct CatalogHeader {
    uint32_t version = 0;
    std::string name;
    std::array<uint8_t, kCatalogDescriptionSize> description{};
    uint32_t tableCount = 0;
};

void EncodeCatalogHeader(Encoder& out, const CatalogHeader& header) {
    out.U32(header.version);
    out.Field(header.name, kCatalogNameField);
    out.Raw(header.description.data(), header.description.size());
    out.U32(header.tableCount);
}

CatalogHeader DecodeCatalogHeader(const uint8_t (&in)[kHeaderSize]) {
    Decoder d(in, kHeaderSize);
    CatalogHeader header;
    header.version = d.U32();
    header.name = d.Field(kCatalogNameField);
    d.Raw(header.description.data(), header.description.size());
    header.tableCount = d.U32();
    return header;
}

// The leading fields without the expression; `expressionLength` is L.
void EncodeEntryHead(Encoder& out, const CatalogEntryHead& head, uint16_t expressionLength) {
    out.I16(head.kind);
    out.I16(head.dataFormat);
    out.Field(head.name, kNameField);
    out.Field(head.indexBaseName, kIndexBaseField);
    out.Field(head.fileName, kFileNameField);
    out.U16(expressionLength);
}

CatalogEntryHead DecodeEntryHead(const uint8_t (&in)[kEntryHeadSize], uint16_t* expressionLength) {
    Decoder d(in, kEntryHeadSize);
    CatalogEntryHead head;
    head.kind = d.I16();
    head.dataFormat = d.I16();
    head.name = d.Field(kNameField);
    head.indexBaseName = d.Field(kIndexBaseField);
    head.fileName = d.Field(kFileNameField);
    *expressionLength = d.U16();
    return head;
}

struct EntryTrailer {
    uint32_t version = 0;
    std::array<uint8_t, kTableReservedSize> reserved{};
};

void EncodeEntryTrailer(Encoder& out, const EntryTrailer& trailer) {
    out.U32(trailer.version);
    out.Raw(trailer.reserved.data(), trailer.reserved.size());
}

EntryTrailer DecodeEntryTrailer(const uint8_t (&in)[kEntryTrailerSize]) {
    Decoder d(in, kEntryTrailerSize);
    EntryTrailer trailer;
    trailer.version = d.U32();
    d.Raw(trailer.reserved.data(), trailer.reserved.size());
    return trailer;
}

struct BaseHead {
    RestructureOptions options;
    uint32_t columnCount = 0;
};

void EncodeBaseHead(Encoder& out, const BaseHead& head) {
    out.I16(head.options.characterOverflows);
    out.I16(head.options.numericOverflows);
    out.I16(head.options.conversionErrors);
    out.U32(head.columnCount);
}

BaseHead DecodeBaseHead(const uint8_t (&in)[kBaseHeadSize]) {
    Decoder d(in, kBaseHeadSize);
    BaseHead head;
    head.options.characterOverflows = d.I16();
    head.options.numericOverflows = d.I16();
    head.options.conversionErrors = d.I16();
    head.columnCount = d.U32();
    return head;
}

// A column entry as stored.
struct ColumnEntry {
    int16_t type = 0;
    std::string name;
    int32_t id = 0;
    std::string defaultText;
    int16_t width = 0;
    int16_t decimals = 0;
};

// The bytes that follow the 47-byte column head, by type code; 0 for an
// unknown code.
std::size_t ColumnTailSize(int16_t type) {
    switch (static_cast<ColumnType>(type)) {
        case ColumnType::Character:
            return kNameField + 2;
        case ColumnType::Numeric:
            return kNameField + 4;
        case ColumnType::Date:
            return kNameField;
        case ColumnType::AutoKey:
            return 2;
    }
    return 0;
}

void EncodeColumnEntry(Encoder& out, const ColumnEntry& column) {
    out.I16(column.type);
    out.Field(column.name, kNameField);
    out.U32(static_cast<uint32_t>(column.id));
    switch (static_cast<ColumnType>(column.type)) {
        case ColumnType::Character:
            out.Field(column.defaultText, kNameField);
            out.I16(column.width);
            break;
        case ColumnType::Numeric:
            out.Field(column.defaultText, kNameField);
            out.I16(column.width);
            out.I16(column.decimals);
            break;
        case ColumnType::Date:
            out.Field(column.defaultText, kNameField);
            break;
        case ColumnType::AutoKey:
            out.I16(column.width);
            break;
    }
}

// The head (type, name, Id) from its 47 bytes.
ColumnEntry DecodeColumnHead(const uint8_t (&in)[kColumnHeadSize]) {
    Decoder d(in, kColumnHeadSize);
    ColumnEntry column;
    column.type = d.I16();
    column.name = d.Field(kNameField);
    column.id = static_cast<int32_t>(d.U32());
    return column;
}

// The rest of the entry from its ColumnTailSize(type) bytes.
void DecodeColumnTail(const uint8_t* in, std::size_t size, ColumnEntry& column) {
    Decoder d(in, size);
    switch (static_cast<ColumnType>(column.type)) {
        case ColumnType::Character:
            column.defaultText = d.Field(kNameField);
            column.width = d.I16();
            break;
        case ColumnType::Numeric:
            column.defaultText = d.Field(kNameField);
            column.width = d.I16();
            column.decimals = d.I16();
            break;
        case ColumnType::Date:
            column.defaultText = d.Field(kNameField);
            break;
        case ColumnType::AutoKey:
            column.width = d.I16();
            break;
    }
}

ColumnEntry ColumnEntryOf(const ColumnDef& column) {
    ColumnEntry entry;
    entry.type = column.TypeCode();
    entry.name = column.name;
    entry.id = column.id;
    entry.defaultText = column.defaultText;
    entry.width = column.width;
    entry.decimals = column.decimals;
    return entry;
}

// A length-prefixed text (primary key, index entry): length with the NUL,
// then the text and its NUL; an empty text without key is written as 0.
void EncodeKeyText(Encoder& out, std::string_view text, std::size_t fieldSize) {
    out.U16(static_cast<uint16_t>(fieldSize));
    out.Field(text, fieldSize);
}

// K for a foreign key of n columns whose joined names are `text`.
std::size_t ForeignKeyFieldSize(std::size_t columnCount, std::string_view text) {
    return std::max(kNameField * columnCount + 2, text.size() + 1);
}

void EncodeForeignKeyTail(Encoder& out, const ForeignKeyDef& key) {
    out.I16(key.options);
    out.Field(key.referencedTable, kNameField);
}

// The text up to the first NUL of a variable-length field.
std::string DecodeText(const std::vector<uint8_t>& bytes) {
    Decoder d(bytes.data(), bytes.size());
    return d.Field(bytes.size());
}

// ---- Checked reading -------------------------------------------------------

// Reads exactly `count` bytes at the file's position. A length that runs
// past the end of the file is refused before anything is read or allocated,
// with the checked reader's end-of-file message. `code` (when not 0) adds
// "Error reading system catalog (code)." after the reader's message.
bool ReadExactly(SessionRecord& session, FileRecord& file, void* buffer, std::size_t count,
                 int code = 0) {
    bool ok;
    int64_t left = file.Size(session) - file.Position();
    if (static_cast<int64_t>(count) > left) {
        AppendError(session, kEndOfFile);
        ok = false;
    } else {
        ok = count == 0 || file.CheckedRead(session, buffer, static_cast<uint32_t>(count));
    }
    if (!ok && code) AppendError(session, ReadError(code));
    return ok;
}

// A variable-length text of `count` bytes; the bytes are allocated only once
// the file is known to hold them.
bool ReadText(SessionRecord& session, FileRecord& file, std::size_t count, std::string& text,
              int code = 0) {
    int64_t left = file.Size(session) - file.Position();
    if (static_cast<int64_t>(count) > left) return ReadExactly(session, file, nullptr, count, code);
    std::vector<uint8_t> bytes(count);
    if (!ReadExactly(session, file, bytes.data(), count, code)) return false;
    text = DecodeText(bytes);
    return true;
}

bool ReadU16(SessionRecord& session, FileRecord& file, uint16_t& value, int code = 0) {
    uint8_t bytes[2];
    if (!ReadExactly(session, file, bytes, sizeof bytes, code)) return false;
    value = Decoder(bytes, sizeof bytes).U16();
    return true;
}

bool ReadU32(SessionRecord& session, FileRecord& file, uint32_t& value, int code = 0) {
    uint8_t bytes[4];
    if (!ReadExactly(session, file, bytes, sizeof bytes, code)) return false;
    value = Decoder(bytes, sizeof bytes).U32();
    return true;
}

// ---- Reading the parts of a base-table entry -------------------------------

bool ReadColumns(SessionRecord& session, FileRecord& file, TableDef& table, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t head[kColumnHeadSize];
        if (!ReadExactly(session, file, head, sizeof head)) return false;
        ColumnEntry column = DecodeColumnHead(head);
        std::size_t tailSize = ColumnTailSize(column.type);
        if (tailSize == 0) {
            AppendError(session, ReadError(3));
            return false;
        }
        uint8_t tail[kNameField + 4];
        if (!ReadExactly(session, file, tail, tailSize)) return false;
        DecodeColumnTail(tail, tailSize, column);
        if (!DefineColumn(session, table, column.name.c_str(), column.type, column.width,
                          column.decimals, column.defaultText.c_str(), column.id))
            return false;
    }
    return true;
}

bool ReadPrimaryKey(SessionRecord& session, FileRecord& file, TableDef& table) {
    uint16_t length = 0;
    if (!ReadU16(session, file, length)) return false;
    if (length == 0) return true;
    std::string text;
    if (!ReadText(session, file, length, text, 4)) return false;
    return DefinePrimaryKey(session, table, text.c_str());
}

bool ReadForeignKeys(SessionRecord& session, FileRecord& file, TableDef& table) {
    uint32_t count = 0;
    if (!ReadU32(session, file, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        if (!ReadU16(session, file, length)) return false;
        std::string text;
        if (!ReadText(session, file, length, text, 5)) return false;
        uint16_t options = 0;
        if (!ReadU16(session, file, options, 9)) return false;
        uint8_t referenced[kNameField];
        if (!ReadExactly(session, file, referenced, sizeof referenced, 6)) return false;
        std::string referencedName = Decoder(referenced, sizeof referenced).Field(kNameField);
        if (!DefineForeignKey(session, table, text.c_str(), referencedName.c_str(),
                              static_cast<int16_t>(options)))
            return false;
    }
    return true;
}

bool ReadIndexes(SessionRecord& session, FileRecord& file, TableDef& table) {
    uint32_t count = 0;
    if (!ReadU32(session, file, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        if (!ReadU16(session, file, length, 7)) return false;
        std::string text;
        if (!ReadText(session, file, length, text, 8)) return false;
        if (!DefineIndex(session, table, text.c_str())) return false;
    }
    return true;
}

// Defines the table an entry's head describes, through the rules of its
// kind.
TableDef* DefineFromHead(SessionRecord& session, CatalogRecord& catalog,
                         const CatalogEntryHead& head) {
    if (head.kind == kBaseTable)
        return DefineTable(session, catalog, head.name.c_str(), head.fileName.c_str(),
                           head.indexBaseName.c_str(), head.dataFormat);
    TableDef* table = DefineDerivedTableFromText(session, catalog, head.name, head.expression);
    if (!table) return nullptr;
    // The names the entry holds are kept, so that the catalog is written
    // back as it was read.
    table->fileName = head.fileName;
    table->indexBaseName = head.indexBaseName;
    if (table->dataFormat == 0) table->dataFormat = head.dataFormat;
    return table;
}

}  // namespace

// ---- Table entries ---------------------------------------------------------

bool WriteCatalogEntry(SessionRecord& session, FileRecord& file, const TableDef& table) {
    CatalogEntryHead head;
    head.kind = table.kind;
    head.dataFormat = table.dataFormat;
    head.name = table.name;
    head.indexBaseName = table.indexBaseName;
    head.fileName = table.foreignFormat ? table.foreignFileName : table.fileName;

    Encoder out;
    if (table.IsDerived()) {
        if (table.expression.size() >= UINT16_MAX) {
            AppendError(session, "The relational expression of table \"" + table.name +
                                     "\" is too long to be written to the catalog.");
            return false;
        }
        auto length = static_cast<uint16_t>(table.expression.size() + 1);
        EncodeEntryHead(out, head, length);
        out.Field(table.expression, length);
    } else {
        EncodeEntryHead(out, head, 0);
    }
    EncodeEntryTrailer(out, EntryTrailer{table.version, table.reserved});

    if (!table.IsDerived()) {
        EncodeBaseHead(out, BaseHead{table.options, static_cast<uint32_t>(table.columns.size())});
        for (const auto& column : table.columns) EncodeColumnEntry(out, ColumnEntryOf(*column));
        if (table.HasPrimaryKey()) {
            std::string text = KeyText(table.primaryKey);
            EncodeKeyText(out, text, text.size() + 1);
        } else {
            out.U16(0);
        }
        out.U32(static_cast<uint32_t>(table.foreignKeys.size()));
        for (const auto& key : table.foreignKeys) {
            std::string text = KeyText(key->columns);
            EncodeKeyText(out, text, ForeignKeyFieldSize(key->columns.size(), text));
            EncodeForeignKeyTail(out, *key);
        }
        std::vector<const IndexDef*> user = table.UserIndexes();
        out.U32(static_cast<uint32_t>(user.size()));
        for (const IndexDef* index : user) {
            std::string text = KeyText(index->columns);
            EncodeKeyText(out, text, text.size() + 1);
        }
    }
    const std::vector<uint8_t>& bytes = out.Bytes();
    return file.CheckedWrite(session, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool ReadCatalogEntryHead(SessionRecord& session, FileRecord& file, CatalogEntryHead& head) {
    uint8_t bytes[kEntryHeadSize];
    if (!ReadExactly(session, file, bytes, sizeof bytes)) return false;
    uint16_t length = 0;
    head = DecodeEntryHead(bytes, &length);
    if (head.kind == kBaseTable) {
        // A base table has no expression: an entry that claims one is not
        // an entry this engine could have written.
        if (length == 0) return true;
        AppendError(session, ReadError(2));
        return false;
    }
    if (head.kind != kDerivedTable) {
        AppendError(session, ReadError(2));
        return false;
    }
    if (length == 0) {
        AppendError(session, ReadError(6));
        return false;
    }
    return ReadText(session, file, length, head.expression);
}

bool ReadCatalogEntry(SessionRecord& session, FileRecord& file, TableDef& table) {
    // The version is checked before the reserved bytes are read.
    uint8_t trailerBytes[kEntryTrailerSize] = {};
    if (!ReadExactly(session, file, trailerBytes, 4)) return false;
    EntryTrailer trailer = DecodeEntryTrailer(trailerBytes);
    if (trailer.version != kCatalogVersion) {
        AppendError(session,
                    "Attempt to read a table with a version that is not the same as the Catalog "
                    "system.");
        return false;
    }
    if (!ReadExactly(session, file, trailerBytes + 4, kEntryTrailerSize - 4)) return false;
    trailer = DecodeEntryTrailer(trailerBytes);
    table.version = trailer.version;
    table.reserved = trailer.reserved;
    if (table.IsDerived()) return true;

    uint8_t baseBytes[kBaseHeadSize];
    if (!ReadExactly(session, file, baseBytes, sizeof baseBytes)) return false;
    BaseHead base = DecodeBaseHead(baseBytes);
    if (!SetCharacterOverflows(session, table, base.options.characterOverflows) ||
        !SetNumericOverflows(session, table, base.options.numericOverflows) ||
        !SetConversionErrors(session, table, base.options.conversionErrors))
        return false;
    return ReadColumns(session, file, table, base.columnCount) &&
           ReadPrimaryKey(session, file, table) && ReadForeignKeys(session, file, table) &&
           ReadIndexes(session, file, table);
}

// ---- The whole file --------------------------------------------------------

bool WriteCatalogFile(SessionRecord& session, FileRecord& file, const CatalogRecord& catalog) {
    CatalogHeader header;
    header.version = catalog.version;
    header.name = catalog.name;
    header.description = catalog.description;
    header.tableCount = catalog.tables.Count();
    Encoder out;
    EncodeCatalogHeader(out, header);
    const std::vector<uint8_t>& bytes = out.Bytes();
    if (!file.CheckedWrite(session, bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    for (uint16_t i = 1; i <= catalog.tables.Count(); ++i) {
        const TableDef* table = catalog.TableAt(i);
        if (table && !WriteCatalogEntry(session, file, *table)) return false;
    }
    return true;
}

bool ReadCatalogFile(SessionRecord& session, FileRecord& file, CatalogRecord& catalog,
                     std::string_view path) {
    uint8_t bytes[kHeaderSize] = {};
    if (!ReadExactly(session, file, bytes, kHeaderNamePartSize)) return false;
    CatalogHeader header = DecodeCatalogHeader(bytes);
    if (!SameName(header.name, catalog.name)) {
        AppendError(session, "The file \"" + std::string(path) +
                                 "\" does not contain the system catalog for \"" + catalog.name +
                                 "\".");
        return false;
    }
    if (!ReadExactly(session, file, bytes + kHeaderNamePartSize, kHeaderSize - kHeaderNamePartSize))
        return false;
    header = DecodeCatalogHeader(bytes);
    catalog.version = header.version;
    catalog.description = header.description;

    for (uint32_t i = 0; i < header.tableCount; ++i) {
        CatalogEntryHead head;
        if (!ReadCatalogEntryHead(session, file, head)) return false;
        TableDef* table = DefineFromHead(session, catalog, head);
        if (!table || !ReadCatalogEntry(session, file, *table)) return false;
    }
    return true;
}

}  // namespace vn::engine
