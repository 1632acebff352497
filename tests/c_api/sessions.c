/* Sessions and error text, driven from a C program through the public
 * header only. Returns 0 when every check holds; prints each failure. */
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;

/* Counts the failure and goes on, so later checks still run on the same session state. */
#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                              \
        }                                                            \
    } while (0)

/* Each box overwrites the text and caption of the one before, so a check must follow directly on
   the call it is about. */
static char lastBoxText[4096];
static char lastBoxCaption[256];
static int boxCount = 0;

/* Answers OK at once, so no call waits for a user, and records the box for the checks. */
static int Responder(HWND owner, const char* text, const char* caption, UINT style) {
    (void)owner;
    (void)style;
    ++boxCount;
    snprintf(lastBoxText, sizeof lastBoxText, "%s", text ? text : "");
    snprintf(lastBoxCaption, sizeof lastBoxCaption, "%s", caption ? caption : "");
    return IDOK;
}

static char lastWarning[4096];
static int warningCount = 0;

/* The session's warning callback; it keeps the latest text and counts deliveries. */
static void Warning(const char* text) {
    ++warningCount;
    snprintf(lastWarning, sizeof lastWarning, "%s", text ? text : "");
}

/* A macro rather than a variable, so that it joins with the neighbouring string literals. */
#define DASHES "-----------------------------------------------"

int main(void) {
    UserHandle user;
    UserHandle second;
    WNDCLASS notifyClass;

    PlatformSetMessageBoxResponder(Responder);

    /* The engine set itself up when it was loaded, before any call. */
    CHECK(GetClassInfo(0, "VN DB Notify Class", &notifyClass));

    user = DB_INIT("CTest_1", 0);
    CHECK(user != 0);
    CHECK(boxCount == 0);

    /* User IDs are compared without regard to case, so this one is taken. With no new session to
       carry a callback, the refusal comes in a box. */
    second = DB_INIT("ctest_1", 0);
    CHECK(second == 0);
    CHECK(strcmp(lastBoxText, "User \"ctest_1\" already has a session.") == 0);
    CHECK(strcmp(lastBoxCaption, "RDBMS") == 0);

    /* Six characters are short enough; the hyphen is what makes the ID invalid. */
    CHECK(DB_INIT("bad-id", 0) == 0);
    CHECK(strcmp(lastBoxText,
                 "Attempt to add a User with an invalid User ID - ID must be no more than 8 "
                 "alphanumeric characters.") == 0);
    /* Codes 1 and 3 are both refused, but with different messages: one as unsupported, the other
       as no code at all. */
    CHECK(DB_INIT("CTest_2", 1) == 0);
    CHECK(strcmp(lastBoxText, "Session Code not supported by this version of the database.") == 0);
    CHECK(DB_INIT("CTest_2", 3) == 0);
    CHECK(strcmp(lastBoxText, "Invalid Session Code.") == 0);

    /* Queued warnings, then delivered at once through the callback. */
    CHECK(DB_SETWARNINGPROC(user, Warning) == 1);
    /* With handling off, messages wait in the queue until DB_WARNING delivers them. */
    DB_ENABLEERRORHANDLING(user, 0);
    DB_ADDWARNING(user, "first");
    DB_ADDWARNING(user, "second");
    CHECK(warningCount == 0);
    /* Both messages arrive in one call, oldest first, with a dashed line between them. */
    DB_WARNING(user);
    CHECK(warningCount == 1);
    CHECK(strcmp(lastWarning, "first\r\n" DASHES "\r\nsecond") == 0);
    /* Delivery emptied the queue, and asking again produces a message of its own. */
    DB_WARNING(user);
    CHECK(strcmp(lastWarning, "Call to DB_Warning but no errors have occurred.") == 0);

    /* A failing call leaves its messages queued. */
    CHECK(DB_SETWORKDIRECTORY(user, "/no/such/directory/here") == 0);
    /* The two deliveries are the DB_WARNING calls above; the failing call added none. */
    CHECK(warningCount == 2);
    DB_WARNING(user);
    CHECK(strcmp(lastWarning,
                 "Directory \"/no/such/directory/here\" is invalid.\r\n" DASHES
                 "\r\nError in \"DB_SetWorkDirectory\".") == 0);

    /* Dropped unseen. */
    DB_ADDWARNING(user, "dropped");
    DB_CLEARWARNINGS(user);
    DB_WARNING(user);
    CHECK(strcmp(lastWarning, "Call to DB_Warning but no errors have occurred.") == 0);

    /* Back to the box. */
    CHECK(DB_SETWARNINGPROC(user, NULL) == 1);
    /* The refused sessions above raised the count, so it starts afresh here. */
    boxCount = 0;
    DB_ENABLEERRORHANDLING(user, 1);
    DB_ADDWARNING(user, "boxed");
    DB_WARNING(user);
    CHECK(boxCount == 1);
    CHECK(strcmp(lastBoxText, "boxed") == 0);
    CHECK(strcmp(lastBoxCaption, "RDBMS") == 0);

    CHECK(DB_SETWORKDIRECTORY(user, "/tmp") == 1);
    CHECK(DB_SETNOTIFYWINDOW(user, 0) == 1);

    DB_EXIT(user);
    /* Set to zero so that the check below sees just the second exit. */
    boxCount = 0;
    DB_EXIT(user); /* ended: ignored silently */
    CHECK(boxCount == 0);

    /* The ended session no longer has a callback or a queue, so the complaint comes in a box whose
       caption names the call. */
    DB_WARNING(user);
    CHECK(boxCount == 1);
    CHECK(strcmp(lastBoxText, "Invalid User handle.") == 0);
    CHECK(strcmp(lastBoxCaption, "VNRDBMS : DB_Warning") == 0);
    CHECK(DB_SETWARNINGPROC(user, Warning) == 0);

    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
