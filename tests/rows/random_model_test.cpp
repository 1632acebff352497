// A randomized mix of adds, updates and deletes on three related tables,
// compared after every step with a model that enforces the same keys and
// rules; the indexes are checked against the rows along the way.
//
//   Parent  P Char 4 (PK), Label Char 6
//   Child   Id AutoKey 6 (PK), P Char 4 (FK to Parent: cascade on delete
//           and update), Qty Numeric 4; index Qty
//   Tag     T Char 4 (PK), Id Numeric 6 (FK to Child: restricted deletes)
#include <random>

#include "rows_test_support.h"

namespace vn::engine::testing {
namespace {

// Deleting a row only clears its live flag, and new rows go at the end. The live rows thus keep
// the order of the adds, which is the file order the engine's listing must show.
struct Model {
    struct Parent {
        std::string p, label;
        bool live = true;
    };
    struct Child {
        int id = 0;
        std::string p;
        int qty = 0;
        bool live = true;
    };
    struct Tag {
        std::string t;
        int id = 0;
        bool live = true;
    };
    std::vector<Parent> parents;
    std::vector<Child> children;
    std::vector<Tag> tags;
    // Last Id issued. It rises only when an add succeeds, so a refused add must not use up a
    // number in the engine either.
    int lastId = 0;

    // Only live rows count, so a deleted key may be added again. The pointer is good until the
    // next row is added to the vector.
    Parent* FindParent(const std::string& p) {
        for (Parent& row : parents)
            if (row.live && row.p == p) return &row;
        return nullptr;
    }
    Child* FindChild(int id) {
        for (Child& row : children)
            if (row.live && row.id == id) return &row;
        return nullptr;
    }
    Tag* FindTag(const std::string& t) {
        for (Tag& row : tags)
            if (row.live && row.t == t) return &row;
        return nullptr;
    }
    // True while a live tag refers to the child; the restricting foreign key then forbids deleting
    // it.
    bool Tagged(int id) const {
        for (const Tag& row : tags)
            if (row.live && row.id == id) return true;
        return false;
    }

    // Right-aligns as a numeric column is stored: 42 in width 6 gets four leading blanks. The text
    // must not be longer than the width, or the unsigned subtraction wraps. Qty starts at 99 at
    // most and gains at most 7 a step, so 600 steps keep it within four digits.
    static std::string Right(int n, int width) {
        std::string text = std::to_string(n);
        return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
    }
    std::vector<std::string> ParentRows() const {
        std::vector<std::string> rows;
        for (const Parent& row : parents)
            if (row.live) rows.push_back(row.p + "|" + row.label);
        return rows;
    }
    // Columns and blanks must match what Current builds: Id, P, Qty in catalog order, with leading
    // blanks kept.
    std::vector<std::string> ChildRows() const {
        std::vector<std::string> rows;
        for (const Child& row : children)
            if (row.live) rows.push_back(Right(row.id, 6) + "|" + row.p + "|" + Right(row.qty, 4));
        return rows;
    }
    std::vector<std::string> TagRows() const {
        std::vector<std::string> rows;
        for (const Tag& row : tags)
            if (row.live) rows.push_back(row.t + "|" + Right(row.id, 6));
        return rows;
    }
};

class RandomModelTest : public RowsTest {
protected:
    // The fatal-failure guard ends the setup if the catalog cannot be built, before any table is
    // opened.
    void SetUp() override {
        RowsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build({
            {"Parent", {Column("P", DB_CHARACTER, 4), Column("Label", DB_CHARACTER, 6)}, "P", {}, {}},
            {"Child",
             {Column("Id", DB_AUTOKEY, 6), Column("P", DB_CHARACTER, 4), Column("Qty", DB_NUMERIC, 4)},
             "Id",
             {{"P", "Parent", kDeleteCascade | kUpdateCascade}},
             {"Qty"}},
            {"Tag", {Column("T", DB_CHARACTER, 4), Column("Id", DB_NUMERIC, 6)}, "T",
             {{"Id", "Child", kDeleteRestrict | kUpdateRestrict}}, {}},
        }));
        parent_ = Open("Parent");
        child_ = Open("Child");
        tag_ = Open("Tag");
    }

