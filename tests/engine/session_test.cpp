// Sessions: DB_INIT's checks, DB_EXIT, the error text and its delivery,
// the settings exports.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>
#include <win/kernel.h>
#include <win/platform.h>
#include <win/user.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/handle_object.h"
#include "engine/core/catalog.h"
#include "engine/core/engine_state.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine_test_support.h"

namespace vn::engine::testing {
namespace {

namespace fs = std::filesystem;

const std::string kInvalidId =
    "Attempt to add a User with an invalid User ID - ID must be no more than 8 alphanumeric "
    "characters.";

using SessionTest = EngineTest;

// ---- DB_INIT -----------------------------------------------------------

class ValidUserId : public EngineTest, public ::testing::WithParamInterface<const char*> {};

// These are the values a new session starts from, and other tests lean on them: error handling is
// on, no callback is set, and the session's own window receives the notifications.
TEST_P(ValidUserId, StartsASessionWithTheInitialSettings) {
    UserHandle user = Start(GetParam());
    ASSERT_NE(user, 0);
    EXPECT_TRUE(Boxes().empty());
    SessionRecord& s = Session(user);
    EXPECT_EQ(s.ownHandle, user);
    // The ID is kept in the case it was given, although the check for a second session ignores
    // case.
    EXPECT_EQ(s.userId, GetParam());
    EXPECT_EQ(s.warningCallback, 0u);
    EXPECT_EQ(s.errorText, "");
    EXPECT_EQ(s.messageCount, 0);
    EXPECT_TRUE(s.errorHandlingEnabled);
    EXPECT_FALSE(s.transactionInProgress);
    EXPECT_EQ(s.transactionRecord, 0);
    // The three lists grow in steps of their own: 10 for each of the two catalog lists, 20 for the
    // open tables.
    EXPECT_EQ(s.loadedCatalogs.Count(), 0);
    EXPECT_EQ(s.loadedCatalogs.Step(), 10);
    EXPECT_EQ(s.catalogsBeingDefined.Step(), 10);
    EXPECT_EQ(s.openTables.Step(), 20);
    EXPECT_EQ(s.defaultDateFormat, "YYYYMMDD");
    EXPECT_EQ(s.centuryPivot, 10);
    EXPECT_EQ(s.workDirectory, "");
    EXPECT_NE(s.ownNotifyWindow, 0);
    EXPECT_EQ(s.notifyWindow, s.ownNotifyWindow);
    EXPECT_EQ(s.sessionCode, 0);
    // Find counts from 1, so 0 means that the session is not listed.
    EXPECT_NE(Engine().sessions.Find(user), 0);
}

// The cases cover both ends of the length range, one and eight characters, and show that "@" and
// "_" pass in any position, even as the whole ID. "Z9_@az" holds the last capital, the last digit
// and both ends of the small letters.
INSTANTIATE_TEST_SUITE_P(Ids, ValidUserId,
                         ::testing::Values("Ab1_", "a", "12345678", "@", "Z9_@az", "ZZZZZZZZ"));

class InvalidUserId : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(InvalidUserId, IsRefusedWithTheInvalidIdBoxAndLeavesNothingBehind) {
    // The count is taken before the call, so a memory block left over from a refused session would
    // show up as a difference.
    DWORD blocks = PlatformGlobalLiveCount();
    EXPECT_EQ(DB_INIT(GetParam(), 0), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kInvalidId);
    EXPECT_EQ(Boxes()[0].caption, "RDBMS");
    EXPECT_EQ(Boxes()[0].style, kErrorBoxStyle);
    EXPECT_EQ(PlatformGlobalLiveCount(), blocks);
}

// "[" follows "Z" and "`" precedes "a" in ASCII, so they catch a letter range that is one too
// wide. "123456789" is one character over the limit, and the bytes 0x80 and 0xE9 lie outside
// ASCII. Null is refused like the empty ID.
INSTANTIATE_TEST_SUITE_P(Ids, InvalidUserId,
                         ::testing::Values("ab-c", "123456789", "", nullptr, "caf\xe9", "a b",
                                           "\x80", "[", "`", "a.b",
                                           "a-very-long-user-id-that-goes-on-and-on"));

struct CodeCase {
    int16_t code;
    const char* message;
    // GoogleTest finds this function by argument-dependent lookup and uses it to name the
    // parameter. Without it a failure would print the raw bytes of the struct.
    friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code; }
};

class SessionCode : public EngineTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(SessionCode, OtherThanZeroIsRefusedBeforeTheIdIsLookedAt) {
    // The empty and the null ID would each bring up the invalid ID box if they were looked at
    // first; seeing the code's message instead proves the order of the checks. The cast is needed
    // because a bare nullptr has another type than the literals, and the list's type could not be
    // deduced.
    for (const char* id : {"Coder", "", static_cast<const char*>(nullptr)}) {
        Boxes().clear();
        EXPECT_EQ(DB_INIT(id, GetParam().code), 0);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, GetParam().message);
        EXPECT_EQ(Boxes()[0].caption, "RDBMS");
        EXPECT_EQ(Boxes()[0].style, kErrorBoxStyle);
    }
}

