// The catalog "CELLAR" of the cursor tests, with rows written by hand.
//
// Drink: Name Character 10 (default "gin"), Price Numeric 6.2, Made Date,
// Num AutoKey 5 (R = 30); primary key Num (index 1, unique), index Name
// (index 2), index Price + Name (index 3). Glass: Name Character 10, primary
// key Name. The data file of Drink is made before the catalog opens, so the
// open builds the index files from the rows.
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"

namespace vn::engine::testing {

struct HandRow {
    std::string name;
    std::string price;  // as stored: 6 characters
    std::string made;   // 8 characters
    int num = 0;
    bool deleted = false;
};

// 30 bytes: status, Name, Price, Made, Num.
inline std::string RowBytes(const HandRow& row) {
    char num[8];
    std::snprintf(num, sizeof num, "%5d", row.num);
    std::string name = (row.name + std::string(10, ' ')).substr(0, 10);
    return std::string(1, row.deleted ? '*' : ' ') + name + row.price + row.made + num;
}

// The standard rows: live 1, 2, 3, 5, 6, 8; deleted 4 and 7.
//   file order  Martini, Gin Fizz, Ale, Bloody, Gin, Blank
//   Name order  Ale, Blank, Bloody, Gin, Gin Fizz, Martini
inline std::vector<HandRow> StandardRows() {
    return {{"Martini", "  4.00", "19930101", 1},         {"Gin Fizz", "  3.50", "19930202", 2},
            {"Ale", "  2.25", "19930303", 3},             {"Zombie", "  5.75", "19930404", 4, true},
            {"Bloody", "  3.50", "19930505", 5},          {"Gin", "  3.00", "19930606", 6},
            {"Mojito", "  4.50", "19930707", 7, true},    {"Blank", "      ", "        ", 8}};
}

class CursorTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        path_ = folder().Dos("cellar.sc");
        ASSERT_TRUE(WriteCellar()) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "CELLAR", path_.c_str()), 1) << TakeErrors();
    }

    bool WriteCellar() {
        UserHandle u = user();
        CatalogHandle catalog = DB_CREATECATALOG(u, "CELLAR", path_.c_str());
        if (!catalog) return false;
        TableDefHandle drink = DB_DEFINETABLE(u, catalog, "Drink", "drink.dat", "drink", 1);
        bool ok = drink != 0;
        ok = ok && DB_DEFINECOLUMN(u, drink, "Name", 1, 10, 0, "gin", 1);
        ok = ok && DB_DEFINECOLUMN(u, drink, "Price", 2, 6, 2, "", 2);
        ok = ok && DB_DEFINECOLUMN(u, drink, "Made", 3, 0, 0, "", 3);
        ok = ok && DB_DEFINECOLUMN(u, drink, "Num", 4, 5, 0, "", 4);
        ok = ok && DB_DEFINEPK(u, drink, "Num");
        ok = ok && DB_DEFINEINDEX(u, drink, "Name");
        ok = ok && DB_DEFINEINDEX(u, drink, "Price + Name");
        TableDefHandle glass = DB_DEFINETABLE(u, catalog, "Glass", "glass.dat", "glass", 1);
        ok = ok && glass != 0;
        ok = ok && DB_DEFINECOLUMN(u, glass, "Name", 1, 10, 0, "", 1);
        ok = ok && DB_DEFINEPK(u, glass, "Name");
        return ok && DB_WRITECATALOG(u, catalog);
    }

    TableDef& Drink() {
        TableDef* def = FindAnyTableDef("Drink");
        EXPECT_NE(def, nullptr);
        return *def;
    }
    TableDef& Glass() { return *FindAnyTableDef("Glass"); }
    IndexDef& DrinkIndex(std::size_t n) { return *Drink().indexes.at(n - 1); }
    std::string IndexPath(std::size_t n) { return IndexFilePath(Drink(), static_cast<uint16_t>(n)); }

    // Drink's data file holding the rows (header deleted count included).
    void WriteDrinkRows(const std::vector<HandRow>& rows) {
        SessionRecord& s = Session(user());
        TableDef& def = Drink();
        ASSERT_TRUE(CreateEmptyTableFile(s, def, DataFilePath(def))) << TakeErrors();
        AppendDrinkRows(rows);
    }

    void AppendDrinkRows(const std::vector<HandRow>& rows) {
        std::vector<std::string> stored;
        for (const HandRow& row : rows) {
            std::string bytes = RowBytes(row);
            bytes.resize(30, ' ');
            stored.push_back(std::move(bytes));
        }
        AppendStoredRows(Drink(), stored);
    }

    // Marks row n deleted in the file, leaving every index as it is.
    void MarkDeletedByHand(int n) {
        SessionRecord& s = Session(user());
        TableDef& def = Drink();
        FileRecordPtr file = MakeFileRecord(s, DataFilePath(def));
        ASSERT_TRUE(file && file->Open());
        const char star = '*';
        ASSERT_TRUE(file->WriteAt(s, LayoutOf(def).RowPosition(n), &star, 1));
        file->Close();
    }

    void OpenCellar() { ASSERT_EQ(DB_OPENCATALOG(user(), "CELLAR"), 1) << TakeErrors(); }

    // The standard rows, the catalog open and Drink open on a cursor.
    TableHandle OpenStandardDrink() {
        WriteDrinkRows(StandardRows());
        OpenCellar();
        TableHandle table = DB_OPENTABLE(user(), "Drink");
        EXPECT_NE(table, 0) << TakeErrors();
        return table;
    }

    BaseTableObject& BaseOf(TableHandle table) { return *FindOpenTable(table)->LeftmostBase(); }

    std::string Text(TableHandle table, const char* column, UserHandle u = 0) {
        char buffer[256] = "unchanged";
        EXPECT_EQ(DB_GETTEXT(u ? u : user(), table, column, buffer), 1) << TakeErrors();
        return buffer;
    }

    const std::string& CatalogPath() const { return path_; }

private:
    std::string path_;
};

}  // namespace vn::engine::testing