    // Puts the cursor on the row whose column holds the text, blanks aside.
    bool At(TableHandle table, const char* column, const std::string& text) {
        // Walks the rows in file order and stops on the match, leaving the cursor there for the
        // delete or update that follows.
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
        while (found) {
            char buffer[64] = "";
            DB_GETTEXT(user(), table, column, buffer);
            std::string value = buffer;
            // For a text of blanks the search returns npos, and npos + 1 is 0, so the whole text
            // is erased. Leading blanks go as well, since "12" must match a right-aligned Id.
            value.erase(value.find_last_not_of(' ') + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (value == text) return true;
            DB_GETNEXTROW(user(), table, &found);
        }
        return false;
    }

    // One random step: the engine's result must be the model's.
    void Step(std::mt19937& random) {
        // Gives 0 to n - 1; n must be positive.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Six parent and five tag names are few enough that duplicates and missing rows come up
        // often.
        const std::string p = "P" + std::to_string(pick(6));
        const std::string t = "T" + std::to_string(pick(5));
        // Mostly a live child; now and then one that is gone or never was.
        std::vector<int> live;
        for (const Model::Child& c : model_.children)
            if (c.live) live.push_back(c.id);
        // Four times in five a live child when there is one. Otherwise 1 to lastId + 2, which
        // takes in deleted Ids and two that were not issued yet.
        const int id = !live.empty() && pick(5) ? live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))]
                                                : 1 + pick(model_.lastId + 2);
        const int qty = pick(100);
        bool expected = false;
        int16_t got = 0;
        std::string what;
        // Twelve draws fall on eleven cases: 11 wraps to 0, so adding a parent is twice as likely
        // as another single case. Adding a child has two cases of its own.
        switch (pick(12) % 11) {
        case 0: {
            what = "add parent " + p;
            // Each case works out the expected result from the model before the change. The model
            // then follows its own verdict, not the engine's, so a disagreement shows in the
            // checks at the end.
            expected = !model_.FindParent(p);
            got = DB_ADDROW(user(), parent_, ("P = " + p + ", Label = L" + std::to_string(qty)).c_str());
            if (expected) model_.parents.push_back({p, "L" + std::to_string(qty)});
            break;
        }
        case 1:
        case 2: {
            what = "add child of " + p;
            expected = model_.FindParent(p) != nullptr;
            got = DB_ADDROW(user(), child_, ("P = " + p + ", Qty = " + std::to_string(qty)).c_str());
            // The engine issues the Id itself; the model predicts it by counting on.
            if (expected) model_.children.push_back({++model_.lastId, p, qty});
            break;
        }
        case 3: {
            what = "add tag " + t + " of " + std::to_string(id);
            // Both rules must hold: the tag is new, and the child it refers to is live.
            expected = !model_.FindTag(t) && model_.FindChild(id);
            got = DB_ADDROW(user(), tag_, ("T = " + t + ", Id = " + std::to_string(id)).c_str());
            if (expected) model_.tags.push_back({t, id});
            break;
        }
        case 4: {
            // With no such row there is nothing to delete, and the step ends without a call or a
            // check.
            if (!model_.FindParent(p) || !At(parent_, "P", p)) return;
            what = "delete parent " + p;
            expected = true;
            // The delete cascades to the children, but a tag on any one of them restricts it. The
            // whole call then fails and neither the parent nor its untagged children may go.
            for (const Model::Child& c : model_.children)
                if (c.live && c.p == p && model_.Tagged(c.id)) expected = false;
            got = DB_DELETEROW(user(), parent_, nullptr);
            if (expected) {
                model_.FindParent(p)->live = false;
                for (Model::Child& c : model_.children)
                    if (c.live && c.p == p) c.live = false;
            }
            break;
        }
        case 5: {
            if (!model_.FindChild(id) || !At(child_, "Id", std::to_string(id))) return;
            what = "delete child " + std::to_string(id);
            expected = !model_.Tagged(id);
            got = DB_DELETEROW(user(), child_, nullptr);
            if (expected) model_.FindChild(id)->live = false;
            break;
        }
        case 6: {
            const std::string q = "P" + std::to_string(pick(6));
            if (!model_.FindParent(p) || !At(parent_, "P", p)) return;
            what = "rename parent " + p + " to " + q;
            // Renaming a parent to its own name is allowed; taking the name of another live parent
            // would break the primary key.
            expected = q == p || !model_.FindParent(q);
            got = DB_UPDATEROW(user(), parent_, ("P = ^" + q + "^").c_str());
            if (expected) {
                model_.FindParent(p)->p = q;
                // The update cascades: children of the old name follow to the new one.
                for (Model::Child& c : model_.children)
                    if (c.live && c.p == p) c.p = q;
            }
            break;
        }
        case 7: {
            if (!model_.FindChild(id) || !At(child_, "Id", std::to_string(id))) return;
            what = "move child " + std::to_string(id) + " to " + p;
            // Tags do not matter here: they refer to Id, which stays the same, so a tagged child
            // may still move.
            expected = model_.FindParent(p) != nullptr;
            got = DB_UPDATEROW(user(), child_, ("P = ^" + p + "^, Qty = Qty + 1").c_str());
            if (expected) {
                model_.FindChild(id)->p = p;
                ++model_.FindChild(id)->qty;
            }
            break;
        }
        case 8: {
            if (!model_.FindTag(t) || !At(tag_, "T", t)) return;
            what = "delete tag " + t;
            expected = true;
            got = DB_DELETEROW(user(), tag_, nullptr);
            // Nothing refers to a tag, so its delete is expected to succeed.
            model_.FindTag(t)->live = false;
            break;
        }
        case 9: {
            // From 0 to 19, so that a single call does not clear most of the children. With 0 no
            // row matches, and the call must still succeed.
            const int below = qty / 5;
            what = "delete children with Qty < " + std::to_string(below);
            expected = true;
            // One tagged child among the matches refuses the whole call, and the untagged matches
            // stay too.
            for (const Model::Child& c : model_.children)
                if (c.live && c.qty < below && model_.Tagged(c.id)) expected = false;
            got = DB_DELETEROWS(user(), child_, ("Qty < " + std::to_string(below)).c_str());
            if (expected)
                for (Model::Child& c : model_.children)
                    if (c.live && c.qty < below) c.live = false;
            break;
        }
        case 10: {
            what = "raise children with Qty > " + std::to_string(qty);
            expected = true;
            // The call changes the indexed column it selects by. A row raised from 60 to 67 still
            // satisfies Qty > 50, yet must be raised only once, as in the model.
            got = DB_UPDATEROWS(user(), child_, ("Qty > " + std::to_string(qty)).c_str(), "Qty = Qty + 7");
            for (Model::Child& c : model_.children)
                if (c.live && c.qty > qty) c.qty += 7;
            break;
        }
        }
        SCOPED_TRACE(what);
        // Taken at every step, so that messages of an expected refusal do not run over into the
        // next one.
        const std::string errors = TakeErrors();
        ASSERT_EQ(got, expected ? 1 : 0) << errors;
        // All three tables are compared after refusals too, which shows that a refused call left
        // no partial change, including in tables reached by a cascade.
        ASSERT_EQ(Rows(parent_), model_.ParentRows());
        ASSERT_EQ(Rows(child_), model_.ChildRows());
        ASSERT_EQ(Rows(tag_), model_.TagRows());
    }

    Model model_;
    TableHandle parent_ = 0;
    TableHandle child_ = 0;
    TableHandle tag_ = 0;
};

