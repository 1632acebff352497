/*
 * Reads the text of a schema line by line into a SchemaScript: a catalog name, then tables with
 * their columns, keys and expressions. ParseLine sorts the lines by their first character: an
 * unindented line names the catalog or starts a table, an indented one adds to the table started
 * last, so the order of lines matters. Indented lines are tried as a keyword with a bracket first
 * and read as a column otherwise. The first error ends the parse: Fail stores the message with the
 * current line number, and its false travels up through the callers. The functions at the end turn
 * foreign key option bits back into words and derive an index base name from a file name.
 */
#include "tools/vndb/schema_script.h"

#include <array>
#include <cctype>

#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

// Where the schema text puts a column's type: three blanks, then the name
// padded with blanks to 41 characters.
constexpr std::size_t kFixedNameStart = 3;
constexpr std::size_t kFixedNameWidth = 41;
// 3 + 41 = 44, counted from zero.
constexpr std::size_t kFixedTypeStart = kFixedNameStart + kFixedNameWidth;

// The words must be in lower case with single blanks, because ParseOptions compares them with a
// phrase normalized that way.
struct OptionWords {
    const char* words;
    int16_t bit;
};

// The first entry of each bit is the one ForeignKeyOptionsText writes.
constexpr std::array<OptionWords, 9> kOptionWords = {{
    {"on update cascade", kFkUpdateCascade},
    {"on update set default", kFkUpdateSetDefault},
    {"on update restricted", kFkUpdateRestricted},
    {"on update restrict", kFkUpdateRestricted},
    {"on delete cascade", kFkDeleteCascade},
    {"on delete set default", kFkDeleteSetDefault},
    {"on delete restricted", kFkDeleteRestricted},
    {"on delete restrict", kFkDeleteRestricted},
    {"nulls allowed", kFkNullsAllowed},
}};

struct TypeWord {
    const char* word;
    ColumnKind kind;
};

// The order matters: ParseColumnType looks up a type's word at the index kind - 1.
constexpr std::array<TypeWord, 4> kTypeWords = {{
    {"Character", ColumnKind::Character},
    {"Numeric", ColumnKind::Numeric},
    {"Date", ColumnKind::Date},
    {"AutoKey", ColumnKind::AutoKey},
}};

// The lower-cased words of a phrase joined by single blanks.
std::string NormalizedPhrase(std::string_view text) {
    std::string out;
    for (std::string_view word : SplitWords(text)) {
        if (!out.empty()) out += ' ';
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char c : word) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Yields the bits only when every phrase between the commas is known, which lets ParseForeignKey
// tell rules from a bracket that is part of a name. A repeated phrase does no harm, as the bits
// are or-ed.
std::optional<int16_t> ParseOptions(std::string_view text) {
    int16_t options = 0;
    std::size_t start = 0;
    // With "<=" an empty text, or the part after a trailing comma, still counts as a phrase. It
    // matches no entry, so the result is nullopt rather than 0.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string phrase = NormalizedPhrase(text.substr(start, comma - start));
        bool known = false;
        for (const OptionWords& entry : kOptionWords) {
            if (phrase == entry.words) {
                options = static_cast<int16_t>(options | entry.bit);
                known = true;
                break;
            }
        }
        if (!known) return std::nullopt;
        start = comma + 1;
    }
    return options;
}

// A key's column list: names separated by "+", joined by " + ".
bool NormalizeKeyColumns(std::string_view text, std::string& out, std::string& error) {
    out.clear();
    std::size_t start = 0;
    // "<=" lets the empty name after a trailing "+" be seen: "a+b" becomes "a + b", but "a +"
    // fails. Blanks inside a name are kept.
    while (start <= text.size()) {
        std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) plus = text.size();
        std::string_view name = Trim(text.substr(start, plus - start));
        if (name.empty()) {
            // Tells a wholly blank list from one with a gap between its names.
            error = text.find_first_not_of(" \t") == std::string_view::npos
                        ? "the column list in brackets is empty"
                        : "a column name is missing in the list \"" + std::string(text) + "\"";
            return false;
        }
        if (!out.empty()) out += " + ";
        out += name;
        start = plus + 1;
    }
    return true;
}

