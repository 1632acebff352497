/*
 * Reads a dBase III table: the header becomes a list of fields with their offsets in a record,
 * then the records are handed out one at a time. Open must succeed before Next, which takes the
 * record length from the header Open decoded. The header's record count is not used; the records
 * end where the input does.
 */
#include "engine/transfer/dbase_file.h"

#include <algorithm>

namespace vn::engine {

namespace {

uint16_t Le16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

constexpr std::size_t kNameSize = 11;
constexpr std::size_t kTypeOffset = 11;
constexpr std::size_t kLengthOffset = 16;
constexpr std::size_t kDecimalsOffset = 17;

}  // namespace

// On a result other than Valid the header may be partly filled.
DbaseHeaderCheck DecodeDbaseHeader(std::span<const uint8_t> bytes, DbaseHeader& header) {
    header = {};
    if (bytes.size() < kDbaseHeaderPrefixSize) return DbaseHeaderCheck::NotDbase3;
    header.version = bytes[0];
    if (header.version != kDbaseVersion3) return DbaseHeaderCheck::NotDbase3;
    header.headerLength = Le16(bytes, 8);
    header.recordLength = Le16(bytes, 10);
    if (header.headerLength < kDbaseHeaderPrefixSize + kDbaseDescriptorSize + 1)
        return DbaseHeaderCheck::Damaged;
    if (bytes.size() < header.headerLength) return DbaseHeaderCheck::NotDbase3;
    // The 1 is the terminator byte. With the format's 32-byte prefix and descriptors, a header
    // length of 97 gives (97 - 32 - 1) / 32 = 2.
    const std::size_t count =
        (header.headerLength - kDbaseHeaderPrefixSize - 1) / kDbaseDescriptorSize;
    std::size_t offset = 1;  // after the flag byte
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> descriptor =
            bytes.subspan(kDbaseHeaderPrefixSize + i * kDbaseDescriptorSize, kDbaseDescriptorSize);
        // The terminator may come early; the header bytes after it are ignored.
        if (descriptor[0] == kDbaseHeaderTerminator) break;
        DbaseField field;
        // A name that fills all 11 bytes has no zero to end it.
        const auto nameEnd = std::find(descriptor.begin(), descriptor.begin() + kNameSize, 0);
        field.name.assign(descriptor.begin(), nameEnd);
        field.type = static_cast<char>(descriptor[kTypeOffset]);
        field.length = descriptor[kLengthOffset];
        field.decimals = descriptor[kDecimalsOffset];
        field.offset = offset;
        offset += field.length;
        header.fields.push_back(std::move(field));
    }
    // Fields of lengths 10 and 5 lie at 1 and 11 and end at 16, so the record length must be at
    // least 16; a longer one is accepted.
    if (header.fields.empty() || header.recordLength == 0 || offset > header.recordLength)
        return DbaseHeaderCheck::Damaged;
    return DbaseHeaderCheck::Valid;
}

DbaseReader::OpenResult DbaseReader::Open(std::string_view dosPath) {
    header_ = {};
    pendingSkip_ = false;
    if (!input_.Open(dosPath)) return OpenResult::CannotOpen;
    std::string_view prefix;
    if (!input_.Peek(kDbaseHeaderPrefixSize, prefix)) return OpenResult::Damaged;
    std::size_t wanted = kDbaseHeaderPrefixSize;
    // The length is needed before the whole header can be peeked. An input shorter than that
    // passes through to DecodeDbaseHeader, which reports NotDbase3.
    if (prefix.size() == kDbaseHeaderPrefixSize)
        wanted = std::max<std::size_t>(wanted, static_cast<uint8_t>(prefix[8]) |
                                                   static_cast<uint8_t>(prefix[9]) << 8);
    std::string_view bytes;
    if (!input_.Peek(wanted, bytes)) return OpenResult::Damaged;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    switch (DecodeDbaseHeader({data, bytes.size()}, header_)) {
    case DbaseHeaderCheck::Valid:
        break;
    case DbaseHeaderCheck::NotDbase3:
        return OpenResult::NotDbase3;
    case DbaseHeaderCheck::Damaged:
        return OpenResult::Damaged;
    }
    if (!input_.SeekTo(header_.headerLength)) return OpenResult::Damaged;
    return OpenResult::Opened;
}

DbaseReader::RecordRead DbaseReader::Next(DbaseRecord& record) {
    record.bytes_ = {};
    // The input stays on the record last handed out until this call steps over it. A failed skip
    // leaves the flag set, so the next call tries it again.
    if (pendingSkip_) {
        if (!input_.Skip(header_.recordLength)) return RecordRead::ReadError;
        pendingSkip_ = false;
    }
    std::string_view bytes;
    if (!input_.Peek(header_.recordLength, bytes)) return RecordRead::ReadError;
    // A partial record, such as a lone end-of-file byte, ends the table without an error.
    if (bytes.size() < header_.recordLength) return RecordRead::End;
    record.bytes_ = bytes;
    pendingSkip_ = true;
    return RecordRead::Record;
}

}  // namespace vn::engine
