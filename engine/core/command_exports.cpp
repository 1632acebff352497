// DB_DO: runs one command of the command language.
//
// The frame differs from the other exports in one point: the closing line
// "Error in \"DB_Do\"." is always added on failure, but the error text is
// shown only after syntax errors and failed UPDATE and DELETE commands. The
// transaction commands fail with warnings, and an import has shown its own
// failure already.
#include <vn/vnrdbms.h>

#include <new>

#include "engine/core/cursor_exports.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"
#include "engine/query/command.h"

using namespace vn::engine;

extern "C" int16_t DB_DO(UserHandle user, const char* command) {
    constexpr std::string_view kDisplayName = "DB_Do";
    try {
        SessionRecord* session = CheckUserHandle(user, kDisplayName);
        if (!session) return 0;
        CommandFailure failure = CommandFailure::Shown;
        bool ok = false;
        try {
            ok = RunCommand(*session, TextOf(command), failure);
        } catch (const std::bad_alloc&) {
            failure = CommandFailure::Shown;
            if (SessionRecord* s = FindSession(user)) AppendError(*s, kOutOfMemory);
        } catch (...) {
            failure = CommandFailure::Shown;
        }
        if (ok) return 1;
        if (SessionRecord* s = FindSession(user)) AppendError(*s, ClosingMessage(kDisplayName));
        if (failure == CommandFailure::Shown) ReportErrors(user);
        return 0;
    } catch (...) {
        return 0;
    }
}
