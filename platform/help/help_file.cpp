// The reader of help files.
//
// A help file is plain ANSI text, lines ending in LF or CR LF:
//
//   ; a comment: lines starting with ';' are skipped
//   #title Drink Help            the file's title, the viewer's caption
//   #topic 1 Using Drink         starts topic 1, titled "Using Drink"
//   #keywords recipes; glasses   the topic's search words (HELP_KEY)
//   Text lines. Lines that follow each other join into one paragraph (a
//   blank between them); an empty line ends the paragraph.
//   [[2|Printing]] shows "Printing" as a link to topic 2.
//
// Topic numbers are the context numbers of HELP_CONTEXT: 0 to 2147483647,
// each used once. The contents list the topics in the order of the file.
//
// The file is untrusted. Whatever it holds, the reader stays within it and
// within these limits: at most 1 MiB is read, 4096 topics, 64 KiB of text
// per topic, 64 keywords per topic, titles of 255 characters and lines of
// 4096 characters (longer ones are cut). A "#topic" line without a valid,
// new number starts no topic (the lines after it are skipped until the next
// good one); text before the first topic is skipped; unknown "#" lines are
// skipped. A "[[" without a valid number, a "|" and a closing "]]" is plain
// text. NUL bytes end nothing: they are read as blanks. A file without a
// single topic is not a help file.
#include "help/help_file.h"

#include <win/dos.h>
#include <win/platform.h>

#include <algorithm>
#include <cctype>

namespace help {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string Cut(std::string_view s, size_t limit) { return std::string(s.substr(0, std::min(s.size(), limit))); }

// A topic number: decimal digits only, within 0 .. 2^31 - 1.
bool ParseNumber(std::string_view s, int32_t* out) {
    if (s.empty() || s.size() > 10) return false;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// The spans of one paragraph's text, links taken out.
std::vector<Span> SplitLinks(std::string_view text) {
    std::vector<Span> spans;
    std::string plain;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "[[") == 0) {
            size_t bar = text.find('|', i + 2);
            size_t close = text.find("]]", i + 2);
            int32_t id = 0;
            if (bar != std::string_view::npos && close != std::string_view::npos && bar < close &&
                ParseNumber(Trim(text.substr(i + 2, bar - i - 2)), &id)) {
                std::string_view label = text.substr(bar + 1, close - bar - 1);
                if (!label.empty()) {
                    if (!plain.empty()) spans.push_back(Span{std::move(plain), -1});
                    plain.clear();
                    spans.push_back(Span{std::string(label), id});
                }
                i = close + 2;
                continue;
            }
        }
        plain += text[i];
        ++i;
    }
    if (!plain.empty()) spans.push_back(Span{std::move(plain), -1});
    return spans;
}

struct Reader {
    HelpFile* file = nullptr;
    Topic* topic = nullptr;  // the last of file->topics, or null: lines are skipped
    std::string paragraph;
    size_t topicText = 0;

    void EndParagraph() {
        if (topic && !paragraph.empty()) {
            Paragraph p{SplitLinks(paragraph)};
            if (!p.spans.empty()) topic->paragraphs.push_back(std::move(p));
        }
        paragraph.clear();
    }

    void StartTopic(std::string_view rest) {
        EndParagraph();
        topic = nullptr;
        rest = Trim(rest);
        size_t space = rest.find_first_of(" \t");
        std::string_view number = rest.substr(0, space);
        int32_t id = 0;
        if (!ParseNumber(number, &id) || file->Find(id) || file->topics.size() >= kMaxTopics) return;
        std::string_view title = space == std::string_view::npos ? std::string_view() : Trim(rest.substr(space));
        file->topics.push_back(Topic{id, Cut(title, kMaxTitle), {}, {}});
        topic = &file->topics.back();
        topicText = 0;
    }

    void Keywords(std::string_view rest) {
        if (!topic) return;
        while (!rest.empty() && topic->keywords.size() < kMaxKeywords) {
            size_t semicolon = rest.find(';');
            std::string_view word = Trim(rest.substr(0, semicolon));
            if (!word.empty()) topic->keywords.push_back(Cut(word, kMaxTitle));
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
    }

    void Line(std::string_view line) {
        if (!line.empty() && line.front() == ';') return;
        if (!line.empty() && line.front() == '#') {
            size_t space = line.find_first_of(" \t");
            std::string_view word = line.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1);
            std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space);
            if (SameText(word, "topic")) {
                StartTopic(rest);
            } else if (SameText(word, "title")) {
                if (file->topics.empty()) file->title = Cut(Trim(rest), kMaxTitle);
            } else if (SameText(word, "keywords")) {
                Keywords(rest);
            }
            return;
        }
        if (!topic) return;
        std::string_view text = Trim(line);
        if (text.empty()) {
            EndParagraph();
            return;
        }
        if (topicText + text.size() > kMaxTopicText) return;
        topicText += text.size() + 1;
        if (!paragraph.empty()) paragraph += ' ';
        paragraph.append(text);
    }
};

}  // namespace

const Topic* HelpFile::Find(int32_t id) const {
    for (const Topic& t : topics) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

const Topic* HelpFile::Search(std::string_view keyword, bool partial) const {
    keyword = Trim(keyword);
    if (keyword.empty()) return nullptr;
    for (const Topic& t : topics) {
        if (SameText(t.title, keyword)) return &t;
        for (const std::string& k : t.keywords) {
            if (SameText(k, keyword)) return &t;
        }
    }
    if (!partial) return nullptr;
    for (const Topic& t : topics) {
        if (StartsWithText(t.title, keyword)) return &t;
        for (const std::string& k : t.keywords) {
            if (StartsWithText(k, keyword)) return &t;
        }
    }
    return nullptr;
}

bool ParseHelpText(std::string_view text, HelpFile* out) {
    if (!out) return false;
    *out = HelpFile{};
    text = text.substr(0, std::min(text.size(), kMaxFileBytes));
    Reader reader;
    reader.file = out;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        line.assign(raw.substr(0, std::min(raw.size(), kMaxLine)));
        // Control characters (NUL among them) read as blanks.
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = ' ';
        }
        reader.Line(line);
        start = end + 1;
    }
    reader.EndParagraph();
    return !out->topics.empty();
}

bool ReadHelpFile(const char* dosPath, HelpFile* out) {
    if (!dosPath || !*dosPath || !out) return false;
    DOSFILE file = 0;
    if (DosOpen(dosPath, DOS_OPEN_READ, &file) != DOSERR_NONE) return false;
    std::string text;
    int64_t size = 0;
    bool ok = DosFileSize(file, &size) == DOSERR_NONE && size >= 0;
    if (ok) {
        text.resize(static_cast<size_t>(std::min<int64_t>(size, kMaxFileBytes)));
        uint32_t done = 0;
        ok = text.empty() || DosRead(file, text.data(), static_cast<uint32_t>(text.size()), &done) == DOSERR_NONE;
        text.resize(ok ? done : 0);
    }
    DosClose(file);
    return ok && ParseHelpText(text, out);
}

}  // namespace help

extern "C" int32_t PlatformCheckHelpText(const char* text, DWORD length) {
    if (!text && length) return -1;
    help::HelpFile file;
    if (!help::ParseHelpText(std::string_view(text ? text : "", text ? length : 0), &file)) return -1;
    return static_cast<int32_t>(file.topics.size());
}
