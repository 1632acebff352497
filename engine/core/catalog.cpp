#include "engine/core/catalog.h"

namespace vn::engine {

HandleObject<CatalogRecord> NewCatalogRecord() {
    auto created = NewHandleObject<CatalogRecord>();
    if (created.object) created.object->ownHandle = created.handle;
    return created;
}

void CloseAndFreeCatalog(CatalogHandle catalog) {
    if (CatalogRecord* record = Lock<CatalogRecord>(catalog)) record->ownHandle = 0;
    FreeHandleObject(catalog);
}

void FreeCatalogBeingDefined(CatalogHandle catalog) {
    if (CatalogRecord* record = Lock<CatalogRecord>(catalog)) record->ownHandle = 0;
    FreeHandleObject(catalog);
}

}  // namespace vn::engine
