// CheckDateText on a date text and a format, split at the first NUL byte
// (no NUL: all of it is the text and the format is empty). A date accepted
// must read as a real canonical date; a refused one must say why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string_view text = input.substr(0, split);
    std::string_view format =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    std::string message = "unset";
    bool valid = vn::date::CheckDateText(text, format, 10, &message);
    if (valid != message.empty() || message.size() > 255) __builtin_trap();

    std::string parseMessage;
    std::string canonical = vn::date::ParseDate(text, format, 10, &parseMessage);
    if (canonical.size() > 255 || parseMessage.size() > 255) __builtin_trap();
    if (canonical.empty() == parseMessage.empty()) __builtin_trap();
    if (valid && !vn::date::CheckCanonicalDate(canonical, nullptr)) __builtin_trap();
    return 0;
}