// 1 and 2 have a message of their own. 3 is the first code past them, and -1 and the largest
// int16_t stand for the two sides beyond.
INSTANTIATE_TEST_SUITE_P(
    Codes, SessionCode,
    ::testing::Values(CodeCase{1, "Session Code not supported by this version of the database."},
                      CodeCase{2, "Session Code not supported by this version of the database."},
                      CodeCase{3, "Invalid Session Code."}, CodeCase{-1, "Invalid Session Code."},
                      CodeCase{INT16_MAX, "Invalid Session Code."}));

// The comparison ignores case, and the message quotes "tEST" as passed in, not the "Test" that is
// already listed.
TEST_F(SessionTest, SameIdInAnotherCaseIsRefusedNamingTheIdAsGivenTheSecondTime) {
    Start("Test");
    EXPECT_EQ(DB_INIT("tEST", 0), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "User \"tEST\" already has a session.");
    EXPECT_EQ(Boxes()[0].caption, "RDBMS");
    EXPECT_EQ(Boxes()[0].style, kErrorBoxStyle);
}

TEST_F(SessionTest, AnIdIsFreeAgainOnceItsSessionHasEnded) {
    UserHandle first = DB_INIT("Again", 0);
    ASSERT_NE(first, 0);
    DB_EXIT(first);
    UserHandle second = Start("AGAIN");
    EXPECT_NE(second, 0);
    EXPECT_TRUE(Boxes().empty());
}

// ---- DB_EXIT -----------------------------------------------------------

TEST_F(SessionTest, ExitReleasesEverythingTheSessionHeld) {
    // Taken before DB_INIT, so the comparison at the end covers the session's own block as well as
    // everything hung on it below.
    DWORD blocks = PlatformGlobalLiveCount();
    UserHandle user = DB_INIT("Leaver", 0);
    ASSERT_NE(user, 0);
    // This reference dies with the session. The window and the callback are copied out beforehand
    // because they are checked after DB_EXIT.
    SessionRecord& s = Session(user);
    HWND window = s.ownNotifyWindow;
    // The records go straight into the session's lists, so no files are needed. From then on
    // DB_EXIT is what has to free them, one through each of the three lists.
    auto loaded = NewCatalogRecord();
    auto defining = NewCatalogRecord();
    auto table = NewOpenTable();
    ASSERT_TRUE(s.loadedCatalogs.Append(loaded.handle));
    ASSERT_TRUE(s.catalogsBeingDefined.Append(defining.handle));
    ASSERT_TRUE(s.openTables.Append(table.handle));
    s.transactionInProgress = true;
    // The block has no content that matters; it is there so that a transaction record left unfreed
    // would raise the block count.
    s.transactionRecord = GlobalAlloc(GHND, 16);
    DB_SETWARNINGPROC(user, RecordWarning);
    FARPROC callback = s.warningCallback;
    // This text is still waiting when the session ends. DB_EXIT must drop it without calling the
    // callback or showing a box.
    DB_ADDWARNING(user, "never shown");

    DB_EXIT(user);

    EXPECT_EQ(Engine().sessions.Find(user), 0);
    EXPECT_EQ(FindSession(user), nullptr);
    EXPECT_FALSE(PlatformGlobalIsValid(user));
    EXPECT_EQ(FindCatalog(loaded.handle), nullptr);
    EXPECT_EQ(FindCatalog(defining.handle), nullptr);
    EXPECT_EQ(FindOpenTable(table.handle), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(PlatformProcPointer(callback), nullptr);
    EXPECT_EQ(PlatformGlobalLiveCount(), blocks);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Warnings().empty());
}