TEST_F(RandomModelTest, EachCallOnItsOwn) {
    // The fixed seed repeats the same run, so a failing step number can be reached again.
    std::mt19937 random(20240611);
    for (int i = 0; i < 400; ++i) {
        ASSERT_NO_FATAL_FAILURE(Step(random)) << "step " << i;
        // Checking every index is costlier than listing rows, so it is done after each 50th step:
        // 49, 99 and so on.
        if (i % 50 == 49) {
            ASSERT_NO_FATAL_FAILURE(ExpectAllSound()) << "step " << i;
        }
    }
    ExpectAllSound();
}

// A refused call inside a transaction must undo only its own work: the steps before it in the
// batch stay in the model and must stay in the tables.
TEST_F(RandomModelTest, CallsInsideCommittedTransactions) {
    std::mt19937 random(7);
    for (int batch = 0; batch < 15; ++batch) {
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        // Each step reads the rows back before the commit, so the session must see its own
        // uncommitted changes.
        for (int i = 0; i < 40; ++i) ASSERT_NO_FATAL_FAILURE(Step(random)) << "batch " << batch << " step " << i;
        ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
        // The index files are checked once the batch of 40 is committed; the model carries on into
        // the next batch.
        ASSERT_NO_FATAL_FAILURE(ExpectAllSound()) << "batch " << batch;
    }
}

}  // namespace
}  // namespace vn::engine::testing
