/* The date exports, driven from a C program through the public header only.
 * Returns 0 when every check holds; prints each failure. */
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <stdio.h>
#include <string.h>

/* Raised by CHECK and by Responder; main turns it into the exit code. */
static int failures = 0;

/* A failed check is counted and the run goes on, so one run shows every failure. The do-while
   wrapper makes the macro a single statement, even after an if without braces. */
#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                              \
        }                                                            \
    } while (0)

/* The calls here should answer through return values and the message buffer, so a box counts as a
   failure. */
static int Responder(HWND owner, const char* text, const char* caption, UINT style) {
    (void)owner;
    (void)style;
    fprintf(stderr, "unexpected box [%s]: %s\n", caption ? caption : "", text ? text : "");
    ++failures;
    return IDOK;
}

int main(void) {
    char message[256];
    char longFormat[400];
    UserHandle user;

    PlatformSetMessageBoxResponder(Responder);

    CHECK(DB_VALIDDATEFORMAT("DD/MM/YYYY", message) == 1);
    CHECK(message[0] == '\0');
    CHECK(DB_VALIDDATEFORMAT("", message) == 0);
    CHECK(strcmp(message, "Date format string is empty.") == 0);
    CHECK(DB_VALIDDATEFORMAT(NULL, message) == 0);
    CHECK(DB_VALIDDATEFORMAT("^abc", message) == 0);
    CHECK(strcmp(message, "Unbalanced quote symbols (^) in date format string \"^abc\".") == 0);
    /* The message buffer may be null; the format is still judged. */
    CHECK(DB_VALIDDATEFORMAT("DMYY", NULL) == 0);

    /* A message longer than the buffer is cut to 255 characters. */
    memset(longFormat, 'q', sizeof longFormat - 1);
    /* The opening caret is never closed, so the format is refused with a message that quotes it. */
    longFormat[0] = '^';
    longFormat[sizeof longFormat - 1] = '\0';
    CHECK(DB_VALIDDATEFORMAT(longFormat, message) == 0);
    /* With its terminating null the cut message fills the 256-byte buffer exactly. */
    CHECK(strlen(message) == 255);

    user = DB_INIT("Dates", 0);
    CHECK(user != 0);
    /* Keeps messages queued instead of shown, since Responder would count a box as a failure. */
    DB_ENABLEERRORHANDLING(user, 0);

    CHECK(DB_VALIDDATE(user, "27/03/93", "DD/MM/YY", message) == 1);
    CHECK(message[0] == '\0');
    /* 1993 is no leap year, hence the limit of 28. */
    CHECK(DB_VALIDDATE(user, "30/02/1993", "DD/MM/YYYY", message) == 0);
    CHECK(strcmp(message, "More than 28 days in the month.") == 0);
    CHECK(DB_VALIDDATE(user, "", "DD/MM/YYYY", message) == 0);
    CHECK(strcmp(message, "Date is empty.") == 0);
    /* The format is judged before the date, and its own message is put behind a prefix. */
    CHECK(DB_VALIDDATE(user, "1", "--", message) == 0);
    CHECK(strcmp(message,
                 "Invalid date format - Date format string \"--\" does not contain any date "
                 "format symbols.") == 0);

    CHECK(DB_VALIDDEFAULTDATE(user, "19930327", message) == 1);
    /* One digit short of the YYYYMMDD layout that holds until a default format is set. */
    CHECK(DB_VALIDDEFAULTDATE(user, "1993032", message) == 0);
    CHECK(strcmp(message, "Invalid date format.") == 0);
    CHECK(DB_SETDEFAULTDATEFORMAT(user, "DD.MM.YYYY") == 1);
    CHECK(DB_VALIDDEFAULTDATE(user, "27.03.1993", message) == 1);
    /* An empty format brings the YYYYMMDD layout back, as the next check shows. */
    CHECK(DB_SETDEFAULTDATEFORMAT(user, "") == 1);
    CHECK(DB_VALIDDEFAULTDATE(user, "19930327", message) == 1);

    DB_EXIT(user);
    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