// A catalog record can stand in the lists of several sessions, and it is freed when the last
// session listing it ends. SharerA's exit therefore frees its own catalog but leaves the shared
// one, which goes when SharerB ends.
TEST_F(SessionTest, ACatalogSharedWithAnotherSessionStaysLoadedForIt) {
    UserHandle a = DB_INIT("SharerA", 0);
    UserHandle b = Start("SharerB");
    ASSERT_NE(a, 0);
    auto shared = NewCatalogRecord();
    auto own = NewCatalogRecord();
    ASSERT_TRUE(Session(a).loadedCatalogs.Append(shared.handle));
    ASSERT_TRUE(Session(a).loadedCatalogs.Append(own.handle));
    ASSERT_TRUE(Session(b).loadedCatalogs.Append(shared.handle));

    DB_EXIT(a);
    EXPECT_NE(FindCatalog(shared.handle), nullptr);
    EXPECT_EQ(FindCatalog(own.handle), nullptr);
    // The entry is the first in SharerB's list, hence position 1: ending SharerA changes nothing
    // in another session's list.
    EXPECT_EQ(Session(b).loadedCatalogs.Find(shared.handle), 1);

    DB_EXIT(b);
    EXPECT_EQ(FindCatalog(shared.handle), nullptr);
}

// DB_EXIT reports nothing for a handle that is not a session, unlike the exports tested below,
// which show a box.
TEST_F(SessionTest, ExitOfAnUnknownOrEndedSessionDoesNothing) {
    UserHandle user = DB_INIT("Twice", 0);
    ASSERT_NE(user, 0);
    UserHandle other = Start("Stays");
    DB_EXIT(user);
    DB_EXIT(user);
    DB_EXIT(0);
    DB_EXIT(0xFFFF);
    DB_EXIT(Session(other).ownNotifyWindow);  // a live handle of another kind
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(FindSession(other), nullptr);
}

// ---- Bad user handles ----------------------------------------------------

TEST_F(SessionTest, ABadUserHandleIsShownAtOnceWhateverTheErrorHandlingFlag) {
    // Quiet has error handling switched off, yet the boxes must appear, because a bad handle leads
    // to no session whose setting could apply.
    UserHandle quiet = Start("Quiet");
    DB_ENABLEERRORHANDLING(quiet, 0);
    UserHandle ended = DB_INIT("Ended", 0);
    // The handle was good until now, so it stands for a program that keeps using a user after
    // ending it.
    DB_EXIT(ended);

    struct Call {
        const char* name;
        void (*run)(UserHandle);
    };
    // The lambdas capture nothing and so convert to plain function pointers. Those whose export
    // returns a value also check that it is 0.
    const Call calls[] = {
        {"DB_Warning", [](UserHandle u) { DB_WARNING(u); }},
        {"DB_ClearWarnings", [](UserHandle u) { DB_CLEARWARNINGS(u); }},
        {"DB_AddWarning", [](UserHandle u) { DB_ADDWARNING(u, "x"); }},
        {"DB_EnableErrorHandling", [](UserHandle u) { DB_ENABLEERRORHANDLING(u, 1); }},
        {"DB_SetWarningProc", [](UserHandle u) { EXPECT_EQ(DB_SETWARNINGPROC(u, nullptr), 0); }},
        {"DB_SetNotifyWindow", [](UserHandle u) { EXPECT_EQ(DB_SETNOTIFYWINDOW(u, 0), 0); }},
        {"DB_SetWorkDirectory", [](UserHandle u) { EXPECT_EQ(DB_SETWORKDIRECTORY(u, "/"), 0); }},
        {"DB_SetDefaultDateFormat",
         [](UserHandle u) { EXPECT_EQ(DB_SETDEFAULTDATEFORMAT(u, "DD"), 0); }},
    };
    for (const Call& call : calls) {
        // Eight calls with three bad handles each make 24 rounds. The boxes are cleared in every
        // round, so that exactly one box per call can be asserted.
        for (UserHandle bad : {UserHandle{0}, ended, UserHandle{0xFFFF}}) {
            Boxes().clear();
            call.run(bad);
            ASSERT_EQ(Boxes().size(), 1u) << call.name << " " << bad;
            EXPECT_EQ(Boxes()[0].text, "Invalid User handle.");
            // The caption names the export, while messages that belong to a session are shown
            // under plain "RDBMS".
            EXPECT_EQ(Boxes()[0].caption, std::string("VNRDBMS : ") + call.name);
            EXPECT_EQ(Boxes()[0].style, kErrorBoxStyle);
        }
    }
    // None of the messages may end up in the text of a session that happens to exist.
    EXPECT_EQ(Session(quiet).errorText, "");
}

