// The parser of resource scripts.
//
// A script is a text file of statements. Comments run from "//" to the end
// of the line or between "/*" and "*/". Keywords and symbol names are
// compared without regard to case; "{" and "}" may stand for BEGIN and END.
//
//   name      a bare word (MAINWINDOW_MENU), a quoted text ("ZORB TIMER 1")
//             or a number (100, the MAKEINTRESOURCE form)
//   text      "..." in double quotes: "" or \" gives a quote, \\ a backslash,
//             \t a tab, \n a line feed, \r a carriage return, \a the 0x08
//             that right-aligns the rest of a menu item, \xHH any byte. Other
//             bytes stand for themselves (the ANSI character set); a text is
//             at most 32767 bytes and ends on its line.
//   number    decimal or 0x hexadecimal, optionally negative, with an
//             optional L or U suffix
//   style     terms joined by "|": numbers or symbols (WS_TABSTOP, BS_...,
//             IDOK ...); "NOT term" removes those bits, also from the
//             statement's default style
//   [options] the memory options PRELOAD LOADONCALL MOVEABLE FIXED PURE
//             IMPURE DISCARDABLE, accepted and ignored
//
// Statements:
//
//   name MENU [options]
//   BEGIN
//       MENUITEM text, id [[,] option ...]     CHECKED GRAYED INACTIVE
//       MENUITEM SEPARATOR                      MENUBREAK MENUBARBREAK HELP
//       POPUP text [[,] option ...]
//       BEGIN ... END                           (popups nest 16 deep)
//   END
//
//   name DIALOG [options] x, y, cx, cy          (dialog units; cx, cy is the
//   [STYLE style]                                client area; default style
//   [EXSTYLE style]                              WS_POPUP | WS_BORDER |
//   [CAPTION text]                               WS_SYSMENU; CAPTION adds
//   [FONT pointsize, text]                       WS_CAPTION, FONT DS_SETFONT)
//   [CLASS name]
//   [MENU name]
//   BEGIN
//       CONTROL text, id, class, style, x, y, cx, cy [, exstyle]
//       LTEXT | CTEXT | RTEXT text, id, x, y, cx, cy [, style]
//       PUSHBUTTON | DEFPUSHBUTTON | CHECKBOX | AUTOCHECKBOX | STATE3 |
//       AUTO3STATE | RADIOBUTTON | AUTORADIOBUTTON | GROUPBOX
//                 text, id, x, y, cx, cy [, style]
//       EDITTEXT | LISTBOX | SCROLLBAR id, x, y, cx, cy [, style]
//       ICON name, id, x, y [, cx, cy [, style]]
//   END
//
//   Each control has WS_CHILD | WS_VISIBLE, and by kind: LTEXT, CTEXT,
//   RTEXT a STATIC with SS_LEFT, SS_CENTER, SS_RIGHT and WS_GROUP; the
//   buttons their BS_ style, with WS_TABSTOP for push buttons and check
//   boxes; EDITTEXT ES_LEFT | WS_BORDER | WS_TABSTOP; LISTBOX LBS_NOTIFY |
//   WS_BORDER | WS_VSCROLL; SCROLLBAR SBS_HORZ; ICON a STATIC with SS_ICON
//   whose text names the icon. At most 255 controls.
//
//   STRINGTABLE [options]
//   BEGIN
//       id[,] text
//   END
//
//   name BITMAP [options] text                  a .BMP file
//   name ICON [options] text                    a .ICO file (or a .BMP)
//   name CURSOR [options] text                  a .CUR file
//   name RCDATA [options] text                  any file
//
// File names are relative to the script's folder. The parser treats its
// input as hostile: every limit is checked, and a damaged script gives an
// error message, never a read outside the text.
#include "resource_script.h"

#include <win/controls.h>
#include <win/dialogs.h>
#include <win/user.h>

#include <cstring>

