// Cascades that come back to a row they are already changing, and chains of
// cascades too deep to follow: refused with a message, everything undone.
#include "engine/core/integrity.h"
#include "rows_test_support.h"

namespace vn::engine::testing {
namespace {

// Drives deletes and updates through foreign keys that lead back to their starting row or run on
// for many rows. A test builds its tables, takes a snapshot of them, seeks one row and issues the
// call, since the call acts on the row under the cursor. A refused call has to return 0, leave its
// message for TakeErrors and leave a new snapshot equal to the first. The node handle is 0 until
// BuildNodes has opened the table, so that comes before the helpers that add nodes.
class CascadeCycleTest : public RowsTest {
protected:
    // Node: Id Char 6 (PK), Up Char 6 (FK to Node, nulls allowed, cascade on
    // delete and update).
    void BuildNodes() {
        ASSERT_NO_FATAL_FAILURE(Build({{"Node",
                                        {Column("Id", DB_CHARACTER, 6), Column("Up", DB_CHARACTER, 6)},
                                        "Id",
                                        {{"Up", "Node", kNullsAllowed | kDeleteCascade | kUpdateCascade}},
                                        {}}}));
        node_ = Open("Node");
    }

    // An empty `up` becomes "Up = ^^", a null key, which the foreign key allows. Otherwise the row
    // named must be there already or be the new row itself.
    void AddNode(const std::string& id, const std::string& up) {
        const std::string values = "Id = ^" + id + "^, Up = ^" + up + "^";
        ASSERT_EQ(DB_ADDROW(user(), node_, values.c_str()), 1) << TakeErrors();
    }

    // A chain n0 <- n1 <- ... <- n(count-1), each naming the one before.
    void AddChain(int count) {
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        // Parents go in first because each row names the one before: a count of 3 adds n0 with no
        // parent, n1 under n0 and n2 under n1.
        for (int i = 0; i < count; ++i)
            ASSERT_NO_FATAL_FAILURE(AddNode("n" + std::to_string(i), i ? "n" + std::to_string(i - 1) : ""));
        ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    }

    TableHandle node_ = 0;
};

TEST_F(CascadeCycleTest, RowThatReferencesItselfCannotCascade) {
    ASSERT_NO_FATAL_FAILURE(BuildNodes());
    ASSERT_NO_FATAL_FAILURE(AddNode("a", "a"));
    ASSERT_NO_FATAL_FAILURE(AddNode("b", "a"));
    const Snapshot before = Take();
    ASSERT_TRUE(Seek(node_, "Id", "a"));
    uint8_t moved = 0;
    // Deleting "a" looks for rows whose Up is "a" and finds row 1, "a" itself, which is already
    // being deleted.
    EXPECT_EQ(DB_DELETEROW(user(), node_, &moved), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"The Foreign Key rules cascade back to row 1 of table \"Node\", which is "
                      "already being deleted or updated (the cascading Foreign Keys form a cycle).",
                      Closing("DB_DeleteRow", "Node")}));
    EXPECT_EQ(Take(), before);
    ASSERT_TRUE(Seek(node_, "Id", "a"));
    EXPECT_EQ(DB_UPDATEROW(user(), node_, "Id = ^z^"), 0);
    EXPECT_NE(TakeErrors().find("form a cycle"), std::string::npos);
    EXPECT_EQ(Take(), before);
    ExpectAllSound();
}

TEST_F(CascadeCycleTest, CycleThroughTwoTablesIsFoundAndUndone) {
    const int16_t rules = kNullsAllowed | kDeleteCascade | kUpdateCascade;
    ASSERT_NO_FATAL_FAILURE(Build({
        {"Left", {Column("Id", DB_CHARACTER, 4), Column("RId", DB_CHARACTER, 4)}, "Id", {{"RId", "Right", rules}}, {}},
        {"Right", {Column("RId", DB_CHARACTER, 4), Column("Id", DB_CHARACTER, 4)}, "RId", {{"Id", "Left", rules}}, {}},
    }));
    TableHandle left = Open("Left");
    TableHandle right = Open("Right");
    ASSERT_EQ(DB_ADDROW(user(), left, "Id = L1, RId = R1"), 1) << TakeErrors();
    // L2 names no Right row, so a cascade from L2 to R2 ends there.
    ASSERT_EQ(DB_ADDROW(user(), left, "Id = L2"), 1) << TakeErrors();
    ASSERT_EQ(DB_ADDROW(user(), right, "RId = R1, Id = L1"), 1) << TakeErrors();
    ASSERT_EQ(DB_ADDROW(user(), right, "RId = R2, Id = L2"), 1) << TakeErrors();
    const Snapshot before = Take();
    ASSERT_TRUE(Seek(left, "Id", "L1"));
    // The cascade runs from L1 to R1, whose Id is L1, and from R1 back to L1, which is row 1 of
    // Left.
    EXPECT_EQ(DB_DELETEROW(user(), left, nullptr), 0);
    EXPECT_NE(TakeErrors().find("cascade back to row 1 of table \"Left\""), std::string::npos);
    EXPECT_EQ(Take(), before);
    // Without a cycle the cascade goes through: L2 takes R2 with it.
    ASSERT_TRUE(Seek(left, "Id", "L2"));
    EXPECT_EQ(DB_DELETEROW(user(), left, nullptr), 1) << TakeErrors();
    EXPECT_EQ(Rows(left), (std::vector<std::string>{"L1|R1"}));
    EXPECT_EQ(Rows(right), (std::vector<std::string>{"R1|L1"}));
    ExpectAllSound();
}

TEST_F(CascadeCycleTest, ChainDeeperThanTheLimitIsRefusedAShorterOneGoes) {
    ASSERT_NO_FATAL_FAILURE(BuildNodes());
    const int depth = static_cast<int>(kMaxCascadeDepth);
    // One row more than the limit, to test both sides of it. With a limit of 3 the rows would be
    // n0 to n3: deleting n0 takes four rows and is refused, deleting n1 takes three and goes.
    ASSERT_NO_FATAL_FAILURE(AddChain(depth + 1));
    const Snapshot before = Take();
    ASSERT_TRUE(Seek(node_, "Id", "n0"));
    EXPECT_EQ(DB_DELETEROW(user(), node_, nullptr), 0);
    EXPECT_NE(TakeErrors().find("The Foreign Key rules cascade through more than " +
                                std::to_string(depth) + " rows in a chain"),
              std::string::npos);
    EXPECT_EQ(Take(), before);
    // From the second row the chain is short enough.
    ASSERT_TRUE(Seek(node_, "Id", "n1"));
    EXPECT_EQ(DB_DELETEROW(user(), node_, nullptr), 1) << TakeErrors();
    // A cascade runs from a referenced row to those naming it, so the parent n0 stays.
    EXPECT_EQ(Rows(node_), (std::vector<std::string>{"n0|"}));
    ExpectAllSound();
}

}  // namespace
}  // namespace vn::engine::testing
