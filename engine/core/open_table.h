// OpenTable: a cursor on a table, behind a TableHandle (DB_OPENTABLE).
//
// The record begins with two check words; a handle is a TableHandle only
// while they hold 26530 then 2674 (hex 67A2, 0A72). Closing clears them.
#pragma once

#include <vn/vnrdbms.h>

#include <cstdint>

#include "common/handle_object.h"

namespace vn::engine {

constexpr uint16_t kOpenTableCheck1 = 26530;
constexpr uint16_t kOpenTableCheck2 = 2674;

struct OpenTable {
    static constexpr uint32_t kHandleKind = HandleKind("OTAB");

    uint16_t checkWords[2] = {kOpenTableCheck1, kOpenTableCheck2};

    bool HasCheckWords() const {
        return checkWords[0] == kOpenTableCheck1 && checkWords[1] == kOpenTableCheck2;
    }
};

// A new cursor record with its check words set; {0, null} when out of memory.
HandleObject<OpenTable> NewOpenTable();
// Closes the cursor (its files) and frees it, handle and all. DB_EXIT calls
// it for each table the session still has open.
void CloseOpenTable(TableHandle table);

}  // namespace vn::engine
