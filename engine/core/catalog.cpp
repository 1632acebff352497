#include "engine/core/catalog.h"

#include "engine/core/names.h"
#include "engine/core/open_table.h"
#include "engine/core/table_def.h"

namespace vn::engine {

TableDef* CatalogRecord::TableAt(uint16_t i) const { return Lock<TableDef>(tables.Get(i)); }

TableDef* CatalogRecord::FindTable(std::string_view tableName) const {
    for (uint16_t i = 1; i <= tables.Count(); ++i) {
        TableDef* table = TableAt(i);
        if (table && SameName(table->name, tableName)) return table;
    }
    return nullptr;
}

TableDef* CatalogRecord::FindTableByFileName(std::string_view fileName) const {
    for (uint16_t i = 1; i <= tables.Count(); ++i) {
        TableDef* table = TableAt(i);
        if (table && SameName(table->fileName, fileName)) return table;
    }
    return nullptr;
}

HandleObject<CatalogRecord> NewCatalogRecord() {
    auto created = NewHandleObject<CatalogRecord>();
    if (!created.object) return created;
    CatalogRecord& record = *created.object;
    record.handle = created.handle;
    record.ownHandle = created.handle;
    record.version = kCatalogVersion;
    if (!record.tables.Init(kCatalogTableListStep)) {
        FreeHandleObject(created.handle);
        return {};
    }
    return created;
}

CatalogRecord* LockCatalog(CatalogHandle catalog) {
    CatalogRecord* record = Lock<CatalogRecord>(catalog);
    return record && record->handle == catalog ? record : nullptr;
}

void DestroyCatalog(CatalogHandle catalog) {
    CatalogRecord* record = LockCatalog(catalog);
    if (!record) return;
    record->ownHandle = 0;
    // Cursors of any session on these tables go first, so that no handle an
    // application kept can reach a freed definition; then the derived
    // tables (whose trees read the base tables), then the base tables.
    for (uint16_t i = 1; i <= record->tables.Count(); ++i) CloseCursorsOnTable(record->tables.Get(i));
    for (bool derived : {true, false})
        for (uint16_t i = 1; i <= record->tables.Count(); ++i) {
            const TableDef* table = record->TableAt(i);
            if (table && table->IsDerived() == derived) FreeTableDef(record->tables.Get(i));
        }
    record->tables.Clear();
    record->tables.FreeArray();
    record->tableFiles.clear();
    FreeHandleObject(catalog);
}

void CloseAndFreeCatalog(CatalogHandle catalog) {
    // Files are opened per operation, so closing has nothing more to do than
    // what destroying does: the row sources release their file records.
    DestroyCatalog(catalog);
}

void FreeCatalogBeingDefined(CatalogHandle catalog) { DestroyCatalog(catalog); }

}  // namespace vn::engine