TEST_F(SessionTest, AListedSessionWhoseBlockIsGoneIsReportedAsPossibleCorruption) {
    UserHandle user = DB_INIT("Corrupt", 0);
    ASSERT_NE(user, 0);
    // The record and its window are fetched while the handle still works. Once the block is freed
    // they can no longer be reached through it, and the clean-up at the end needs both.
    SessionRecord* record = FindSession(user);
    HWND window = record->ownNotifyWindow;
    ASSERT_EQ(GlobalFree(user), 0);  // behind the engine's back

    // The handle is still in the engine's session list but its block is gone, and this is what
    // sets the corruption message apart from "Invalid User handle.".
    DB_WARNING(user);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Invalid user handle - possible memory corruption.");
    EXPECT_EQ(Boxes()[0].caption, "VNRDBMS : DB_Warning");

    Boxes().clear();
    EXPECT_FALSE(AppendError(user, "lost"));
    ASSERT_EQ(Boxes().size(), 1u);
    // AppendError is called directly and not through an export, so no name follows the colon.
    EXPECT_EQ(Boxes()[0].caption, "VNRDBMS : ");

    DB_EXIT(user);  // cannot be locked: ignored
    EXPECT_NE(Engine().sessions.Find(user), 0);
    // DB_EXIT left all of this in place, so the test undoes it by hand: the list entry, the
    // window, the entry among the live objects and the record. The live entry goes before the
    // delete, so that no listed pointer outlives its record.
    Engine().sessions.Delete(Engine().sessions.Find(user));
    DestroyWindow(window);
    vn::detail::LiveHandleObjects().erase(record);
    delete record;
}

// ---- Error text ----------------------------------------------------------

TEST_F(SessionTest, TheSeparatorIsCrLf47DashesCrLf) {
    EXPECT_EQ(kMessageSeparator, "\r\n" + std::string(47, '-') + "\r\n");
}

// Each failed call adds two messages, the cause and the closing line with the export's name, so
// two failures make four. They stay together in one text until DB_WARNING hands it over.
TEST_F(SessionTest, WithErrorHandlingOffFailuresPileUpUntilDbWarning) {
    UserHandle user = Start("Piler");
    DB_SETWARNINGPROC(user, RecordWarning);
    DB_ENABLEERRORHANDLING(user, 0);
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, "/no/such/dir/one"), 0);
    // The message quotes the directory as passed: the backslash at the end is neither removed nor
    // doubled.
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, "/no/such/dir/two\\"), 0);
    const std::string expected = Joined({"Directory \"/no/such/dir/one\" is invalid.",
                                         "Error in \"DB_SetWorkDirectory\".",
                                         "Directory \"/no/such/dir/two\\\" is invalid.",
                                         "Error in \"DB_SetWorkDirectory\"."});
    EXPECT_EQ(Session(user).errorText, expected);
    EXPECT_EQ(Session(user).messageCount, 4);
    EXPECT_TRUE(Warnings().empty());

    DB_WARNING(user);
    // The first call took the text and set the count back to 0, so this one finds nothing and
    // reports that instead.
    DB_WARNING(user);
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_EQ(Warnings()[0], expected);
    EXPECT_EQ(Warnings()[1], "Call to DB_Warning but no errors have occurred.");
    EXPECT_EQ(Session(user).errorText, "");
    EXPECT_EQ(Session(user).messageCount, 0);
    EXPECT_TRUE(Boxes().empty());
}

