// Copying the rows of a data file into a pending file of the table's new
// layout.
//
// Steps:
//   1. Name a pending file in the data file's directory and create it empty
//      with the new definition (the embedded entry naming the real data
//      file), its header carrying the old file's AutoKey counter and no
//      deleted rows; then point the table's data file name at it.
//   2. Open a temporary cursor on the stored definition (the old file) and
//      one on the new definition (the pending file).
//   3. For each live row of the old file, in file order: DBN_PROGRESS; each
//      non-blank old value is converted to the new column with the same Id
//      (ConvertValue) and the row is added as NEWCOL = ^value^ pairs with
//      checks and index maintenance off (AddRow).
//   4. Write the new header with a deleted-row count of 0.
//   5. Close both cursors; the table's data file name is its own again. On
//      failure its header image is as it was, too.
#include <vn/vnrdbms.h>
#include <win/user.h>

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/restructure.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"

namespace vn::engine {

namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
// The form in which ConvertValue gives dates, and in which they are added.
constexpr std::string_view kCanonicalDateFormat = "YYYYMMDD";

std::string FailedText(const TableDef& table) {
    return "Error restructuring table \"" + table.name + "\".";
}

// Steps 1 and 5: while the rows are copied, the table's data file is the
// pending file (the new cursor, and the header rewrites of AddRow, find it
// through the table's file name). The file name comes back in any case, the
// header image unless the copy succeeded.
class PendingFileState {
public:
    explicit PendingFileState(TableDef& table)
        : table_(table), fileName_(table.fileName), headerImage_(table.headerImage) {}
    ~PendingFileState() {
        table_.fileName = fileName_;
        if (!keepHeader_) table_.headerImage = headerImage_;
    }
    PendingFileState(const PendingFileState&) = delete;
    PendingFileState& operator=(const PendingFileState&) = delete;

    // Only once the file exists: its embedded entry holds the real name.
    void PointAt(std::string pendingName) { table_.fileName = std::move(pendingName); }
    void KeepHeader() { keepHeader_ = true; }

private:
    TableDef& table_;
    std::string fileName_;
    std::array<uint8_t, kHeaderImageSize> headerImage_;
    bool keepHeader_ = false;
};

// AddRow reads dates in the session's format; the converted dates are
// canonical, so that format is set aside for the add.
class CanonicalDates {
public:
    explicit CanonicalDates(SessionRecord& session)
        : session_(session), format_(session.defaultDateFormat) {
        session_.defaultDateFormat = std::string(kCanonicalDateFormat);
    }
    ~CanonicalDates() { session_.defaultDateFormat = std::move(format_); }
    CanonicalDates(const CanonicalDates&) = delete;
    CanonicalDates& operator=(const CanonicalDates&) = delete;

private:
    SessionRecord& session_;
    std::string format_;
};

// A cursor on a definition that cannot be opened by name (the stored one, or
// the new one on its pending file), closed with the object. Reads and
// appends keep its data file open throughout.
class TemporaryCursor {
public:
    explicit TemporaryCursor(SessionRecord& session) : session_(session) {}
    ~TemporaryCursor() {
        if (handle_) CloseOpenTable(handle_);
    }
    TemporaryCursor(const TemporaryCursor&) = delete;
    TemporaryCursor& operator=(const TemporaryCursor&) = delete;

    bool Open(const TableDef& def) {
        handle_ = OpenCursorOnDefinition(session_, def);
        open_ = FindOpenTable(handle_);
        return open_ != nullptr;
    }

