// Random conditions over random rows, checked against a small evaluator that
// works on the generated structure instead of the text.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "condition_fixture.h"

namespace vn::engine::testing {
namespace {

// Generates random condition text together with the truth value it must have, so the engine can be
// checked without a second parser. NewRow draws a row, stores it in the table and keeps its own
// copy; Condition then joins predicates and nested conditions, whose helpers return text and work
// out its value from that copy. A row must therefore be drawn before the conditions judged on it.
// The test runs each text against the same table and compares the two answers.
class RandomConditions {
public:
    explicit RandomConditions(uint32_t seed) : random_(seed) {}

    void NewRow(FakeTable& table) {
        for (int k = 0; k < 3; ++k) {
            // The stored text and values_ must hold the same number, since Arithmetic computes
            // from values_ while the engine reads the table. With seven possible values, ties and
            // zero products come up often.
            values_[k] = Pick(-3, 3);
            table.Set(std::string(1, static_cast<char>('A' + k)), std::to_string(values_[k]));
        }
        drink_ = kDrinks[Pick(0, 3)];
        table.Set("DRINK", drink_);
    }

    // A condition's text and its expected value on the current row.
    std::string Condition(bool* expected, int depth = 0) {
        std::string text;
        bool value = true;
        bool orPending = false;
        const int elements = Pick(1, 4);
        for (int e = 0; e < elements; ++e) {
            if (e > 0) {
                orPending = Pick(0, 1) == 1;
                text += orPending ? (Pick(0, 1) ? " .OR. " : " .or. ")
                                  : (Pick(0, 1) ? " .AND. " : " .and. ");
            }
            bool element = false;
            // Depths 0 to 2 may open a parenthesis, so the recursion ends at depth 3.
            if (depth < 3 && Pick(0, 3) == 0)
                text += "(" + Condition(&element, depth + 1) + ")";
            else
                text += Predicate(&element);
            // The connectives have equal rank and apply from left to right: true .OR. false .AND.
            // false gives (true || false) && false = false, where ranking .AND. higher would give
            // true. At the first element value is true and orPending false, so value becomes that
            // element.
            value = orPending ? (value || element) : (value && element);
        }
        *expected = value;
        return text;
    }

private:
    static constexpr const char* kDrinks[] = {"GIN FIZZ", "ALE", "RUM PUNCH", "Gimlet"};

    int Pick(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    // A sum of products of columns and small numbers, some negated.
    std::string Arithmetic(long* value) {
        std::string text;
        long sum = 0;
        const int terms = Pick(1, 3);
        for (int t = 0; t < terms; ++t) {
            bool minus = false;
            if (t > 0) {
                minus = Pick(0, 1) == 1;
                text += minus ? " - " : " + ";
            }
            long product = 1;
            const int factors = Pick(1, 3);
            for (int f = 0; f < factors; ++f) {
                if (f > 0) text += " * ";
                // This sign belongs to the factor, apart from the minus between terms: with a = 3,
                // " - 2 * -a" makes product -6 and so adds 6 to sum.
                const bool negate = Pick(0, 4) == 0;
                if (negate) text += "-";
                long factor;
                if (Pick(0, 1)) {
                    const int column = Pick(0, 2);
                    text += static_cast<char>('a' + column);
                    factor = values_[column];
                } else {
                    factor = Pick(0, 9);
                    text += std::to_string(factor);
                }
                product *= negate ? -factor : factor;
            }
            sum += minus ? -product : product;
        }
        *value = sum;
        return text;
    }

    std::string Predicate(bool* value) {
        static const char* kOperators[] = {"=", "<>", "<", "<=", ">", ">="};
        const std::string op = kOperators[Pick(0, 5)];
        auto compare = [&op](auto a, auto b) {
            if (op == "=") return a == b;
            if (op == "<>") return a != b;
            if (op == "<") return a < b;
            if (op == "<=") return a <= b;
            if (op == ">") return a > b;
            return a >= b;
        };
        switch (Pick(0, 2)) {
            case 0: {
                long left = 0, right = 0;
                std::string text = Arithmetic(&left) + " " + op + " ";
                // The right side is built in its own statement because the operands of + may be
                // evaluated in either order, which would leave the order of the random draws open.
                text += Arithmetic(&right);
                *value = compare(left, right);
                return text;
            }
            case 1: {
                // Both sides are compared in upper case, as the language ignores case: Gimlet
                // sorts below GIN FIZZ since M < N, but its lower-case i would put it above.
                const std::string other = kDrinks[Pick(0, 3)];
                *value = compare(Upper(drink_), Upper(other));
                return "drink " + op + " ^" + other + "^";
            }
            default: {
                const std::string word = Upper(kDrinks[Pick(0, 3)]).substr(0, 3);
                const std::string subject = Upper(drink_);
                // The first form finds the word anywhere, the second only at the start.
                if (Pick(0, 1)) {
                    *value = subject.find(word) != std::string::npos;
                    return "drink ~ ^*" + word + "*^";
                }
                *value = subject.rfind(word, 0) == 0;
                return "drink ~^" + word + "*^";
            }
        }
    }

    static std::string Upper(std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

    std::mt19937 random_;
    long values_[3] = {0, 0, 0};
    std::string drink_;
};

using RandomConditionTest = ConditionTest;

TEST_F(RandomConditionTest, AgreesWithStructuralEvaluation) {
    RandomConditions generator(77);
    for (int round = 0; round < 3000; ++round) {
        generator.NewRow(table);
        bool expected = false;
        const std::string text = "(" + generator.Condition(&expected) + ")";
        Outcome outcome = Run(text);
        ASSERT_TRUE(outcome.parsed && outcome.evaluated) << text << "\n" << outcome.errors;
        ASSERT_EQ(outcome.value, expected) << text;
    }
}

}  // namespace
}  // namespace vn::engine::testing
