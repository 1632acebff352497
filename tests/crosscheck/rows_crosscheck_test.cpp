// Row writes with key integrity: a random mix of adds, updates (key changes
// included) and deletes, each also applied to SQLite with the same keys and
// the same restricted, cascade and set-default rules; both must succeed or
// fail together and hold the same rows after every step.
#include "crosscheck_fixture.h"

namespace vn::crosscheck {
namespace {

// Random writes are carried out on the engine and on SQLite side by side, and outcome and contents
// are compared after each. A step takes a stored row from SQLite, builds the change once as a pair
// of texts, one per dialect, puts the engine's cursor on that row by its primary key, and runs
// both writes. Because rows and keys are read from SQLite, a step relies on the previous one
// having left both sides equal; the loop therefore ends at the first failure. A separate fixed
// test covers updates that move rows within the order being walked.
struct Change {
    std::string engine;  // the values expression
    std::string sql;     // the SET list
};

class RowsCrosscheck : public FilledTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // Draws from a generator of its own, so the rules depend on the seed alone and take no draws
    // from the sequence that drives the steps. Each rule combines one delete option and one update
    // option by bitwise or.
    static KeyRules RulesFor(uint32_t seed) {
        Random r(seed * 7919u);
        const int16_t strict[] = {kDeleteRestrict, kDeleteCascade};
        const int16_t strictUpdate[] = {kUpdateRestrict, kUpdateCascade};
        // Deleting a Kind reaches a Part both through its Item and directly.
        // The engine carries the rules out table by table in catalog order,
        // SQLite in its own order: a cascade on one path and a restriction
        // on the other would decide differently, so that pair is left out.
        const int16_t loose[] = {kDeleteRestrict, kDeleteDefault, kDeleteCascade};
        const int16_t looseUpdate[] = {kUpdateRestrict, kUpdateCascade, kUpdateDefault};
        KeyRules rules;
        rules.itemKind = static_cast<int16_t>(strict[r.Int(0, 1)] | strictUpdate[r.Int(0, 1)]);
        rules.partItem = static_cast<int16_t>(strict[r.Int(0, 1)] | strictUpdate[r.Int(0, 1)]);
        int16_t partKindDelete = loose[r.Int(0, 2)];
        // Only a cascading Item.Kind opens the path through Item, so a restricting one leaves the
        // draw as it is. Example: with Item.Kind cascading and Part.ItemId restricting, a drawn
        // cascade for Part.Kind is replaced by set-default, while a drawn restriction stays.
        if (rules.itemKind & kDeleteCascade) {
            const bool viaItemRestricted = (rules.partItem & kDeleteRestrict) != 0;
            if ((viaItemRestricted && partKindDelete == kDeleteCascade) ||
                (!viaItemRestricted && partKindDelete == kDeleteRestrict))
                partKindDelete = kDeleteDefault;
        }
        rules.partKind = static_cast<int16_t>(kNullsAllowed | partKindDelete | looseUpdate[r.Int(0, 2)]);
        return rules;
    }

    // The engine condition and the SQL WHERE naming one stored row by its
    // primary key (as SQLite holds it).
    static std::pair<std::string, std::string> KeyOf(const TableModel& t, const Row& row) {
        // Builds both texts in one pass so that they name the same key columns. The row must hold
        // its values in the order of t.columns, because row[i] is read for column i. Numbers go in
        // bare; other values are delimited by ^ for the engine and quoted for SQL.
        std::string engine, where;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const ColumnModel& c = t.columns[i];
            if (!t.InPrimaryKey(c.name)) continue;
            if (!engine.empty()) {
                engine += " .AND. ";
                where += " AND ";
            }
            if (c.type == DB_NUMERIC) {
                engine += c.name + " = " + row[i];
                where += c.name + " = " + row[i];
            } else {
                engine += c.name + " = ^" + row[i] + "^";
                where += c.name + " = " + SqlQuote(row[i]);
            }
        }
        return {engine, where};
    }

    // Dates are stored as yyyymmdd, which julianday does not read as a date, so the text is first
    // cut into yyyy-mm-dd and the result formatted back. Example: 20240228 with 2 days becomes
    // 2024-02-28, then 20240301. Negative days work too, giving "+ -5".
    std::string DateShift(const std::string& column, int days) {
        return "strftime('%Y%m%d', julianday(substr(" + column + ",1,4)||'-'||substr(" + column +
               ",5,2)||'-'||substr(" + column + ",7,2)) + " + std::to_string(days) + ")";
    }

