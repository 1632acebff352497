// AddRow: a new row from a values expression in add form.
//
//   1. refusals: derived and dBASE tables, an empty expression;
//   2. parse; blank row;
//   3. each value converted by its column's kind and laid into its field;
//   4. AutoKey columns numbered from the header counter (unless a value was
//      given, which only restructuring may do);
//   5. defaults for the columns not named;
//   6. with checks: primary key given, not blank and unique; each foreign
//      key without "nulls allowed" given and present in its table;
//   7. append; 8. keys of every index; 9. the header with the new counter.
// Every check comes before the first write, so a refused row leaves nothing
// behind even inside a caller's transaction.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/dbase_format.h"
#include "engine/core/deferred_keys.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/integrity.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/core/values_expression.h"

namespace vn::engine {

namespace {

using text::Quoted;

// Whether the format is the stored layout itself, "YYYYMMDD" in any case.
bool IsCanonicalFormat(std::string_view format) {
    constexpr std::string_view kCanonical = "YYYYMMDD";
    if (format.size() != kCanonical.size()) return false;
    if (format == kCanonical) return true;  // as the catalogs mostly spell it
    for (std::size_t i = 0; i < format.size(); ++i)
        if (text::UpperChar(format[i]) != kCanonical[i]) return false;
    return true;
}

// A date value read in the session's format and checked as a date: its
// CanonicalDate, or false with the message. Eight digits in the stored
// layout read as themselves, which is what parsing them would give.
bool CanonicalDateText(SessionRecord& session, std::string_view value, std::string& canonical,
                       std::string& message) {
    message.clear();
    if (value.size() == 8 && IsCanonicalFormat(session.defaultDateFormat) &&
        std::all_of(value.begin(), value.end(), text::IsAsciiDigit)) {
        canonical.assign(value);
        // The checker runs only for the message of a date it refuses.
        if (IsValidDigitDate(value) || date::CheckCanonicalDate(canonical, &message)) return true;
        canonical.clear();
        return false;
    }
    canonical.clear();
    if (date::CheckDateText(value, session.defaultDateFormat, session.centuryPivot, &message))
        canonical = date::ParseDate(value, session.defaultDateFormat, session.centuryPivot,
                                    &message);
    return message.empty() && !canonical.empty();
}

// The stored form of one add value; false after the messages.
bool ConvertAddValue(SessionRecord& session, const ColumnDef& column, std::string_view value,
                     bool checks, bool& autoKeyGiven, std::string& stored) {
    switch (column.type) {
    case ColumnType::Numeric:
        if (!NumericStoredForm(value, column, stored)) {
            AppendError(session, "Numeric conversion error of data: \r     " + std::string(value));
            AppendError(session, "Error formatting the data in column " + Quoted(column.name) + ".");
            return false;
        }
        return true;
    case ColumnType::Date: {
        stored.clear();
        if (text::TrimWhite(value).empty()) return true;
        std::string message;
        if (!CanonicalDateText(session, value, stored, message)) {
            AppendError(session, "Error formatting the date in column " + Quoted(column.name) +
                                     " - " + message);
            return false;
        }
        return true;
    }
    case ColumnType::AutoKey: {
        if (checks) {
            AppendError(session, "Column " + Quoted(column.name) +
                                     " is an auto key column and will derive its value "
                                     "automatically.");
            return false;
        }
        autoKeyGiven = true;
        // A number keeps the right-aligned form the engine gives AutoKeys.
        int32_t number = 0;
        if (!text::TrimWhite(value).empty() && text::TextToInteger(value, &number))
            stored = text::IntegerToText(number, column.Width());
        else
            stored.assign(value);
        return true;
    }
    case ColumnType::Character:
        break;
    }
    stored.assign(value);
    return true;
}

bool Named(const std::vector<bool>& named, const OpenTable& table, const ColumnDef* column) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].column == column) return named[i] || column->type == ColumnType::AutoKey;
    return false;
}

