/*
 * Takes the catalog name out of a catalog file's header and refuses bytes that cannot be one.
 * ReadCatalogName fetches the bytes through the DOS layer and hands them, with the count actually
 * read, to CatalogNameFromHeader. That function checks length, version and name in this order and
 * stops at the first failure, which it returns as text in the result's error.
 */
#include "tools/vndb/catalog_file_name.h"

#include <win/dos.h>

namespace vndb {

namespace {

bool IsCatalogNameChar(unsigned char c) {
    return c == '!' || (c >= '#' && c <= ')') || c == '-' || (c >= '0' && c <= '9') ||
           (c >= '@' && c <= 'Z') || (c >= '^' && c <= '{') || c == '}' || c == '~';
}

}  // namespace

bool IsValidCatalogName(const std::string& name) {
    if (name.empty() || name.size() > 8) return false;
    for (unsigned char c : name)
        if (!IsCatalogNameChar(c)) return false;
    return true;
}

CatalogNameResult CatalogNameFromHeader(const uint8_t* bytes, std::size_t size) {
    CatalogNameResult result;
    if (size == 0) {
        result.error = "is empty (a catalog whose definition was never written)";
        return result;
    }
    if (size < kCatalogHeaderBytes) {
        result.error = "is too short to be a catalog file";
        return result;
    }
    // Each byte is widened before its shift, as a byte of 128 or more moved up 24 bits would not
    // fit a signed int. 10000001 is stored as the hexadecimal bytes 81 96 98 00.
    uint32_t version = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 |
                       static_cast<uint32_t>(bytes[3]) << 24;
    if (version != kCatalogVersion) {
        result.error = "is not a catalog file (its version field reads " + std::to_string(version) +
                       ", not " + std::to_string(kCatalogVersion) + ")";
        return result;
    }
    std::string name;
    std::size_t i = 4;
    for (; i < kCatalogHeaderBytes && bytes[i] != 0; ++i) name += static_cast<char>(bytes[i]);
    // i reaches 13 only when none of the nine name bytes is NUL, so an unterminated name is
    // refused. For "BAR" the loop ends at i = 7.
    if (i == kCatalogHeaderBytes || !IsValidCatalogName(name)) {
        result.error = "holds no valid catalog name";
        return result;
    }
    result.name = name;
    return result;
}

CatalogNameResult ReadCatalogName(const std::string& dosPath) {
    DOSFILE file = 0;
    if (DosOpen(dosPath.c_str(), DOS_OPEN_READ, &file) != DOSERR_NONE) {
        CatalogNameResult result;
        result.error = "cannot be opened";
        return result;
    }
    uint8_t header[kCatalogHeaderBytes] = {};
    uint32_t done = 0;
    int16_t status = DosRead(file, header, sizeof header, &done);
    // Closed before the status is looked at, so that a failed read releases the handle too.
    DosClose(file);
    if (status != DOSERR_NONE) {
        CatalogNameResult result;
        result.error = "cannot be read";
        return result;
    }
    // Passing done rather than the buffer size lets a 5-byte file be reported as too short,
    // instead of its zero filling being read as header fields.
    return CatalogNameFromHeader(header, done);
}

}  // namespace vndb
