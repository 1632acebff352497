// The value getters of a cursor's current row: DB_GETTEXT, DB_GETTEXT_POS,
// DB_GETDEFAULT_POS, DB_GETTEXTLENGTH(_POS), DB_GETINT, DB_GETREAL,
// DB_GETDATE and DB_GETFORMATTEDDATE.
//
// Each checks the cursor rule first (the cursor must be on a row), then finds
// the column (by name among the visible columns, or by visible column
// number), then reads or converts its stored text. A failure after the
// cursor rule closes with "Error in \"<display name>\"." (the length getters
// close with "DB_GetLength" and "DB_GetLength_Pos").
#include <vn/vnrdbms.h>

#include <string>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/cursor_exports.h"
#include "engine/core/cursor_real48.h"
#include "engine/core/session.h"
#include "engine/query/column_values.h"

namespace vn::engine {

// `before` goes straight in front of "you must move" with nothing added between them, so a caller
// that passes words there also supplies the space that ends them.
std::string NotOnRowMessage(std::string_view displayName, std::string_view before) {
    return "Error in \"" + std::string(displayName) + "\". " + std::string(before) +
           "you must move the table cursor to point to a particular row (e.g. "
           "by calling one of the \"DB_Get...\" routines).";
}

std::string NoSuchColumnMessage(std::string_view name) {
    return "Column \"" + std::string(name) + "\" does not exist in the table.";
}

namespace {

// FormattedDate compares this exactly, case included: a format of "yyyymmdd" does not count as the
// canonical one and goes through FormatDate.
constexpr std::string_view kCanonicalFormat = "YYYYMMDD";

// The column a getter reads: its map position and its ColumnRef.
struct Target {
    // Zero-based index into the open table's columns, hidden ones included; it is not the visible
    // number a caller passes to the _POS exports.
    std::size_t position = 0;
    // Borrowed from the open table. It is null until the finder succeeds, and the reader runs only
    // after that, so readers use it without a test.
    const ColumnRef* ref = nullptr;
};

// Runs a getter: the frame, the cursor rule, the column, then `read`. On a
// failure after the cursor rule the closing line names `closingName`.
template <class Find, class Read>
int16_t RunGetter(UserHandle user, TableHandle table, std::string_view displayName,
                  std::string_view closingName, Find find, Read read) {
    // The lambda holds its surroundings by reference, which works because the getter runs to its
    // end inside this call. `find` and `read` report failure by returning false after adding their
    // own message to the session.
    return RunCursorExport(user, table, displayName,
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               // This return skips the closing line below: off a row, the cursor
                               // rule's own message has to stand alone.
                               if (!CheckOnRow(call, open)) return false;
                               Target target;
                               // The && matters: when the column is not found, `read` is skipped,
                               // so it never runs with a null ref or a position left at 0.
                               bool ok = find(call.session(), open, target) &&
                                         read(call.session(), open, target);
                               if (!ok) {
                                   // Written here because the closing name can differ from the
                                   // display name: DB_GETTEXTLENGTH runs as "DB_GetTextLength" but
                                   // closes with "DB_GetLength". It comes after the finder's or
                                   // reader's message, so the session lists the cause first and
                                   // the getter last.
                                   AppendError(call.session(), ClosingMessage(closingName));
                                   call.CloseSilently();
                               }
                               return ok;
                           });
}

// By name: the lookup's ambiguity message, or "does not exist".
auto ByName(const char* column) {
    // Only the pointer is captured, so the caller's column name has to stay valid until the export
    // returns.
    return [column](SessionRecord& session, OpenTable& open, Target& target) {
        const std::string_view name = TextOf(column);
        // The lookup returns null both for an ambiguous name and for an unknown one, and the
        // message count tells them apart. If it was 2 before and is 3 after, the lookup has
        // explained itself; if it is still 2, "does not exist" is added below.
        const uint16_t before = session.messageCount;
        const ColumnRef* ref = FindCursorColumn(session, open, name);
        if (!ref) {
            if (session.messageCount == before) AppendError(session, NoSuchColumnMessage(name));
            return false;
        }
        target.ref = ref;
        target.position = open.PositionOf(*ref);
        return true;
    };
}

// By visible column number, from 1.
auto ByNumber(int16_t number) {
    return [number](SessionRecord& session, OpenTable& open, Target& target) {
        // The list turns visible numbers into column positions. With visible positions 0, 2 and 3,
        // number 2 reads visible[1] and gives position 2, stepping over the hidden column at 1.
        const std::vector<std::size_t> visible = open.VisibleColumns();
        // Zero needs the first test: it would pass the size test, and number - 1 would then wrap
        // to a huge index. The size test also turns down every number when no column is visible.
        if (number < 1 || static_cast<std::size_t>(number) > visible.size()) {
            AppendError(session, "Column position is out of range.");
            return false;
        }
        target.position = visible[static_cast<std::size_t>(number) - 1];
        target.ref = &open.columnRefs[target.position];
        return true;
    };
}

// The reader for both text getters. The column's text is handed over as stored, trailing blanks
// included. No buffer size travels with the pointer, so providing enough room is up to the caller.
auto TextInto(char* buffer) {
    return [buffer](SessionRecord&, OpenTable& open, const Target& target) {
        CopyOut(buffer, open.ColumnView(target.position));
        return true;
    };
}

// Reports the width from the column's definition, not the length of the current row's text, so the
// answer is the same on every row. A null `length` still runs all the checks and returns their
// result.
auto LengthInto(int16_t* length) {
    return [length](SessionRecord&, OpenTable& open, const Target& target) {
        if (length) *length = open.columns[target.position].column->Width();
        return true;
    };
}

// Shared by DB_GETDATE and DB_GETFORMATTEDDATE: the stored date without its
// trailing blanks, laid out in `format` (the canonical text itself when the
// format is the canonical one and `keepCanonical`).
bool FormattedDate(SessionRecord& session, OpenTable& open, const Target& target,
                   std::string_view format, bool keepCanonical, char* buffer) {
    // A date column holding only blanks becomes an empty text here, which the next test treats as
    // "no date" rather than as a bad one.
    const std::string stored(text::TrimRight(open.ColumnView(target.position)));
    // An empty date succeeds with an empty result whatever the format. With `keepCanonical` and
    // the canonical format, the stored text is copied without going through FormatDate, so
    // "19930327" comes back as it is.
    if (stored.empty() || (keepCanonical && format == kCanonicalFormat)) {
        CopyOut(buffer, text::CutToShortText(stored));
        return true;
    }
    std::string message;
    // Failure shows in `message`, so `laidOut` is used only while `message` is empty. The
    // formatter's own reason is not passed on; the session gets a line naming the stored text and
    // the column instead.
    std::string laidOut = date::FormatDate(stored, format, &message);
    if (!message.empty()) {
        AppendError(session, "Date \"" + stored + "\" in column \"" +
                                 open.columns[target.position].column->name +
                                 "\" could not be formatted to the default date format.");
        return false;
    }
    CopyOut(buffer, text::CutToShortText(laidOut));
    return true;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_GETTEXT(UserHandle user, TableHandle table, const char* column, char* buffer) {
    // Emptied before any check, so a call that fails at the handle, the row or the column leaves
    // an empty string and not the value of an earlier call. The other text and date getters do the
    // same.
    CopyOut(buffer, "");
    return RunGetter(user, table, "DB_GetText", "DB_GetText", ByName(column), TextInto(buffer));
}

int16_t DB_GETTEXT_POS(UserHandle user, TableHandle table, int16_t column, char* buffer) {
    CopyOut(buffer, "");
    return RunGetter(user, table, "DB_GetText_Pos", "DB_GetText_Pos", ByNumber(column),
                     TextInto(buffer));
}

int16_t DB_GETDEFAULT_POS(UserHandle user, TableHandle table, int16_t column, char* buffer) {
    CopyOut(buffer, "");
    return RunGetter(user, table, "DB_GetDefault_Pos", "DB_GetDefault_Pos", ByNumber(column),
                     [buffer](SessionRecord&, OpenTable& open, const Target& target) {
                         // The default belongs to the column's definition and does not depend on
                         // the row, yet the cursor must still be on a row because RunGetter checks
                         // that first.
                         CopyOut(buffer, open.columns[target.position].column->defaultText);
                         return true;
                     });
}

int16_t DB_GETTEXTLENGTH(UserHandle user, TableHandle table, const char* column,
                         int16_t* length) {
    // Set to 0 first, so a failed call reports no length. The pointer may be null when only the
    // result matters.
    if (length) *length = 0;
    return RunGetter(user, table, "DB_GetTextLength", "DB_GetLength", ByName(column),
                     LengthInto(length));
}

// Same arguments and same behaviour as DB_GETTEXTLENGTH, including its names in error messages; a
// change there applies here too.
int16_t DB_GETTEXTLENGTH_C(UserHandle user, TableHandle table, const char* column,
                           int16_t* length) {
    return DB_GETTEXTLENGTH(user, table, column, length);
}

int16_t DB_GETTEXTLENGTH_POS(UserHandle user, TableHandle table, int16_t column,
                             int16_t* length) {
    if (length) *length = 0;
    return RunGetter(user, table, "DB_GetTextLength_Pos", "DB_GetLength_Pos", ByNumber(column),
                     LengthInto(length));
}

int16_t DB_GETTEXTLENGTH_POS_C(UserHandle user, TableHandle table, int16_t column,
                               int16_t* length) {
    return DB_GETTEXTLENGTH_POS(user, table, column, length);
}

int16_t DB_GETINT(UserHandle user, TableHandle table, const char* column, int32_t* value) {
    // Zero is also a valid column value, so a caller tells failure from a stored 0 by the return
    // value and not by `value`.
    if (value) *value = 0;
    return RunGetter(user, table, "DB_GetInt", "DB_GetInt", ByName(column),
                     [value](SessionRecord& session, OpenTable& open, const Target& target) {
                         // The conversion's result becomes the reader's result, so text that is
                         // not an integer ends with the "DB_GetInt" closing line like an unknown
                         // column does.
                         return ColumnTextToInteger(session, *target.ref,
                                                    open.ColumnView(target.position), value);
                     });
}

int16_t DB_GETINT_C(UserHandle user, TableHandle table, const char* column, int32_t* value) {
    return DB_GETINT(user, table, column, value);
}

// The array parameter is really a pointer, so the 6 is written out below: sizeof(real) would give
// the size of a pointer.
int16_t DB_GETREAL(UserHandle user, TableHandle table, const char* column, uint8_t real[6]) {
    if (real) std::memset(real, 0, 6);
    return RunGetter(
        user, table, "DB_GetReal", "DB_GetReal", ByName(column),
        [real](SessionRecord& session, OpenTable& open, const Target& target) {
            const std::string stored = open.ColumnText(target.position);
            double number = 0;
            // The text becomes a double first and the six-byte real second, and either step can
            // fail. A six-byte real reaches only about 1.7e38, so a stored 1e100 fits a double but
            // has no six-byte form.
            if (!ColumnTextToReal(session, *target.ref, stored, &number)) return false;
            Real48 bytes{};
            if (!EncodeReal48(number, bytes)) {
                AppendError(session, "Could not convert \"" + std::string(vn::text::Trim(stored)) +
                                         "\" to a real number.");
                return false;
            }
            // Copied only after both conversions succeed, so the caller sees either the complete
            // number or the six zero bytes set at the start.
            if (real) std::memcpy(real, bytes.data(), bytes.size());
            return true;
        });
}

int16_t DB_GETDATE(UserHandle user, TableHandle table, const char* column, char* buffer) {
    CopyOut(buffer, "");
    return RunGetter(user, table, "DB_GetDate", "DB_GetDate", ByName(column),
                     [buffer](SessionRecord& session, OpenTable& open, const Target& target) {
                         // Passing true lets a session whose default format is "YYYYMMDD" get the
                         // stored text directly. Any other default format goes through FormatDate.
                         return FormattedDate(session, open, target,
                                              session.defaultDateFormat, true, buffer);
                     });
}

int16_t DB_GETFORMATTEDDATE(UserHandle user, TableHandle table, const char* column,
                            const char* format, char* buffer) {
    CopyOut(buffer, "");
    return RunGetter(
        user, table, "DB_GetFormattedDate", "DB_GetFormattedDate", ByName(column),
        [buffer, format](SessionRecord& session, OpenTable& open, const Target& target) {
            // Passing false sends every non-empty date through FormatDate, even for "YYYYMMDD". A
            // stored text that FormatDate rejects therefore fails here, while DB_GETDATE with that
            // default format returns it unchanged.
            return FormattedDate(session, open, target, vn::text::CutToShortText(TextOf(format)),
                                 false, buffer);
        });
}

}  // extern "C"
