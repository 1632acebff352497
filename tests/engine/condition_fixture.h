// The fixture of the condition tests: a drink table with one current row and
// a session record to collect messages.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "condition_test_support.h"
#include "engine/core/error_text.h"
#include "engine/query/condition.h"

namespace vn::engine::testing {

struct Outcome {
    bool parsed = false;
    bool evaluated = false;
    bool value = false;
    std::string errors;
};

class ConditionTest : public ::testing::Test {
protected:
    ConditionTest() : table(DrinkColumns()) {
        table.Set("DRINK", "Bloody Mary");
        table.Set("GLASS", "Highball glass");
        table.Set("INGRED", "Vodka, tomato juice, gin");
        table.Set("PRICE", "12.50");
        table.Set("QTY", "3");
        table.Set("BORN", "19600101");
        table.Set("ID", "17");
        table.Set("A", "1");
        table.Set("B", "2");
        table.Set("C", "3");
    }

    // Parses `text` as a RESTRICT condition and evaluates it on the row.
    Outcome Run(const std::string& text) {
        ClearErrors(session);
        Outcome outcome;
        std::string writable = text;
        std::size_t pos = 0;
        Condition condition;
        outcome.parsed = ParseRestrictCondition(session, table, writable, &pos, &condition);
        if (outcome.parsed)
            outcome.evaluated = EvaluateCondition(session, &table, condition, &outcome.value);
        outcome.errors = session.errorText;
        return outcome;
    }

    // The messages of a parse that must fail.
    std::string ParseFailure(const std::string& text) {
        Outcome outcome = Run(text);
        EXPECT_FALSE(outcome.parsed) << text;
        return outcome.errors;
    }

    // A predicate parsed against the table; its messages when it fails.
    std::string PredicateFailure(std::string_view text) {
        ClearErrors(session);
        ConditionItem item;
        EXPECT_FALSE(ParsePredicate(session, &table, text, &item)) << text;
        return session.errorText;
    }

    SessionRecord session;
    FakeTable table;
};

// The syntax-error form, built independently of the engine's own builder.
inline std::string Syntax(std::string_view text, std::size_t position, std::string_view message) {
    return "Syntax error in expression\r\n\r\n\"" + std::string(text) + "\"\r\n\r\nat position " +
           std::to_string(position) + ": " + std::string(message);
}

// The error text of several messages.
inline std::string Messages(std::initializer_list<std::string> messages) {
    std::string text;
    for (const std::string& message : messages) {
        if (!text.empty()) text += "\r\n-----------------------------------------------\r\n";
        text += message;
    }
    return text;
}

}  // namespace vn::engine::testing