// No call to DB_WARNING is needed here. The failed export itself shows cause and closing line in a
// single box and leaves the error text empty.
TEST_F(SessionTest, WithErrorHandlingOnAFailureIsShownInABoxAtOnceAndCleared) {
    UserHandle user = Start("Shower");
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, "/no/such/dir"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Joined({"Directory \"/no/such/dir\" is invalid.",
                                       "Error in \"DB_SetWorkDirectory\"."}));
    EXPECT_EQ(Boxes()[0].caption, "RDBMS");
    EXPECT_EQ(Boxes()[0].style, kErrorBoxStyle);
    EXPECT_EQ(Session(user).errorText, "");
    // The stored directory stays as set.
    EXPECT_EQ(Session(user).workDirectory, "/no/such/dir\\");
}

// Even with error handling on, adding a warning does not report it; it waits for DB_WARNING. Where
// a callback is set it takes the place of the box.
TEST_F(SessionTest, AddWarningThenWarningGivesTheCallbackExactlyTheTextAndNoBox) {
    UserHandle user = Start("Caller");
    ASSERT_EQ(DB_SETWARNINGPROC(user, RecordWarning), 1);
    DB_ADDWARNING(user, "Check the glass.");
    EXPECT_TRUE(Warnings().empty());  // added, not reported
    DB_WARNING(user);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Check the glass.");
    EXPECT_TRUE(Boxes().empty());

    // A null callback removes the current one, so the next message goes to a box again and the
    // number of recorded warnings stays at 1.
    ASSERT_EQ(DB_SETWARNINGPROC(user, nullptr), 1);
    DB_WARNING(user);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Call to DB_Warning but no errors have occurred.");
    EXPECT_EQ(Boxes()[0].caption, "RDBMS");
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(SessionTest, ReplacingTheCallbackReleasesTheOldInstance) {
    UserHandle user = Start("Swapper");
    DB_SETWARNINGPROC(user, RecordWarning);
    // The value is copied because the session's field is overwritten by the next call. Setting the
    // same function again still makes a new instance, so the old value must stop leading to a
    // procedure while the new one works.
    FARPROC first = Session(user).warningCallback;
    ASSERT_NE(PlatformProcPointer(first), nullptr);
    DB_SETWARNINGPROC(user, RecordWarning);
    EXPECT_EQ(PlatformProcPointer(first), nullptr);
    EXPECT_NE(PlatformProcPointer(Session(user).warningCallback), nullptr);
}

TEST_F(SessionTest, ClearWarningsDropsTheTextUnseen) {
    UserHandle user = Start("Clearer");
    DB_SETWARNINGPROC(user, RecordWarning);
    DB_ADDWARNING(user, "one");
    DB_ADDWARNING(user, "two");
    // Clearing must reset the message count along with the text. If the count stayed at 2, "three"
    // would be given a separator in front.
    DB_CLEARWARNINGS(user);
    DB_ADDWARNING(user, "three");  // first message again: no separator
    DB_WARNING(user);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "three");
}

