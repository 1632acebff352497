// The data file of a base table: its header, its rows and the row reference
// (layout documented in table_file.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace vn::engine {

struct SessionRecord;
struct TableDef;

// The 1-based number of a row in its data file; -1 names the last row in a
// read, 0 means "no row".
using RowRef = int32_t;
constexpr RowRef kLastRow = -1;
constexpr RowRef kMaxRowRef = std::numeric_limits<RowRef>::max();

// Byte 0 of a deleted row.
constexpr uint8_t kDeletedMark = '*';
// Byte 0 of a live row as the engine writes it.
constexpr uint8_t kLiveMark = ' ';

// The first 10 bytes of a data file, as mirrored in TableDef::headerImage.
struct TableHeader {
    uint32_t deletedCount = 0;
    uint32_t lastAutoKey = 0;
    uint16_t headerSize = 0;  // H

    static TableHeader Decode(const std::array<uint8_t, 10>& image);
    void EncodeInto(std::array<uint8_t, 10>& image) const;
};

// Row arithmetic of a file with header size H and row size R (R >= 1).
// Positions are 64-bit; only whole rows count as rows.
struct RowLayout {
    int64_t headerSize = 0;  // H
    int64_t rowSize = 1;     // R

    // Row n starts at H + R x (n - 1).
    int64_t RowPosition(int64_t n) const { return headerSize + rowSize * (n - 1); }
    // The row holding byte position p: (p - H) / R + 1.
    int64_t RowAt(int64_t position) const { return (position - headerSize) / rowSize + 1; }
    // The whole rows in a file of that size, deleted ones included.
    int64_t RowsIn(int64_t fileSize) const {
        return fileSize > headerSize ? (fileSize - headerSize) / rowSize : 0;
    }
    // (size - H) / R - deleted, never below 0.
    int64_t RowCount(int64_t fileSize, uint32_t deletedCount) const {
        int64_t rows = RowsIn(fileSize) - static_cast<int64_t>(deletedCount);
        return rows > 0 ? rows : 0;
    }
};

// The layout of a table's data file from its definition and header image.
RowLayout LayoutOf(const TableDef& table);

// Creates an empty data file for a base table at `path` (truncating any file
// there): the header image, the table's catalog entry, then the image again,
// now holding the header size H, which the table's image takes too. The
// file's length then equals H. Messages: "Disk write error while creating
// empty files for table \"<table>\".", else after any write failure "Error
// creating table \"<table>\".".
bool CreateEmptyTableFile(SessionRecord& session, TableDef& table, const std::string& path);

// Reads the first 10 bytes of the table's data file into its header image
// ("File for table \"<table>\" not found.", "File error opening table
// \"<table>\".", "File error reading table \"<table>\"."; a header size
// below 10 is a damaged file and gives the reading message too). Inside a
// transaction the session's pending writes are seen.
bool ReadTableHeader(SessionRecord& session, TableDef& table);
// Writes the header image back at position 0 ("File error writing table
// header for \"<table>\"." after the opening messages above); part of the
// session's transaction when one is open.
bool WriteTableHeader(SessionRecord& session, const TableDef& table);

}  // namespace vn::engine
