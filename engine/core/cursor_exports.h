// What the cursor exports share: the frame for a TableHandle whose table
// must still be defined, the cursor rule, and copying texts out.
#pragma once

#include <vn/vnrdbms.h>

#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/error_text.h"
#include "engine/core/export_frame.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/table_def.h"

namespace vn::engine {

// The cursor rule of the value getters ("Before retrieving data from a
// table row, ") and of DB_MAKEROWREF ("Before making a reference to a table
// row, "): one message naming the export.
std::string NotOnRowMessage(std::string_view displayName, std::string_view before);
constexpr std::string_view kBeforeRetrieving = "Before retrieving data from a table row, ";
constexpr std::string_view kBeforeReferencing = "Before making a reference to a table row, ";

// "Column \"<name>\" does not exist in the table."
std::string NoSuchColumnMessage(std::string_view name);

// Copies a text and its NUL into a caller's buffer (nothing for a null one).
inline void CopyOut(char* buffer, std::string_view text) {
    if (!buffer) return;
    if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

inline std::string_view TextOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// worker: bool(ExportCall&, OpenTable&, TableDef&). A cursor whose table
// definition is gone (dropped, or its catalog unloaded) fails like a bad
// handle: "Invalid table handle or table is not open.", nothing more.
template <class Worker>
bool RunCursorExport(UserHandle user, TableHandle table, std::string_view displayName,
                     Worker&& worker) noexcept {
    return RunTableExport(user, table, displayName, [&](ExportCall& call, OpenTable& open) {
        TableDef* def = FindTableDef(open.tableDef, open.definition);
        if (!def || !open.object) {
            AppendError(call.session(), kInvalidTableHandle);
            call.CloseSilently();
            return false;
        }
        return worker(call, open, *def);
    });
}

// The cursor rule: true when the cursor is on a row; otherwise the message
// (and the call closes without a further line).
inline bool CheckOnRow(ExportCall& call, const OpenTable& open,
                       std::string_view before = kBeforeRetrieving) {
    if (open.OnRow()) return true;
    AppendError(call.session(), NotOnRowMessage(call.displayName(), before));
    call.CloseSilently();
    return false;
}

}  // namespace vn::engine
