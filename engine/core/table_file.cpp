// Data file of a base table. All integers little-endian.
//
//   OFFSET  SIZE    FIELD
//   0       4       deleted-row count
//   4       4       last AutoKey value issued
//   8       2       header size H: the byte offset of row 1
//   10      H - 10  the table's catalog entry, exactly as the system catalog
//                   file holds it (WriteCatalogEntry) when the file was made
//   H       R x n   rows 1 to n
//
// Row (R bytes, R = 1 + the widths of the columns in storage order):
//   0       1       status: "*" deleted, anything else live (" " as written)
//   1       ...     each column in storage order, its width wide (Date 8),
//                   as blank-padded text; a column's offset is 1 + the widths
//                   of the columns before it
//
// Row n starts at H + R x (n - 1); byte position p lies in row
// (p - H) / R + 1. Rows are never moved or reused, so a RowRef stays valid
// for the life of the file. Row count: (file size - H) / R - deleted count.
// Only whole rows are rows: bytes after the last whole row (a write cut
// short) belong to no row, and the next append writes over them.
#include "engine/core/table_file.h"

#include <win/dos.h>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "common/text.h"

namespace vn::engine {

namespace {

constexpr uint16_t kMinimumHeaderSize = 10;

using text::Quoted;

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The record of the table's data file, open; null after the messages.
FileRecordPtr OpenDataFile(SessionRecord& session, const TableDef& table) {
    FileRecordPtr file = MakeFileRecord(session, DataFilePath(table));
    if (!file) {
        AppendError(session, "File for table " + Quoted(table.name) + " not found.");
        return nullptr;
    }
    if (!file->Open()) {
        AppendError(session, "File error opening table " + Quoted(table.name) + ".");
        ReleaseFileRecord(session, file);
        return nullptr;
    }
    return file;
}

}  // namespace

TableHeader TableHeader::Decode(const std::array<uint8_t, 10>& image) {
    TableHeader h;
    h.deletedCount = Get32(&image[0]);
    h.lastAutoKey = Get32(&image[4]);
    h.headerSize = static_cast<uint16_t>(image[8] | image[9] << 8);
    return h;
}

void TableHeader::EncodeInto(std::array<uint8_t, 10>& image) const {
    Put32(&image[0], deletedCount);
    Put32(&image[4], lastAutoKey);
    image[8] = static_cast<uint8_t>(headerSize);
    image[9] = static_cast<uint8_t>(headerSize >> 8);
}

RowLayout LayoutOf(const TableDef& table) {
    RowLayout layout;
    layout.headerSize = TableHeader::Decode(table.headerImage).headerSize;
    layout.rowSize = std::max<int64_t>(1, table.RowSize());
    return layout;
}

// Steps: 1. only base tables; create (truncate) the file; 2. the header
// image, then the catalog entry; 3. the position reached is H: the image,
// now holding H, is written again at 0; 4. close.
bool CreateEmptyTableFile(SessionRecord& session, TableDef& table, const std::string& path) {
    const std::string creating =
        "Disk write error while creating empty files for table " + Quoted(table.name) + ".";
    if (table.IsDerived()) {
        AppendError(session, creating);
        return false;
    }
    FileRecordPtr file = MakeFileRecord(session, path);
    if (!file) return false;
    DOSFILE created = 0;
    if (!SettleEndedJournals() || DosCreate(path.c_str(), &created) != DOSERR_NONE) {
        AppendError(session, creating);
        return false;
    }
    DosClose(created);
    if (!file->Open()) {
        AppendError(session, creating);
        return false;
    }
    RefreshOpenFileRecords(file->Identity());

    bool ok = file->CheckedWrite(session, table.headerImage.data(), kHeaderImageSize) &&
              WriteCatalogEntry(session, *file, table);
    if (ok) {
        const int64_t headerSize = file->Position();
        if (headerSize > UINT16_MAX) {
            AppendError(session, "The definition of table " + Quoted(table.name) +
                                     " is too large for the header of its data file.");
            ok = false;
        } else {
            TableHeader header = TableHeader::Decode(table.headerImage);
            header.headerSize = static_cast<uint16_t>(headerSize);
            std::array<uint8_t, kHeaderImageSize> image = table.headerImage;
            header.EncodeInto(image);
            ok = file->Seek(0) && file->CheckedWrite(session, image.data(), kHeaderImageSize);
            if (ok) table.headerImage = image;
        }
    }
    file->Close();
    if (!ok) AppendError(session, "Error creating table " + Quoted(table.name) + ".");
    return ok;
}

bool ReadTableHeader(SessionRecord& session, TableDef& table) {
    FileRecordPtr file = OpenDataFile(session, table);
    if (!file) return false;
    std::array<uint8_t, kHeaderImageSize> image{};
    bool ok = file->ReadAt(session, 0, image.data(), kHeaderImageSize) &&
              TableHeader::Decode(image).headerSize >= kMinimumHeaderSize;
    if (ok)
        table.headerImage = image;
    else
        AppendError(session, "File error reading table " + Quoted(table.name) + ".");
    ReleaseFileRecord(session, file);
    return ok;
}

bool WriteTableHeader(SessionRecord& session, const TableDef& table) {
    FileRecordPtr file = OpenDataFile(session, table);
    if (!file) return false;
    bool ok = file->WriteAt(session, 0, table.headerImage.data(), kHeaderImageSize);
    if (!ok) AppendError(session, "File error writing table header for " + Quoted(table.name) + ".");
    ReleaseFileRecord(session, file);
    return ok;
}

}  // namespace vn::engine
