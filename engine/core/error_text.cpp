/*
 * Collects failure messages in a session's errorText and delivers them through a callback or a
 * message box. The messageCount field decides whether the next message needs a separator, so
 * clearing or showing the text resets both together. The overloads taking a UserHandle find the
 * session, then pass the work to those taking the record.
 */
#include "engine/core/error_text.h"

#include <win/platform.h>
#include <win/user.h>

#include <new>

#include "engine/core/handle_checks.h"
#include "engine/core/session.h"

namespace vn::engine {

// CR LF, 47 "-", CR LF.
const std::string_view kMessageSeparator =
    "\r\n-----------------------------------------------\r\n";

void AppendError(SessionRecord& session, std::string_view text) {
    std::string& errors = session.errorText;
    const std::size_t before = errors.size();
    try {
        // Goes by the count, not the text: even an empty first message is followed by a separator.
        if (session.messageCount > 0) errors.append(kMessageSeparator);
        errors.append(text);
    } catch (const std::bad_alloc&) {
        // This also takes back a separator already appended, keeping text and count in step.
        errors.resize(before);  // out of memory: the message is dropped
        return;
    }
    // Stops at 65535, since wrapping to 0 would leave out the next separator.
    if (session.messageCount < UINT16_MAX) ++session.messageCount;
}

bool AppendError(UserHandle user, std::string_view text) {
    SessionRecord* session = CheckUserHandle(user, "");
    if (!session) return false;
    AppendError(*session, text);
    return true;
}

void AppendErrorText(SessionRecord& session, std::string_view text) {
    std::string& errors = session.errorText;
    const std::size_t before = errors.size();
    try {
        errors.append(text);
    } catch (const std::bad_alloc&) {
        errors.resize(before);
    }
}

void AppendErrorText(UserHandle user, std::string_view text) {
    if (SessionRecord* session = FindSession(user)) AppendErrorText(*session, text);
}

void ClearErrors(SessionRecord& session) {
    session.errorText.clear();
    session.messageCount = 0;
}

void ReportErrors(UserHandle user) {
    SessionRecord* session = FindSession(user);
    if (session && session->errorHandlingEnabled) ShowErrors(user);
}

void ShowErrors(UserHandle user) {
    SessionRecord* session = FindSession(user);
    if (!session) return;
    std::string text;
    // The local string keeps the characters alive during delivery, even if the callback ends the
    // session.
    text.swap(session->errorText);
    session->messageCount = 0;
    const FARPROC callback = session->warningCallback;
    // From here on the session is not touched: the callback or the box may
    // reach the engine again.
    const char* shown = text.empty() ? kNoErrorsText.data() : text.c_str();
    if (callback) {
        // A null result falls through to the message box.
        if (auto deliver = ProcPointer<DB_WARNINGPROC>(callback)) {
            deliver(shown);
            return;
        }
    }
    MessageBox(0, shown, "RDBMS", MB_TASKMODAL | MB_ICONHAND);
}

// Building the string may throw std::bad_alloc, which the caller has to catch.
std::string ClosingMessage(std::string_view displayName) {
    std::string message = "Error in \"";
    message.append(displayName);
    message.append("\".");
    return message;
}

std::string ClosingMessageForTable(std::string_view displayName, std::string_view table) {
    std::string message = "Error in \"";
    message.append(displayName);
    message.append("\" for table \"");
    message.append(table);
    message.append("\".");
    return message;
}

}  // namespace vn::engine
