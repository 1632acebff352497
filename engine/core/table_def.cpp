/*
 * Searches one table definition for its columns and indexes, and creates and frees the definitions
 * themselves. The searches are linear, return the first match or null, and hand out pointers the
 * definition still owns, so none may be used after FreeTableDef.
 */
#include "engine/core/table_def.h"

#include "engine/core/names.h"
#include "engine/core/table_object.h"

namespace vn::engine {

ColumnDef* TableDef::FindColumn(std::string_view columnName) const {
    for (ColumnDef* column : definitionOrder)
        if (SameName(column->name, columnName)) return column;
    return nullptr;
}

ColumnDef* TableDef::FindColumnById(int32_t id) const {
    for (const auto& column : columns)
        if (column->id == id) return column.get();
    return nullptr;
}

IndexDef* TableDef::FindIndexBeginningWith(const ColumnList& key) const {
    for (const auto& index : indexes)
        if (BeginsWith(index->columns, key)) return index.get();
    return nullptr;
}

std::vector<const IndexDef*> TableDef::UserIndexes() const {
    std::vector<const IndexDef*> user;
    for (const auto& index : indexes)
        if (index->userDefined) user.push_back(index.get());
    return user;
}

// Widths of 10 and 5 give 16.
int64_t TableDef::RowSize() const {
    int64_t size = 1;
    for (const auto& column : columns) size += column->Width();
    return size;
}

HandleObject<TableDef> NewTableDef() {
    auto created = NewHandleObject<TableDef>();
    if (created.object) created.object->ownHandle = created.handle;
    return created;
}

void FreeTableDef(TableDefHandle tableDef) {
    if (TableDef* record = Lock<TableDef>(tableDef)) {
        // Clearing ownHandle first makes the handle test fail while the definition is being taken
        // apart.
        record->ownHandle = 0;
        // A derived table's tree goes first: its root owns the description
        // of the primary key that the definition points at.
        record->primaryKeyIndex = record->IsDerived() ? nullptr : record->primaryKeyIndex;
        // This drops only the definition's share; the catalog's table-file list may hold another,
        // which DropTable removes beforehand.
        record->rowSource.reset();
    }
    FreeHandleObject(tableDef);
}

}  // namespace vn::engine
