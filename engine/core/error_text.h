// The session's error text: how failures are collected and shown.
//
// Every failure in the engine starts a message (AppendError) and may add to
// it (AppendErrorText); the export that failed adds its closing message and
// calls ReportErrors. With error handling enabled the text is shown at once
// and cleared; otherwise it piles up until DB_WARNING shows it or
// DB_CLEARWARNINGS drops it. Each message after the first is preceded by
// CR LF, 47 "-" and CR LF.
//
// The text is kept whole whatever its length; only when memory runs out is a
// message dropped.
#pragma once

#include <vn/vnrdbms.h>

#include <string>
#include <string_view>

namespace vn::engine {

struct SessionRecord;

// Shown (and reported to the callback) when there is nothing to show.
constexpr std::string_view kNoErrorsText = "Call to DB_Warning but no errors have occurred.";
// Placed between two messages.
extern const std::string_view kMessageSeparator;

// Starts a new message. A bad handle is reported in a box captioned
// "VNRDBMS : " and the text is lost; false then.
bool AppendError(UserHandle user, std::string_view text);
void AppendError(SessionRecord& session, std::string_view text);
// Adds to the current message, with no separator. No handle check: a bad
// handle drops the text silently.
void AppendErrorText(UserHandle user, std::string_view text);
void AppendErrorText(SessionRecord& session, std::string_view text);

// Shows the errors if error handling is enabled, else leaves them queued.
void ReportErrors(UserHandle user);
// Shows the errors now: through the warning callback, else in a task-modal
// box captioned "RDBMS"; then the text is empty. The text is taken out of
// the session before it is delivered, so a callback may call the engine
// again (even end the session).
void ShowErrors(UserHandle user);
// Empties the text without showing it.
void ClearErrors(SessionRecord& session);

// The closing messages of a failed export.
std::string ClosingMessage(std::string_view displayName);
std::string ClosingMessageForTable(std::string_view displayName, std::string_view table);

}  // namespace vn::engine
