// ValidateDateFormat on arbitrary bytes: never crashes, a valid format has
// the empty message, an invalid one a message of at most 255 characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view format(reinterpret_cast<const char*>(data), size);
    std::string message = "unset";
    bool valid = vn::date::ValidateDateFormat(format, &message);
    if (valid != message.empty() || message.size() > 255) __builtin_trap();
    vn::date::ValidateDateFormat(format, nullptr);
    return 0;
}