    // One assignment to the column, computed from the stored row only.
    Change Assign(Random& r, const TableModel& t, const ColumnModel& c, const Row& row, std::size_t at,
                  bool keysToo) {
        // Tested before the primary key, so a column that is both gets a value of the referenced
        // table. A key that must not be blank sometimes gets NONE instead, and one that may be
        // blank is sometimes cleared. With keysToo false this branch is skipped.
        const ForeignKeyModel* fk = t.ForeignKeyOf(c.name);
        if (fk && keysToo) {
            std::string value = ExistingKey(r, sql(), fk->references, Table(fk->references).primaryKey.front());
            if (!(fk->options & kNullsAllowed) && r.Chance(10)) value = "NONE";
            if ((fk->options & kNullsAllowed) && r.Chance(25)) value = "";
            return {c.name + " = ^" + value + "^", c.name + " = " + SqlValue(c, value)};
        }
        if (t.InPrimaryKey(c.name) && c.type == DB_CHARACTER) {
            std::string value = t.name == "Kind" ? r.Pick(KindCodes()) : ItemCode(r);
            // Now and then the new key is the row's own with the case of its letters swapped, such
            // as I01 to i01, so that changes differing only in case are tried as well.
            if (r.Chance(15)) {
                value = row[at];
                for (char& ch : value) ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
            }
            return {c.name + " = ^" + value + "^", c.name + " = " + SqlQuote(value)};
        }
        switch (c.type) {
        case DB_NUMERIC: {
            static const std::vector<std::string> steps = {" + 1", " * 2", " - 3", " * 3", " + 0.5"};
            // The small range 1 to 5 makes collisions with keys already stored likely; the other
            // half of the time the key is moved by one of the arithmetic steps below.
            if (t.InPrimaryKey(c.name) && r.Chance(50)) {
                const std::string n = std::to_string(r.Int(1, 5));
                return {c.name + " = " + n, c.name + " = " + n};
            }
            // No step that lands half way between two stored values: the
            // engine and SQLite round ties differently.
            std::string step = r.Pick(steps);
            // With no decimals, 3 + 0.5 would be 3.5, exactly such a tie, so a whole step replaces
            // it. In the SQL text IFNULL makes a missing number count as 0: NULL + 1 gives 1
            // instead of staying NULL.
            if (c.decimals == 0 && step == " + 0.5") step = " + 1";
            return {c.name + " = " + c.name + step,
                    c.name + " = ROUND(IFNULL(" + c.name + ", 0.0)" + step + ", " + std::to_string(c.decimals) + ")"};
        }
        case DB_DATE:
            // Shifting needs a date in this row; a blank one gets a literal date instead. The
            // engine text carries the sign as an operator, so -5 becomes " - 5", while DateShift
            // takes the signed number.
            if (!row[at].empty() && r.Chance(50)) {
                const int days = r.Int(-400, 400);
                return {c.name + " = " + c.name + (days < 0 ? " - " : " + ") + std::to_string(std::abs(days)),
                        c.name + " = " + DateShift(c.name, days)};
            } else {
                const std::string d = RandomDate(r);
                return {c.name + " = ^" + d + "^", c.name + " = " + SqlQuote(d)};
            }
        default: {
            // Some words are asked for with ten characters more than the column's width, and some
            // are replaced by a fixed long text, so that values too wide for the column are
            // written too.
            std::string w = RandomWord(r, c.width + (r.Chance(5) ? 10 : 0));
            if (r.Chance(5)) w = "far too wide for it";
            return {c.name + " = ^" + w + "^", c.name + " = " + SqlValue(c, w)};
        }
        }
    }

