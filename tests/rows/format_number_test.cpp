// FormatNumber writes numbers by integer arithmetic; these tests hold it to
// the formatted print ("%.*f" of the value nudged one step away from zero)
// that defines the stored form of a number.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/values_expression.h"

namespace vn::engine {
namespace {

// The stored form as the formatted print gives it.
std::string PrintedNumber(double value, int width, int decimals) {
    // Out-of-range requests are clamped instead of refused, to 0 to 60 decimals and a width of 0
    // to 255, so width -3 counts as 0.
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    if (width < 0) width = 0;
    if (width > 255) width = 255;
    // The nudge decides ties away from zero: 0.125 is an exact tie at two decimals, and one step
    // up makes it print 0.13. It also lifts 1.005, whose double lies just below the typed text, to
    // 1.01. Zero is left as it is.
    double nudged = value;
    if (value > 0) nudged = std::nextafter(value, HUGE_VAL);
    else if (value < 0) nudged = std::nextafter(value, -HUGE_VAL);
    // The longest finite double has 309 digits before the point; with a sign, the point and 60
    // decimals that is 371 characters, so 400 is enough.
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, nudged);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::string();
    std::string digits(buffer, static_cast<std::size_t>(n));
    // A negative value that rounds to nothing loses its sign: -0.001 prints as "-0.00" and becomes
    // "0.00". This comes before the padding, so that the freed place is filled with a blank.
    if (!digits.empty() && digits[0] == '-' &&
        digits.find_first_not_of("-0.") == std::string::npos)
        digits.erase(0, 1);
    // Width is a minimum: shorter texts are right-aligned, longer ones stay whole.
    if (digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    return digits;
}

struct NumberCase {
    double value;
    int width;
    int decimals;
    const char* expected;
};

TEST(FormatNumberTest, WritesTheStoredForms) {
    // Expected texts are spelled out here, independent of PrintedNumber. 1e18 ends in 128 because
    // neighbouring doubles are 128 apart there and the nudge shows.
    const NumberCase cases[] = {
        {3.5, 8, 2, "    3.50"},      {2.5, 0, 0, "3"},          {-2.5, 0, 0, "-3"},
        {0.125, 0, 2, "0.13"},        {1.005, 0, 2, "1.01"},     {-0.001, 6, 2, "  0.00"},
        {-0.0, 0, 2, "0.00"},         {0.0, 4, 0, "   0"},       {123456.789, 3, 1, "123456.8"},
        {99.995, 8, 2, "  100.00"},   {-7.0, 5, 0, "   -7"},     {1e18, 0, 0, "1000000000000000128"},
        {0.5, 0, 0, "1"},             {1e-30, 0, 3, "0.000"},    {42.0, -3, -1, "42"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.width, c.decimals), c.expected)
            << c.value << " width " << c.width << " decimals " << c.decimals;
}

TEST(FormatNumberTest, AgreesWithThePrintAcrossMagnitudesAndDecimals) {
    std::mt19937_64 random(20240611);
    // Exponents up to 70 take values past 2^64, and 22 places go beyond what 64 bits can hold as a
    // scaled integer.
    std::uniform_int_distribution<int> exponents(-40, 70);
    std::uniform_real_distribution<double> fractions(-1.0, 1.0);
    std::uniform_int_distribution<int> places(0, 22);
    for (int i = 0; i < 200000; ++i) {
        const double value = std::ldexp(fractions(random), exponents(random));
        const int decimals = places(random);
        ASSERT_EQ(FormatNumber(value, 12, decimals), PrintedNumber(value, 12, decimals))
            << value << " decimals " << decimals;
    }
}

TEST(FormatNumberTest, AgreesWithThePrintOnDecimalTextsAndTies) {
    // Numbers as they are typed: cents, halves and the ties between them.
    for (int cents = -30000; cents <= 30000; cents += 7)
        for (int decimals : {0, 1, 2, 3}) {
            const double value = cents / 100.0;
            ASSERT_EQ(FormatNumber(value, 8, decimals), PrintedNumber(value, 8, decimals))
                << value << " decimals " << decimals;
            // An odd number of two-thousandths ends in a 5 at the fourth decimal, so it is a tie
            // at three: cents = 5 gives 11 / 2000 = 0.0055.
            const double tie = (2 * cents + 1) / 2000.0;
            ASSERT_EQ(FormatNumber(tie, 0, decimals), PrintedNumber(tie, 0, decimals))
                << tie << " decimals " << decimals;
        }
    // The edges of the integer arithmetic, and the values printed instead.
    const double edges[] = {18446744073709549568.0, 18446744073709551616.0, 1.8e19, 9.2e18,
                            4503599627370496.5,     9007199254740993.0,     1e300,  5e-324,
                            std::nextafter(0.5, 0), 0.49999999999999994,    HUGE_VAL};
    // The double just below 0.5 nudges up to exactly 0.5, while 0.5 itself nudges past it, so the
    // two can round differently at 0 decimals.
    for (double value : edges)
        for (int decimals : {0, 2, 18, 19, 60}) {
            EXPECT_EQ(FormatNumber(value, 0, decimals), PrintedNumber(value, 0, decimals))
                << value << " decimals " << decimals;
            EXPECT_EQ(FormatNumber(-value, 0, decimals), PrintedNumber(-value, 0, decimals))
                << -value << " decimals " << decimals;
        }
}

}  // namespace
}  // namespace vn::engine
