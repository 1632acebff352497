// Conditions from arbitrary text: ParseRestrictCondition and, when it
// succeeds, EvaluateCondition on a small table whose row also comes from the
// input; the same text as a stand-alone value expression. Nothing may crash
// or read outside the text, and every failure must leave a message.
//
// Input: row values before the first '\n' (split at '|' into MEMO, A, BORN,
// PRICE), the condition after it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/query/condition.h"
#include "tests/engine/condition_test_support.h"

using namespace vn::engine;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view row;
    if (std::size_t newline = input.find('\n'); newline != std::string_view::npos) {
        row = input.substr(0, newline);
        input.remove_prefix(newline + 1);
    }

    testing::FakeTable table(testing::DrinkColumns());
    const char* columns[] = {"MEMO", "A", "BORN", "PRICE"};
    for (const char* column : columns) {
        const std::size_t bar = row.find('|');
        table.Set(column, row.substr(0, bar));
        row = bar == std::string_view::npos ? std::string_view() : row.substr(bar + 1);
    }

    SessionRecord session;
    if (!input.empty() && input[0] == '#') session.defaultDateFormat = "DD/MM/YYYY";

    std::string text(input);
    std::size_t pos = 0;
    Condition condition;
    if (ParseRestrictCondition(session, table, text, &pos, &condition)) {
        Require(pos <= text.size() && text[pos - 1] == ')');
        Condition copy = CopyCondition(condition);
        FreeCondition(condition);
        bool value = false;
        const std::size_t before = session.errorText.size();
        if (!EvaluateCondition(session, &table, copy, &value))
            Require(session.errorText.size() > before);
    } else {
        Require(!session.errorText.empty());
        Require(condition.empty());
    }

    // The same bytes as a stand-alone expression, from an exact-size buffer
    // so that any read past the end is caught.
    ClearErrors(session);
    auto exact = std::make_unique<char[]>(input.size() + 1);
    std::copy(input.begin(), input.end(), exact.get());
    const std::string_view standAlone(exact.get(), input.size());
    AtomList atoms;
    std::size_t at = 0;
    if (ParseExpression(session, &table, standAlone, &at, &atoms)) {
        Require(at <= standAlone.size());
        double number = 0;
        if (!EvaluateNumeric(session, &table, atoms, &number)) Require(!session.errorText.empty());
        std::string textValue;
        ClearErrors(session);
        if (!EvaluateText(session, &table, atoms, &textValue)) Require(!session.errorText.empty());
    } else {
        Require(!session.errorText.empty() && atoms.empty());
    }
    ConditionItem item;
    ClearErrors(session);
    if (ParsePredicate(session, &table, standAlone, &item)) {
        bool truth = false;
        if (!EvaluatePredicate(session, &table, item, &truth)) Require(!session.errorText.empty());
    } else {
        Require(!session.errorText.empty());
    }
    return 0;
}
