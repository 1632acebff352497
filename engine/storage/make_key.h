// MakeKey: the key text of a row for one index, as the index file stores it.
//
// The key starts as w blanks (w = the tree's key width); each key column's
// stored text is laid into it in key order, cut or blank-padded to the
// column's width; every letter a-z is turned to upper case. A non-unique
// tree then carries the row's 4-byte RowRef (little-endian) in the last 4
// bytes, so that its stored keys are all different.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vn::engine {

struct Btree;

// The key width w of the tree from its key columns: the sum of their widths,
// plus 4 for the RowRef of a non-unique tree.
uint32_t KeyWidthOf(const Btree& btree);

// `columnTexts` holds one stored text per key column, in key order; missing
// texts count as blank.
std::string MakeKey(const Btree& btree, std::span<const std::string_view> columnTexts,
                    uint32_t rowRef);
// The same key made in `key`, whose buffer is reused.
void MakeKeyInto(const Btree& btree, std::span<const std::string_view> columnTexts,
                 uint32_t rowRef, std::string& key);

// True when the key text (without a non-unique tree's RowRef) is all blanks:
// such a key reads as an empty entry and cannot be stored.
bool IsBlankKey(const Btree& btree, std::string_view key);

}  // namespace vn::engine
