/*
 * Turns a column's stored text into a number through the common text converters, adding to the
 * session's error text only when a conversion fails.
 */
#include "engine/query/column_values.h"

#include <string>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/query/condition_table.h"

namespace vn::engine {

bool ColumnTextToReal(SessionRecord& session, const ColumnRef&, std::string_view text,
                      double* value) {
    if (text::TextToReal(text, value)) return true;
    AppendError(session, "Could not convert \"" + std::string(text::Trim(text)) +
                             "\" to a real number.");
    return false;
}

bool ColumnTextToInteger(SessionRecord& session, const ColumnRef&, std::string_view text,
                         int32_t* value) {
    if (text::TextToInteger(text, value)) return true;
    // The text is quoted untrimmed, unlike in the real conversion: " 4x " keeps its blanks here
    // but is reported as "4x" there.
    AppendError(session, "Could not convert \"" + std::string(text) + "\" to an integer.");
    return false;
}

}  // namespace vn::engine
