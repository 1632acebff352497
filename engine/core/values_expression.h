// Values expressions: the column assignments of a row write,
//   NAME = ^Bloody Mary^, PRICE = 3.5, Drink.MADE = 19930327
// and the rules that turn a value into the stored text of its column.
//
// Grammar (blanks around "=" and after a comma are skipped):
//   list   := pair { "," pair } [ "," ]
//   pair   := column "=" value
//   column := ColumnName | TableName "." ColumnName   (case ignored)
//   value  := "^" text "^" ignored-text | unquoted
// A quoted value runs to the next caret (the languages have no escape), and
// whatever stands between its closing caret and the next comma is ignored.
// An unquoted value runs to the next comma outside ^...^ and loses its
// leading and trailing blanks. In the add form a value is literal text (the
// carets are not part of it); in the update form it is a value expression
// of the condition language (carets included), evaluated on the row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query/condition.h"

namespace vn::engine {

struct SessionRecord;
struct OpenTable;
struct ColumnDef;

enum class ValuesForm { Add, Update };

// One assignment.
struct SetPair {
    enum class Kind {
        Literal,     // add form: `literal` is the value as given
        Expression,  // update form: `atoms` is the parsed value expression
        Stored,      // made by the engine: `text` is the column's stored form
    };

    Kind kind = Kind::Literal;
    std::size_t position = 0;          // the column's place in the cursor's column map
    const ColumnDef* column = nullptr;
    std::string text;
    // A part of the parsed expression text: valid as long as that text is.
    std::string_view literal;
    AtomList atoms;
};

using SetPairList = std::vector<SetPair>;

// Parses a values expression against the cursor's visible columns; the
// update form parses each value with ParseExpression against the cursor, so
// the column atoms point into `table`, and the add form's literals point
// into `text`. Messages:
//   "Error adding row to \"<table>\" - \"=\" expected in set expression."
//   "Column \"<name>\" does not exist in table \"<table>\"."
//   the lookup's ambiguity message,
//   "Closing ^ character expected in set expression.",
//   and those of ParseExpression.
bool ParseValuesExpression(SessionRecord& session, OpenTable& table, std::string_view tableName,
                           std::string_view text, ValuesForm form, SetPairList& pairs);

// Whether the add form "NAME = ^value^", written with the name of the column
// at `position` of the cursor's map, parses to a pair for exactly that
// column: the name holds no blank, control character, "=", ",", "^" or "."
// and resolves to no other visible column. A caller that hands literal
// values by position instead of writing the expression (RowAdder) relies on
// it.
bool NamesItsColumn(const OpenTable& table, std::size_t position);

// ---- Stored forms ---------------------------------------------------------

// A number written with a width and a number of decimals, right-aligned in
// the width (a wider number is written whole; width 0 gives no padding). Ties
// round away from zero; a zero is never written with a minus sign.
std::string FormatNumber(double value, int width, int decimals);

// The number of a Numeric or AutoKey value as its column stores it: the
// value read as a real and written with the column's width and decimals. An
// empty (or blank) value stays empty. False when the value is not a number.
bool NumericStoredForm(std::string_view value, const ColumnDef& column, std::string& stored);

// Whether `digits` is eight ASCII digits "YYYYMMDD" that form a date, as
// date::CheckCanonicalDate would find (a year from 1, a month from 1 to
// 12, a day within its month), without making its message.
bool IsValidDigitDate(std::string_view digits);

// Copies `value` to the start of the column's field in the row buffer and
// blanks the rest of the field. False (nothing written) when the value is
// longer than the column width.
bool PutField(std::vector<uint8_t>& row, int32_t offset, const ColumnDef& column,
              std::string_view value);

// "Data is too wide for column \"<column>\"."
std::string TooWideMessage(const ColumnDef& column);

}  // namespace vn::engine