    OpenTable& get() const { return *open_; }

private:
    SessionRecord& session_;
    TableHandle handle_ = 0;
    OpenTable* open_ = nullptr;
};

// The column as a values expression names it: plainly, or qualified when the
// name itself holds a "." (which would read as a qualifier).
std::string AssignedName(const ColumnDef& column) {
    return column.name.find('.') == std::string::npos ? column.name : column.QualifiedName();
}

// A new column, the position of the old column with the same Id in the old
// cursor's column map (kNoColumn for a column the old file lacks), and the
// name the values expression gives it.
struct ColumnPair {
    const ColumnDef* column = nullptr;
    std::size_t old = kNoColumn;
    std::string assignedName;
};

std::vector<ColumnPair> PairColumns(const TableDef& stored, const TableDef& table) {
    std::vector<ColumnPair> pairs;
    pairs.reserve(table.columns.size());
    for (const auto& column : table.columns) {
        ColumnPair pair{column.get(), kNoColumn, AssignedName(*column)};
        for (std::size_t i = 0; i < stored.columns.size(); ++i)
            if (stored.columns[i]->id == column->id) pair.old = i;
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

void AppendAssignment(std::string& values, std::string_view name, std::string_view quoted) {
    if (!values.empty()) values += ", ";
    values += name;
    values += " = ";
    values += quoted;
}

void AppendAssignment(std::string& values, const ColumnDef& column, const std::string& quoted) {
    AppendAssignment(values, AssignedName(column), quoted);
}

// AddRow needs one assignment at least. A row that gives none (every old
// value blank, or no column kept) names one column with what AddRow would
// give it anyway: a Character column its default (blank when the default does
// not fit), else a Numeric or Date column whose default leaves it blank, else
// a Date or Numeric column its default.
void AppendFillerAssignment(std::string& values, const TableDef& table) {
    auto fits = [](const ColumnDef& c) {
        return c.defaultText.size() <= static_cast<std::size_t>(c.Width());
    };
    auto quoted = [](const std::string& text) {
        std::string q;
        return QuoteValue(text, q) ? q : std::string("^^");
    };
    auto first = [&](auto accept) -> const ColumnDef* {
        for (const auto& c : table.columns)
            if (accept(*c)) return c.get();
        return nullptr;
    };
    if (const ColumnDef* c = first([](const ColumnDef& c) { return c.type == ColumnType::Character; }))
        return AppendAssignment(values, *c, fits(*c) ? quoted(c->defaultText) : "^^");
    if (const ColumnDef* c = first([&](const ColumnDef& c) {
            return c.type != ColumnType::AutoKey && (c.defaultText.empty() || !fits(c));
        }))
        return AppendAssignment(values, *c, "^^");
    if (const ColumnDef* c = first([](const ColumnDef& c) { return c.type != ColumnType::AutoKey; }))
        return AppendAssignment(values, *c, quoted(c->defaultText));
    if (!table.columns.empty()) AppendAssignment(values, *table.columns.front(), "^^");
}

// Step 3 for the old cursor's current row: the values expression of the new
// row. The buffers are the caller's, kept from row to row.
struct RowValues {
    std::string values;
    std::string converted;
    std::string quoted;
};

bool BuildValues(SessionRecord& session, const OpenTable& from, const TableDef& stored,
                 const TableDef& table, const std::vector<ColumnPair>& pairs, RowValues& row) {
    row.values.clear();
    for (const ColumnPair& pair : pairs) {
        if (pair.old == kNoColumn) continue;
        const ColumnDef& oldColumn = *stored.columns[pair.old];
        const std::string_view value = text::TrimRight(from.ColumnView(pair.old));
        if (value.empty()) continue;
        std::string_view converted = value;
        if (!ConversionKeepsValue(oldColumn, *pair.column, value)) {
            if (!ConvertValue(session, oldColumn, *pair.column, value, table, row.converted))
                return false;
            converted = row.converted;
        }
        // A caret cannot be quoted: the value would end early and the rest
        // would be read as more of the expression.
        if (!QuoteValue(converted, row.quoted)) {
            AppendError(session, "Data \"" + std::string(converted) + "\" in column \"" +
                                     pair.column->name +
                                     "\" holds the character \"^\" and cannot be copied.");
            return false;
        }
        AppendAssignment(row.values, pair.assignedName, row.quoted);
    }
    if (row.values.empty()) AppendFillerAssignment(row.values, table);
    return true;
}

void SendProgress(const SessionRecord& session) {
    if (session.notifyWindow) SendMessage(session.notifyWindow, DBN_PROGRESS, 0, -1);
}

// Steps 2 to 4.
bool CopyLiveRows(SessionRecord& session, const TableDef& stored, TableDef& table) {
    TemporaryCursor from(session);
    TemporaryCursor to(session);
    if (!from.Open(stored) || !to.Open(table)) return false;
    const std::vector<ColumnPair> pairs = PairColumns(stored, table);
    TableObject& rows = *from.get().object;
    // The new rows reach the pending file once, before the cursors close
    // (a failure ends the scope, and its writes, before the open erases the
    // file).
    WriteBehind heldWrites(session);
    bool found = false;
    if (!rows.FirstRow(session, nullptr, found)) return false;
    RowValues row;
    while (found) {
        SendProgress(session);
        if (!BuildValues(session, from.get(), stored, table, pairs, row)) return false;
        {
            CanonicalDates dates(session);
            if (!AddRow(session, to.get(), row.values, false, false)) return false;
        }
        if (!rows.NextRow(session, nullptr, found)) return false;
    }
    TableHeader header = TableHeader::Decode(table.headerImage);
    header.deletedCount = 0;
    header.EncodeInto(table.headerImage);
    return WriteTableHeader(session, table) && heldWrites.Finish();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A Numeric value exactly as FormatNumber writes it for the column:
// right-aligned in its whole width, an optional minus (never before a zero),
// the whole part without leading zeros ("0" below one), then the point and
// exactly the column's decimals. At most 15 digits: read as a number and
// written again, such a text comes back unchanged.
bool IsFormattedNumber(std::string_view text, const ColumnDef& column) {
    constexpr std::size_t kExactDigits = 15;
    const int16_t width = column.Width();
    const int16_t decimals = column.Decimals();
    if (width <= 0 || width > 255 || decimals < 0 || decimals > 18 ||
        text.size() != static_cast<std::size_t>(width))
        return false;
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    const bool negative = text[i] == '-';
    if (negative) ++i;
    const std::size_t whole = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const std::size_t wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && text[whole] == '0')) return false;
    std::size_t fractionDigits = 0;
    if (decimals > 0) {
        if (i == text.size() || text[i] != '.') return false;
        const std::size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        fractionDigits = i - fraction;
        if (fractionDigits != static_cast<std::size_t>(decimals)) return false;
    }
    if (i != text.size() || wholeDigits + fractionDigits > kExactDigits) return false;
    return !negative || text.find_first_not_of("0.", whole) != std::string_view::npos;
}

}  // namespace

bool ConversionKeepsValue(const ColumnDef& from, const ColumnDef& to, std::string_view value) {
    if (!IsColumnTypeCode(from.TypeCode()) || !IsColumnTypeCode(to.TypeCode()) ||
        from.type != to.type)
        return false;
    switch (from.type) {
    case ColumnType::Character:
        return value.size() <= static_cast<std::size_t>(std::max<int16_t>(to.Width(), 0));
    case ColumnType::Date:
    case ColumnType::AutoKey:
        return true;
    case ColumnType::Numeric:
        return IsFormattedNumber(value, to);
    }
    return false;
}

bool CopyRows(SessionRecord& session, const CatalogRecord& catalog, const TableDef& stored,
              TableDef& table, PendingFileList& pending) {
    bool ok = false;
    try {
        const PendingFile& file =
            pending.Add(table, DataDirectory(catalog, table), DataFilePath(catalog, table));
        const std::string pendingPath = file.temporaryPath;
        PendingFileState state(table);
        // Note 3 of restructure.h: the old counter, no deleted rows.
        TableHeader header;
        header.lastAutoKey = TableHeader::Decode(stored.headerImage).lastAutoKey;
        header.EncodeInto(table.headerImage);
        if (CreateEmptyTableFile(session, table, pendingPath)) {
            state.PointAt(std::string(text::FileNamePart(pendingPath)));
            ok = CopyLiveRows(session, stored, table);
        }
        if (ok) state.KeepHeader();
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        ok = false;
    }
    if (!ok) AppendError(session, FailedText(table));
    return ok;
}

}  // namespace vn::engine
