// What a restructure shows while it runs (DBN_PROGRESS for every row copied),
// and its independence from a transaction the session has open.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/user.h>

#include <string>
#include <vector>

#include "restructure_test_support.h"

namespace vn::engine::testing {
namespace {

struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Notice>& Notices() {
    static std::vector<Notice> notices;
    return notices;
}

LRESULT ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= DBN_BUSY && message <= DBN_DONE) {
        Notices().push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class RestructureNotifyTest : public RestructureTest {
protected:
    void SetUp() override {
        RestructureTest::SetUp();
        Notices().clear();
        WNDCLASS probe{};
        probe.lpfnWndProc = ProbeWindowProc;
        probe.lpszClassName = "RestructureProbe";
        RegisterClass(&probe);  // already registered by an earlier test: fine
        window_ = CreateWindow("RestructureProbe", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0,
                               nullptr);
        ASSERT_NE(window_, 0);
    }
    void TearDown() override {
        DestroyWindow(window_);
        RestructureTest::TearDown();
    }

    std::vector<UINT> Messages() const {
        std::vector<UINT> messages;
        for (const Notice& n : Notices()) messages.push_back(n.message);
        return messages;
    }

    HWND window_ = 0;
};

TEST_F(RestructureNotifyTest, EveryCopiedRowSendsProgressBetweenBusyAndDone) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    ASSERT_EQ(DB_SETNOTIFYWINDOW(user(), window_), 1) << TakeErrors();
    Notices().clear();
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 20;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    // Three live rows; the deleted one is not copied.
    EXPECT_EQ(Messages(), (std::vector<UINT>{DBN_BUSY, DBN_PROGRESS, DBN_PROGRESS, DBN_PROGRESS,
                                             DBN_DONE}));
    for (const Notice& n : Notices()) {
        if (n.message != DBN_PROGRESS) continue;
        EXPECT_EQ(n.wParam, 0u);
        EXPECT_EQ(n.lParam, -1);
    }
}

TEST_F(RestructureNotifyTest, UnchangedTableSendsNoProgress) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    ASSERT_EQ(DB_SETNOTIFYWINDOW(user(), window_), 1) << TakeErrors();
    Notices().clear();
    ASSERT_EQ(ReopenWith(ItemV1()), 1) << TakeErrors();
    EXPECT_EQ(Messages(), (std::vector<UINT>{DBN_BUSY, DBN_DONE}));
}

TEST_F(RestructureNotifyTest, WithoutNotifyWindowTheCopyRunsSilently) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    ASSERT_EQ(DB_SETNOTIFYWINDOW(user(), 0), 1) << TakeErrors();
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 20;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    EXPECT_EQ(ItemRows().size(), 3u);
    EXPECT_TRUE(Notices().empty());
}

// The copy goes to the disk even while the session has a transaction open:
// the new file replaces the old one by a rename at the end of the open, so
// rows held back in the transaction would be lost to it.
TEST_F(RestructureNotifyTest, CopyIsNoPartOfAnOpenTransaction) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    ASSERT_EQ(DB_BEGINWORK(user()), 1) << TakeErrors();
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 20;
    const int16_t opened = ReopenWith(after);
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 1);
    const std::vector<std::string> rows = ItemRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(FieldOf(after, rows[1], 2), Left("Martini", 20));
    EXPECT_EQ(ItemHeader().lastAutoKey, 7u);
    EXPECT_EQ(opened, 1) << TakeErrors();
    DB_ROLLBACKWORK(user());
}

// The index files rebuilt after the commit must not depend on the
// transaction either: after a roll-back the table still opens. (The rebuild
// writes its keys into the open transaction today.)
TEST_F(RestructureNotifyTest, IndexesRebuiltDuringAnOpenTransactionSurviveItsRollback) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    ASSERT_EQ(DB_BEGINWORK(user()), 1) << TakeErrors();
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 20;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1) << TakeErrors();
    TableHandle table = DB_OPENTABLE(user(), "Item");
    EXPECT_NE(table, 0) << TakeErrors();
    if (table) DB_CLOSETABLE(user(), table);
}

}  // namespace
}  // namespace vn::engine::testing
