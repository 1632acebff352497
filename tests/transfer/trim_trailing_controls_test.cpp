// Trailing blanks and control characters leave imported fields, whether
// they come in long runs of blanks or mixed with other codes.
#include <gtest/gtest.h>

#include <string>

#include "engine/transfer/import_values.h"

namespace vn::engine::testing {
namespace {

TEST(TrimTrailingControlsTest, DropsEveryTrailingCodeUpToBlank) {
    const std::string blanks16(16, ' ');
    struct Case {
        std::string text;
        std::string kept;
    };
    const Case cases[] = {
        {"", ""},
        {blanks16 + " ", ""},
        {"Gin" + blanks16, "Gin"},
        {"Gin\t" + blanks16, "Gin"},
        {"Gin" + blanks16 + "\x01" + blanks16, "Gin"},
        {"Gin       x" + std::string(8, ' '), "Gin       x"},
        {"  Rum", "  Rum"},
        {std::string(8, ' ') + "Rum" + std::string(8, ' '), std::string(8, ' ') + "Rum"},
        {"Caf\xC3\xA9" + blanks16, "Caf\xC3\xA9"},
        {"a\x7F" + std::string(7, ' '), "a\x7F"},
        {std::string("x\0", 2) + blanks16, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimTrailingControls(c.text), c.kept);
    }
}

}  // namespace
}  // namespace vn::engine::testing
