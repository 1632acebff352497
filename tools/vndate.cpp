// vndate: checks and converts dates the way the database engine reads them.
//
//   vndate                      interactive: each line "date" or "date | format"
//   vndate DATE [FORMAT]        one date
//
// For each date it prints whether the engine accepts it in the format
// (default "DD/MM/YYYY"), and if so its canonical form, its day number, its
// weekday and a few layouts. Exit status 0 when every date was valid.
#include <vn/vnrdbms.h>
#include <win/windows.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "common/date.h"

namespace {

const char* const kDefaultFormat = "DD/MM/YYYY";
const char* const kLayouts[] = {"Wwww, D~ Mmmm YYYY", "DD-MMM-YY", "YYYY-MM-DD"};

bool Show(UserHandle user, const std::string& text, const std::string& format) {
    char message[256] = "";
    if (!DB_VALIDDATE(user, text.c_str(), format.c_str(), message)) {
        std::printf("%s: %s\n", text.c_str(), message);
        return false;
    }
    std::string ignored;
    std::string canonical = vn::date::ParseDate(text, format, 10, &ignored);
    std::printf("%s = %s, day %d", text.c_str(), canonical.c_str(),
                vn::date::DateToDayNumber(canonical));
    for (const char* layout : kLayouts)
        std::printf(" | %s", vn::date::FormatDate(canonical, layout, &ignored).c_str());
    std::printf("\n");
    return true;
}

std::string Trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Today() {
    std::time_t now = std::time(nullptr);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%d/%m/%Y", std::localtime(&now));
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    UserHandle user = DB_INIT("vndate", 0);
    if (!user) return 1;
    bool allValid = true;
    if (argc > 1) {
        allValid = Show(user, argv[1], argc > 2 ? argv[2] : kDefaultFormat);
    } else {
        std::printf(
            "vndate: type a date, optionally followed by | and its format (default %s); "
            "end with Ctrl+D.\n",
            kDefaultFormat);
        Show(user, Today(), kDefaultFormat);
        std::string line;
        while (std::printf("> "), std::fflush(stdout), std::getline(std::cin, line)) {
            // Dates may hold blanks, so a format is set off by "|".
            std::size_t bar = line.find('|');
            std::string date = Trimmed(line.substr(0, bar));
            std::string format = bar == std::string::npos ? "" : Trimmed(line.substr(bar + 1));
            if (date.empty()) continue;
            allValid = Show(user, date, format.empty() ? kDefaultFormat : format) && allValid;
        }
        std::printf("\n");
    }
    DB_EXIT(user);
    return allValid ? 0 : 1;
}