namespace res {

namespace {

// kOpen and kClose stand for both the words BEGIN and END and the braces, so the parser need not
// tell the two spellings apart. kEnd is the end of the script, not the word END.
enum class TokenKind { kEnd, kWord, kNumber, kText, kComma, kBar, kOpen, kClose };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::string text;   // word or text
    // Lies between -0xFFFFFFFF and 0xFFFFFFFF. The wide signed type holds both a style such as
    // 0x80000000 and a negative coordinate; the parser narrows it where it knows the range.
    int64_t value = 0;  // number
    // Byte offsets into the script, from the first byte of the token to one past its last. The
    // parser makes the extent of a statement from them.
    size_t begin = 0;
    size_t end = 0;
    int line = 1;
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The lengths are compared first, so a word that merely begins with a keyword does not match it:
// "MENUITEM" is not "MENU".
bool SameWord(std::string_view a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

// Plain ASCII ranges, whatever the locale. A byte from 0x80 up neither starts nor continues a
// word, so outside quotes and comments it ends as an unexpected character.
bool IsWordStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Cuts the script into tokens, one for each call of Next. Its whole state is the view, the
// position and the line, so a copy can read ahead without moving the original. The text is not
// copied and has to outlive the lexer.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // Reads the next token; false with `error` set for a malformed one.
    bool Next(Token* t, std::string* error) {
        if (!SkipBlanks(error)) return false;
        *t = Token{};
        // Taken after the blanks are skipped, so the line and the offset are those of the token
        // itself and not of the comments before it.
        t->line = line_;
        t->begin = pos_;
        // The token was reset to kEnd above, so the end of the script is a token and not an error.
        // Calling again gives kEnd again.
        if (pos_ >= text_.size()) {
            t->end = pos_;
            return true;
        }
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        bool ok = true;
        if (c == '"') {
            ok = ReadText(t, error);
        } else if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() &&
                                  IsDigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
            ok = ReadNumber(t, error);
        } else if (IsWordStart(c)) {
            size_t start = pos_;
            while (pos_ < text_.size() && IsWordChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            if (pos_ - start > 255) return Fail(error, "name too long");
            t->kind = TokenKind::kWord;
            t->text.assign(text_.substr(start, pos_ - start));
            // The words are turned into brackets here, so a bare BEGIN or END cannot serve as a
            // resource name; the quoted "END" can, because it is a kText token.
            if (SameWord(t->text, "BEGIN")) t->kind = TokenKind::kOpen;
            if (SameWord(t->text, "END")) t->kind = TokenKind::kClose;
        } else {
            ++pos_;
            switch (c) {
                case ',': t->kind = TokenKind::kComma; break;
                case '|': t->kind = TokenKind::kBar; break;
                case '{': t->kind = TokenKind::kOpen; break;
                case '}': t->kind = TokenKind::kClose; break;
                default: return Fail(error, "unexpected character");
            }
        }
        t->end = pos_;
        return ok;
    }

    int line() const { return line_; }

private:
    bool Fail(std::string* error, const char* what) {
        *error = "line " + std::to_string(line_) + ": " + what;
        return false;
    }

    bool SkipBlanks(std::string* error) {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                pos_ += 2;
                for (;;) {
                    if (pos_ >= text_.size()) return Fail(error, "comment not closed");
                    if (text_[pos_] == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') break;
                    // Line feeds inside a comment count too, or the line numbers of later messages
                    // would be too low.
                    if (text_[pos_] == '\n') ++line_;
                    ++pos_;
                }
                pos_ += 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Reads an optional minus, the digits and the suffix. A leading 0 without an x does not mean
    // octal: 010 is ten. The minus also goes with hexadecimal, so -0x10 gives -16.
    bool ReadNumber(Token* t, std::string* error) {
        bool negative = false;
        if (text_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        uint64_t value = 0;
        bool hex = pos_ + 1 < text_.size() && text_[pos_] == '0' &&
                   (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X');
        size_t digits = 0;
        if (hex) {
            pos_ += 2;
            while (pos_ < text_.size() && HexValue(static_cast<unsigned char>(text_[pos_])) >= 0) {
                value = value * 16 + static_cast<uint64_t>(HexValue(static_cast<unsigned char>(text_[pos_])));
                // Tested after each digit, so the value going into the next step is at most
                // 0xFFFFFFFF and the 64-bit product cannot overflow, however many digits the
                // script has.
                if (value > 0xFFFFFFFFu) return Fail(error, "number too large");
                ++pos_;
                ++digits;
            }
        } else {
            while (pos_ < text_.size() && IsDigit(static_cast<unsigned char>(text_[pos_]))) {
                value = value * 10 + static_cast<uint64_t>(text_[pos_] - '0');
                if (value > 0xFFFFFFFFu) return Fail(error, "number too large");
                ++pos_;
                ++digits;
            }
        }
        // Reached with no digits by "0x" when no hexadecimal digit follows, as in "0xG".
        if (digits == 0) return Fail(error, "malformed number");
        while (pos_ < text_.size() && (Upper(text_[pos_]) == 'L' || Upper(text_[pos_]) == 'U')) ++pos_;
        // A number has to end where a word could not go on. Without this test "12AB" would be read
        // as the number 12 and then the word AB.
        if (pos_ < text_.size() && IsWordChar(static_cast<unsigned char>(text_[pos_])))
            return Fail(error, "malformed number");
        t->kind = TokenKind::kNumber;
        t->value = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
        return true;
    }

    // Reads up to the closing quote and stores the bytes with their escapes resolved. The token's
    // begin and end still span the quoted form in the script, so they do not give the length of
    // the text.
    bool ReadText(Token* t, std::string* error) {
        ++pos_;  // the opening quote
        std::string& s = t->text;
        for (;;) {
            // A line feed ends the search, so a forgotten quote is reported on its own line and
            // does not swallow the rest of the script.
            if (pos_ >= text_.size() || text_[pos_] == '\n') return Fail(error, "text not closed");
            char c = text_[pos_++];
            if (c == '"') {
                // Two quotes in a row are one quote in the text: "a""b" gives a"b. A quote
                // followed by anything else closes the text.
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    s += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
            // A NUL would cut the text short wherever it is used as a C string, so it is refused
            // here in its raw form and below as \x00.
            if (c == '\0') return Fail(error, "NUL byte in a text");
            if (c == '\\') {
                if (pos_ >= text_.size()) return Fail(error, "text not closed");
                char e = text_[pos_++];
                switch (e) {
                    case '\\': c = '\\'; break;
                    case '"': c = '"'; break;
                    case 't': c = '\t'; break;
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 'a': c = '\x08'; break;
                    case 'x': {
                        // A missing digit at the end of the script counts as -1, so both positions
                        // are checked before they are read. Exactly two digits are taken: \x41B
                        // gives the byte 0x41, an A, and then a B.
                        int high = pos_ < text_.size() ? HexValue(static_cast<unsigned char>(text_[pos_])) : -1;
                        int low = pos_ + 1 < text_.size() ? HexValue(static_cast<unsigned char>(text_[pos_ + 1])) : -1;
                        if (high < 0 || low < 0) return Fail(error, "\\x needs two hexadecimal digits");
                        int byte = high * 16 + low;
                        if (byte == 0) return Fail(error, "NUL byte in a text");
                        c = static_cast<char>(byte);
                        pos_ += 2;
                        break;
                    }
                    default: return Fail(error, "unknown escape in a text");
                }
            }
            // Tested before the byte is added, so a text of exactly kMaxTextLength bytes passes.
            // An escape counts as the one byte it gives.
            if (s.size() >= kMaxTextLength) return Fail(error, "text too long");
            s += c;
        }
        t->kind = TokenKind::kText;
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// A recursive-descent parser with one token of look-ahead: tok_ is the token not yet used. The
// Parse methods start on the first token of their part and, on success, leave tok_ on the first
// one after it. They return false once a message is in *error_, and the callers pass that straight
// up.
class Parser {
public:
    Parser(std::string_view text, const ParseOptions& options, Script* out, std::string* error)
        : lexer_(text), options_(options), out_(out), error_(error) {}

    bool Run() {
        if (!Advance()) return false;
        // An empty script, or one of comments alone, is valid and gives no statements.
        while (tok_.kind != TokenKind::kEnd) {
            if (!ParseStatement()) return false;
        }
        return true;
    }

private:
    // ---- Tokens -------------------------------------------------------------

    bool Advance() {
        // Keeps the end of the token being left. When a statement is complete tok_ is already the
        // first token after it, so this is the way back to the statement's own last byte.
        lastEnd_ = tok_.end;
        // Read into next_ first, so that a malformed token leaves tok_ as it was.
        if (!lexer_.Next(&next_, error_)) return false;
        tok_ = next_;
        return true;
    }

    bool Fail(const std::string& what) {
        *error_ = "line " + std::to_string(tok_.line) + ": " + what;
        return false;
    }

    bool IsWord(const char* word) const { return tok_.kind == TokenKind::kWord && SameWord(tok_.text, word); }

    bool Expect(TokenKind kind, const char* what) {
        if (tok_.kind != kind) return Fail(std::string("expected ") + what);
        return Advance();
    }

    // For places where the comma may be left out; without one, nothing is read and the call
    // succeeds.
    bool SkipComma() { return tok_.kind == TokenKind::kComma ? Advance() : true; }

    bool ExpectComma() { return Expect(TokenKind::kComma, "\",\""); }

    bool SkipMemoryOptions() {
        static const char* const kOptions[] = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",
                                               "PURE",    "IMPURE",     "DISCARDABLE"};
        // The options may come in any order and more than once. The first token that is not one of
        // them is left for the caller.
        for (;;) {
            bool found = false;
            for (const char* o : kOptions) found = found || IsWord(o);
            if (!found) return true;
            if (!Advance()) return false;
        }
    }

    // ---- Values -------------------------------------------------------------

    bool ParseValue(int64_t* value, const char* what) {
        if (tok_.kind == TokenKind::kNumber) {
            *value = tok_.value;
            return Advance();
        }
        // Symbols are looked up wherever a number may stand, so they serve for ids and coordinates
        // as well as styles.
        if (tok_.kind == TokenKind::kWord && LookUpSymbol(tok_.text, value)) return Advance();
        if (tok_.kind == TokenKind::kWord) return Fail("unknown symbol \"" + tok_.text + "\"");
        return Fail(std::string("expected ") + what);
    }

    bool ParseInt16(int16_t* out, const char* what) {
        int64_t v = 0;
        if (!ParseValue(&v, what)) return false;
        // The limit is on the value, not on the bits: 0xFFFF is 65535 and is refused, where -1 is
        // accepted.
        if (v < -32768 || v > 32767) return Fail(std::string(what) + " out of range");
        *out = static_cast<int16_t>(v);
        return true;
    }

    // A command or control id: -1 .. 65535, kept in 16 bits.
    bool ParseId(uint16_t* out) {
        int64_t v = 0;
        if (!ParseValue(&v, "an id")) return false;
        // A negative id wraps into the upper half of the 16 bits: -1 is kept as 65535.
        if (v < -32768 || v > 65535) return Fail("id out of range");
        *out = static_cast<uint16_t>(v);
        return true;
    }

    bool ParseStyle(uint32_t* style) {
        // Works on the bits the caller has put into *style, term by term from left to right. The
        // order counts: starting from 0, "WS_BORDER | NOT WS_BORDER" gives 0, and the same terms
        // the other way round give WS_BORDER.
        for (;;) {
            // Set anew for each term, so NOT applies to the one term after it and not to the rest
            // of the style.
            bool remove = false;
            if (IsWord("NOT")) {
                remove = true;
                if (!Advance()) return false;
            }
            int64_t v = 0;
            if (!ParseValue(&v, "a style")) return false;
            uint32_t bits = static_cast<uint32_t>(v);
            if (remove)
                *style &= ~bits;
            else
                *style |= bits;
            if (tok_.kind != TokenKind::kBar) return true;
            if (!Advance()) return false;
        }
    }

    bool ParseText(std::string* out, const char* what) {
        if (tok_.kind != TokenKind::kText) return Fail(std::string("expected ") + what);
        *out = tok_.text;
        return Advance();
    }

    bool ParseName(ResourceName* name) {
        *name = ResourceName{};
        if (tok_.kind == TokenKind::kNumber) {
            // 0 is refused as a resource number. A number in quotes does not come here: "100" is a
            // text name of three characters.
            if (tok_.value < 1 || tok_.value > 65535) return Fail("resource number out of range");
            name->numeric = true;
            name->id = static_cast<uint16_t>(tok_.value);
            return Advance();
        }
        if (tok_.kind == TokenKind::kWord || tok_.kind == TokenKind::kText) {
            if (tok_.text.empty()) return Fail("empty resource name");
            if (tok_.text.size() > 255) return Fail("resource name too long");
            name->text = tok_.text;
            return Advance();
        }
        return Fail("expected a resource name");
    }

    // ---- Statements ----------------------------------------------------------

    static bool IsTypeWord(const Token& t) {
        // A quoted "MENU" is a name, not a type word, so a resource can bear the name of a type.
        if (t.kind != TokenKind::kWord) return false;
        static const char* const kTypes[] = {"MENU", "DIALOG", "BITMAP", "ICON", "CURSOR", "RCDATA"};
        for (const char* type : kTypes) {
            if (SameWord(t.text, type)) return true;
        }
        return false;
    }

    bool ParseStatement() {
        Statement st;
        st.begin = tok_.begin;
        st.line = tok_.line;
        // Looked for before any name, since a string table has none. A resource called STRINGTABLE
        // therefore has to be quoted.
        if (IsWord("STRINGTABLE")) {
            if (!Advance() || !ParseStringTable()) return false;
            st.kind = StatementKind::kStringTable;
            // The part was appended just now, so its index is the last one. Statements keep the
            // order of the script across the separate lists of menus, dialogs, tables and files.
            st.index = out_->stringTables.size() - 1;
            return Finish(st);
        }
        ResourceName name;
        // An unnamed statement starts with its type word and goes on with
        // something that is not one ("MENU BEGIN", "DIALOG 10, 10 ...").
        bool unnamed = false;
        if (options_.allowUnnamed && IsTypeWord(tok_) &&
            (SameWord(tok_.text, "MENU") || SameWord(tok_.text, "DIALOG"))) {
            // Looks one token ahead on a copy, so lexer_ and tok_ stay where they are. In "MENU
            // MENU BEGIN" the next token is a type word, so the first MENU is the name; in "MENU
            // BEGIN" it is not, so there is no name.
            Lexer peek = lexer_;
            Token after;
            std::string ignored;
            // If the next token is malformed its message is dropped here. The statement is then
            // read as a named one, and the same token fails again at the next Advance, this time
            // with the message kept.
            unnamed = peek.Next(&after, &ignored) && !IsTypeWord(after);
        }
        if (!unnamed && !ParseName(&name)) return false;
        if (!IsTypeWord(tok_)) return Fail("expected MENU, DIALOG, STRINGTABLE, BITMAP, ICON, CURSOR or RCDATA");
        // Copied, because Advance replaces tok_ and the word is needed to choose the branch below.
        std::string type = tok_.text;
        if (!Advance() || !SkipMemoryOptions()) return false;
        if (SameWord(type, "MENU")) {
            if (!ParseMenu(name)) return false;
            st.kind = StatementKind::kMenu;
            st.index = out_->menus.size() - 1;
        } else if (SameWord(type, "DIALOG")) {
            if (!ParseDialog(name)) return false;
            st.kind = StatementKind::kDialog;
            st.index = out_->dialogs.size() - 1;
        } else {
            if (!options_.allowFiles) return Fail("a file resource cannot stand here");
            if (name.empty()) return Fail("expected a resource name");
            FileResource file;
            file.name = name;
            file.kind = SameWord(type, "BITMAP") ? FileKind::kBitmap
                        : SameWord(type, "ICON") ? FileKind::kIcon
                        : SameWord(type, "CURSOR") ? FileKind::kCursor
                                                   : FileKind::kData;
            // The file is not opened here; its name goes into the script as it was written.
            if (!ParseText(&file.path, "a file name")) return false;
            if (file.path.empty()) return Fail("empty file name");
            out_->files.push_back(std::move(file));
            st.kind = StatementKind::kFile;
            st.index = out_->files.size() - 1;
        }
        return Finish(st);
    }

    bool Finish(Statement st) {
        // Leaves out blanks and comments after the statement. "M MENU BEGIN END" begins at 0 and
        // ends at 16, whatever follows it.
        st.end = lastEnd_;
        out_->statements.push_back(st);
        return true;
    }

    // ---- Menus ------------------------------------------------------------------

    bool ParseMenu(const ResourceName& name) {
        MenuTemplate menu;
        menu.name = name;
        if (!ParseMenuItems(&menu.items, 1)) return false;
        // Added once the closing END has been read, so the list holds complete menus even when a
        // later error stops the parser.
        out_->menus.push_back(std::move(menu));
        return true;
    }

    // Reads one BEGIN ... END block and calls itself for the block of each popup. A block without
    // items is accepted.
    bool ParseMenuItems(std::vector<MenuItemTemplate>* items, int depth) {
        // Tested on entry, with the menu's own block as depth 1. This bounds the recursion, so a
        // script of endless POPUPs gives an error and not a stack overflow.
        if (depth > kMaxMenuDepth) return Fail("popups nested too deeply");
        if (!Expect(TokenKind::kOpen, "BEGIN")) return false;
        // The end of the script is not kClose, so a missing END gets to the "expected MENUITEM,
        // POPUP or END" message and the loop cannot run on.
        while (tok_.kind != TokenKind::kClose) {
            if (items->size() >= kMaxMenuItems) return Fail("too many menu items");
            MenuItemTemplate item;
            if (IsWord("MENUITEM")) {
                if (!Advance()) return false;
                if (IsWord("SEPARATOR")) {
                    // A separator takes no text, id or options; the next token has to begin
                    // another item or close the block.
                    item.flags = MF_SEPARATOR;
                    if (!Advance()) return false;
                } else {
                    if (!ParseText(&item.text, "the item's text") || !ExpectComma() ||
                        !ParseId(&item.id) || !ParseMenuOptions(&item.flags))
                        return false;
                }
            } else if (IsWord("POPUP")) {
                // Set before the options are read, which add their bits to it, so the item keeps
                // MF_POPUP. The options end at BEGIN, where the nested block takes over.
                item.flags = MF_POPUP;
                if (!Advance() || !ParseText(&item.text, "the popup's text") ||
                    !ParseMenuOptions(&item.flags) || !ParseMenuItems(&item.items, depth + 1))
                    return false;
            } else {
                return Fail("expected MENUITEM, POPUP or END");
            }
            items->push_back(std::move(item));
        }
        return Advance();
    }

    bool ParseMenuOptions(uint16_t* flags) {
        struct Option {
            const char* word;
            uint16_t flag;
        };
        static const Option kOptions[] = {{"CHECKED", MF_CHECKED},       {"GRAYED", MF_GRAYED},
                                          {"INACTIVE", MF_DISABLED},     {"MENUBREAK", MF_MENUBREAK},
                                          {"MENUBARBREAK", MF_MENUBARBREAK}, {"HELP", MF_HELP}};
        for (;;) {
            // The comma before an option may be left out, so "CHECKED GRAYED" and ", CHECKED,
            // GRAYED" give the same flags. Once there is a comma an option has to follow, which
            // makes a trailing comma an error.
            bool comma = tok_.kind == TokenKind::kComma;
            if (comma && !Advance()) return false;
            const Option* found = nullptr;
            for (const Option& o : kOptions) {
                if (IsWord(o.word)) found = &o;
            }
            if (!found) {
                if (comma) return Fail("expected a menu option");
                return true;
            }
            *flags |= found->flag;
            if (!Advance()) return false;
        }
    }

    // ---- Dialogs ----------------------------------------------------------------

    bool ParseDialog(const ResourceName& name) {
        // Built in a local and handed over after the last END, so a dialog with an error in it
        // does not get into the script.
        DialogTemplate d;
        d.name = name;
        if (!ParseInt16(&d.x, "x") || !ExpectComma() || !ParseInt16(&d.y, "y") || !ExpectComma() ||
            !ParseInt16(&d.cx, "width") || !ExpectComma() || !ParseInt16(&d.cy, "height"))
            return false;
        if (d.cx < 0 || d.cy < 0) return Fail("negative dialog size");
        bool hasStyle = false;
        bool hasCaption = false;
        uint32_t style = 0;
        // The lines between the size and BEGIN may come in any order. The bits that CAPTION and
        // FONT imply are therefore added after the loop, or a STYLE line below them would wipe
        // them out.
        while (tok_.kind != TokenKind::kOpen) {
            if (IsWord("STYLE")) {
                hasStyle = true;
                // STYLE replaces the default style and does not add to it; when it is given twice,
                // the last one counts.
                style = 0;
                if (!Advance() || !ParseStyle(&style)) return false;
            } else if (IsWord("EXSTYLE")) {
                if (!Advance() || !ParseStyle(&d.exStyle)) return false;
            } else if (IsWord("CAPTION")) {
                hasCaption = true;
                if (!Advance() || !ParseText(&d.caption, "the caption")) return false;
            } else if (IsWord("FONT")) {
                d.hasFont = true;
                if (!Advance() || !ParseInt16(&d.pointSize, "a point size") || !ExpectComma() ||
                    !ParseText(&d.faceName, "a face name"))
                    return false;
                if (d.pointSize <= 0 || d.pointSize > 144) return Fail("point size out of range");
                // 31 bytes and the closing NUL fill the 32 characters of a LOGFONT's face name.
                if (d.faceName.size() >= 32) return Fail("face name too long");
            } else if (IsWord("CLASS")) {
                ResourceName cls;
                if (!Advance() || !ParseName(&cls)) return false;
                if (cls.numeric) return Fail("a class is named by a text");
                d.className = cls.text;
            } else if (IsWord("MENU")) {
                if (!Advance() || !ParseName(&d.menu)) return false;
            } else {
                return Fail("expected STYLE, EXSTYLE, CAPTION, FONT, CLASS, MENU or BEGIN");
            }
        }
        d.style = hasStyle ? style : static_cast<uint32_t>(WS_POPUP | WS_BORDER | WS_SYSMENU);
        // Added to a given STYLE as well, so a dialog with a CAPTION line has its title bar even
        // if STYLE does not name WS_CAPTION.
        if (hasCaption) d.style |= WS_CAPTION;
        if (d.hasFont) d.style |= DS_SETFONT;
        if (!Advance()) return false;
        while (tok_.kind != TokenKind::kClose) {
            // Tested before the control is read, so a dialog with exactly kMaxControls of them
            // passes.
            if (d.controls.size() >= kMaxControls) return Fail("too many controls");
            ControlTemplate c;
            if (!ParseControl(&c)) return false;
            d.controls.push_back(std::move(c));
        }
        if (!Advance()) return false;
        out_->dialogs.push_back(std::move(d));
        return true;
    }

    // One row for each keyword whose fields come in the common order: the text if it has one, id,
    // x, y, cx, cy and a style. CONTROL and ICON have another order and are read by code of their
    // own in ParseControl.
    struct ControlKind {
        const char* word;
        const char* className;
        uint32_t style;
        // False for the kinds that begin with the id. ParseControl then expects no text, and one
        // that is given fails as a malformed id.
        bool hasText;
    };

    static const ControlKind* FindControlKind(const Token& t) {
        static const ControlKind kKinds[] = {
            {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
            {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
            {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
            {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
            {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
            {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
            {"STATE3", "BUTTON", BS_3STATE | WS_TABSTOP, true},
            {"AUTO3STATE", "BUTTON", BS_AUTO3STATE | WS_TABSTOP, true},
            {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true},
            {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true},
            {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
            {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
            {"LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, false},
            {"SCROLLBAR", "SCROLLBAR", SBS_HORZ, false},
        };
        if (t.kind != TokenKind::kWord) return nullptr;
        for (const ControlKind& k : kKinds) {
            if (SameWord(t.text, k.word)) return &k;
        }
        return nullptr;
    }

    bool ParsePlacement(ControlTemplate* c) {
        return ParseInt16(&c->x, "x") && ExpectComma() && ParseInt16(&c->y, "y") && ExpectComma() &&
               ParseInt16(&c->cx, "width") && ExpectComma() && ParseInt16(&c->cy, "height");
    }

    bool ParseControlId(ControlTemplate* c) {
        uint16_t id = 0;
        if (!ParseId(&id)) return false;
        // Ids above 32767 become negative: 65535 turns into -1, so both spellings name the same
        // control, and 40000 is kept as -25536.
        c->id = static_cast<int16_t>(id);
        return true;
    }

    bool ParseControl(ControlTemplate* c) {
        const uint32_t base = WS_CHILD | WS_VISIBLE;
        if (IsWord("CONTROL")) {
            if (!Advance() || !ParseText(&c->text, "the control's text") || !ExpectComma() ||
                !ParseControlId(c) || !ExpectComma())
                return false;
            ResourceName cls;
            if (!ParseName(&cls)) return false;
            if (cls.numeric) return Fail("a class is named by a text");
            c->className = cls.text;
            // The base bits are set before the style is parsed and the terms work on them, so "NOT
            // WS_VISIBLE" gives a hidden control.
            c->style = base;
            if (!ExpectComma() || !ParseStyle(&c->style) || !ExpectComma() || !ParsePlacement(c))
                return false;
            // A comma here can only mean an extended style, because controls are not separated by
            // commas. CONTROL is the one form that takes it.
            if (tok_.kind == TokenKind::kComma) {
                if (!Advance() || !ParseStyle(&c->exStyle)) return false;
            }
            return true;
        }
        if (IsWord("ICON")) {
            c->className = "STATIC";
            c->style = base | SS_ICON;
            ResourceName icon;
            if (!Advance() || !ParseName(&icon)) return false;
            // A numbered icon is kept as text in the "#n" form: icon 7 becomes "#7", which the
            // lookup of resources by name reads as the number 7 again.
            c->text = icon.numeric ? "#" + std::to_string(icon.id) : icon.text;
            if (!ExpectComma() || !ParseControlId(c) || !ExpectComma() || !ParseInt16(&c->x, "x") ||
                !ExpectComma() || !ParseInt16(&c->y, "y"))
                return false;
            // The size may be left out, and the template's defaults then stay. A style can be
            // given after a size but not in place of it, since the first value after this comma is
            // read as the width.
            if (tok_.kind == TokenKind::kComma) {
                if (!Advance() || !ParseInt16(&c->cx, "width") || !ExpectComma() ||
                    !ParseInt16(&c->cy, "height"))
                    return false;
                if (tok_.kind == TokenKind::kComma) {
                    if (!Advance() || !ParseStyle(&c->style)) return false;
                }
            }
            return true;
        }
        const ControlKind* kind = FindControlKind(tok_);
        if (!kind) return Fail("expected a control or END");
        c->className = kind->className;
        // The style of the kind is in place before the script's own terms are read, so they add to
        // it and NOT can take parts away: "NOT WS_TABSTOP" removes a push button from the tab
        // order.
        c->style = base | kind->style;
        if (!Advance()) return false;
        if (kind->hasText && (!ParseText(&c->text, "the control's text") || !ExpectComma()))
            return false;
        if (!ParseControlId(c) || !ExpectComma() || !ParsePlacement(c)) return false;
        if (tok_.kind == TokenKind::kComma) {
            if (!Advance() || !ParseStyle(&c->style)) return false;
        }
        return true;
    }

    // ---- String tables ------------------------------------------------------------

    bool ParseStringTable() {
        if (!SkipMemoryOptions() || !Expect(TokenKind::kOpen, "BEGIN")) return false;
        std::vector<StringEntry> table;
        // One flag for each 16-bit id, so any id can index it without a test, and finding
        // duplicates takes no search through the table.
        std::vector<bool> seen(65536, false);
        while (tok_.kind != TokenKind::kClose) {
            StringEntry e;
            if (!ParseId(&e.id) || !SkipComma() || !ParseText(&e.text, "the string")) return false;
            // Ids are compared in their 16-bit form, so -1 and 65535 count as the same string. The
            // check covers this table; another STRINGTABLE of the script may use the id again.
            if (seen[e.id]) return Fail("string " + std::to_string(e.id) + " given twice");
            seen[e.id] = true;
            table.push_back(std::move(e));
        }
        if (!Advance()) return false;
        out_->stringTables.push_back(std::move(table));
        return true;
    }

    Lexer lexer_;
    // A reference, so the options have to outlive the parser. ParseScript keeps to this, as its
    // parser ends with the call.
    const ParseOptions& options_;
    Script* out_;
    std::string* error_;
    Token tok_;
    Token next_;
    size_t lastEnd_ = 0;
};

}  // namespace

// Empties *out and the message first, so nothing of an earlier parse is left. On failure *out may
// hold the statements before the error, so callers have to go by the result and not by the
// contents.
bool ParseScript(std::string_view text, const ParseOptions& options, Script* out, std::string* error) {
    *out = Script{};
    std::string ignored;
    // The parser writes messages through the pointer without a test, so a caller that passes null
    // gets a local string in its place.
    if (!error) error = &ignored;
    error->clear();
    Parser parser(text, options, out, error);
    return parser.Run();
}

}  // namespace res
