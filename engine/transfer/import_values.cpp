#include "engine/transfer/import_values.h"

#include "common/date.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"

namespace vn::engine {

bool ImportValues::Add(SessionRecord& session, std::string_view columnName,
                       std::string_view value) {
    if (!QuoteValue(value, quoted_)) {
        AppendError(session, kClosingCaretExpected);
        return false;
    }
    if (!text_.empty()) text_ += ", ";
    text_ += columnName;
    text_ += " = ";
    text_ += quoted_;
    return true;
}

std::string_view TrimTrailingControls(std::string_view text) {
    // Fields are mostly padded with blanks: whole runs of eight go first.
    constexpr std::string_view kBlanks = "        ";
    std::size_t n = text.size();
    while (n >= kBlanks.size() && text.substr(n - kBlanks.size(), kBlanks.size()) == kBlanks)
        n -= kBlanks.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    return text.substr(0, n);
}

bool SessionDateToCanonical(SessionRecord& session, const ColumnDef& column,
                            std::string_view value, std::string& canonical) {
    canonical.clear();
    if (value.empty()) return true;
    const std::string_view format = session.defaultDateFormat;
    if (format == kInitialDateFormat) {
        canonical = value;
        return true;
    }
    std::string message;
    if (date::CheckDateText(value, format, session.centuryPivot, &message) && message.empty())
        canonical = date::ParseDate(value, format, session.centuryPivot, &message);
    if (!message.empty() || canonical.empty()) {
        if (message.empty()) message = "Invalid date.";
        AppendError(session, "Error formatting the date in column \"" + column.name + "\" - " +
                                 message);
        canonical.clear();
        return false;
    }
    return true;
}

}  // namespace vn::engine
