// The four handle tests.
//
// Every handle is a 16-bit global memory handle; it is valid only when it is
// non-zero, its block can be locked and it passes its kind's own test:
//   UserHandle      listed in the engine's session list;
//   CatalogHandle   a CatalogRecord whose first field equals the handle;
//   TableDefHandle  a TableDef whose own-handle field equals the handle;
//   TableHandle     an OpenTable beginning with the check words 26530, 2674.
// A bad UserHandle is shown at once in a box captioned "VNRDBMS : " and the
// export's display name, whatever the error-handling flag, since there is no
// session to queue it in. A bad handle of the other kinds starts its message
// in the session's error text and calls ReportErrors.
#pragma once

#include <vn/vnrdbms.h>

#include <string_view>

#include "common/handle_object.h"

namespace vn::engine {

struct SessionRecord;
struct CatalogRecord;
struct TableDef;
struct OpenTable;

constexpr std::string_view kInvalidUserHandle = "Invalid User handle.";
constexpr std::string_view kCorruptUserHandle = "Invalid user handle - possible memory corruption.";
constexpr std::string_view kInvalidCatalogHandle =
    "Invalid catalog handle or the catalog has been closed.";
constexpr std::string_view kInvalidTableDefHandle = "Invalid table handle.";
constexpr std::string_view kInvalidTableHandle = "Invalid table handle or table is not open.";

// The session, or null after the bad-handle box captioned
// "VNRDBMS : " + displayName.
SessionRecord* CheckUserHandle(UserHandle user, std::string_view displayName);

// The record, or null after its message has been added and reported.
CatalogRecord* CheckCatalogHandle(UserHandle user, CatalogHandle catalog);
TableDef* CheckTableDefHandle(UserHandle user, TableDefHandle tableDef);
OpenTable* CheckTableHandle(UserHandle user, TableHandle table);

// The records behind handles that pass their test, without any message.
CatalogRecord* FindCatalog(CatalogHandle catalog);
TableDef* FindTableDef(TableDefHandle tableDef);
OpenTable* FindOpenTable(TableHandle table);
// The same look-up for a handle reached on every row: what `memory` holds
// when it is still that handle's record, else a full look-up, remembered.
TableDef* FindTableDef(TableDefHandle tableDef, RememberedRecord<TableDef>& memory);

}  // namespace vn::engine
