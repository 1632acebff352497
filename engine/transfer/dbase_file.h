// dBASE III data files (.dbf), read as hostile input.
//
// File layout (little-endian):
//
//   OFFSET  SIZE    FIELD
//   0       1       version: 3 (dBASE III without memo fields)
//   1       3       date of last update (not read)
//   4       4       record count (not read: records are read to the end)
//   8       2       header length H: position of the first record
//   10      2       record length R
//   12      20      reserved
//   32      32 x n  field descriptors, n = (H - 32 - 1) div 32, ended early by
//                   a descriptor starting with 0x0D (the header terminator)
//   H + R x k       record k (from 0): a flag byte ("*" marks a deleted
//                   record), then the field values in descriptor order, each
//                   exactly its length, as text
//
// Field descriptor (32 bytes):
//
//   OFFSET  SIZE  FIELD
//   0       11    name, NUL-padded (the name ends at the first NUL)
//   11      1     type ("C", "N", "D", "L", ...; read, not used by the import)
//   16      1     length
//   17      1     decimal count
//
// Every length is checked before it is used: a header that is shorter than
// it says, a header without fields, a record length of 0, or fields that run
// past the end of the record are refused, never followed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/transfer/outside_file.h"

namespace vn::engine {

constexpr uint8_t kDbaseVersion3 = 3;
constexpr std::size_t kDbaseHeaderPrefixSize = 32;
constexpr std::size_t kDbaseDescriptorSize = 32;
constexpr uint8_t kDbaseHeaderTerminator = 0x0D;
constexpr char kDbaseDeletedFlag = '*';

struct DbaseField {
    std::string name;
    char type = 0;
    uint8_t length = 0;
    uint8_t decimals = 0;
    // Position of the value within a record (the flag byte is at 0).
    std::size_t offset = 0;
};

struct DbaseHeader {
    uint8_t version = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    std::vector<DbaseField> fields;
};

enum class DbaseHeaderCheck {
    Valid,
    // Fewer bytes than the fixed part or than the header length says, or a
    // version other than 3 (a dBASE III file with memo fields is 0x83).
    NotDbase3,
    // A header length with room for no field, no field descriptor before
    // the terminator, a record length of 0, or fields past the record's end.
    Damaged,
};

// Decodes the header from the first bytes of a file: at least the 32-byte
// fixed part and then up to the header length (more bytes are ignored).
DbaseHeaderCheck DecodeDbaseHeader(std::span<const uint8_t> bytes, DbaseHeader& header);

// One record as read: its bytes, valid until the next read.
class DbaseRecord {
public:
    bool Deleted() const { return !bytes_.empty() && bytes_[0] == kDbaseDeletedFlag; }
    // The field's text, exactly its length.
    std::string_view FieldText(const DbaseField& field) const {
        return bytes_.substr(field.offset, field.length);
    }

private:
    friend class DbaseReader;
    std::string_view bytes_;
};

// Reads a dBASE III file record by record, front to back.
class DbaseReader {
public:
    enum class OpenResult { Opened, CannotOpen, NotDbase3, Damaged };
    enum class RecordRead { Record, End, ReadError };

    OpenResult Open(std::string_view dosPath);
    void Close() { input_.Close(); }

    const DbaseHeader& Header() const { return header_; }
    // The file's size; 0 when it could not be read.
    int64_t FileSize() const { return input_.Size() > 0 ? input_.Size() : 0; }

    // The next record. A record cut short by the end of the file ends the
    // records (End), as does the end itself.
    RecordRead Next(DbaseRecord& record);

private:
    OutsideInput input_;
    DbaseHeader header_;
    bool pendingSkip_ = false;
};

}  // namespace vn::engine
