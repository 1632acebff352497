/*
 * Separates a query into its expression and the trailing order and limit clauses. TopLevelTokens
 * first cuts the text into tokens, with each bracketed group or caret-quoted value kept as one, so
 * clause words inside them are not seen. SplitQuery then takes clauses off the end of the token
 * list, and what is left in front becomes the expression.
 */
#include "tools/vndb/query_text.h"

#include <vector>

#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

enum class TokenKind { Word, Group, Other };

// A piece of the text outside brackets and carets: a word, a bracketed
// group (brackets included), or any other character.
struct Token {
    TokenKind kind;
    std::size_t start;
    std::size_t end;  // one past the last character
};

// Hyphen, # and dot belong to words, so "pre-order (x)" holds the single word pre-order and is not
// taken for an ORDER clause.
bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '#' || c == '.';
}

// False when the carets or brackets do not balance.
bool TopLevelTokens(std::string_view text, std::vector<Token>& tokens) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == ' ' || c == '\t') {
            ++pos;
        } else if (c == '(') {
            std::size_t close = MatchingBracket(text, pos);
            if (close == std::string_view::npos) return false;
            tokens.push_back({TokenKind::Group, pos, close + 1});
            pos = close + 1;
        } else if (c == ')') {
            // Opening brackets skip past their partner, so a closing one met here has none.
            return false;
        } else if (c == '^') {
            std::size_t close = text.find('^', pos + 1);
            if (close == std::string_view::npos) return false;
            tokens.push_back({TokenKind::Other, pos, close + 1});
            pos = close + 1;
        } else if (IsWordChar(c)) {
            std::size_t start = pos;
            while (pos < text.size() && IsWordChar(text[pos])) ++pos;
            tokens.push_back({TokenKind::Word, start, pos});
        } else {
            tokens.push_back({TokenKind::Other, pos, pos + 1});
            ++pos;
        }
    }
    return true;
}

}  // namespace

QueryText SplitQuery(std::string_view text) {
    QueryText query;
    std::vector<Token> tokens;
    if (!TopLevelTokens(text, tokens)) {
        query.expression = Trim(text);
        return query;
    }
    auto wordIs = [&](std::size_t index, std::string_view word) {
        const Token& token = tokens[index];
        return token.kind == TokenKind::Word &&
               EqualsIgnoringCase(text.substr(token.start, token.end - token.start), word);
    };
    std::size_t end = text.size();
    // Two rounds accept the clauses in either order, each at most once. "drink SET ORDER (glass)
    // LIMIT 5" has six tokens: the first round takes LIMIT 5 and leaves four, the second takes the
    // order and leaves "drink".
    for (int clause = 0; clause < 2; ++clause) {
        std::size_t n = tokens.size();
        if (n < 3) break;  // an expression must remain before a clause
        const Token& last = tokens[n - 1];
        if (!query.limit && wordIs(n - 2, "LIMIT") && last.kind == TokenKind::Word) {
            std::optional<int> number =
                ParseWholeNumber(text.substr(last.start, last.end - last.start), 2000000000);
            // A limit that does not parse stays in the expression, along with any order before it.
            if (!number) break;
            query.limit = *number;
            end = tokens[n - 2].start;
            tokens.resize(n - 2);
        } else if (!query.order && last.kind == TokenKind::Group && wordIs(n - 2, "ORDER")) {
            // The length drops both brackets: "(glass)" spans 7 characters and yields 5. last
            // refers into tokens, so it must be read before the resize.
            query.order = std::string(Trim(text.substr(last.start + 1, last.end - last.start - 2)));
            std::size_t keep = n - 2;
            // SET is optional, and is taken only when another token remains before it to serve as
            // the expression.
            if (keep >= 2 && wordIs(keep - 1, "SET")) --keep;
            end = tokens[keep].start;
            tokens.resize(keep);
        } else {
            break;
        }
    }
    query.expression = Trim(text.substr(0, end));
    return query;
}

}  // namespace vndb
