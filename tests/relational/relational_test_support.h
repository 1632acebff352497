// The catalog "BAR" of the derived-table tests, with rows written by hand.
//
//   Glass   Glass C10 (primary key), Size N3
//   Drink   Drink C12 (primary key), Glass C10 (foreign key to Glass),
//           Price N6.2 (user index)
//   Ingred  Drink C12, Item C10, Amount N3; primary key Drink + Item,
//           foreign key Drink to Drink, user index Item
//   Menu    Drink C12 (primary key), Glass C10 (foreign key to Glass),
//           Price N6.2: the same columns as Drink
//   Shelf   Code C4 (primary key): linked to nothing
//
// The data files are written before the catalog opens, so the open builds
// every index file from the rows.
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/file_layer.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"

namespace vn::engine::testing {

using Row = std::vector<std::string>;  // column texts in storage order
using Tables = std::map<std::string, std::vector<Row>>;

class RelationalTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        path_ = folder().Dos("bar.sc");
        ASSERT_TRUE(WriteBar()) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "BAR", path_.c_str()), 1) << TakeErrors();
    }

    void TearDown() override {
        for (TableHandle table : opened_) DB_CLOSETABLE(user(), table);
        CatalogTest::TearDown();
    }

    bool WriteBar() { return WriteBarWith({}); }

    // The catalog with derived tables (name, expression) defined after the
    // base tables.
    bool WriteBarWith(const std::vector<std::pair<std::string, std::string>>& views) {
        UserHandle u = user();
        CatalogHandle catalog = DB_CREATECATALOG(u, "BAR", path_.c_str());
        if (!catalog) return false;
        bool ok = true;
        TableDefHandle glass = DB_DEFINETABLE(u, catalog, "Glass", "glass.dat", "glass", 1);
        ok = ok && glass && DB_DEFINECOLUMN(u, glass, "Glass", 1, 10, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, glass, "Size", 2, 3, 0, "", 2);
        ok = ok && DB_DEFINEPK(u, glass, "Glass");
        TableDefHandle drink = DB_DEFINETABLE(u, catalog, "Drink", "drink.dat", "drink", 1);
        ok = ok && drink && DB_DEFINECOLUMN(u, drink, "Drink", 1, 12, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, drink, "Glass", 1, 10, 0, "", 2);
        ok = ok && DB_DEFINECOLUMN(u, drink, "Price", 2, 6, 2, "", 3);
        ok = ok && DB_DEFINEPK(u, drink, "Drink");
        ok = ok && DB_DEFINEFK(u, drink, "Glass", "Glass", DB_FK_NULLS_ALLOWED);
        ok = ok && DB_DEFINEINDEX(u, drink, "Price");
        TableDefHandle ingred = DB_DEFINETABLE(u, catalog, "Ingred", "ingred.dat", "ingred", 1);
        ok = ok && ingred && DB_DEFINECOLUMN(u, ingred, "Drink", 1, 12, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, ingred, "Item", 1, 10, 0, "", 2);
        ok = ok && DB_DEFINECOLUMN(u, ingred, "Amount", 2, 3, 0, "", 3);
        ok = ok && DB_DEFINEPK(u, ingred, "Drink + Item");
        ok = ok && DB_DEFINEFK(u, ingred, "Drink", "Drink", 0);
        ok = ok && DB_DEFINEINDEX(u, ingred, "Item");
        TableDefHandle menu = DB_DEFINETABLE(u, catalog, "Menu", "menu.dat", "menu", 1);
        ok = ok && menu && DB_DEFINECOLUMN(u, menu, "Drink", 1, 12, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, menu, "Glass", 1, 10, 0, "", 2);
        ok = ok && DB_DEFINECOLUMN(u, menu, "Price", 2, 6, 2, "", 3);
        ok = ok && DB_DEFINEPK(u, menu, "Drink");
        ok = ok && DB_DEFINEFK(u, menu, "Glass", "Glass", DB_FK_NULLS_ALLOWED);
        TableDefHandle shelf = DB_DEFINETABLE(u, catalog, "Shelf", "shelf.dat", "shelf", 1);
        ok = ok && shelf && DB_DEFINECOLUMN(u, shelf, "Code", 1, 4, 0, "", 1);
        ok = ok && DB_DEFINEPK(u, shelf, "Code");
        for (const auto& [name, expression] : views)
            ok = ok && DB_DEFINEDERIVEDTABLE(u, catalog, name.c_str(), expression.c_str()) != 0;
        return ok && DB_WRITECATALOG(u, catalog);
    }

    // The loaded catalog replaced by one with the derived tables, loaded.
    bool ReloadBarWith(const std::vector<std::pair<std::string, std::string>>& views) {
        if (DB_UNLOADCATALOG(user(), "BAR") != 1) return false;
        std::error_code ignored;
        fs::remove(folder().Host("bar.sc"), ignored);
        return WriteBarWith(views) && DB_LOADCATALOG(user(), "BAR", path_.c_str()) == 1;
    }

    TableDef& Def(const std::string& name) {
        TableDef* def = FindAnyTableDef(name);
        EXPECT_NE(def, nullptr) << name;
        return *def;
    }

    CatalogRecord& Bar() {
        CatalogRecord* catalog = LockCatalog(FindLoadedCatalog("BAR"));
        EXPECT_NE(catalog, nullptr);
        return *catalog;
    }

    // The rows of one table, each column blank-padded (or cut) to its width.
    void WriteRows(const std::string& table, const std::vector<Row>& rows) {
        SessionRecord& s = Session(user());
        TableDef& def = Def(table);
        ASSERT_TRUE(CreateEmptyTableFile(s, def, DataFilePath(def))) << TakeErrors();
        FileRecordPtr file = MakeFileRecord(s, DataFilePath(def));
        ASSERT_TRUE(file && file->Open());
        for (const Row& row : rows) {
            std::string bytes = " ";
            for (std::size_t i = 0; i < def.columns.size(); ++i) {
                const std::size_t width = static_cast<std::size_t>(def.columns[i]->Width());
                std::string text = i < row.size() ? row[i] : "";
                if (def.columns[i]->type == ColumnType::Numeric && text.size() < width)
                    text = std::string(width - text.size(), ' ') + text;  // right-aligned
                bytes += (text + std::string(width, ' ')).substr(0, width);
            }
            ASSERT_TRUE(file->WriteAt(s, file->Size(s), bytes.data(),
                                      static_cast<uint32_t>(bytes.size())))
                << TakeErrors();
        }
        file->Close();
    }

    // Every table written (empty where not given), then the catalog opened.
    void OpenWith(const Tables& tables) {
        for (const char* name : {"Glass", "Drink", "Ingred", "Menu", "Shelf"}) {
            auto it = tables.find(name);
            WriteRows(name, it == tables.end() ? std::vector<Row>{} : it->second);
        }
        ASSERT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
    }

    // The usual small bar: Gin Fizz and Martini have ingredients, Water has
    // none; an ingredient row names a drink that does not exist.
    static Tables SmallBar() {
        return {{"Glass", {{"Highball", "12"}, {"Cocktail", "5"}, {"Flute", "6"}}},
                {"Drink",
                 {{"Martini", "Cocktail", "4.00"},
                  {"Gin Fizz", "Highball", "3.50"},
                  {"Water", "", "0.50"},
                  {"Bellini", "Flute", "5.25"}}},
                {"Ingred",
                 {{"Gin Fizz", "Gin", "2"},
                  {"Martini", "Vermouth", "1"},
                  {"Gin Fizz", "Soda", "4"},
                  {"Martini", "Gin", "3"},
                  {"Bellini", "Peach", "2"},
                  {"Ghost", "Rum", "1"}}},
                {"Menu", {{"Water", "", "0.50"}, {"Mojito", "Highball", "4.50"}}},
                {"Shelf", {{"A1"}, {"B2"}}}};
    }

    bool Create(const std::string& name, const std::string& expression) {
        return DB_CREATEDERIVEDTABLE(user(), "BAR", name.c_str(), expression.c_str()) == 1;
    }

    TableHandle Open(const std::string& name) {
        TableHandle table = DB_OPENTABLE(user(), name.c_str());
        EXPECT_NE(table, 0) << TakeErrors();
        if (table) opened_.push_back(table);
        return table;
    }

    void Close(TableHandle table) {
        DB_CLOSETABLE(user(), table);
        opened_.erase(std::remove(opened_.begin(), opened_.end(), table), opened_.end());
    }

    // The visible columns of the current row, blanks around them removed,
    // joined by "|".
    std::string RowText(TableHandle table) {
        std::string text;
        const int16_t n = DB_NUMCOLUMNS(user(), table);
        for (int16_t i = 1; i <= n; ++i) {
            char buffer[256] = "";
            EXPECT_EQ(DB_GETTEXT_POS(user(), table, i, buffer), 1) << TakeErrors();
            std::string value = buffer;
            value.erase(value.find_last_not_of(' ') + 1);
            value.erase(0, value.find_first_not_of(' ') == std::string::npos
                               ? value.size()
                               : value.find_first_not_of(' '));
            if (i > 1) text += "|";
            text += value;
        }
        return text;
    }

    // Every row, first to last (or last to first).
    std::vector<std::string> Walk(TableHandle table, bool backward = false) {
        std::vector<std::string> rows;
        uint8_t found = 0;
        int16_t ok = backward ? DB_GETLASTROW(user(), table, &found)
                              : DB_GETFIRSTROW(user(), table, &found);
        for (int guard = 0; ok == 1 && found && guard < 100000; ++guard) {
            rows.push_back(RowText(table));
            ok = backward ? DB_GETPREVROW(user(), table, &found)
                          : DB_GETNEXTROW(user(), table, &found);
        }
        EXPECT_EQ(ok, 1) << TakeErrors();
        return rows;
    }

    // The rows of a new derived table, walked both ways: the backward walk
    // must give the same rows in reverse.
    std::vector<std::string> RowsOf(const std::string& expression) {
        const std::string name = "V" + std::to_string(++views_);
        EXPECT_TRUE(Create(name, expression)) << expression << "\n" << TakeErrors();
        TableHandle table = DB_OPENTABLE(user(), name.c_str());
        EXPECT_NE(table, 0) << expression << "\n" << TakeErrors();
        if (!table) return {};
        std::vector<std::string> forward = Walk(table);
        std::vector<std::string> backward = Walk(table, true);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(forward, backward) << expression;
        DB_CLOSETABLE(user(), table);
        DB_DROPTABLE(user(), name.c_str());
        return forward;
    }

    static std::vector<std::string> Sorted(std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The first message the definition of the expression leaves.
    std::string DefinitionError(const std::string& expression) {
        TakeErrors();
        EXPECT_FALSE(Create("Bad", expression)) << expression;
        std::string errors = TakeErrors();
        return errors.substr(0, errors.find("\r\n"));
    }

    const std::string& CatalogPath() const { return path_; }

private:
    std::string path_;
    std::vector<TableHandle> opened_;
    int views_ = 0;
};

}  // namespace vn::engine::testing
