// GETLIB1STRING: the library's numbered texts as length-prefixed texts.
#include <vn/vnlibry1.h>

#include <algorithm>
#include <cstring>

#include "common/lib1_strings.h"

// Looks the text up by number and copies it out; a null result makes the call a no-op.
extern "C" VNLIBRY1_API void GETLIB1STRING(uint8_t* result, int16_t number) {
    if (!result) return;
    const std::string& text = vn::Lib1String(number);
    // The length must fit one byte: 300 characters are cut to 255.
    size_t n = std::min<size_t>(text.size(), 255);
    result[0] = static_cast<uint8_t>(n);
    // No NUL follows the characters.
    std::memcpy(result + 1, text.data(), n);
}