// Step 6; false after the messages (without the closing line of the add).
bool CheckNewRow(SessionRecord& session, OpenTable& table, const TableDef& def,
                 const BaseTableObject& row, const std::vector<bool>& named, std::string& key,
                 const DeferredKeys* deferred) {
    if (def.primaryKeyIndex) {
        for (const ColumnDef* column : def.primaryKey)
            if (!Named(named, table, column)) {
                AppendError(session, "One of the Primary Key columns has not been specified.");
                return false;
            }
        bool fits = true;
        KeyPrefixInto(row, def.primaryKey, nullptr, fits, key);
        if (key.find_first_not_of(' ') == std::string::npos) {
            AppendError(session, "The Primary Key of a row must not be blank.");
            return false;
        }
        IndexAccess access;
        if (!AccessIndex(session, def, *def.primaryKeyIndex, &table, access)) return false;
        // While keys are held back the tree stays empty: the run's own keys
        // are all there is to look at.
        bool found = false;
        if (deferred)
            found = deferred->HasPrimaryKey(key);
        else if (!HasKeyWithPrefix(session, access, key, found))
            return false;
        if (found) {
            AppendError(session, "Primary Key value " + Quoted(KeyForMessage(key)) +
                                     " is not unique.");
            return false;
        }
    }
    for (const auto& fk : def.foreignKeys) {
        if (fk->options & kFkNullsAllowed) continue;
        for (const ColumnDef* column : fk->columns)
            if (!Named(named, table, column)) {
                AppendError(session, "A Foreign Key which has been defined as \"nulls not "
                                     "allowed\" has a blank column.");
                return false;
            }
        bool exists = false;
        std::string& foreignKey = key;  // the primary key's text is done with
        if (!ForeignKeyExists(session, def, row, *fk, exists, foreignKey)) return false;
        if (!exists) {
            AppendError(session, "The Foreign Key value " + Quoted(KeyForMessage(foreignKey)) +
                                     " does not exist in the referenced table " +
                                     Quoted(fk->referencedTable) + ".");
            return false;
        }
    }
    return true;
}

// Puts the cursor back on the row it was on before a failed add (or on no
// row), with that row's stored values in the buffer.
void RestoreCursor(SessionRecord& session, BaseTableObject& base, RowRef before,
                   const std::vector<uint8_t>& buffer) {
    if (base.CurrentRow() != before) {
        RowRead read;
        if (before > 0) {
            base.ReadRow(session, before, read);
        } else {
            bool found = false;
            base.NextRow(session, nullptr, found);  // runs off the end: no current row
        }
    }
    if (base.Buffer().size() == buffer.size()) base.Buffer() = buffer;
}

}  // namespace

