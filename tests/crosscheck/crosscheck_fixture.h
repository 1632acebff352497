// The fixture most crosschecks start from: the schema in both engines,
// filled with the same random rows, every add compared on the way.
#pragma once

#include "crosscheck_model.h"

namespace vn::crosscheck {

class FilledTest : public CrosscheckTest {
protected:
    // Adds the row to both engines; both must accept it or both refuse it.
    // Returns whether it was added.
    bool AddBoth(const std::string& table, const std::vector<Assignment>& row) {
        const std::string values = EngineValues(row);
        bool tooWide = false;
        for (const Assignment& a : row)
            if (a.column->type != DB_NUMERIC && static_cast<int>(a.value.size()) > a.column->width)
                tooWide = true;
        const bool engineOk = DB_ADDROW(user(), Cursor(table), values.c_str()) == 1;
        const std::string errors = engineOk ? "" : Errors();
        // A value wider than its field is refused before the trailing
        // blanks could go; SQLite sees the value without them.
        const bool sqlOk = !tooWide && sql().Exec(InsertSql(Table(table), row));
        EXPECT_EQ(engineOk, sqlOk) << table << ": " << values << "\nengine: " << errors
                                   << "\nsqlite: " << sql().Error();
        return engineOk;
    }

    void Fill(Random& r, int kinds, int items, int parts, bool mischief = true) {
        RowMaker maker(r, sql(), tables());
        const std::pair<const char*, int> plan[] = {{"Kind", kinds}, {"Item", items}, {"Part", parts}};
        for (const auto& [table, count] : plan)
            for (int i = 0; i < count; ++i) AddBoth(table, maker.Make(table, mischief));
    }

    // Every base table holds the same rows in both engines.
    void ExpectSameTables(const std::string& context) {
        for (const TableModel& t : tables()) {
            Rows engineRows;
            ASSERT_TRUE(Walk(Cursor(t.name), false, engineRows)) << context << "\n" << Errors();
            const Rows sqlRows = SqlRows(t);
            ASSERT_EQ(Sorted(engineRows), Sorted(sqlRows))
                << context << "\ntable " << t.name << "\nengine:\n" << Show(Sorted(engineRows))
                << "sqlite:\n" << Show(Sorted(sqlRows));
        }
    }

    // Stored values of the columns, as SQLite gives them (numbers as reals).
    std::map<const ColumnModel*, std::vector<std::string>> Samples(const std::vector<CondColumn>& columns,
                                                                    const std::string& from) {
        std::map<const ColumnModel*, std::vector<std::string>> samples;
        for (const CondColumn& c : columns) {
            const std::string value =
                c.column->type == DB_NUMERIC ? "CAST(" + c.sql + " AS TEXT)" : c.sql;
            for (const Row& row : sql().Query("SELECT " + value + " FROM " + from + " WHERE " + c.sql +
                                              " IS NOT NULL LIMIT 20"))
                samples[c.column].push_back(row[0]);
        }
        return samples;
    }

    // The columns of a base table as conditions name them: plainly or
    // qualified, in any letter case.
    std::vector<CondColumn> BaseColumns(Random& r, const TableModel& t) {
        std::vector<CondColumn> columns;
        for (const ColumnModel& c : t.columns) {
            std::string name = r.Chance(50) ? c.name : c.Qualified();
            if (r.Chance(30))
                for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            columns.push_back({&c, name, c.name});
        }
        return columns;
    }
};

}  // namespace vn::crosscheck
