/*
 * Checks raw type codes and builds columns that hold their table only by handle.
 */
#include "engine/core/column_def.h"

#include "common/handle_object.h"
#include "engine/core/table_def.h"

namespace vn::engine {

bool IsColumnTypeCode(int16_t code) { return code >= 1 && code <= 4; }

ColumnDef::ColumnDef(TableDefHandle owner, ColumnType type, std::string name, int32_t id)
    : owner(owner), type(type), id(id), name(std::move(name)) {}

std::string ColumnDef::QualifiedName() const {
    // Looked up on each call, so the table's current name is used.
    const TableDef* table = Lock<TableDef>(owner);
    if (!table) return name;
    return table->name + "." + name;
}

}  // namespace vn::engine