    // Gives each column its own chance of being assigned and joins the results into one list. An
    // assignment reads no column but its own, so the order of the list does not affect the values.
    // Updates of many rows pass keysToo as false, which leaves out primary-key and foreign-key
    // columns, and a blank row, since no single stored row applies.
    Change Changes(Random& r, const TableModel& t, const Row& row, bool keysToo) {
        Change all;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const ColumnModel& c = t.columns[i];
            const bool key = t.InPrimaryKey(c.name) || t.ForeignKeyOf(c.name);
            if (!keysToo && key) continue;
            if (!r.Chance(key ? 30 : 35)) continue;
            const Change one = Assign(r, t, c, row, i, keysToo);
            all.engine += (all.engine.empty() ? "" : ", ") + one.engine;
            all.sql += (all.sql.empty() ? "" : ", ") + one.sql;
        }
        if (all.engine.empty()) {
            // An empty list would be no valid update, so one column is drawn instead. If it is a
            // key and keys are excluded, the result is dropped for the last column, or for the
            // third when the last is Kind. The index passed must belong to the column passed,
            // because Assign reads row[at].
            const std::size_t i = static_cast<std::size_t>(r.Int(0, static_cast<int>(t.columns.size()) - 1));
            const Change one = Assign(r, t, t.columns[i], row, i, true);
            if (keysToo || !(t.InPrimaryKey(t.columns[i].name) || t.ForeignKeyOf(t.columns[i].name))) return one;
            return Assign(r, t, t.columns.back().name == "Kind" ? t.columns[2] : t.columns.back(), row,
                          t.columns.back().name == "Kind" ? 2 : t.columns.size() - 1, false);
        }
        return all;
    }

    // Puts the engine's cursor on the stored row; false when it is not
    // found there.
    bool Position(const TableModel& t, const Row& row) {
        const auto [condition, where] = KeyOf(t, row);
        uint8_t found = 0;
        // The row came from SQLite, so not finding it means the two sides differ. The failure is
        // recorded here, and the caller only has to give up the step.
        EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), Cursor(t.name), condition.c_str(), &found), 1) << Errors();
        EXPECT_EQ(found, 1) << "row not found: " << condition;
        return found == 1;
    }

    void Compare(bool engineOk, bool sqlOk, const std::string& step) {
        const std::string errors = engineOk ? "" : Errors();
        // A write refused by both sides counts as agreement; only a split outcome fails.
        EXPECT_EQ(engineOk, sqlOk) << step << "\nengine: " << errors << "\nsqlite: " << sql().Error();
    }

    void Step(Random& r, RowMaker& maker, int number) {
        const TableModel& t = r.Pick(tables());
        const Rows stored = SqlRows(t);
        // Out of 100 draws, 40 add, 30 update one row, 18 delete one row, 6 delete by condition
        // and 6 update by condition. An empty table turns any draw into an add, as the single-row
        // steps need a row to pick.
        const int pick = r.Int(0, 99);
        std::string step = "step " + std::to_string(number) + " on " + t.name + ": ";
        if (pick < 40 || stored.empty()) {
            // The outcome is not asserted here, because a refused add is a legitimate step; the
            // table comparison at the end still applies.
            AddBoth(t.name, maker.Make(t.name, true));
            step += "add";
        } else if (pick < 70) {
            const Row& row = r.Pick(stored);
            const Change change = Changes(r, t, row, true);
            step += "update " + KeyOf(t, row).first + " with " + change.engine;
            if (!Position(t, row)) return;
            const bool engineOk = DB_UPDATEROW(user(), Cursor(t.name), change.engine.c_str()) == 1;
            // The WHERE uses the key from the copy read before the write, so it names the old row
            // even when the change assigns a new key.
            const bool sqlOk = sql().Exec("UPDATE " + t.name + " SET " + change.sql + " WHERE " + KeyOf(t, row).second);
            step += engineOk ? " (engine: done)" : " (engine: refused)";
            step += sqlOk ? " (sqlite: done)" : " (sqlite: refused)";
            Compare(engineOk, sqlOk, step);
        } else if (pick < 88) {
            const Row& row = r.Pick(stored);
            step += "delete " + KeyOf(t, row).first;
            if (!Position(t, row)) return;
            uint8_t moved = 0;
            const bool engineOk = DB_DELETEROW(user(), Cursor(t.name), &moved) == 1;
            const bool sqlOk = sql().Exec("DELETE FROM " + t.name + " WHERE " + KeyOf(t, row).second);
            Compare(engineOk, sqlOk, step);
        } else {
            const std::vector<CondColumn> columns = BaseColumns(r, t);
            ConditionMaker conditions(r, columns);
            conditions.SetSamples(Samples(columns, t.name));
            const Rendered condition = conditions.Condition(2);
            // Now and then under an order that the writes may move rows in.
            std::string order = r.Chance(40) ? r.Pick(t.indexes) : "";
            ASSERT_EQ(DB_SETORDER(user(), Cursor(t.name), order.c_str()), 1) << Errors();
            if (pick < 94) {
                step += "delete rows where " + condition.engine + " (order \"" + order + "\")";
                const bool engineOk = DB_DELETEROWS(user(), Cursor(t.name), condition.engine.c_str()) == 1;
                const bool sqlOk = sql().Exec("DELETE FROM " + t.name + " WHERE " + condition.sql);
                Compare(engineOk, sqlOk, step);
            } else {
                // Dates are set, not shifted: a blank date has no day to
                // shift from.
                const Change change = Changes(r, t, Row(t.columns.size()), false);
                step += "update rows where " + condition.engine + " with " + change.engine + " (order \"" + order + "\")";
                const bool engineOk =
                    DB_UPDATEROWS(user(), Cursor(t.name), condition.engine.c_str(), change.engine.c_str()) == 1;
                const bool sqlOk = sql().Exec("UPDATE " + t.name + " SET " + change.sql + " WHERE " + condition.sql);
                Compare(engineOk, sqlOk, step);
            }
            // The cursor keeps its order between steps, so it goes back to file order before the
            // next step uses this table.
            ASSERT_EQ(DB_SETORDER(user(), Cursor(t.name), ""), 1) << Errors();
        }
        // Compares the tables after refused writes too, so a refusal that left part of its work
        // behind would show up.
        ExpectSameTables(step);
    }
};

