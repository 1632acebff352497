/*
 * Looks a column up in one pass over the list and returns a pointer into the caller's vector,
 * which must not be resized or destroyed while the pointer is in use.
 */
#include "engine/query/condition_table.h"

#include "engine/core/error_text.h"
#include "engine/core/names.h"

namespace vn::engine {

const ColumnRef* FindColumnByName(SessionRecord& session, const std::vector<ColumnRef>& columns,
                                  std::string_view name, bool visibleOnly) {
    const bool qualified = name.find('.') != std::string_view::npos;
    const ColumnRef* found = nullptr;
    for (const ColumnRef& column : columns) {
        // Skipped before comparing, so a hidden namesake does not make a visible column ambiguous.
        if (visibleOnly && !column.visible) continue;
        if (qualified) {
            if (SameName(column.qualifiedName, name)) return &column;
            continue;
        }
        if (!SameName(column.name, name)) continue;
        if (found) {
            AppendError(session, "Column name \"" + std::string(name) +
                                     "\" is ambiguous (two or more columns in the table have "
                                     "the same name. Use the \"TableName . ColumnName\" format.");
            return nullptr;
        }
        // Keep looking, since a later namesake turns this match into a failure.
        found = &column;
    }
    return found;
}

}  // namespace vn::engine
