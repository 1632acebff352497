/*
 * Lays a row's column texts into fields of fixed width, so that comparing two keys byte by byte
 * compares them column by column. KeyWidthOf sets the length that MakeKeyInto fills exactly. The
 * RowRef of a non-unique tree is counted there but left out by IsBlankKey, which judges the text
 * alone.
 */
#include "engine/storage/make_key.h"

#include <algorithm>

#include "common/text.h"
#include "engine/storage/btree.h"

namespace vn::engine {

namespace {

// The RowRef bytes a non-unique key ends with.
constexpr uint32_t kRowRefBytes = 4;

uint32_t TextWidthOf(const Btree& btree) {
    uint32_t width = 0;
    for (const BtreeKeyColumn& column : btree.keyColumns) width += column.width;
    return width;
}

}  // namespace

uint32_t KeyWidthOf(const Btree& btree) {
    return TextWidthOf(btree) + (btree.unique ? 0 : kRowRefBytes);
}

std::string MakeKey(const Btree& btree, std::span<const std::string_view> columnTexts,
                    uint32_t rowRef) {
    std::string key;
    MakeKeyInto(btree, columnTexts, rowRef, key);
    return key;
}

void MakeKeyInto(const Btree& btree, std::span<const std::string_view> columnTexts,
                 uint32_t rowRef, std::string& key) {
    // Each column's text is copied upper-cased and its field blank-filled
    // in one pass over the key.
    key.resize(KeyWidthOf(btree));
    char* out = key.data();
    for (std::size_t i = 0; i < btree.keyColumns.size(); ++i) {
        const std::size_t width = btree.keyColumns[i].width;
        const std::string_view text =
            i < columnTexts.size() ? columnTexts[i].substr(0, width) : std::string_view();
        for (char c : text) *out++ = text::UpperChar(c);
        std::fill_n(out, width - text.size(), ' ');
        out += width - text.size();
    }
    // The low byte goes first, so keys of equal text do not follow the RowRef's value: 256 (00 01
    // 00 00) sorts before 1 (01 00 00 00).
    if (!btree.unique)
        for (uint32_t i = 0; i < kRowRefBytes; ++i)
            *out++ = static_cast<char>(static_cast<uint8_t>(rowRef >> (8 * i)));
}

// An empty key counts as blank.
bool IsBlankKey(const Btree& btree, std::string_view key) {
    std::string_view text = key.substr(0, TextWidthOf(btree));
    return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace vn::engine
