// ANSI (code page 1252) and OEM (code page 437) through Unicode.
//
// AnsiToOem and OemToAnsi map each byte through its Unicode character to the
// byte of the other set that has the same character. A character the other
// set lacks becomes its letter without accent where that letter exists
// (À -> A, õ -> o), otherwise '?'. ASCII, control bytes included, is never
// changed.
#include "kernel/code_pages.h"

#include <win/kernel.h>

#include <array>
#include <cstring>

namespace kernel {
namespace {

// Code page 437, bytes 0x80 to 0xFF.
constexpr char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Code page 1252, bytes 0x80 to 0x9F (0 = undefined); 0xA0 to 0xFF are
// Latin-1, the same numbers in Unicode.
constexpr char16_t kAnsiC1[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 98
};

// The letter without accent of an accented Latin letter, 0 if there is none.
char BaseLetter(char32_t c) {
    if (c >= 0xC0 && c <= 0xFF) {
        static constexpr char kLatin1[65] =
            "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUY\0s"   // C0-DF (x, thorn: none)
            "aaaaaaaceeeeiiiidnooooo\0ouuuuy\0y";  // E0-FF (division, thorn: none)
        return kLatin1[c - 0xC0];
    }
    switch (c) {
        case 0x0160: return 'S';
        case 0x0161: return 's';
        case 0x017D: return 'Z';
        case 0x017E: return 'z';
        case 0x0178: return 'Y';
        case 0x0152: return 'O';
        case 0x0153: return 'o';
        case 0x0192: return 'f';
        case 0x207F: return 'n';
        default: return 0;
    }
}

using ByteMap = std::array<uint8_t, 256>;

// For every byte of one set, the byte of the other set.
ByteMap BuildMap(char32_t (*from)(uint8_t), char32_t (*to)(uint8_t)) {
    ByteMap map{};
    for (int b = 0; b < 256; ++b) {
        map[b] = static_cast<uint8_t>(b);
        if (b < 0x80) continue;
        char32_t u = from(static_cast<uint8_t>(b));
        int found = -1;
        for (int t = 0x80; t < 256 && u != 0; ++t) {
            if (to(static_cast<uint8_t>(t)) == u) {
                found = t;
                break;
            }
        }
        if (found < 0 && u != 0) {
            char base = BaseLetter(u);
            if (base != 0) found = static_cast<uint8_t>(base);
        }
        map[b] = found < 0 ? '?' : static_cast<uint8_t>(found);
    }
    return map;
}

const ByteMap& AnsiToOemMap() {
    static const ByteMap map = BuildMap(AnsiToUnicode, OemToUnicode);
    return map;
}

const ByteMap& OemToAnsiMap() {
    static const ByteMap map = BuildMap(OemToUnicode, AnsiToUnicode);
    return map;
}

// Unicode -> OEM byte for the upper half, 0 when there is none.
uint8_t UnicodeToOem(char32_t u) {
    if (u < 0x80) return static_cast<uint8_t>(u);
    for (int i = 0; i < 128; ++i) {
        if (kOemHigh[i] == u) return static_cast<uint8_t>(0x80 + i);
    }
    return 0;
}

void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Converts length bytes through the map; source and destination may overlap.
void Convert(const ByteMap& map, const char* source, char* destination, size_t length) {
    const auto* in = reinterpret_cast<const uint8_t*>(source);
    auto* out = reinterpret_cast<uint8_t*>(destination);
    if (out > in && out < in + length) {
        for (size_t i = length; i-- > 0;) out[i] = map[in[i]];
    } else {
        for (size_t i = 0; i < length; ++i) out[i] = map[in[i]];
    }
}

}  // namespace

char32_t AnsiToUnicode(uint8_t byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    return kAnsiC1[byte - 0x80];
}

char32_t OemToUnicode(uint8_t byte) {
    return byte < 0x80 ? byte : kOemHigh[byte - 0x80];
}

std::string OemToUtf8(std::string_view oem) {
    std::string out;
    out.reserve(oem.size());
    for (char c : oem) AppendUtf8(out, OemToUnicode(static_cast<uint8_t>(c)));
    return out;
}

char32_t NextCodePoint(std::string_view text, size_t& i) {
    const uint8_t b0 = static_cast<uint8_t>(text[i]);
    int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return b0;
    }
    const char32_t invalid = 0xDC00 + b0;
    if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) {
        ++i;
        return invalid;
    }
    char32_t u = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return invalid;
        }
        u = (u << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (u < kMinimum[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        ++i;
        return invalid;
    }
    i += extra + 1;
    return u;
}

std::string Utf8ToOem(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint8_t b = UnicodeToOem(NextCodePoint(utf8, i));
        out += b == 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

char32_t FoldCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    switch (c) {
        case 0x00FF: return 0x0178;
        case 0x0153: return 0x0152;
        case 0x0161: return 0x0160;
        case 0x017E: return 0x017D;
        case 0x03C2: return 0x03A3;  // final sigma
        default: break;
    }
    if (c >= 0x03B1 && c <= 0x03C9) return c - 0x20;
    return c;
}

bool Utf8EqualFolded(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

}  // namespace kernel

extern "C" {

void AnsiToOem(LPCSTR source, LPSTR destination) {
    if (!source || !destination) return;
    kernel::Convert(kernel::AnsiToOemMap(), source, destination, std::strlen(source) + 1);
}

void OemToAnsi(LPCSTR source, LPSTR destination) {
    if (!source || !destination) return;
    kernel::Convert(kernel::OemToAnsiMap(), source, destination, std::strlen(source) + 1);
}

// A length of 0 converts nothing (Windows 3.1 read it as 64 KB, more than a
// caller is likely to have given).
void AnsiToOemBuff(LPCSTR source, LPSTR destination, UINT length) {
    if (!source || !destination) return;
    kernel::Convert(kernel::AnsiToOemMap(), source, destination, length);
}

void OemToAnsiBuff(LPCSTR source, LPSTR destination, UINT length) {
    if (!source || !destination) return;
    kernel::Convert(kernel::OemToAnsiMap(), source, destination, length);
}

}  // extern "C"
