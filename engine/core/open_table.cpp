#include "engine/core/open_table.h"

namespace vn::engine {

HandleObject<OpenTable> NewOpenTable() { return NewHandleObject<OpenTable>(); }

void CloseOpenTable(TableHandle table) {
    if (OpenTable* record = Lock<OpenTable>(table)) {
        record->checkWords[0] = 0;
        record->checkWords[1] = 0;
    }
    FreeHandleObject(table);
}

}  // namespace vn::engine