// Matches the words of `keyword` (separated by blanks in it) at the start of
// `text`, followed by optional blanks and "("; the position of the "(".
std::optional<std::size_t> KeywordBeforeBracket(std::string_view text, std::string_view keyword) {
    std::size_t pos = 0;
    for (std::string_view word : SplitWords(keyword)) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        // `pos` does not pass the end of the text, so the subtraction cannot wrap.
        if (text.size() - pos < word.size() ||
            !EqualsIgnoringCase(text.substr(pos, word.size()), word))
            return std::nullopt;
        pos += word.size();
        // Each word must end at a blank or at the bracket. "Indexes (" is therefore not taken for
        // "Index", nor "PrimaryKey (" for "Primary Key".
        if (pos < text.size() && !IsBlank(text[pos]) && text[pos] != '(') return std::nullopt;
    }
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] != '(') return std::nullopt;
    return pos;
}

// Keeps references to the caller's script and error, which must outlive it. The state between
// lines is the line number and the last entry of script_.tables; a construct cannot continue on
// the next line, so its brackets must close where they opened.
class ScriptParser {
public:
    ScriptParser(SchemaScript& script, ScriptError& error) : script_(script), error_(error) {}

    bool Parse(std::string_view text) {
        std::size_t start = 0;
        int number = 0;
        // "<" rather than "<=", so a final newline does not produce one more empty line.
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            // Must happen before ParseLine, whose control character check would refuse the "\r" of
            // a CRLF line end.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Set before the line is parsed, because Fail and the `line` fields of tables, columns
            // and keys take their number from it. Counting starts at 1.
            line_ = ++number;
            if (!ParseLine(line)) return false;
            start = end + 1;
        }
        return true;
    }

