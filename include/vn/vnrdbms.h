/* VNRDBMS: the Vorn relational database engine.
 *
 * Every export returns 1 for success and 0 for failure, or a handle (0 for
 * failure). Failures write their messages into the session's error text,
 * which is shown at once when error handling is enabled (through the warning
 * callback, or a message box captioned "RDBMS") and otherwise kept until
 * DB_WARNING shows it or DB_CLEARWARNINGS drops it. A bad UserHandle is always
 * reported at once in a message box captioned "VNRDBMS : <export>".
 *
 * Texts are NUL-terminated. Out buffers are owned by the caller; where a
 * message buffer is taken it must hold 256 bytes, and NULL means that no
 * message is wanted. Handles are 16-bit and checked on every call: a stale or
 * random handle is reported, never used. */
#ifndef VN_VNRDBMS_H
#define VN_VNRDBMS_H

#include <stdint.h>

#include <win/wintypes.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VNRDBMS_API __attribute__((visibility("default")))

typedef uint16_t UserHandle;
typedef uint16_t CatalogHandle;
typedef uint16_t TableDefHandle;
typedef uint16_t TableHandle;

/* Private messages sent to the session's notify window during long
 * operations; wParam 0, lParam -1. */
#define DBN_BUSY 1526
#define DBN_PROGRESS 1527
#define DBN_DONE 1528

/* Receives the collected error text when error handling shows it. */
typedef void (*DB_WARNINGPROC)(const char* text);

/* ---- Sessions, settings and warnings ---------------------------------- */

/* Starts a session for a user id of 1 to 8 characters (letters, digits,
 * "_", "@"); the session code must be 0. Ids compare without regard to case:
 * an id may have one session at a time. Returns 0 after a task-modal box
 * captioned "RDBMS" when the code or the id is refused. */
VNRDBMS_API UserHandle DB_INIT(const char* userId, int16_t sessionCode);
/* Ends the session: releases its open tables, catalogs being defined, an
 * open transaction (rolled back) and every loaded catalog that no other
 * session lists. An unknown handle is ignored. */
VNRDBMS_API void DB_EXIT(UserHandle user);
VNRDBMS_API void DB_ENABLEERRORHANDLING(UserHandle user, int16_t enable);
/* Shows the collected error text now, whatever the error-handling flag,
 * and clears it; with nothing collected it shows "Call to DB_Warning but no
 * errors have occurred.". */
VNRDBMS_API void DB_WARNING(UserHandle user);
VNRDBMS_API void DB_CLEARWARNINGS(UserHandle user);
/* Starts a new message in the error text. */
VNRDBMS_API void DB_ADDWARNING(UserHandle user, const char* text);
/* The callback receives the collected text instead of the message box; a
 * NULL callback restores the box. 1, or 0 for a bad handle. */
VNRDBMS_API int16_t DB_SETWARNINGPROC(UserHandle user, DB_WARNINGPROC callback);
/* The window that receives DBN_BUSY, DBN_PROGRESS and DBN_DONE; 0 turns
 * notification off. 1, or 0 for a bad handle. */
VNRDBMS_API int16_t DB_SETNOTIFYWINDOW(UserHandle user, HWND window);
/* Records the directory (a "\" is appended when it does not end in one),
 * then checks that a file can be created in it; 0 when it cannot (the
 * directory stays recorded). */
VNRDBMS_API int16_t DB_SETWORKDIRECTORY(UserHandle user, const char* directory);

/* ---- Dates ------------------------------------------------------------- */

/* 1 when the format is valid (message set to ""), else 0 with the reason. */
VNRDBMS_API int16_t DB_VALIDDATEFORMAT(const char* format, char* message);
/* 1 when the date text is a real date laid out by the format. A bad
 * UserHandle gives 0 and "Invalid user handle.". These checks write only
 * the message buffer, never the session's error text. */
VNRDBMS_API int16_t DB_VALIDDATE(UserHandle user, const char* date, const char* format,
                                 char* message);
/* 1 when the date text is a real date in the session's default format. */
VNRDBMS_API int16_t DB_VALIDDEFAULTDATE(UserHandle user, const char* date, char* message);
/* The format (up to 255 characters) used by DB_VALIDDEFAULTDATE and by
 * typed dates; "" or NULL sets "YYYYMMDD". */
VNRDBMS_API int16_t DB_SETDEFAULTDATEFORMAT(UserHandle user, const char* format);

#ifdef __cplusplus
}
#endif

#endif
