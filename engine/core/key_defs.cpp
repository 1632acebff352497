/*
 * Helpers over column lists in key order: joining names for display, matching a leading run of
 * columns, and summing widths.
 */
#include "engine/core/key_defs.h"

#include "engine/core/column_def.h"

namespace vn::engine {

std::string KeyText(const ColumnList& columns) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += " + ";
        text += columns[i]->name;
    }
    return text;
}

bool BeginsWith(const ColumnList& columns, const ColumnList& key) {
    // Columns compare by pointer and position: (A, B) begins with (A), not (B). An empty key
    // always matches.
    if (key.size() > columns.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (columns[i] != key[i]) return false;
    return true;
}

int IndexDef::KeyWidth() const {
    int width = 0;
    for (const ColumnDef* column : columns) width += column->Width();
    return width;
}

}  // namespace vn::engine
