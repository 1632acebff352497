// The comparison of a data file's stored definition with the catalog's:
// what counts as a change of layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/restructure.h"
#include "engine/core/schema_rules.h"
#include "engine/core/table_def.h"
#include "restructure_test_support.h"

namespace vn::engine::testing {
namespace {

// A definition made through the column, key and index rules, freed with the
// object.
class Definition {
public:
    // Columns are defined first because the key and index expressions name them. A rule that
    // refuses its input is reported with EXPECT and building goes on, so a test also has to look
    // at the session's errors before it trusts the result.
    Definition(SessionRecord& session, const TableLayout& layout) {
        auto made = NewTableDef();
        handle_ = made.handle;
        def_ = made.object;
        def_->name = "Item";
        for (const ColumnLayout& c : layout.columns)
            EXPECT_TRUE(DefineColumn(session, *def_, c.name.c_str(), c.type, c.width, c.decimals,
                                     c.defaultText.c_str(), c.id));
        // A layout with an empty primaryKey gets no key. Otherwise the key is defined before the
        // other indexes in every definition, which matters because indexes are compared position
        // by position.
        if (!layout.primaryKey.empty()) {
            EXPECT_TRUE(DefinePrimaryKey(session, *def_, layout.primaryKey.c_str()));
        }
        for (const std::string& index : layout.indexes)
            EXPECT_TRUE(DefineIndex(session, *def_, index.c_str()));
    }
    // The definition is released through its handle, and def_ is only a view of the same object.
    // That is why copying is deleted: two copies would free one handle twice.
    ~Definition() { FreeTableDef(handle_); }
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;
    // Gives read access only. Tests that need a state the rules do not produce cast the const
    // away, which is legal because the object itself is not const.
    const TableDef& operator*() const { return *def_; }

private:
    TableDefHandle handle_ = 0;
    TableDef* def_ = nullptr;
};

// One edit of the starting layout with the answers expected from SameColumns and SameIndexes. The
// answer for LayoutChanged is not stored, as it follows from these two.
struct CompareCase {
    const char* label;
    std::function<void(TableLayout&)> change;
    bool sameColumns;
    bool sameIndexes;
};

// Lets a failing case be reported by its label.
std::ostream& operator<<(std::ostream& out, const CompareCase& c) { return out << c.label; }

// On ItemV1 with the indexes Code (primary key), Name and Made; Price and
// Num are in no index.
const CompareCase kCompare[] = {
    {"Nothing", [](TableLayout&) {}, true, true},
    {"NameDefaultAndPolicies",
     [](TableLayout& t) {
         // Column 2 is the indexed Name. Once it is called Title the index list must say Title
         // too, or DefineIndex would find no such column. Both answers stay true, so the index is
         // matched by its column and not by the text of its expression.
         ColumnById(t, 2).name = "Title";
         ColumnById(t, 2).defaultText = "x";
         t.indexes = {"Title", "Made"};
         t.characterOverflows = 1;
     },
     true, true},
    {"DateWidthIsAlwaysEight", [](TableLayout& t) { ColumnById(t, 4).width = 30; }, true, true},
    {"WidthOfAnIndexColumn", [](TableLayout& t) { ColumnById(t, 1).width = 7; }, false, false},
    {"Width", [](TableLayout& t) { ColumnById(t, 3).width = 7; }, false, true},
    {"AutoKeyWidth", [](TableLayout& t) { ColumnById(t, 5).width = 5; }, false, true},
    {"Decimals", [](TableLayout& t) { ColumnById(t, 3).decimals = 1; }, false, true},
    {"Type", [](TableLayout& t) { ColumnById(t, 3).type = kCharacter; }, false, true},
    {"TypeOfAnIndexColumn", [](TableLayout& t) { ColumnById(t, 2).type = kNumeric; }, false, false},
    {"Id", [](TableLayout& t) { ColumnById(t, 3).id = 30; }, false, true},
    {"IdOfAnIndexColumn", [](TableLayout& t) { ColumnById(t, 4).id = 40; }, false, false},
    {"OrderAlone", [](TableLayout& t) { std::swap(t.columns[2], t.columns[3]); }, false, true},
    {"ColumnAdded", [](TableLayout& t) { t.columns.push_back({"Extra", kDate, 0, 0, "", 6}); },
     false, true},
    {"ColumnDropped", [](TableLayout& t) { t.columns.pop_back(); }, false, true},
    {"IndexAdded", [](TableLayout& t) { t.indexes.push_back("Price"); }, true, false},
    {"IndexDropped", [](TableLayout& t) { t.indexes.pop_back(); }, true, false},
    {"IndexColumns", [](TableLayout& t) { t.indexes = {"Name + Code", "Made"}; }, true, false},
    {"IndexOrder", [](TableLayout& t) { t.indexes = {"Made", "Name"}; }, true, false},
};

// The TEST_F tests further down use this fixture without a parameter, so they must not call
// GetParam, which aborts outside a TEST_P.
class RestructureCompareTest : public CatalogTest,
                               public ::testing::WithParamInterface<CompareCase> {};

TEST_P(RestructureCompareTest, LayoutChangesAreFoundByIdTypeWidthDecimalsAndPosition) {
    SessionRecord& s = Session(user());
    TableLayout before = ItemV1();
    before.indexes = {"Name", "Made"};
    // Copied only after the indexes are set, so the two layouts differ by nothing but the change
    // under test.
    TableLayout after = before;
    GetParam().change(after);
    Definition stored(s, before);
    Definition current(s, after);
    // Both definitions must have been accepted in full; a refused column or index would otherwise
    // pass for a difference.
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_EQ(SameColumns(*stored, *current), GetParam().sameColumns);
    EXPECT_EQ(SameIndexes(*stored, *current), GetParam().sameIndexes);
    // One difference is enough: ColumnAdded expects false and true, so the layout counts as
    // changed.
    EXPECT_EQ(LayoutChanged(*stored, *current), !GetParam().sameColumns || !GetParam().sameIndexes);
}

// The label becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Changes, RestructureCompareTest, ::testing::ValuesIn(kCompare),
                         [](const auto& info) { return std::string(info.param.label); });

// The duplicates flag is compared position by position, even where the
// columns agree.
TEST_F(RestructureCompareTest, UniqueAndPlainIndexOnTheSameColumnsDiffer) {
    SessionRecord& s = Session(user());
    TableLayout layout = ItemV1();
    Definition stored(s, layout);
    Definition current(s, layout);
    // Guards the access to indexes[0] below.
    ASSERT_FALSE((*current).indexes.empty());
    ASSERT_TRUE(SameIndexes(*stored, *current));
    const_cast<TableDef&>(*current).indexes[0]->duplicatesAllowed = true;
    EXPECT_FALSE(SameIndexes(*stored, *current));
    EXPECT_TRUE(SameColumns(*stored, *current));
}

// An index made by name on the loaded catalog is no part of any stored
// entry: it is built at the open, the rows stay where they are.
TEST_F(RestructureCompareTest, IndexMadeByNameOnTheLoadedCatalogIsNoChange) {
    SessionRecord& s = Session(user());
    TableLayout layout = ItemV1();
    Definition stored(s, layout);
    layout.indexes.push_back("Price");
    Definition current(s, layout);
    // Price is the last index of the current definition, which the calls to back() below rely on:
    // two indexes stored, three current.
    ASSERT_EQ((*current).indexes.size(), (*stored).indexes.size() + 1);
    const_cast<TableDef&>(*current).indexes.back()->name = "ByPrice";
    EXPECT_TRUE(SameIndexes(*stored, *current));
    // Without a name the same index counts again, so three indexes stand against two and the
    // answer turns to false.
    const_cast<TableDef&>(*current).indexes.back()->name.clear();
    EXPECT_FALSE(SameIndexes(*stored, *current));
}

}  // namespace
}  // namespace vn::engine::testing
