// DB_OPENPHYSICALFILES and DB_CLOSEPHYSICALFILES keep a table's files open
// between row operations.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <filesystem>
#include <string>

#include "cursor_test_support.h"

namespace vn::engine::testing {
namespace {

namespace fs = std::filesystem;

// Descriptors the process holds open.
int OpenDescriptors() {
    int n = 0;
    // Walking the directory holds a descriptor of its own, so the count is one higher than without
    // the walk. The extra one is in both sides of a comparison and cancels out. The path ties
    // these tests to Linux.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class PhysicalFilesTest : public CursorTest {};

TEST_F(PhysicalFilesTest, OpenKeepsTheDataAndIndexFilesOpenUntilClosed) {
    TableHandle table = OpenStandardDrink();
    // Taken with the table already open, so whatever DB_OPENTABLE itself holds is part of the
    // baseline.
    const int before = OpenDescriptors();
    ASSERT_EQ(DB_OPENPHYSICALFILES(user(), table), 1) << TakeErrors();
    EXPECT_EQ(OpenDescriptors(), before + 4) << "the data file and three index files";
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
    EXPECT_EQ(OpenDescriptors(), before + 4) << "row operations leave them open";
    EXPECT_EQ(DB_CLOSEPHYSICALFILES(user(), table), 1) << TakeErrors();
    EXPECT_EQ(OpenDescriptors(), before);
    // Moving the cursor without held files must work too, and the count after it shows that the
    // move leaves no descriptor behind.
    EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << "the cursor goes on as before";
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(PhysicalFilesTest, AMissingIndexFileFailsWithTheTableNamed) {
    TableHandle table = OpenStandardDrink();
    // Opening the catalog built the index files, so the removal has to come after
    // OpenStandardDrink. fs::remove returns true only if the file was there.
    ASSERT_TRUE(fs::remove(folder().Host("drink.002")));
    EXPECT_EQ(DB_OPENPHYSICALFILES(user(), table), 0);
    EXPECT_EQ(TakeErrors(),
              "Could not open all physical files for the table \"Drink\"."
              "\r\n-----------------------------------------------\r\n"
              "Error in \"DB_OpenPhysicalFiles\".");
    // Closing succeeds even though the open before it failed.
    EXPECT_EQ(DB_CLOSEPHYSICALFILES(user(), table), 1);
}

TEST_F(PhysicalFilesTest, AStaleHandleIsRefused) {
    TableHandle table = OpenStandardDrink();
    ASSERT_EQ(DB_CLOSETABLE(user(), table), 1);
    EXPECT_EQ(DB_OPENPHYSICALFILES(user(), table), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
}

}  // namespace
}  // namespace vn::engine::testing