private:
    // Returns false so that a caller can record the error and leave in one statement.
    bool Fail(std::string message) {
        error_.line = line_;
        error_.message = std::move(message);
        return false;
    }

    bool ParseLine(std::string_view line) {
        // Runs ahead of the comment test, so comment lines are checked too. The unsigned type
        // keeps bytes of 128 and above from looking like negative control codes.
        for (unsigned char c : line)
            if (c < 32 && c != '\t')
                return Fail("the line holds a control character (code " + std::to_string(c) + ")");
        // The emptiness test also protects the calls of front() here and below. "#" starts a
        // comment only as the very first character; after an indent it is read as part of a member
        // line.
        if (Trim(line).empty() || line.front() == '#') return true;
        if (!IsBlank(line.front())) return ParseTopLine(TrimRight(line));
        if (script_.tables.empty())
            return Fail("an indented line belongs to a table, but no table has started");
        return ParseMemberLine(line);
    }

    bool ParseTopLine(std::string_view line) {
        // Lines of "=" alone and the heading "Tables" are decoration and carry no data.
        if (line.find_first_not_of('=') == std::string_view::npos) return true;
        if (EqualsIgnoringCase(line, "Tables")) return true;
        static constexpr std::string_view kCatalogWords = "Schema For Catalog";
        if (line.size() >= kCatalogWords.size() &&
            EqualsIgnoringCase(line.substr(0, kCatalogWords.size()), kCatalogWords))
            return ParseCatalogLine(line.substr(kCatalogWords.size()));
        return ParseTitleLine(line);
    }

    bool ParseCatalogLine(std::string_view rest) {
        // A repeated catalog line ahead of the tables is accepted and replaces the earlier name.
        if (!script_.tables.empty())
            return Fail("the \"Schema For Catalog\" line must come before the tables");
        rest = Trim(rest);
        std::size_t first = rest.find('"');
        std::size_t last = rest.rfind('"');
        // The name runs from the first to the last double quote, and text outside them is ignored.
        // With a single quote both positions are equal, which leads to the error below. Without
        // quotes the whole rest is the name.
        if (first != std::string_view::npos && last > first)
            rest = rest.substr(first + 1, last - first - 1);
        else if (first != std::string_view::npos)
            return Fail("the catalog name has no closing double quote");
        if (rest.empty()) return Fail("the catalog name is missing");
        script_.catalogName = rest;
        return true;
    }

    bool ParseTitleLine(std::string_view line) {
        static constexpr std::string_view kDerived = "(Derived Table)";
        static constexpr std::string_view kData = "(data in ";
        // Filled locally and added only when the line is complete, so a faulty title leaves no
        // half-read table in the script.
        ScriptTable table;
        table.line = line_;
        if (line.size() >= kDerived.size() &&
            EqualsIgnoringCase(line.substr(line.size() - kDerived.size()), kDerived)) {
            table.derived = true;
            table.name = Trim(line.substr(0, line.size() - kDerived.size()));
        } else {
            // Searching for the last occurrence allows the table name itself to contain the same
            // words.
            std::size_t open = FindLastIgnoringCase(line, kData);
            if (open == std::string_view::npos || line.back() != ')')
                return Fail(
                    "a table starts with a line \"NAME   (data in FILE)\" or "
                    "\"NAME   (Derived Table)\"; this line is neither");
            table.name = Trim(line.substr(0, open));
            // Leaves out the final ")". In "T (data in t.dat)" `open` is 2 and the size 17, so the
            // length is 17 - 1 - 2 - 9 = 5, "t.dat". It cannot wrap: kData ends in a blank, so the
            // ")" must stand behind it.
            std::string_view inner =
                line.substr(open + kData.size(), line.size() - 1 - open - kData.size());
            if (!ParseDataClause(inner, table)) return false;
        }
        if (table.name.empty()) return Fail("the table name is missing before the bracket");
        script_.tables.push_back(std::move(table));
        return true;
    }

    // "FILE [in FORMAT format] [, index base NAME]"
    bool ParseDataClause(std::string_view inner, ScriptTable& table) {
        // For "t.dat in Vorn format, index base TIX" the file name ends at the first blank, the
        // format is what stands between "in" and "format", and the last of the three words after
        // the comma is the index base. Both later parts are optional.
        inner = Trim(inner);
        std::size_t fileEnd = 0;
        while (fileEnd < inner.size() && !IsBlank(inner[fileEnd]) && inner[fileEnd] != ',')
            ++fileEnd;
        table.fileName = inner.substr(0, fileEnd);
        if (table.fileName.empty()) return Fail("the table's data file name is missing");
        std::string_view rest = Trim(inner.substr(fileEnd));
        // The blank after "in" is required, so other text that merely begins with these letters
        // ends up as unexpected text below.
        if (rest.size() >= 3 && EqualsIgnoringCase(rest.substr(0, 2), "in") && IsBlank(rest[2])) {
            rest = Trim(rest.substr(3));
            std::size_t word = FindFormatWord(rest);
            if (word == std::string_view::npos)
                return Fail("\"in ... format\" expected after the data file name");
            // FindFormatWord starts its search at position 1 and `rest` is trimmed, so there is
            // some text here to compare. For dBASE only the first five letters count; a version
            // may follow.
            std::string_view format = Trim(rest.substr(0, word));
            if (EqualsIgnoringCase(format, "Vorn"))
                table.format = kFormatVorn;
            else if (format.size() >= 5 && EqualsIgnoringCase(format.substr(0, 5), "dBASE"))
                table.format = kFormatDbase;
            else
                return Fail("unknown data format \"" + std::string(format) + "\" (Vorn or dBASE)");
            // 6 is the length of "format". What remains must be empty or start with the comma.
            rest = Trim(rest.substr(word + 6));
        }
        if (!rest.empty()) {
            if (rest.front() != ',')
                return Fail("unexpected text \"" + std::string(rest) + "\" in the table's bracket");
            std::vector<std::string_view> words = SplitWords(rest.substr(1));
            if (words.size() != 3 || !EqualsIgnoringCase(words[0], "index") ||
                !EqualsIgnoringCase(words[1], "base"))
                return Fail("\", index base NAME\" expected in the table's bracket");
            table.indexBase = words[2];
        } else {
            // Without an explicit clause the index base comes from the data file's name.
            table.indexBase = DefaultIndexBase(table.fileName);
        }
        return true;
    }

    // The word "format" standing alone in the text (after at least one
    // character), or npos.
    static std::size_t FindFormatWord(std::string_view text) {
        for (std::size_t pos = 1; pos + 6 <= text.size(); ++pos) {
            // A blank must precede the word, and a blank, a comma or the end must follow it, so
            // "formats" or "myformat" is passed over.
            if (!IsBlank(text[pos - 1]) || !EqualsIgnoringCase(text.substr(pos, 6), "format"))
                continue;
            if (pos + 6 == text.size() || IsBlank(text[pos + 6]) || text[pos + 6] == ',')
                return pos;
        }
        return std::string_view::npos;
    }

    bool ParseMemberLine(std::string_view raw) {
        // ParseLine has already refused an indented line ahead of the first table, so back() is
        // valid.
        ScriptTable& table = script_.tables.back();
        std::string_view line = Trim(raw);
        // The keywords count only with a bracket behind them. A column named "Index" followed by
        // its type fails these tests and reaches ParseColumnLine.
        if (auto open = KeywordBeforeBracket(line, "Primary Key"))
            return ParsePrimaryKey(table, line, *open);
        if (auto open = KeywordBeforeBracket(line, "Foreign Key"))
            return ParseForeignKey(table, line, *open);
        if (auto open = KeywordBeforeBracket(line, "Index")) return ParseIndex(table, line, *open);
        if (auto open = KeywordBeforeBracket(line, "Expression"))
            return ParseExpression(table, line, *open);
        // Passes the line with its indent, because the fixed layout counts positions from the
        // start of the line.
        return ParseColumnLine(table, TrimRight(raw));
    }

    // The text between the bracket at `open` and its partner; `after` is
    // set to the position behind the partner.
    bool Bracketed(std::string_view line, std::size_t open, std::string_view& inside,
                   std::size_t& after) {
        // `inside` is a view into the line, without the two brackets; it is valid only as long as
        // the script text is.
        std::size_t close = MatchingBracket(line, open);
        if (close == std::string_view::npos)
            return Fail("the bracket opened at column " + std::to_string(open + 1) +
                        " is not closed");
        inside = line.substr(open + 1, close - open - 1);
        after = close + 1;
        return true;
    }

    bool NothingAfter(std::string_view line, std::size_t after) {
        // `after` may equal the line's length, for which substr gives an empty view.
        std::string_view rest = Trim(line.substr(after));
        if (rest.empty()) return true;
        return Fail("unexpected text \"" + std::string(rest) + "\" after the closing bracket");
    }

    bool KeyColumns(std::string_view inside, std::string& out) {
        std::string error;
        if (!NormalizeKeyColumns(inside, out, error)) return Fail(error);
        return true;
    }

    bool ParsePrimaryKey(ScriptTable& table, std::string_view line, std::size_t open) {
        std::string_view inside;
        std::size_t after = 0;
        if (!Bracketed(line, open, inside, after) || !NothingAfter(line, after)) return false;
        // A second Primary Key line is an error, while Index and Foreign Key lines add up in the
        // order they are read.
        if (table.primaryKey)
            return Fail("the table \"" + table.name + "\" already has a Primary Key line");
        ScriptKey key;
        key.line = line_;
        if (!KeyColumns(inside, key.columns)) return false;
        table.primaryKey = key;
        return true;
    }

    bool ParseIndex(ScriptTable& table, std::string_view line, std::size_t open) {
        std::string_view inside;
        std::size_t after = 0;
        if (!Bracketed(line, open, inside, after) || !NothingAfter(line, after)) return false;
        ScriptKey key;
        key.line = line_;
        if (!KeyColumns(inside, key.columns)) return false;
        table.indexes.push_back(key);
        return true;
    }

    bool ParseForeignKey(ScriptTable& table, std::string_view line, std::size_t open) {
        std::string_view inside;
        std::size_t after = 0;
        if (!Bracketed(line, open, inside, after)) return false;
        ScriptForeignKey key;
        key.line = line_;
        if (!KeyColumns(inside, key.columns)) return false;
        std::string_view rest = Trim(line.substr(after));
        static constexpr std::string_view kReferences = "references";
        // The size test comes first because the last condition reads the character right behind
        // "references".
        if (rest.size() <= kReferences.size() ||
            !EqualsIgnoringCase(rest.substr(0, kReferences.size()), kReferences) ||
            !IsBlank(rest[kReferences.size()]))
            return Fail("\"references TABLE\" expected after the Foreign Key's columns");
        rest = Trim(rest.substr(kReferences.size()));
        // Integrity rules in a closing bracket, when its words are rule words;
        // otherwise the bracket belongs to the table's name.
        if (!rest.empty() && rest.back() == ')') {
            // Walks back from the final ")" to its partner, so nested brackets stay together. In
            // "Orders (on delete cascade)", 26 characters, `pos` stops at 7 and the words are the
            // 17 characters from 8 on.
            std::size_t depth = 0;
            std::size_t pos = rest.size();
            while (pos-- > 0) {
                if (rest[pos] == ')')
                    ++depth;
                else if (rest[pos] == '(' && --depth == 0)
                    break;
            }
            // When no partner is found, the last `pos--` wraps to npos, which this test catches.
            // At position 0 the bracket is all there is and is kept as the name.
            if (pos != std::string_view::npos && pos > 0) {
                std::string_view words = rest.substr(pos + 1, rest.size() - pos - 2);
                // "Orders (old)" has no rule words, so the bracket stays in the table name and
                // key.options is left untouched.
                if (auto options = ParseOptions(words)) {
                    key.options = *options;
                    rest = Trim(rest.substr(0, pos));
                }
            }
        }
        if (rest.empty()) return Fail("the referenced table's name is missing");
        // The name is not looked up among the tables read so far, so the referenced table may come
        // later in the script.
        key.referencedTable = rest;
        table.foreignKeys.push_back(std::move(key));
        return true;
    }

    bool ParseExpression(ScriptTable& table, std::string_view line, std::size_t open) {
        if (!table.derived)
            return Fail("an Expression line belongs to a derived table; \"" + table.name +
                        "\" is a base table");
        std::string_view inside;
        std::size_t after = 0;
        if (!Bracketed(line, open, inside, after) || !NothingAfter(line, after)) return false;
        // A non-empty text doubles as the mark that an Expression line was seen, which works
        // because an empty expression is refused below.
        if (!table.expression.empty())
            return Fail("the derived table \"" + table.name + "\" already has an Expression line");
        table.expression = Trim(inside);
        if (table.expression.empty()) return Fail("the expression in brackets is empty");
        return true;
    }

    static std::optional<ColumnKind> TypeAt(std::string_view text, std::size_t& length) {
        for (const TypeWord& type : kTypeWords) {
            std::string_view word = type.word;
            if (text.size() < word.size() || !EqualsIgnoringCase(text.substr(0, word.size()), word))
                continue;
            // The word must end at a blank or at the end of the text, so "Dateline" is not read as
            // Date. `length` is set only on a match.
            if (text.size() > word.size() && !IsBlank(text[word.size()])) continue;
            length = word.size();
            return type.kind;
        }
        return std::nullopt;
    }

    bool ParseColumnLine(ScriptTable& table, std::string_view raw) {
        ScriptColumn column;
        column.line = line_;
        std::string_view rest;
        std::size_t typeLength = 0;
        // The schema text's own layout first: a name may hold blanks there.
        if (raw.size() > kFixedTypeStart && raw.substr(0, kFixedNameStart) == "   " &&
            raw[kFixedTypeStart - 1] == ' ' && TypeAt(raw.substr(kFixedTypeStart), typeLength) &&
            !Trim(raw.substr(kFixedNameStart, kFixedNameWidth)).empty()) {
            // The layout applies only if the indent, the blank at position 43 and a type word at
            // 44 are all there; otherwise the free form is tried. Here Unit Price needs no quotes,
            // in the free form it does.
            column.name = Trim(raw.substr(kFixedNameStart, kFixedNameWidth));
            rest = raw.substr(kFixedTypeStart);
        } else {
            std::string_view line = Trim(raw);
            // The line is not empty, since ParseLine skips blank lines.
            if (line.front() == '"') {
                std::size_t close = line.find('"', 1);
                if (close == std::string_view::npos)
                    return Fail("the column name has no closing double quote");
                // The name ends at the next double quote, so it can hold blanks but no quotes. An
                // empty pair of quotes is caught by the check below.
                column.name = line.substr(1, close - 1);
                rest = Trim(line.substr(close + 1));
            } else {
                std::size_t end = 0;
                while (end < line.size() && !IsBlank(line[end])) ++end;
                column.name = line.substr(0, end);
                rest = Trim(line.substr(end));
            }
            if (column.name.empty()) return Fail("the column name is missing");
        }
        if (!ParseColumnType(column, rest)) return false;
        table.columns.push_back(std::move(column));
        return true;
    }

    bool Number(std::string_view text, int16_t low, int16_t& value, const char* what) {
        // 32767 is the largest int16_t, so the cast below loses nothing.
        std::optional<int> number = ParseWholeNumber(text, 32767);
        if (!number || *number < low)
            return Fail(std::string(what) + " \"" + std::string(text) +
                        "\" is not a whole number from " + std::to_string(low) + " to 32767");
        value = static_cast<int16_t>(*number);
        return true;
    }

    // "TYPE [WIDTH [DECIMALS]] [Default "TEXT"]"
    bool ParseColumnType(ScriptColumn& column, std::string_view rest) {
        rest = Trim(rest);
        std::size_t length = 0;
        std::optional<ColumnKind> kind = TypeAt(rest, length);
        if (!kind) {
            std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
            if (word.empty())
                return Fail("the column \"" + column.name +
                            "\" needs a type: Character, Numeric, Date or AutoKey");
            return Fail("\"" + std::string(word) +
                        "\" is not a column type (Character, Numeric, Date or AutoKey)");
        }
        column.kind = *kind;
        rest = Trim(rest.substr(length));
        std::string_view defaultPart;
        // The default is split off before the numbers are read; otherwise words of its text would
        // be counted as widths.
        std::size_t defaultAt = FindDefaultWord(rest);
        if (defaultAt != std::string_view::npos) {
            defaultPart = rest.substr(defaultAt);
            rest = Trim(rest.substr(0, defaultAt));
        }
        std::vector<std::string_view> numbers = SplitWords(rest);
        // "6.2" (the printed schema's form) stands for width 6, decimals 2.
        if (column.kind == ColumnKind::Numeric && numbers.size() == 1) {
            std::size_t point = numbers[0].find('.');
            if (point != std::string_view::npos) {
                std::string_view both = numbers[0];
                numbers = {both.substr(0, point), both.substr(point + 1)};
            }
        }
        // `wanted` is the upper and `least` the lower limit: none for Date, one or two for
        // Numeric, exactly one for Character and AutoKey.
        std::size_t wanted = column.kind == ColumnKind::Date      ? 0
                             : column.kind == ColumnKind::Numeric ? 2
                                                                  : 1;
        std::size_t least = column.kind == ColumnKind::Date ? 0 : 1;
        if (numbers.size() < least || numbers.size() > wanted) {
            // Relies on ColumnKind counting from 1 in the order of kTypeWords.
            std::string type = kTypeWords[static_cast<int>(column.kind) - 1].word;
            if (column.kind == ColumnKind::Date)
                return Fail("a Date column takes no width (\"" + std::string(rest) + "\")");
            if (column.kind == ColumnKind::Numeric)
                return Fail("a Numeric column takes a width and optionally decimals (\"" +
                            std::string(rest) + "\")");
            return Fail("a" + std::string(column.kind == ColumnKind::AutoKey ? "n " : " ") + type +
                        " column takes one width (\"" + std::string(rest) + "\")");
        }
        // A width starts at 1, decimals at 0. If the decimals are omitted, the column keeps its
        // initial value for them.
        if (numbers.size() >= 1 && !Number(numbers[0], 1, column.width, "the width")) return false;
        if (numbers.size() >= 2 && !Number(numbers[1], 0, column.decimals, "the decimals"))
            return false;
        if (!defaultPart.empty()) return ParseDefault(column, defaultPart);
        return true;
    }

    // The word "Default" starting the text or standing after a blank.
    static std::size_t FindDefaultWord(std::string_view text) {
        // 7 is the length of "Default". The first match wins, so the same word inside the quoted
        // text does not matter.
        for (std::size_t pos = 0; pos + 7 <= text.size(); ++pos) {
            if (pos > 0 && !IsBlank(text[pos - 1])) continue;
            if (!EqualsIgnoringCase(text.substr(pos, 7), "Default")) continue;
            if (pos + 7 == text.size() || IsBlank(text[pos + 7]) || text[pos + 7] == '"')
                return pos;
        }
        return std::string_view::npos;
    }

    // Default "TEXT": the text runs to the last double quote of the line, so
    // it may hold double quotes itself.
    bool ParseDefault(ScriptColumn& column, std::string_view part) {
        std::string_view value = Trim(part.substr(7));
        // The size test keeps a single double quote from serving as both the opening and the
        // closing one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return Fail("Default takes a text in double quotes: Default \"text\"");
        // Default "say "hi"" yields the text say "hi".
        column.defaultText = value.substr(1, value.size() - 2);
        return true;
    }

    SchemaScript& script_;
    ScriptError& error_;
    int line_ = 0;
};

}  // namespace

// Both results are reset first, so objects used before carry nothing over. After a failure the
// script still holds what was read ahead of the error and should not be used as complete.
bool ParseSchemaScript(std::string_view text, SchemaScript& script, ScriptError& error) {
    script = SchemaScript();
    error = ScriptError();
    ScriptParser parser(script, error);
    return parser.Parse(text);
}

std::string ForeignKeyOptionsText(int16_t options) {
    std::string text;
    int16_t done = 0;
    for (const OptionWords& entry : kOptionWords) {
        // `done` keeps a bit with two spellings from being written twice: kFkUpdateRestricted
        // gives "on update restricted" alone. The order is that of the table, and without known
        // bits the text is empty.
        if (!(options & entry.bit) || (done & entry.bit)) continue;
        if (!text.empty()) text += ", ";
        text += entry.words;
        done = static_cast<int16_t>(done | entry.bit);
    }
    return text;
}

std::string DefaultIndexBase(const std::string& fileName) {
    // Cuts at the first point; without one, find gives npos and the whole name is kept.
    // "customers.dat" becomes "customers" and then, cut to eight characters, "customer".
    std::string base = fileName.substr(0, fileName.find('.'));
    if (base.size() > 8) base.resize(8);
    return base;
}

}  // namespace vndb
