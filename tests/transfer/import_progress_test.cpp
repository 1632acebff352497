// The progress steps of the file imports: the wait indicator without a
// NotifyWindow, only time stamps with one.
#include <gtest/gtest.h>

#include "common/wait_indicator.h"
#include "engine/catalog_test_support.h"
#include "engine/transfer/import_progress.h"

namespace vn::engine::testing {
namespace {

class ImportProgressTest : public CatalogTest {};

TEST_F(ImportProgressTest, WithoutANotifyWindowTheWaitIndicatorShowsTheSteps) {
    SessionRecord& session = Session(user());
    ASSERT_EQ(DB_SETNOTIFYWINDOW(user(), 0), 1);
    {
        ImportProgress progress(session, kImportingAscii);
        EXPECT_EQ(session.progressInterval, 1);
        EXPECT_TRUE(wait::State().shown);
        EXPECT_EQ(wait::State().message, "Importing Ascii file...");
        EXPECT_EQ(wait::State().form, wait::WaitForm::Mascot);
        progress.Step(455);
        EXPECT_EQ(wait::State().progress, 455);
        progress.Step(-1);
        EXPECT_EQ(wait::State().progress, -1);
        progress.End();
        EXPECT_FALSE(wait::State().shown);
        EXPECT_EQ(session.progressInterval, 0);
    }
    {
        // A failing import leaves no indicator behind.
        ImportProgress progress(session, kImportingDbase);
        EXPECT_EQ(wait::State().message, "Importing dBASE file...");
    }
    EXPECT_FALSE(wait::State().shown);
}

TEST_F(ImportProgressTest, WithANotifyWindowOnlyTheTimeStampIsTaken) {
    SessionRecord& session = Session(user());
    ASSERT_NE(session.notifyWindow, 0);
    session.progressTimeStamp = 0;
    const uint32_t before = HundredthsSinceMidnight();
    ImportProgress progress(session, kImportingAscii);
    EXPECT_FALSE(wait::State().shown);
    EXPECT_EQ(session.progressInterval, 1);
    EXPECT_GE(session.progressTimeStamp + 1, before);
    // A step within the interval keeps the stamp (an interval of 1000
    // seconds, so that a slow machine cannot pass it); one after it renews
    // it.
    session.progressTimeStamp = HundredthsSinceMidnight();
    const uint32_t stamp = session.progressTimeStamp;
    session.progressInterval = 1000;
    progress.Step(10);
    EXPECT_EQ(session.progressTimeStamp, stamp);
    session.progressInterval = 1;
    session.progressTimeStamp = stamp >= 500 ? stamp - 500 : stamp;
    progress.Step(20);
    if (stamp >= 500) {
        EXPECT_GE(session.progressTimeStamp, stamp);
    }
    EXPECT_FALSE(wait::State().shown);
    EXPECT_LT(HundredthsSinceMidnight(), 24u * 60 * 60 * 100);
}

}  // namespace
}  // namespace vn::engine::testing