namespace {

// What AddRowWith works in, kept from one add to the next.
struct AddScratch {
    SetPairList pairs;
    AddWork work;
};

// Steps 2 (after the parse) to 9.
bool AddRowPairs(SessionRecord& session, OpenTable& table, TableDef& def, BaseTableObject& base,
                 const SetPairList& pairs, bool checks, bool indexes, WriteState& state,
                 AddWork& work, DeferredKeys* deferred = nullptr) {
    const RowRef rowBefore = base.CurrentRow();
    std::vector<uint8_t>& bufferBefore = work.bufferBefore;
    bufferBefore.assign(base.Buffer().begin(), base.Buffer().end());
    bool appended = false;
    auto fail = [&] {
        if (appended || base.Buffer() != bufferBefore)
            RestoreCursor(session, base, rowBefore, bufferBefore);
        return false;
    };

    base.BlankBuffer();
    std::vector<uint8_t>& row = base.Buffer();
    std::vector<bool>& named = work.named;
    named.assign(table.columns.size(), false);
    bool autoKeyGiven = false;
    std::string& stored = work.stored;
    for (const SetPair& pair : pairs) {
        const ColumnDef& column = *pair.column;
        const bool storedForm = pair.kind == SetPair::Kind::Stored;
        const std::string_view value = storedForm ? std::string_view(pair.text) : pair.literal;
        std::string_view field = value;
        // Character values and stored forms other than numbers go in as
        // they are.
        if (!(column.type == ColumnType::Character ||
              (storedForm && column.type != ColumnType::Numeric &&
               column.type != ColumnType::AutoKey))) {
            if (!ConvertAddValue(session, column, value, checks, autoKeyGiven, stored))
                return fail();
            field = stored;
        }
        if (!PutField(row, table.columns[pair.position].offset, column, field)) {
            AppendError(session, TooWideMessage(column));
            return fail();
        }
        named[pair.position] = true;
    }

    TableHeader header = TableHeader::Decode(def.headerImage);
    bool generated = false;
    if (!autoKeyGiven) {
        for (const ColumnMapEntry& entry : table.columns) {
            if (entry.column->type != ColumnType::AutoKey) continue;
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof digits,
                                               static_cast<uint64_t>(header.lastAutoKey) + 1);
            const std::string_view number(digits, static_cast<std::size_t>(written.ptr - digits));
            if (header.lastAutoKey == UINT32_MAX ||
                number.size() > static_cast<std::size_t>(entry.column->Width())) {
                AppendError(session, TooWideMessage(*entry.column));
                return fail();
            }
            ++header.lastAutoKey;
            stored.assign(static_cast<std::size_t>(entry.column->Width()) - number.size(), ' ');
            stored.append(number);
            PutField(row, entry.offset, *entry.column, stored);
            generated = true;
        }
    }

    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnMapEntry& entry = table.columns[i];
        const std::string& text = entry.column->defaultText;
        if (named[i] || text.empty() || entry.column->type == ColumnType::AutoKey) continue;
        if (text.size() <= static_cast<std::size_t>(entry.column->Width()))
            std::memcpy(row.data() + entry.offset, text.data(), text.size());
    }

    KeepFilesOpen(table);
    if (checks && !CheckNewRow(session, table, def, base, named, work.key, deferred)) {
        AppendError(session, "Adding this row to " + Quoted(def.name) +
                                 " would violate database integrity restrictions.");
        return fail();
    }

    if (!base.AppendRow(session)) return fail();
    appended = true;
    if (indexes && deferred) {
        if (!deferred->Add(session, def, base)) return fail();
    } else if (indexes)
        for (const auto& index : def.indexes) {
            // The primary key's check searched its index for this key, and
            // only the data file and other indexes have been written since.
            const bool checked = checks && index.get() == def.primaryKeyIndex;
            if (!(checked ? AddKeysAfterCheck(session, table, *index, &def)
                          : AddKeys(session, table, *index, &def)))
                return fail();
        }
    if (generated) {
        state.NoteHeader(def);
        header.EncodeInto(def.headerImage);
        if (!WriteHeaderThrough(session, table, def)) return fail();
    }
    return true;
}

// Step 1 for both forms of input: the table and its base-table object.
bool AddTarget(SessionRecord& session, OpenTable& table, TableDef*& def, BaseTableObject*& base) {
    def = FindTableDef(table.tableDef);
    base = nullptr;
    if (!def || !table.object) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    if (def->IsDerived()) {
        AppendError(session, "Adding rows to derived tables is not allowed.");
        return false;
    }
    return true;
}

bool AddSource(SessionRecord& session, OpenTable& table, TableDef& def, BaseTableObject*& base) {
    if (def.formatObject) return def.formatObject->Unsupported(session);
    base = table.LeftmostBase();
    if (!base) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    return true;
}

}  // namespace