TEST_P(RowsCrosscheck, WritesAgreeWithSqliteAfterEveryStep) {
    const KeyRules rules = RulesFor(GetParam());
    SCOPED_TRACE("rules: Item.Kind " + std::to_string(rules.itemKind) + ", Part.ItemId " +
                 std::to_string(rules.partItem) + ", Part.Kind " + std::to_string(rules.partKind));
    ASSERT_NO_FATAL_FAILURE(Build(Schema(rules)));
    Random r(GetParam());
    Fill(r, 6, 14, 20);
    ASSERT_NO_FATAL_FAILURE(ExpectSameTables("after filling"));
    RowMaker maker(r, sql(), tables());
    for (int i = 0; i < 250 && !HasFailure(); ++i) Step(r, maker, i);
}

// The range excludes its end: seeds 21 to 32, twelve runs, each with its own rules and steps.
INSTANTIATE_TEST_SUITE_P(Seeds, RowsCrosscheck, ::testing::Range(21u, 33u));

}  // namespace
}  // namespace vn::crosscheck

namespace vn::crosscheck {
namespace {

// An update that moves each row forwards in the order it walks by must
// still change every row once, as SQL's UPDATE does.
TEST_F(FilledTest, UpdateRowsUnderTheOrderItChangesVisitsEachRowOnce) {
    ASSERT_NO_FATAL_FAILURE(Build(Schema()));
    // The Kind has to exist first, as the items below refer to it.
    ASSERT_TRUE(AddBoth("Kind", {{&Table("Kind").columns[0], "SOUR"}}));
    const TableModel& item = Table("Item");
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(AddBoth("Item", {{&item.columns[0], "I0" + std::to_string(i)},
                                     {&item.columns[2], std::to_string(10 * i)},
                                     {&item.columns[4], "SOUR"}}));
    // The prices carry over from one order to the next. They start at 10 to 60, become 35 to 85,
    // then 60 to 110; in the last pass only 60, 70, 80 and 90 are below 100, and 100 and 110 stay.
    // Under Price, a walk that met moved rows again would take 10 through 35, 60 and 85 to 110
    // instead of stopping at 35.
    for (const char* order : {"Price", "Name", ""}) {
        ASSERT_EQ(DB_SETORDER(user(), Cursor("Item"), order), 1) << Errors();
        EXPECT_EQ(DB_UPDATEROWS(user(), Cursor("Item"), "Price < 100", "Price = Price + 25"), 1) << Errors();
        ASSERT_TRUE(sql().Exec("UPDATE Item SET Price = Price + 25 WHERE Price < 100"));
        ASSERT_NO_FATAL_FAILURE(ExpectSameTables(std::string("order ") + order));
    }
}

}  // namespace
}  // namespace vn::crosscheck