TEST_F(SessionTest, AppendErrorTextExtendsTheCurrentMessage) {
    UserHandle user = Start("Appender");
    // This adds text but does not count as a message. AppendError then still finds a count of 0
    // and puts no separator in between, which gives "alone first".
    AppendErrorText(user, "alone ");  // before any message: just text
    ASSERT_TRUE(AppendError(user, "first"));
    AppendErrorText(user, " more");
    ASSERT_TRUE(AppendError(user, "second"));
    EXPECT_EQ(Session(user).errorText, Joined({"alone first more", "second"}));
    EXPECT_EQ(Session(user).messageCount, 2);
    AppendErrorText(0, "nowhere");  // no check, no box, no crash
    AppendErrorText(0xFFFF, "nowhere");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SessionTest, MessagesOfAnyLengthAreKeptWhole) {
    UserHandle user = Start("Longer");
    DB_SETWARNINGPROC(user, RecordWarning);
    DB_ENABLEERRORHANDLING(user, 0);
    // One text is far longer than the others, and the lengths 299 and 301 lie on either side of
    // 300. All three must arrive uncut, in the order they were added.
    const std::string a(10000, 'a'), b(299, 'b'), c(301, 'c');
    DB_ADDWARNING(user, a.c_str());
    DB_ADDWARNING(user, b.c_str());
    DB_ADDWARNING(user, c.c_str());
    DB_WARNING(user);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], Joined({a, b, c}));
}

// A null text is not stored as an empty message: the count stays 0, so DB_WARNING reports that
// there were no errors.
TEST_F(SessionTest, NullTextsAreHarmless) {
    UserHandle user = Start("Nulls");
    DB_SETWARNINGPROC(user, RecordWarning);
    DB_ADDWARNING(user, nullptr);
    EXPECT_EQ(Session(user).messageCount, 0);
    DB_WARNING(user);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Call to DB_Warning but no errors have occurred.");
}

// A callback may reach the engine again: the text is taken out first.
UserHandle gReentrantUser = 0;

// The callback receives nothing but the text, so the user has to come from the global.
// DB_ADDWARNING only stores its message, so the callback is not called again from within itself.
void AddFromCallback(const char* text) {
    RecordWarning(text);
    DB_ADDWARNING(gReentrantUser, "added while shown");
}

// This ends the session while the engine call that reported the text is still running, so that
// call must not touch the session record once the callback returns.
void ExitFromCallback(const char* text) {
    RecordWarning(text);
    DB_EXIT(gReentrantUser);
}

// If the engine cleared the text after the callback instead of before it, "added while shown"
// would be lost. It must be the only text left, since "first" has already been delivered.
TEST_F(SessionTest, ACallbackThatAddsAWarningKeepsItForNextTime) {
    gReentrantUser = Start("Reenter");
    DB_SETWARNINGPROC(gReentrantUser, AddFromCallback);
    DB_ADDWARNING(gReentrantUser, "first");
    DB_WARNING(gReentrantUser);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "first");
    EXPECT_EQ(Session(gReentrantUser).errorText, "added while shown");
}

TEST_F(SessionTest, ACallbackThatEndsTheSessionDuringAFailedCallIsSafe) {
    gReentrantUser = DB_INIT("Quitter", 0);
    ASSERT_NE(gReentrantUser, 0);
    // Error handling is left on, so the failed call below reports through this callback by itself,
    // without DB_WARNING. It must still return 0 after its session has gone.
    DB_SETWARNINGPROC(gReentrantUser, ExitFromCallback);
    EXPECT_EQ(DB_SETWORKDIRECTORY(gReentrantUser, "/no/such/dir"), 0);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(FindSession(gReentrantUser), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

// ---- Settings ------------------------------------------------------------

class WorkDirectoryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vn_workdir_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        EngineTest::TearDown();
    }
    bool DirIsEmpty(const fs::path& dir) { return fs::is_empty(dir); }
    fs::path dir_;
};

// The call tests the directory by creating a file in it and erasing it again, so the directory
// must be empty afterwards. With or without a backslash at the end, the same value is stored.
TEST_F(WorkDirectoryTest, AWritableDirectoryIsStoredWithABackslashAndNoProbeIsLeft) {
    UserHandle user = Start("Worker");
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, dir_.c_str()), 1);
    EXPECT_EQ(Session(user).workDirectory, dir_.string() + "\\");
    EXPECT_TRUE(DirIsEmpty(dir_));
    EXPECT_TRUE(Boxes().empty());

    const std::string withSlash = dir_.string() + "\\";
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, withSlash.c_str()), 1);
    EXPECT_EQ(Session(user).workDirectory, withSlash);
    EXPECT_TRUE(DirIsEmpty(dir_));
}

