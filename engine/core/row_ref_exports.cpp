// Row references: DB_GETREFSIZE, DB_MAKEROWREF and DB_GETROWBYREF.
//
//   OFFSET  SIZE  FIELD
//   0       4     RowRef of the first base table under the table (LE)
//   4 x i   4     RowRef of base table i + 1, left to right
//   4 x n   1     0
//
// A reference made on one table and given to another reads whatever rows
// those numbers name there.
#include <vn/vnrdbms.h>

#include <vector>

#include "engine/core/cursor_exports.h"
#include "engine/core/session.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"

namespace vn::engine {

namespace {

// Bytes per row number. The packing and unpacking loops shift through a uint32_t, so this width
// and that type have to change together.
constexpr std::size_t kRowRefSize = 4;

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_GETREFSIZE(UserHandle user, TableHandle table) {
    // Stays 0 when RunCursorExport does not reach the lambda. Two base tables give 4 x 2 + 1 = 9.
    int16_t size = 0;
    RunCursorExport(user, table, "DB_GetRefSize", [&](ExportCall&, OpenTable& open, TableDef&) {
        size = static_cast<int16_t>(kRowRefSize * open.object->BaseTableCount() + 1);
        return true;
    });
    return size;
}

int16_t DB_MAKEROWREF(UserHandle user, TableHandle table, char* buffer) {
    CopyOut(buffer, "");
    return RunCursorExport(user, table, "DB_MakeRowRef",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               // A reference describes the current row, so the cursor has to be on
                               // one before the row numbers are collected.
                               if (!CheckOnRow(call, open, kBeforeReferencing)) return false;
                               std::vector<RowRef> refs;
                               open.object->CurrentRowRefs(refs);
                               // A null buffer still succeeds once the row check has passed;
                               // nothing is written.
                               if (!buffer) return true;
                               // Packs each number low byte first: 258 becomes 2, 1, 0, 0. Zero
                               // bytes are therefore normal inside a reference, and callers must
                               // copy it by the size DB_GETREFSIZE gives, not as a C string.
                               std::size_t at = 0;
                               for (RowRef ref : refs)
                                   for (std::size_t i = 0; i < kRowRefSize; ++i)
                                       buffer[at++] = static_cast<char>(
                                           static_cast<uint32_t>(ref) >> (8 * i));
                               // By now the offset is 4 x the number of references, the last byte
                               // of the reported size.
                               buffer[at] = '\0';
                               return true;
                           });
}

int16_t DB_GETROWBYREF(UserHandle user, TableHandle table, const char* reference) {
    return RunCursorExport(user, table, "DB_GetRowByRef",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               SessionRecord& session = call.session();
                               const std::size_t count = open.object->BaseTableCount();
                               // A null reference leaves every number at 0, and those zeros go to
                               // ReadRowsByRef like any others.
                               std::vector<RowRef> refs(count, 0);
                               if (reference) {
                                   // Read as unsigned, since a signed char of 128 or more would
                                   // sign-extend and set the higher bits of the number.
                                   const auto* bytes =
                                       reinterpret_cast<const unsigned char*>(reference);
                                   // Reads exactly 4 x count bytes and ignores the closing zero,
                                   // so the caller's buffer must be at least that long for this
                                   // table.
                                   for (std::size_t t = 0; t < count; ++t) {
                                       uint32_t value = 0;
                                       for (std::size_t i = 0; i < kRowRefSize; ++i)
                                           value |= uint32_t{bytes[t * kRowRefSize + i]} << (8 * i);
                                       refs[t] = static_cast<RowRef>(value);
                                   }
                               }
                               return open.object->ReadRowsByRef(session, refs, open.orderIndex);
                           });
}

}  // extern "C"