bool AddRowWith(SessionRecord& session, OpenTable& table, std::string_view values, bool checks,
                bool indexes, WriteState& state) {
    TableDef* def = nullptr;
    BaseTableObject* base = nullptr;
    if (!AddTarget(session, table, def, base)) return false;
    if (text::TrimWhite(values).empty()) {
        AppendError(session, "A values expression must be specified when adding a row to a table.");
        return false;
    }
    if (!AddSource(session, table, *def, base)) return false;
    // The lists of the last add are taken over with their storage, so that a
    // run of adds allocates nothing for them (an add made while this one
    // runs starts from empty lists).
    thread_local AddScratch kept;
    AddScratch scratch = std::move(kept);
    const bool ok =
        ParseValuesExpression(session, table, def->name, values, ValuesForm::Add, scratch.pairs) &&
        AddRowPairs(session, table, *def, *base, scratch.pairs, checks, indexes, state, scratch.work);
    kept = std::move(scratch);
    return ok;
}

bool AddRowStored(SessionRecord& session, OpenTable& table, const std::vector<StoredValue>& values,
                  bool checks, bool indexes) {
    TableDef* def = nullptr;
    BaseTableObject* base = nullptr;
    if (!AddTarget(session, table, def, base) || !AddSource(session, table, *def, base))
        return false;
    SetPairList pairs;
    pairs.reserve(values.size());
    for (const StoredValue& value : values) {
        SetPair pair;
        pair.kind = SetPair::Kind::Stored;
        pair.column = value.column;
        pair.text = value.text;
        bool mapped = false;
        for (std::size_t i = 0; i < table.columns.size() && !mapped; ++i)
            if (table.columns[i].column == value.column) {
                pair.position = i;
                mapped = true;
            }
        if (!mapped) {
            AppendError(session, kMissingColumnText);
            return false;
        }
        pairs.push_back(std::move(pair));
    }
    WriteState state;
    AddWork work;
    if (AddRowPairs(session, table, *def, *base, pairs, checks, indexes, state, work)) return true;
    state.Undo(session);
    return false;
}

RowAdder::RowAdder(OpenTable& table) : table_(table) {}

RowAdder::~RowAdder() {
    if (SessionRecord* session = deferred_.Session()) Finish(*session);
}

bool RowAdder::Add(SessionRecord& session, const std::vector<Literal>& literals) {
    // AddRowWith's steps, with the pairs its parse would have made.
    WriteState& state = state_;
    state.Reset();
    TableDef* def = nullptr;
    BaseTableObject* base = nullptr;
    bool ok = AddTarget(session, table_, def, base);
    if (ok && literals.empty()) {
        AppendError(session, "A values expression must be specified when adding a row to a table.");
        ok = false;
    }
    ok = ok && AddSource(session, table_, *def, base);
    if (ok) {
        pairs_.resize(literals.size());
        for (std::size_t i = 0; i < literals.size(); ++i) {
            if (literals[i].position >= table_.columns.size() ||
                !table_.columns[literals[i].position].column) {
                AppendError(session, kMissingColumnText);
                ok = false;
                break;
            }
            SetPair& pair = pairs_[i];
            pair.kind = SetPair::Kind::Literal;
            pair.position = literals[i].position;
            pair.column = table_.columns[pair.position].column;
            pair.literal = literals[i].text;
        }
        // A run into an empty table holds its keys back until it finishes
        // (or until they take too much memory).
        if (ok && !keysChecked_) {
            keysChecked_ = true;
            deferred_.Start(session, table_, *def);
        }
        if (ok && deferred_.Active() && deferred_.Full()) ok = deferred_.Finish(session, *def);
        ok = ok && AddRowPairs(session, table_, *def, *base, pairs_, true, true, state, work_,
                               deferred_.Active() ? &deferred_ : nullptr);
    }
    if (!ok) state.Undo(session);
    return ok;
}

bool RowAdder::Finish(SessionRecord& session) {
    if (!deferred_.Active()) return true;
    TableDef* def = FindTableDef(table_.tableDef);
    if (!def) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    return deferred_.Finish(session, *def);
}

bool AddRow(SessionRecord& session, OpenTable& table, std::string_view values, bool checks,
            bool indexes) {
    WriteState state;
    if (AddRowWith(session, table, values, checks, indexes, state)) return true;
    state.Undo(session);
    return false;
}

}  // namespace vn::engine
