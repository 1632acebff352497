// The catalog name stored in a system catalog file's header, which
// DB_LOADCATALOG must be given along with the file.
//
//   OFFSET SIZE FIELD
//        0    4 version, 32-bit little-endian: 10000001
//        4    9 catalog name, NUL-terminated, zero-padded
//
// The rest of the file is the engine's to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vndb {

constexpr uint32_t kCatalogVersion = 10000001;
constexpr std::size_t kCatalogHeaderBytes = 13;

struct CatalogNameResult {
    std::string name;   // when `error` is empty
    std::string error;  // the reason, to follow "<file> ": "is empty", ...
};

// True for 1 to 8 characters, each a DOS file-name character the engine
// accepts in a catalog name.
bool IsValidCatalogName(const std::string& name);

// Reads the name from the first bytes of a file (`size` of them, possibly
// fewer than a header).
CatalogNameResult CatalogNameFromHeader(const uint8_t* bytes, std::size_t size);

// Opens the file at a DOS path through the platform and reads its header.
CatalogNameResult ReadCatalogName(const std::string& dosPath);

}  // namespace vndb
