/*
 * Cuts the text after a command into arguments and reads delimiter names. A double quote groups
 * blanks only where an argument begins, and there is no escape for a quote inside quotes.
 * SplitArguments copies out every argument, while FirstArgument takes one and leaves the remaining
 * text uncut for commands that need it raw.
 */
#include "tools/vndb/command_args.h"

#include "tools/vndb/text_util.h"

namespace vndb {

bool SplitArguments(std::string_view text, std::vector<std::string>& args, std::string& error) {
    args.clear();
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos >= text.size()) return true;
        // Only a leading quote counts: a"b c" gives the two arguments a"b and c", while "" gives
        // one empty argument.
        if (text[pos] == '"') {
            std::size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos) {
                // Columns are reported from 1, hence the + 1. Arguments found before the open
                // quote stay in args.
                error = "the double quote at column " + std::to_string(pos + 1) + " is not closed";
                return false;
            }
            args.emplace_back(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
        } else {
            std::size_t start = pos;
            while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
            args.emplace_back(text.substr(start, pos - start));
        }
    }
}

bool FirstArgument(std::string_view text, std::string& first, std::string_view& rest,
                   std::string& error) {
    text = Trim(text);
    if (text.empty()) {
        error = "empty";
        return false;
    }
    std::size_t end = 0;
    if (text.front() == '"') {
        std::size_t close = text.find('"', 1);
        if (close == std::string_view::npos) {
            error = "the double quote is not closed";
            return false;
        }
        // For "my file" x the closing quote is at 8, so first gets the 7 characters from 1 and the
        // rest begins at 9.
        first = text.substr(1, close - 1);
        end = close + 1;
    } else {
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        first = text.substr(0, end);
    }
    // rest is a view that owns no characters, so the text passed in must outlive it.
    rest = Trim(text.substr(end));
    return true;
}

std::string Unquoted(std::string_view text) {
    text = Trim(text);
    // The size test keeps a lone double quote from counting as both its opening and its closing
    // one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

bool ParseDelimiter(const std::string& text, int16_t& delimiter) {
    if (EqualsIgnoringCase(text, "tab"))
        delimiter = '\t';
    else if (EqualsIgnoringCase(text, "space"))
        delimiter = ' ';
    else if (EqualsIgnoringCase(text, "comma"))
        delimiter = ',';
    else if (text.size() == 1)
        delimiter = static_cast<unsigned char>(text[0]);
    else
        return false;
    return true;
}

}  // namespace vndb
