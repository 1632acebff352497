// AnsiToOem and OemToAnsi: Windows code page 1252 against DOS code page 437.
#include <win/kernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string ToOem(const std::string& ansi) {
    // The extra byte is for the terminator. The 0x7F filling exposes a call that fails to write
    // one, because the filler would then appear in the returned string.
    std::string out(ansi.size() + 1, '\x7F');
    AnsiToOem(ansi.c_str(), out.data());
    // Returning through c_str() cuts the result at the first NUL, so these two helpers suit only
    // text without embedded zeros.
    return out.c_str();
}

std::string ToAnsi(const std::string& oem) {
    std::string out(oem.size() + 1, '\x7F');
    OemToAnsi(oem.c_str(), out.data());
    return out.c_str();
}

TEST(CodePages, LettersWithAnOemFormRoundTrip) {
    const struct {
        const char* letter;
        unsigned char ansi;
        unsigned char oem;
    } cases[] = {
        {"e acute", 0xE9, 0x82}, {"E acute", 0xC9, 0x90}, {"u umlaut", 0xFC, 0x81}, {"U umlaut", 0xDC, 0x9A},
        {"n tilde", 0xF1, 0xA4}, {"N tilde", 0xD1, 0xA5}, {"a grave", 0xE0, 0x85}, {"A umlaut", 0xC4, 0x8E},
        {"sharp s", 0xDF, 0xE1}, {"c cedilla", 0xE7, 0x87}, {"ae", 0xE6, 0x91}, {"y umlaut", 0xFF, 0x98},
        {"pound", 0xA3, 0x9C},   {"half", 0xBD, 0xAB},      {"degree", 0xB0, 0xF8}, {"no-break space", 0xA0, 0xFF},
        {"f hook", 0x83, 0x9F},  {"micro", 0xB5, 0xE6},     {"inverted ?", 0xBF, 0xA8},
    };
    // Each pair is checked in both directions, so the two mappings must be exact inverses for
    // these bytes.
    for (const auto& c : cases) {
        const std::string ansi(1, static_cast<char>(c.ansi));
        const std::string oem(1, static_cast<char>(c.oem));
        EXPECT_EQ(ToOem(ansi), oem) << c.letter;
        EXPECT_EQ(ToAnsi(oem), ansi) << c.letter;
    }
    // The literals are split because a hex escape takes in every hex digit after it: without the
    // break, the e after \xE9 would join the escape.
    EXPECT_EQ(ToAnsi(ToOem("Cr\xE8me br\xFBl\xE9" "e, Pi\xF1" "a Colada")), "Cr\xE8me br\xFBl\xE9" "e, Pi\xF1" "a Colada");
}

TEST(CodePages, CharactersWithoutACounterpartBecomeTheirPlainLetterOrAQuestionMark) {
    const struct {
        unsigned char from;
        char to;
    } ansiToOem[] = {
        {0xC0, 'A'}, {0xC1, 'A'}, {0xCA, 'E'}, {0xCD, 'I'}, {0xD5, 'O'}, {0xD8, 'O'}, {0xDD, 'Y'},
        {0xE3, 'a'}, {0xF5, 'o'}, {0xF8, 'o'}, {0xFD, 'y'}, {0x8A, 'S'}, {0x9A, 's'}, {0x8E, 'Z'},
        {0x9F, 'Y'}, {0x80, '?'}, {0x81, '?'}, {0x93, '?'}, {0xA9, '?'}, {0xDE, '?'}, {0xD7, '?'},
    };
    // An accented capital that code page 437 lacks falls back to its base letter, as 0xC0 does to
    // 'A'. The int cast makes a failure print the byte's number.
    for (const auto& c : ansiToOem) {
        EXPECT_EQ(ToOem(std::string(1, static_cast<char>(c.from))), std::string(1, c.to)) << int(c.from);
    }
    const struct {
        unsigned char from;
        char to;
    } oemToAnsi[] = {
        {0xC4, '?'}, {0xB0, '?'}, {0xDB, '?'}, {0xE3, '?'}, {0x9E, '?'}, {0xFC, 'n'},
    };
    // Line drawing and Greek characters have no place in code page 1252 and give '?', while the
    // superscript n, 0xFC, still has a plain letter.
    for (const auto& c : oemToAnsi) {
        EXPECT_EQ(ToAnsi(std::string(1, static_cast<char>(c.from))), std::string(1, c.to)) << int(c.from);
    }
}

TEST(CodePages, AsciiIsUnchangedAndEveryMappedByteComesBack) {
    // Starts at 1 because a zero byte would end the string.
    for (int b = 1; b < 0x80; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(ToOem(one), one) << b;
        EXPECT_EQ(ToAnsi(one), one) << b;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string oem = ToOem(one);
        // A result below 0x80 is a fallback that cannot be reversed, such as 0xC0 to 'A', so it is
        // skipped. A high result must be an exact mapping: 0xE9 gives 0x82 and comes back.
        if (static_cast<unsigned char>(oem[0]) >= 0x80) {
            EXPECT_EQ(ToAnsi(oem), one) << b;
        }
    }
}

TEST(CodePages, ConvertsInPlaceAndByLength) {
    char text[] = "Caf\xE9 cr\xE8me";
    AnsiToOem(text, text);
    EXPECT_STREQ(text, "Caf\x82 cr\x8Ame");
    OemToAnsi(text, text);
    EXPECT_STREQ(text, "Caf\xE9 cr\xE8me");

    char buffer[] = "\xE9\0\xFC\xF1xyz";
    // Four bytes take in the embedded NUL and the two letters after it, but leave xyz alone.
    AnsiToOemBuff(buffer, buffer, 4);
    EXPECT_EQ(std::string(buffer, 7), std::string("\x82\0\x81\xA4xyz", 7)) << "past the NUL, only length bytes";
    OemToAnsiBuff(buffer, buffer, 0);
    EXPECT_EQ(std::string(buffer, 7), std::string("\x82\0\x81\xA4xyz", 7)) << "length 0 converts nothing";

    // Overlapping source and destination.
    char shifted[] = "\xE9\xFC\xF1_";
    // The destination starts one byte into the source. A plain forward pass would overwrite 0xFC
    // before reading it. Byte 0 is outside the destination and keeps 0xE9.
    AnsiToOemBuff(shifted, shifted + 1, 3);
    EXPECT_EQ(std::string(shifted, 4), "\xE9\x82\x81\xA4");

    // A null on either side must simply return. There is no result to compare, so surviving the
    // calls is the test.
    AnsiToOem(nullptr, buffer);
    AnsiToOem(text, nullptr);
    OemToAnsiBuff(nullptr, buffer, 3);
    OemToAnsiBuff(text, nullptr, 3);
}

}  // namespace
