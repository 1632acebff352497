// Handle objects, the handle tests of the four kinds and the export frame.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/kernel.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "common/handle_object.h"
#include "engine/core/catalog.h"
#include "engine/core/error_text.h"
#include "engine/core/export_frame.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine_test_support.h"

namespace vn::engine::testing {
namespace {

// ---- Handle objects --------------------------------------------------------

int gDestroyed = 0;

// The destructor counts into gDestroyed, so a test can tell that the object itself was destroyed
// and not just its block freed.
struct Probe {
    static constexpr uint32_t kHandleKind = HandleKind("PRBE");
    explicit Probe(int v) : value(v) {}
    ~Probe() { ++gDestroyed; }
    int value;
};

// No object of this kind is made; it only serves to ask Lock for the wrong kind.
struct OtherKind {
    static constexpr uint32_t kHandleKind = HandleKind("OTHR");
};

TEST(HandleObjectTest, LockGivesTheObjectOnlyForItsOwnKindWhileLive) {
    // The counter is shared by all tests in the program run, and others destroy probes too, so it
    // starts again from 0.
    gDestroyed = 0;
    auto created = NewHandleObject<Probe>(42);
    ASSERT_NE(created.handle, 0);
    ASSERT_NE(created.object, nullptr);
    EXPECT_EQ(Lock<Probe>(created.handle), created.object);
    EXPECT_EQ(Lock<Probe>(created.handle)->value, 42);
    EXPECT_EQ(Lock<OtherKind>(created.handle), nullptr);
    EXPECT_TRUE(IsHandleObject(created.handle));
    // Lock leaves the block unlocked: it can be freed at once.
    EXPECT_EQ(GlobalFlags(created.handle) & 0xFF, 0);

    EXPECT_TRUE(FreeHandleObject(created.handle));
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(PlatformGlobalIsValid(created.handle));
    EXPECT_EQ(Lock<Probe>(created.handle), nullptr);
    EXPECT_FALSE(IsHandleObject(created.handle));
    // The second call must find the handle dead before it reaches the object, or the destructor
    // would run twice and the count would be 2.
    EXPECT_FALSE(FreeHandleObject(created.handle));  // twice: nothing
    EXPECT_EQ(gDestroyed, 1);
}

// An exact copy of a handle block's bytes must not pass for the object, since two handles would
// then lead to one Probe and either could destroy it.
TEST(HandleObjectTest, ForgedOrCopiedBlocksAreNotObjects) {
    auto real = NewHandleObject<Probe>(7);
    ASSERT_NE(real.handle, 0);
    // A block with the very bytes of a live handle block.
    HGLOBAL copy = GlobalAlloc(GHND, sizeof(HandleBlock));
    std::memcpy(GlobalLock(copy), GlobalLock(real.handle), sizeof(HandleBlock));
    GlobalUnlock(copy);
    // Each GlobalLock above needs its own unlock. A lock left on the real block would make
    // FreeHandleObject refuse it at the end of the test.
    GlobalUnlock(real.handle);
    EXPECT_EQ(Lock<Probe>(copy), nullptr);
    EXPECT_FALSE(FreeHandleObject(copy));
    // Right bytes, wrong size.
    HGLOBAL longer = GlobalAlloc(GHND, sizeof(HandleBlock) + 1);
    std::memcpy(GlobalLock(longer), GlobalLock(real.handle), sizeof(HandleBlock));
    GlobalUnlock(longer);
    GlobalUnlock(real.handle);
    EXPECT_EQ(Lock<Probe>(longer), nullptr);
    for (HGLOBAL h : {HGLOBAL{0}, HGLOBAL{0xFFFF}}) EXPECT_EQ(Lock<Probe>(h), nullptr);
    // The two imitations are plain blocks and go back through GlobalFree; the real one goes
    // through FreeHandleObject so that its Probe is destroyed as well.
    GlobalFree(copy);
    GlobalFree(longer);
    FreeHandleObject(real.handle);
}

// The refusal must come before the object is destroyed: after the failed free the handle still
// locks, and once the lock count is back to zero the same call succeeds.
TEST(HandleObjectTest, ALockedBlockIsNotFreed) {
    auto created = NewHandleObject<Probe>(1);
    GlobalLock(created.handle);
    EXPECT_FALSE(FreeHandleObject(created.handle));
    EXPECT_NE(Lock<Probe>(created.handle), nullptr);
    GlobalUnlock(created.handle);
    EXPECT_TRUE(FreeHandleObject(created.handle));
}

// ---- The handle tests ------------------------------------------------------

using HandleCheckTest = EngineTest;

TEST_F(HandleCheckTest, LiveRecordsPassTheirOwnTestOnly) {
    UserHandle user = Start("Checker");
    auto catalog = NewCatalogRecord();
    auto def = NewTableDef();
    auto table = NewOpenTable();
    EXPECT_EQ(CheckCatalogHandle(user, catalog.handle), catalog.object);
    EXPECT_EQ(CheckTableDefHandle(user, def.handle), def.object);
    EXPECT_EQ(CheckTableHandle(user, table.handle), table.object);
    EXPECT_EQ(catalog.object->ownHandle, catalog.handle);
    EXPECT_EQ(def.object->ownHandle, def.handle);
    // An open table is marked by two fixed words, where the other two kinds store their own
    // handle. ABlockThatMerelyStartsWithTheCheckWordsIsNoOpenTable puts the same pair into a plain
    // block.
    EXPECT_EQ(table.object->checkWords[0], 26530);
    EXPECT_EQ(table.object->checkWords[1], 2674);
    EXPECT_EQ(Session(user).errorText, "");

    // Each kind's handle given where another kind is expected.
    EXPECT_EQ(FindCatalog(def.handle), nullptr);
    EXPECT_EQ(FindCatalog(table.handle), nullptr);
    EXPECT_EQ(FindTableDef(catalog.handle), nullptr);
    EXPECT_EQ(FindOpenTable(catalog.handle), nullptr);
    // The user handle is live too, so it is turned away for its kind and not for being stale.
    EXPECT_EQ(FindOpenTable(user), nullptr);

    CloseAndFreeCatalog(catalog.handle);
    FreeTableDef(def.handle);
    CloseOpenTable(table.handle);
}

// One row per handle kind, so the same bad handles run against all three tests. The members are
// plain function pointers, which lambdas without captures convert to; check reduces the
// differently typed results to a bool.
struct KindCase {
    const char* name;
    const char* message;
    uint16_t (*make)();
    void (*free)(uint16_t);
    bool (*check)(UserHandle, uint16_t);
};

const KindCase kKinds[] = {
    {"catalog", "Invalid catalog handle or the catalog has been closed.",
     [] { return NewCatalogRecord().handle; }, [](uint16_t h) { FreeCatalogBeingDefined(h); },
     [](UserHandle u, uint16_t h) { return CheckCatalogHandle(u, h) != nullptr; }},
    {"table definition", "Invalid table handle.", [] { return NewTableDef().handle; },
     [](uint16_t h) { FreeTableDef(h); },
     [](UserHandle u, uint16_t h) { return CheckTableDefHandle(u, h) != nullptr; }},
    {"open table", "Invalid table handle or table is not open.",
     [] { return NewOpenTable().handle; }, [](uint16_t h) { CloseOpenTable(h); },
     [](UserHandle u, uint16_t h) { return CheckTableHandle(u, h) != nullptr; }},
};

TEST_F(HandleCheckTest, FreedRandomAndForeignHandlesFailWithTheirKindsMessage) {
    UserHandle user = Start("Stale");
    // With error handling off, a message stays in the session's errorText, where it can be
    // compared, and no box is raised.
    DB_ENABLEERRORHANDLING(user, 0);
    HGLOBAL plain = GlobalAlloc(GHND, 64);
    for (const KindCase& kind : kKinds) {
        uint16_t freed = kind.make();
        ASSERT_NE(freed, 0);
        kind.free(freed);
        // These are a handle just freed, zero, the highest value, an arbitrary number, a live
        // plain block and a live handle of another kind. All must end in the same message.
        for (uint16_t bad : {freed, uint16_t{0}, uint16_t{0xFFFF}, uint16_t{54321}, plain, user}) {
            // Messages pile up in errorText, so without clearing, the second bad handle would be
            // compared against two messages.
            DB_CLEARWARNINGS(user);
            EXPECT_FALSE(kind.check(user, bad)) << kind.name << " " << bad;
            EXPECT_EQ(Session(user).errorText, kind.message) << kind.name << " " << bad;
        }
    }
    GlobalFree(plain);
    EXPECT_TRUE(Boxes().empty());
}

// The two check words alone are not enough: the block has to be a genuine handle object before its
// contents count.
TEST_F(HandleCheckTest, ABlockThatMerelyStartsWithTheCheckWordsIsNoOpenTable) {
    UserHandle user = Start("Forger");
    DB_ENABLEERRORHANDLING(user, 0);
    HGLOBAL forged = GlobalAlloc(GHND, 64);
    auto* words = static_cast<uint16_t*>(GlobalLock(forged));
    words[0] = 26530;
    words[1] = 2674;
    GlobalUnlock(forged);
    EXPECT_EQ(CheckTableHandle(user, forged), nullptr);
    EXPECT_EQ(Session(user).errorText, "Invalid table handle or table is not open.");
    GlobalFree(forged);
}

// Error handling is left as the session starts with it. The message goes to the warning procedure
// during the check, and errorText is empty afterwards because the text has been delivered.
TEST_F(HandleCheckTest, ABadHandleIsReportedAtOnceWhenErrorHandlingIsOn) {
    UserHandle user = Start("Loud");
    DB_SETWARNINGPROC(user, RecordWarning);
    EXPECT_EQ(CheckTableHandle(user, 0), nullptr);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Invalid table handle or table is not open.");
    EXPECT_EQ(Session(user).errorText, "");
}

TEST_F(HandleCheckTest, AClosedCatalogDefinitionFailsItsTestWhileTheObjectLives) {
    UserHandle user = Start("Closer");
    DB_ENABLEERRORHANDLING(user, 0);
    auto catalog = NewCatalogRecord();
    // The catalog test compares more than kind and liveness: clearing ownHandle makes it fail
    // although the block and the object still exist.
    catalog.object->ownHandle = 0;  // the definition has ended
    EXPECT_EQ(CheckCatalogHandle(user, catalog.handle), nullptr);
    EXPECT_EQ(Session(user).errorText, "Invalid catalog handle or the catalog has been closed.");
    FreeHandleObject(catalog.handle);
}

// ---- The export frame ------------------------------------------------------

class ExportFrameTest : public EngineTest {
protected:
    // Error handling is off for these tests, so errorText keeps what the frame wrote.
    // TheFailureIsReportedWhenErrorHandlingIsOn switches it back on for itself.
    void SetUp() override {
        EngineTest::SetUp();
        user_ = Start("Framer");
        DB_ENABLEERRORHANDLING(user_, 0);
    }
    UserHandle user_ = 0;
    // Counts worker runs. Googletest builds a new fixture for each test, so it starts at 0 every
    // time.
    int calls_ = 0;
};

TEST_F(ExportFrameTest, ASuccessfulWorkerAddsNothing) {
    EXPECT_TRUE(RunExport(user_, "DB_Test", [&](ExportCall& call) {
        ++calls_;
        EXPECT_EQ(call.user(), user_);
        EXPECT_EQ(&call.session(), FindSession(user_));
        return true;
    }));
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(Session(user_).errorText, "");
}

// The worker's own message comes first and the frame adds the closing line after it, so the text
// reads from cause to failing call.
TEST_F(ExportFrameTest, AFailureClosesWithTheDisplayName) {
    EXPECT_FALSE(RunExport(user_, "DB_Test", [&](ExportCall& call) {
        AppendError(call.session(), "Something went wrong.");
        return false;
    }));
    EXPECT_EQ(Session(user_).errorText, Joined({"Something went wrong.", "Error in \"DB_Test\"."}));
}

// CloseForTable takes the place of the usual closing line; the text holds one line naming both the
// function and the table, not two.
TEST_F(ExportFrameTest, AFailureMayCloseNamingTheTable) {
    EXPECT_FALSE(RunExport(user_, "DB_GetText", [&](ExportCall& call) {
        call.CloseForTable("drink");
        return false;
    }));
    EXPECT_EQ(Session(user_).errorText, "Error in \"DB_GetText\" for table \"drink\".");
}

TEST_F(ExportFrameTest, RunningOutOfMemoryIsReportedNotThrown) {
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    EXPECT_FALSE(RunExport(user_, "DB_Test", [&](ExportCall&) -> bool { throw std::bad_alloc(); }));
    EXPECT_EQ(Session(user_).errorText, Joined({"Out of memory.", "Error in \"DB_Test\"."}));
    DB_CLEARWARNINGS(user_);
    // Any other exception also becomes a plain failure. Its own text, "engine fault", does not
    // reach the user: only the closing line is left, without "Out of memory.".
    EXPECT_FALSE(RunExport(user_, "DB_Test", [&](ExportCall&) -> bool {
        throw std::runtime_error("engine fault");
    }));
    EXPECT_EQ(Session(user_).errorText, "Error in \"DB_Test\".");
}

TEST_F(ExportFrameTest, TheFailureIsReportedWhenErrorHandlingIsOn) {
    DB_ENABLEERRORHANDLING(user_, 1);
    DB_SETWARNINGPROC(user_, RecordWarning);
    RunExport(user_, "DB_Test", [](ExportCall&) { return false; });
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Error in \"DB_Test\".");
}

// Without a valid user there is no session to hold the message, so it appears in a box whose
// caption names the export. The worker would return true, so the false result shows it was
// skipped.
TEST_F(ExportFrameTest, ABadUserHandleStopsTheCallBeforeTheWorker) {
    EXPECT_FALSE(RunExport(0, "DB_Test", [&](ExportCall&) { return ++calls_, true; }));
    EXPECT_EQ(calls_, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "VNRDBMS : DB_Test");
    EXPECT_EQ(Boxes()[0].text, "Invalid User handle.");
}

// A failed handle test adds no "Error in" line. The three calls leave exactly three messages, in
// call order, because nothing clears errorText between them.
TEST_F(ExportFrameTest, ABadOwnHandleGivesItsMessageAloneAndSkipsTheWorker) {
    auto freed = NewOpenTable();
    CloseOpenTable(freed.handle);
    EXPECT_FALSE(RunTableExport(user_, freed.handle, "DB_CloseTable",
                                [&](ExportCall&, OpenTable&) { return ++calls_, true; }));
    EXPECT_FALSE(RunTableDefExport(user_, 0, "DB_DefineColumn",
                                   [&](ExportCall&, TableDef&) { return ++calls_, true; }));
    EXPECT_FALSE(RunCatalogExport(user_, 0, "DB_DefineTable",
                                  [&](ExportCall&, CatalogRecord&) { return ++calls_, true; }));
    EXPECT_EQ(calls_, 0);
    EXPECT_EQ(Session(user_).errorText,
              Joined({"Invalid table handle or table is not open.", "Invalid table handle.",
                      "Invalid catalog handle or the catalog has been closed."}));
}

TEST_F(ExportFrameTest, AGoodOwnHandleReachesTheWorker) {
    auto table = NewOpenTable();
    EXPECT_TRUE(RunTableExport(user_, table.handle, "DB_Test", [&](ExportCall&, OpenTable& t) {
        EXPECT_EQ(&t, table.object);
        return ++calls_, true;
    }));
    EXPECT_EQ(calls_, 1);
    CloseOpenTable(table.handle);
}

// DB_EXIT ends the session while the frame is still running, and the worker then reports failure.
// The frame must not add its closing line to a session record that is gone, nor complain in a box
// about the ended user.
TEST_F(ExportFrameTest, AWorkerThatEndsItsSessionIsSafe) {
    // A session of its own is used here, so the fixture's user_ stays alive.
    UserHandle other = DB_INIT("Ender", 0);
    ASSERT_NE(other, 0);
    EXPECT_FALSE(RunExport(other, "DB_Test", [&](ExportCall& call) {
        DB_EXIT(call.user());
        return false;
    }));
    EXPECT_EQ(FindSession(other), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace vn::engine::testing
