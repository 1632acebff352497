// The date exports: format and date checks, and the session's default date
// format.
#include <vn/vnrdbms.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/export_frame.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"

namespace vn::engine {

namespace {

// A date in year, month, day order that DB_SETDEFAULTDATEFORMAT lays out to try a format before
// keeping it.
constexpr std::string_view kSampleDate = "19930327";
constexpr std::string_view kEmptyFormat = "Date format string is empty.";
constexpr std::string_view kEmptyDate = "Date is empty.";
constexpr std::string_view kBadUser = "Invalid user handle.";

// Message buffers hold 256 bytes: at most 255 characters and the NUL. A null
// buffer means no message is wanted.
int16_t Answer(char* buffer, bool valid, std::string_view message) {
    // Writes the message and turns the verdict into the export's 1 or 0. The buffer is written on
    // success too, so an old message does not survive a valid answer.
    if (buffer) {
        std::size_t n = std::min<std::size_t>(message.size(), text::kShortTextMax);
        // An empty view may have a null data pointer, as the one CheckDate passes for a valid date
        // does, and memcpy must not be given null even for zero bytes.
        if (n > 0) std::memcpy(buffer, message.data(), n);
        buffer[n] = '\0';
    }
    return valid ? 1 : 0;
}

// Null counts as empty. The exports test this before calling ShortText, which must not be given a
// null pointer.
bool IsEmptyText(const char* p) { return !p || !*p; }

// NUL-terminated arguments stand for length-prefixed texts.
std::string_view ShortText(const char* p) { return text::CutToShortText(p); }

// Expects a non-empty date and a format already checked by the caller. The reason is dropped when
// the date is valid, so the caller's buffer ends up empty.
int16_t CheckDate(const char* date, std::string_view format, int pivot, char* message) {
    std::string reason;
    bool valid = date::CheckDateText(ShortText(date), format, pivot, &reason);
    return Answer(message, valid, valid ? std::string_view() : std::string_view(reason));
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_VALIDDATEFORMAT(const char* format, char* message) {
    // No exception may cross into a C caller, so the whole body sits in the try. The handler
    // reports whatever was thrown as out of memory and only copies a constant text, which
    // allocates nothing.
    try {
        if (IsEmptyText(format)) return Answer(message, false, kEmptyFormat);
        std::string reason;
        if (vn::date::ValidateDateFormat(ShortText(format), &reason))
            return Answer(message, true, "");
        return Answer(message, false, reason);
    } catch (...) {
        return Answer(message, false, kOutOfMemory);
    }
}

int16_t DB_VALIDDATE(UserHandle user, const char* date, const char* format, char* message) {
    try {
        // The checks run from handle to date to format, and the first failure fills the buffer.
        // The format is validated before the date is read against it, so a bad format is reported
        // as such and not as a bad date.
        SessionRecord* session = CheckUserHandle(user, "DB_ValidDate");
        if (!session) return Answer(message, false, kBadUser);
        if (IsEmptyText(date)) return Answer(message, false, kEmptyDate);
        if (IsEmptyText(format)) return Answer(message, false, kEmptyFormat);
        std::string reason;
        if (!vn::date::ValidateDateFormat(ShortText(format), &reason))
            return Answer(message, false, "Invalid date format - " + reason);
        return CheckDate(date, ShortText(format), session->centuryPivot, message);
    } catch (...) {
        return Answer(message, false, kOutOfMemory);
    }
}

int16_t DB_VALIDDEFAULTDATE(UserHandle user, const char* date, char* message) {
    try {
        SessionRecord* session = CheckUserHandle(user, "DB_ValidDefaultDate");
        if (!session) return Answer(message, false, kBadUser);
        if (IsEmptyText(date)) return Answer(message, false, kEmptyDate);
        // The format is used without a check of its own: DB_SETDEFAULTDATEFORMAT tries a format
        // before storing it.
        return CheckDate(date, session->defaultDateFormat, session->centuryPivot, message);
    } catch (...) {
        return Answer(message, false, kOutOfMemory);
    }
}

int16_t DB_SETDEFAULTDATEFORMAT(UserHandle user, const char* format) {
    return RunExport(user, "DB_SetDefaultDateFormat", [&](ExportCall& call) {
        SessionRecord& session = call.session();
        if (IsEmptyText(format)) {
            // A null or empty format is not an error; it puts the session back on its initial
            // format.
            session.defaultDateFormat = kInitialDateFormat;
            return true;
        }
        std::string_view wanted = ShortText(format);
        std::string reason;
        // The formatted text is thrown away. Only `reason` counts: if it stays empty, the format
        // could lay out the sample date.
        vn::date::FormatDate(kSampleDate, wanted, &reason);
        if (!reason.empty()) {
            AppendError(session, "INvalid date format - " + reason);
            return false;
        }
        // Reached only after the trial succeeds, so a rejected format leaves the session's
        // previous one in force.
        session.defaultDateFormat = wanted;
        return true;
    });
}

}  // extern "C"
