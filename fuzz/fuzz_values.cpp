// Values expressions from arbitrary text: ParseValuesExpression in both
// forms against a small cursor (with two columns of the same name, so that
// the ambiguity rule is reached), then every literal through the stored-form
// helpers and ConvertValue between all column kinds. Nothing may crash or
// read outside the text; every failure must leave a message.
//
// Input: byte 0 chooses the form (bit 0: update), the session's date format
// (bit 1) and the conversion policies (bits 2-7); the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/values_expression.h"

using namespace vn::engine;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Columns {
    std::vector<std::unique_ptr<ColumnDef>> defs;

    Columns() {
        Add(ColumnType::Character, "NAME", 10, 0, "none");
        Add(ColumnType::Numeric, "PRICE", 6, 2, "0");
        Add(ColumnType::Date, "MADE", 8, 0, "19900101");
        Add(ColumnType::AutoKey, "NUM", 5, 0, "");
        Add(ColumnType::Character, "NAME", 3, 0, "");
    }
    void Add(ColumnType type, const char* name, int16_t width, int16_t decimals, const char* text) {
        auto column = std::make_unique<ColumnDef>(0, type, name, static_cast<int32_t>(defs.size() + 1));
        column->width = width;
        column->decimals = decimals;
        column->defaultText = text;
        defs.push_back(std::move(column));
    }
};

// A cursor with a column map and column references but no row source: the
// parser needs nothing more, and the evaluators read every column as empty.
void Prepare(OpenTable& table, const Columns& columns) {
    int32_t offset = 1;
    for (std::size_t i = 0; i < columns.defs.size(); ++i) {
        ColumnDef& def = *columns.defs[i];
        ColumnMapEntry entry;
        entry.column = &def;
        entry.offset = offset;
        offset += def.Width();
        table.columns.push_back(entry);
        ColumnRef ref;
        ref.kind = def.type;
        ref.name = def.name;
        ref.qualifiedName = (i == 4 ? "OTHER." : "DRINK.") + def.name;
        ref.width = def.Width();
        ref.decimals = def.Decimals();
        ref.owner = &def;
        ref.id = def.id;
        table.columnRefs.push_back(ref);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const Columns columns;
    const uint8_t options = data[0];
    const std::size_t length = size - 1;
    auto exact = std::make_unique<char[]>(length ? length : 1);
    std::copy(data + 1, data + size, exact.get());
    const std::string_view text(exact.get(), length);

    SessionRecord session;
    if (options & 2) session.defaultDateFormat = "DD/MM/YY";
    auto table = std::make_unique<OpenTable>();
    Prepare(*table, columns);

    const ValuesForm form = options & 1 ? ValuesForm::Update : ValuesForm::Add;
    SetPairList pairs;
    if (!ParseValuesExpression(session, *table, "DRINK", text, form, pairs)) {
        Require(!session.errorText.empty());
        return 0;
    }
    Require(!pairs.empty());
    TableDef def;
    def.options.characterOverflows = static_cast<int16_t>((options >> 2) & 3);
    def.options.numericOverflows = static_cast<int16_t>((options >> 4) & 3);
    def.options.conversionErrors = static_cast<int16_t>((options >> 6) & 3);
    std::vector<uint8_t> row(static_cast<std::size_t>(table->columns.back().offset +
                                                      columns.defs.back()->Width()),
                             ' ');
    for (const SetPair& pair : pairs) {
        Require(pair.position < table->columns.size() && pair.column);
        if (form == ValuesForm::Update) {
            Require(pair.kind == SetPair::Kind::Expression && !pair.atoms.empty());
            continue;
        }
        Require(pair.kind == SetPair::Kind::Literal && pair.text.size() <= text.size());
        std::string stored;
        if (NumericStoredForm(pair.text, *pair.column, stored) &&
            PutField(row, table->columns[pair.position].offset, *pair.column, stored))
            Require(stored.size() <= static_cast<std::size_t>(pair.column->Width()));
        for (const auto& from : columns.defs)
            for (const auto& to : columns.defs) {
                ClearErrors(session);
                std::string converted;
                if (!ConvertValue(session, *from, *to, pair.text, def, converted))
                    Require(!session.errorText.empty() && converted.empty());
            }
    }
    return 0;
}
