// Numbers read from a column's stored text: the rules of the cursor's
// integer and real getters, shared with the condition evaluator so that a
// value reads the same whichever way it is asked for.
#pragma once

#include <cstdint>
#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct ColumnRef;

// The stored text as a real: blanks trimmed, a blank field is 0, otherwise a
// decimal real. On failure appends "Could not convert \"<trimmed text>\" to
// a real number." and leaves 0 in `value` (may be null).
bool ColumnTextToReal(SessionRecord& session, const ColumnRef& column, std::string_view text,
                      double* value);

// The stored text as a 32-bit integer: blanks trimmed, a blank field is 0.
// On failure appends "Could not convert \"<stored text>\" to an integer." and
// leaves 0 in `value` (may be null).
bool ColumnTextToInteger(SessionRecord& session, const ColumnRef& column, std::string_view text,
                         int32_t* value);

}  // namespace vn::engine
