// Row-where searches on the base tables: with and without an order index,
// forwards and backwards, against SQLite's WHERE.
#include "crosscheck_fixture.h"

namespace vn::crosscheck {
namespace {

// Random conditions are run against a table in both databases, and the rows found must match.
// SQLite's answer is fetched once per condition; the engine then repeats the search under file
// order, each index and the leading primary-key column, in both directions. The cursor's order is
// state that outlives a search, so each round ends by putting file order back. The rounds stop at
// the first failure.
class RowWhereCrosscheck : public FilledTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RowWhereCrosscheck, SearchesFindTheRowsSqliteSelects) {
    ASSERT_NO_FATAL_FAILURE(Build(Schema()));
    Random r(GetParam());
    Fill(r, 10, 30, 50);
    ASSERT_NO_FATAL_FAILURE(ExpectSameTables("after filling"));
    int hits = 0;
    for (int round = 0; round < 80 && !HasFailure(); ++round) {
        const TableModel& t = r.Pick(tables());
        const std::vector<CondColumn> columns = BaseColumns(r, t);
        ConditionMaker maker(r, columns);
        maker.SetSamples(Samples(columns, t.name));
        const Rendered condition = maker.Condition();
        const Rows expected = Sorted(SqlRows(t, condition.sql));
        // Counts conditions, not rows: one that selects five rows adds 1. More than 20 are needed
        // at the end, since empty results on both sides would agree trivially.
        hits += !expected.empty();
        TableHandle cursor = Cursor(t.name);
        // File order, then each index's leading column as the order.
        std::vector<std::string> orders = {""};
        for (const std::string& index : t.indexes) orders.push_back(index);
        orders.push_back(t.primaryKey.front());
        for (const std::string& order : orders) {
            SCOPED_TRACE(t.name + " ordered by \"" + order + "\": " + condition.engine + "\nSQL: " +
                         condition.sql);
            ASSERT_EQ(DB_SETORDER(user(), cursor, order.c_str()), 1) << Errors();
            Rows forward, backward;
            ASSERT_TRUE(Search(cursor, condition.engine, false, forward)) << Errors();
            ASSERT_TRUE(Search(cursor, condition.engine, true, backward)) << Errors();
            EXPECT_EQ(Sorted(forward), expected) << "engine:\n" << Show(Sorted(forward)) << "sqlite:\n"
                                                 << Show(expected);
            // Compared unsorted, unlike the check above, so rows with equal order values must also
            // come back in exact mirror order.
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(backward, forward) << "backward walk is not the forward walk reversed";
        }
        ASSERT_EQ(DB_SETORDER(user(), cursor, ""), 1) << Errors();
    }
    EXPECT_GT(hits, 20) << "too few conditions selected anything";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RowWhereCrosscheck, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace vn::crosscheck
