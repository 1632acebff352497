// The help file reader and viewer on arbitrary bytes: the input is read as
// help text, then written to a file that WinHelp opens, shows as contents
// and as a topic, lays out and closes.
#include <win/windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& HelpPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/vn_fuzz_help_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/FUZZ.HLP";
    }();
    return path;
}

int Silent(HWND, const char*, const char*, UINT) { return IDOK; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlatformSetMessageBoxResponder(Silent);
    const char* text = reinterpret_cast<const char*>(data);
    int32_t topics = PlatformCheckHelpText(text, static_cast<DWORD>(size));
    if (topics == 0 || topics > 4096) std::abort();

    FILE* f = std::fopen(HelpPath().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    BOOL opened = WinHelp(0, HelpPath().c_str(), HELP_INDEX, 0);
    if (opened != (topics > 0 ? TRUE : FALSE)) std::abort();
    if (opened) {
        // A topic number taken from the input, and a keyword.
        LPARAM id = size >= 2 ? (data[0] | (data[1] << 8)) % 64 : 0;
        WinHelp(0, HelpPath().c_str(), HELP_CONTEXT, id);
        std::string keyword(text, size < 8 ? size : 8);
        WinHelp(0, HelpPath().c_str(), HELP_PARTIALKEY, reinterpret_cast<LPARAM>(keyword.c_str()));
        char shown[512];
        PlatformHelpViewerText(shown, sizeof shown);
        PlatformPumpMessages();
    }
    WinHelp(0, HelpPath().c_str(), HELP_QUIT, 0);
    PlatformPumpMessages();
    return 0;
}
