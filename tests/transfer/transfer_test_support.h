// Shared helpers of the transfer tests: the catalog "BAR" with the tables the
// imports fill, files in the scratch folder, and the rows of a table as
// their stored texts.
//
// Drink: Name Character 12 (primary key), Price Numeric 6.2, Made Date,
// Glass Character 10 (default "Rocks"); an index on Price. Line width 36.
// DrinkCopy: the same columns, primary key Name.
// Tally: Num AutoKey 4 (primary key), Label Character 8.
// Shelf: Name Character 12 (primary key), Strong Character 1, Shelf Numeric 3.
// Menu: Name Character 12 (primary key), Made Date, Note Character 20.
// Plan: Name Character 12 (primary key), Made Character 10.
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <cctype>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/catalog_test_support.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"

namespace vn::engine::testing {

// The fixtures of this folder (data/, see data/README.md), by host path and
// by DOS path.
inline std::string FixtureHost(const std::string& name) {
    return std::string(VN_TEST_DATA) + "/../transfer/data/" + name;
}
inline std::string FixtureDos(const std::string& name) { return DosPathOf(FixtureHost(name)); }

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A fixed-width line of Drink: each value blank-padded to its width.
inline std::string DrinkLine(std::string_view name, std::string_view price,
                             std::string_view made, std::string_view glass) {
    auto pad = [](std::string_view v, std::size_t w) {
        std::string s(v);
        s.resize(w, ' ');
        return s;
    };
    return pad(name, 12) + pad(price, 6) + pad(made, 8) + pad(glass, 10);
}

class TransferTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        const std::string path = folder().Dos("bar.sc");
        ASSERT_TRUE(WriteBar(path)) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "BAR", path.c_str()), 1) << TakeErrors();
        ASSERT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
    }

    bool WriteBar(const std::string& path) {
        UserHandle u = user();
        CatalogHandle catalog = DB_CREATECATALOG(u, "BAR", path.c_str());
        if (!catalog) return false;
        bool ok = true;
        for (const char* name : {"Drink", "DrinkCopy"}) {
            const std::string file = std::string(name) == "Drink" ? "drink" : "drinkcp";
            TableDefHandle t =
                DB_DEFINETABLE(u, catalog, name, (file + ".dat").c_str(), file.c_str(), 1);
            ok = ok && t != 0;
            ok = ok && DB_DEFINECOLUMN(u, t, "Name", 1, 12, 0, "", 1);
            ok = ok && DB_DEFINECOLUMN(u, t, "Price", 2, 6, 2, "", 2);
            ok = ok && DB_DEFINECOLUMN(u, t, "Made", 3, 0, 0, "", 3);
            ok = ok && DB_DEFINECOLUMN(u, t, "Glass", 1, 10, 0, "Rocks", 4);
            ok = ok && DB_DEFINEPK(u, t, "Name");
            if (std::string(name) == "Drink") ok = ok && DB_DEFINEINDEX(u, t, "Price");
        }
        TableDefHandle tally = DB_DEFINETABLE(u, catalog, "Tally", "tally.dat", "tally", 1);
        ok = ok && tally != 0;
        ok = ok && DB_DEFINECOLUMN(u, tally, "Num", 4, 4, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, tally, "Label", 1, 8, 0, "", 2);
        ok = ok && DB_DEFINEPK(u, tally, "Num");
        TableDefHandle shelf = DB_DEFINETABLE(u, catalog, "Shelf", "shelf.dat", "shelf", 1);
        ok = ok && shelf != 0;
        ok = ok && DB_DEFINECOLUMN(u, shelf, "Name", 1, 12, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, shelf, "Strong", 1, 1, 0, "", 2);
        ok = ok && DB_DEFINECOLUMN(u, shelf, "Shelf", 2, 3, 0, "", 3);
        ok = ok && DB_DEFINEPK(u, shelf, "Name");
        TableDefHandle menu = DB_DEFINETABLE(u, catalog, "Menu", "menu.dat", "menu", 1);
        ok = ok && menu != 0;
        ok = ok && DB_DEFINECOLUMN(u, menu, "Name", 1, 12, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, menu, "Made", 3, 0, 0, "", 2);
        ok = ok && DB_DEFINECOLUMN(u, menu, "Note", 1, 20, 0, "", 3);
        ok = ok && DB_DEFINEPK(u, menu, "Name");
        TableDefHandle plan = DB_DEFINETABLE(u, catalog, "Plan", "plan.dat", "plan", 1);
        ok = ok && plan != 0;
        ok = ok && DB_DEFINECOLUMN(u, plan, "Name", 1, 12, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, plan, "Made", 1, 10, 0, "", 2);
        ok = ok && DB_DEFINEPK(u, plan, "Name");
        return ok && DB_WRITECATALOG(u, catalog);
    }

    TableHandle Open(const char* table) {
        TableHandle handle = DB_OPENTABLE(user(), table);
        EXPECT_NE(handle, 0) << TakeErrors();
        return handle;
    }

    std::string Dos(const std::string& name) const { return folder().Dos(name); }
    fs::path Host(const std::string& name) const { return folder().Host(name); }

    // Every row of the table in the cursor's order, each as its stored
    // column texts joined by "|".
    std::vector<std::string> Rows(TableHandle table) {
        std::vector<std::string> rows;
        const OpenTable* open = FindOpenTable(table);
        const int16_t columns = open ? static_cast<int16_t>(open->VisibleColumns().size()) : 0;
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
        while (found) {
            std::string row;
            for (int16_t c = 1; c <= columns; ++c) {
                char buffer[256] = "";
                EXPECT_EQ(DB_GETTEXT_POS(user(), table, c, buffer), 1) << TakeErrors();
                if (c > 1) row += "|";
                row += buffer;
            }
            rows.push_back(row);
            EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
        }
        return rows;
    }

    // The Drink files in the folder, by lower-case name.
    std::map<std::string, std::string> DrinkFiles() {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Host(""))) {
            std::string name = entry.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name.rfind("drink.", 0) == 0) files[name] = ReadText(entry.path());
        }
        return files;
    }

    // The index files the catalog open writes afresh from Drink's rows as
    // they are now.
    std::map<std::string, std::string> RebuiltIndexes() {
        EXPECT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 1) << TakeErrors();
        for (const char* index : {"drink.001", "drink.002"}) fs::remove(Host(index));
        EXPECT_EQ(DB_LOADCATALOG(user(), "BAR", Dos("bar.sc").c_str()), 1) << TakeErrors();
        EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
        DB_CLOSETABLE(user(), Open("Drink"));
        return DrinkFiles();
    }

    void EmptyDrink() {
        // Back to the empty table the catalog open made.
        EXPECT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 1) << TakeErrors();
        for (const auto& [name, bytes] : DrinkFiles()) fs::remove(Host(name));
        EXPECT_EQ(DB_LOADCATALOG(user(), "BAR", Dos("bar.sc").c_str()), 1) << TakeErrors();
        EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
    }

    // Imports "in.txt" into an empty Drink, outside or inside a
    // transaction: Drink's files after it.
    std::map<std::string, std::string> ImportIntoEmptyDrink(bool inTransaction, bool expectOk) {
        EmptyDrink();
        const TableHandle drink = Open("Drink");
        if (inTransaction) {
            EXPECT_EQ(DB_BEGINWORK(user()), 1) << TakeErrors();
        }
        EXPECT_EQ(DB_IMPORTASCII(user(), drink, Dos("in.txt").c_str()), expectOk ? 1 : 0);
        if (inTransaction) {
            EXPECT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
        }
        DB_CLOSETABLE(user(), drink);
        return DrinkFiles();
    }

    // Adds rows through DB_ADDROW.
    void AddRows(TableHandle table, const std::vector<std::string>& expressions) {
        for (const std::string& values : expressions)
            ASSERT_EQ(DB_ADDROW(user(), table, values.c_str()), 1) << values << "\n"
                                                                   << TakeErrors();
    }
};

// The stored row of Drink as Rows() shows it.
inline std::string DrinkRow(std::string_view name, std::string_view price, std::string_view made,
                            std::string_view glass) {
    const std::string line = DrinkLine(name, price, made, glass);
    return line.substr(0, 12) + "|" + line.substr(12, 6) + "|" + line.substr(18, 8) + "|" +
           line.substr(26, 10);
}

}  // namespace vn::engine::testing
