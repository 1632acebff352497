// WIN.INI reader and writer on arbitrary bytes: the input becomes the file,
// then keys are read, listed and one entry is written and read back.
#include <win/kernel.h>
#include <win/platform.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const std::string& IniPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/vn_fuzz_win_ini_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/WIN.INI";
    }();
    return path;
}

// The text up to the first NUL, as a C caller would see it.
std::string AsCString(std::string text) {
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A section name the input itself holds: the text of its first "[...]".
std::string FirstSection(const std::string& text) {
    const size_t open = text.find('[');
    if (open == std::string::npos) return "windows";
    const size_t close = text.find_first_of("]\n", open + 1);
    if (close == std::string::npos || text[close] != ']') return "windows";
    return AsCString(text.substr(open + 1, close - open - 1));
}

// A key the input holds: the text before the first "=", from the start of
// its line.
std::string FirstKey(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return "device";
    size_t start = eq == 0 ? std::string::npos : text.rfind('\n', eq - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return AsCString(text.substr(start, eq - start));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = IniPath();
    PlatformSetWinIniPath(path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string section = FirstSection(text);
    const std::string key = FirstKey(text);

    char buffer[300];
    GetProfileString("windows", "device", "", buffer, sizeof buffer);
    GetProfileString(section.c_str(), key.c_str(), nullptr, buffer, sizeof buffer);
    GetProfileString(section.c_str(), nullptr, "", buffer, sizeof buffer);
    GetProfileString(section.c_str(), nullptr, "", buffer, 7);
    GetProfileInt(section.c_str(), key.c_str(), -1);
    GetPrivateProfileString(section.c_str(), key.c_str(), "d", buffer, 2, path.c_str());

    if (WriteProfileString(section.c_str(), "fuzz", "1")) {
        // What was written must read back.
        GetProfileString(section.c_str(), "fuzz", "", buffer, sizeof buffer);
        if (std::strcmp(buffer, "1") != 0) __builtin_trap();
    }
    WriteProfileString(section.c_str(), key.c_str(), nullptr);
    return 0;
}
