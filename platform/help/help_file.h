// Help files as the help viewer reads them (the format is described in
// help_file.cpp). Internal to the platform library.
#ifndef PLATFORM_HELP_HELP_FILE_H
#define PLATFORM_HELP_HELP_FILE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace help {

// A piece of a paragraph: plain text, or the text of a link to a topic.
struct Span {
    std::string text;
    int32_t link = -1;  // the topic number jumped to; -1: plain text
};

struct Paragraph {
    std::vector<Span> spans;
};

struct Topic {
    int32_t id = 0;
    std::string title;
    std::vector<std::string> keywords;
    std::vector<Paragraph> paragraphs;
};

struct HelpFile {
    std::string title;
    std::vector<Topic> topics;  // in the order of the file

    const Topic* Find(int32_t id) const;
    // The topic a keyword names: a keyword or title equal to it (case
    // ignored), else (partial) one that begins with it.
    const Topic* Search(std::string_view keyword, bool partial) const;
};

// Limits of what a help file may hold; beyond them the reader cuts or skips.
constexpr size_t kMaxFileBytes = 1u << 20;
constexpr size_t kMaxTopics = 4096;
constexpr size_t kMaxTitle = 255;
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxTopicText = 64u * 1024;
constexpr size_t kMaxKeywords = 64;

// Reads the text of a help file. False when it holds no topic (it is no
// help file); the file is untrusted and never read past its end.
bool ParseHelpText(std::string_view text, HelpFile* out);

// Reads a help file at a DOS path. False when it cannot be read or is no
// help file.
bool ReadHelpFile(const char* dosPath, HelpFile* out);

}  // namespace help

#endif