TEST_F(WorkDirectoryTest, AnExistingProbeFileIsTruncatedAndErased) {
    UserHandle user = Start("Prober");
    { std::FILE* f = std::fopen((dir_ / "@@@VN@@@.001").c_str(), "w"); std::fputs("x", f); std::fclose(f); }
    // The name of the probe is already taken by a file with content. The call must neither fail on
    // that nor leave the file behind.
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, dir_.c_str()), 1);
    EXPECT_TRUE(DirIsEmpty(dir_));
}

TEST_F(WorkDirectoryTest, ADirectoryNameInTheWindowsCharacterSetIsFound) {
    // The host spells the accented letter with the two bytes C3 A9, while the program passes the
    // single byte E9. The lookup has to convert the name, yet the session keeps the bytes it was
    // given.
    fs::create_directory(dir_ / "caf\xc3\xa9");  // "café" on the host
    UserHandle user = Start("Accent");
    const std::string ansi = dir_.string() + "/caf\xe9";  // "café" in code page 1252
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, ansi.c_str()), 1);
    EXPECT_EQ(Session(user).workDirectory, ansi + "\\");
    EXPECT_TRUE(DirIsEmpty(dir_ / "caf\xc3\xa9"));
}

TEST_F(WorkDirectoryTest, AnEmptyDirectoryIsTheRootOfTheCurrentDrive) {
    UserHandle user = Start("Rooted");
    // Drive C is pointed at the temporary directory, so the probe is written there and not into
    // the root of the host.
    ASSERT_TRUE(PlatformSetDrive('C', dir_.c_str()));
    int16_t result = DB_SETWORKDIRECTORY(user, "");
    int16_t nullResult = DB_SETWORKDIRECTORY(user, nullptr);
    // The mapping is put back before the results are checked, because it is not part of the
    // session and would carry over to later tests.
    PlatformSetDrive('C', "/");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(nullResult, 1);
    // An empty name becomes a lone backslash, and null is treated the same way.
    EXPECT_EQ(Session(user).workDirectory, "\\");
    EXPECT_TRUE(DirIsEmpty(dir_));
}

// The path exists, so a mere test for existence would accept it; the call must still refuse it as
// a directory.
TEST_F(WorkDirectoryTest, AFileIsNotADirectory) {
    UserHandle user = Start("Filer");
    DB_ENABLEERRORHANDLING(user, 0);
    const std::string file = (dir_ / "plain").string();
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    EXPECT_EQ(DB_SETWORKDIRECTORY(user, file.c_str()), 0);
    EXPECT_EQ(Session(user).errorText,
              Joined({"Directory \"" + file + "\" is invalid.", "Error in \"DB_SetWorkDirectory\"."}));
}

TEST_F(SessionTest, NotifyWindowCanBeReplacedOrSwitchedOff) {
    UserHandle user = Start("Notify");
    HWND own = Session(user).ownNotifyWindow;
    // The number is stored as given, without a check that it is a window. The session's own window
    // is kept in a separate field, so replacing or switching off the notification does not lose
    // it.
    EXPECT_EQ(DB_SETNOTIFYWINDOW(user, 0x1234), 1);
    EXPECT_EQ(Session(user).notifyWindow, 0x1234);
    EXPECT_EQ(DB_SETNOTIFYWINDOW(user, 0), 1);
    EXPECT_EQ(Session(user).notifyWindow, 0);
    EXPECT_EQ(Session(user).ownNotifyWindow, own);
}

// The flag is kept as a plain truth value, so a negative number switches error handling on just
// like 1.
TEST_F(SessionTest, EnableErrorHandlingTakesAnyNonZeroAsTrue) {
    UserHandle user = Start("Flagger");
    DB_ENABLEERRORHANDLING(user, 0);
    EXPECT_FALSE(Session(user).errorHandlingEnabled);
    DB_ENABLEERRORHANDLING(user, -7);
    EXPECT_TRUE(Session(user).errorHandlingEnabled);
}

}  // namespace
}  // namespace vn::engine::testing
