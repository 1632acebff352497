// The catalog "STORE" of the index and snapshot tests, with rows written by
// hand (so that the tests need no row writes).
//
// Item   Code C6 (primary key, index 1), Name C20 (default "nameless"),
//        Price N7.2, Made Date, Maker C4 (foreign key to Maker allowing
//        nulls, index 2), Note C200, Memo C60, Wide C255; user index Name
//        (index 3). R = 1 + 6 + 20 + 7 + 8 + 4 + 200 + 60 + 255 = 561.
// Maker  Maker C4 (primary key), Title C20.
// Counter Num AutoKey 5 (primary key), Label C10.
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/index_check.h"
#include "engine/core/open_table.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_check.h"
#include "engine/storage/make_key.h"

namespace vn::engine::testing {

// One Item row as stored: each field blank-padded (Price right-aligned as
// written by the engine).
struct ItemRow {
    std::string code;
    std::string name;
    std::string price;  // 7 characters
    std::string made;   // 8 characters or empty
    std::string maker;
    bool deleted = false;
};

inline std::string Padded(const std::string& text, std::size_t width) {
    return (text + std::string(width, ' ')).substr(0, width);
}

inline std::string ItemBytes(const ItemRow& row) {
    return std::string(1, row.deleted ? '*' : ' ') + Padded(row.code, 6) + Padded(row.name, 20) +
           Padded(row.price, 7) + Padded(row.made, 8) + Padded(row.maker, 4) +
           std::string(200 + 60 + 255, ' ');
}
constexpr int kItemRowSize = 561;

// Live rows 1, 2, 3, 5, 6; row 4 deleted. Two rows share a price.
inline std::vector<ItemRow> StandardItems() {
    return {{"A1", "Tumbler", "   4.50", "19930101", "GLS"},
            {"B2", "Shaker", "  12.00", "19930202", "STL"},
            {"C3", "Jigger", "   2.25", "19930303", "STL"},
            {"D4", "Strainer", "   7.00", "19930404", "", true},
            {"E5", "Muddler", "   4.50", "", ""},
            {"F6", "Coupe", "   9.99", "19930606", "GLS"}};
}

class StoreTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        path_ = folder().Dos("store.sc");
        ASSERT_TRUE(WriteStore()) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "STORE", path_.c_str()), 1) << TakeErrors();
    }

    bool WriteStore() {
        UserHandle u = user();
        CatalogHandle catalog = DB_CREATECATALOG(u, "STORE", path_.c_str());
        if (!catalog) return false;
        TableDefHandle item = DB_DEFINETABLE(u, catalog, "Item", "item.dat", "item", 1);
        bool ok = item != 0;
        ok = ok && DB_DEFINECOLUMN(u, item, "Code", 1, 6, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, item, "Name", 1, 20, 0, "nameless", 2);
        ok = ok && DB_DEFINECOLUMN(u, item, "Price", 2, 7, 2, "0", 3);
        ok = ok && DB_DEFINECOLUMN(u, item, "Made", 3, 0, 0, "", 4);
        ok = ok && DB_DEFINECOLUMN(u, item, "Maker", 1, 4, 0, "", 5);
        ok = ok && DB_DEFINECOLUMN(u, item, "Note", 1, 200, 0, "", 6);
        ok = ok && DB_DEFINECOLUMN(u, item, "Memo", 1, 60, 0, "", 7);
        ok = ok && DB_DEFINECOLUMN(u, item, "Wide", 1, 255, 0, "", 8);
        ok = ok && DB_DEFINEPK(u, item, "Code");
        ok = ok && DB_DEFINEFK(u, item, "Maker", "Maker", DB_FK_NULLS_ALLOWED);
        ok = ok && DB_DEFINEINDEX(u, item, "Name");
        TableDefHandle maker = DB_DEFINETABLE(u, catalog, "Maker", "maker.dat", "maker", 1);
        ok = ok && maker != 0;
        ok = ok && DB_DEFINECOLUMN(u, maker, "Maker", 1, 4, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, maker, "Title", 1, 20, 0, "", 2);
        ok = ok && DB_DEFINEPK(u, maker, "Maker");
        TableDefHandle counter = DB_DEFINETABLE(u, catalog, "Counter", "counter.dat", "counter", 1);
        ok = ok && counter != 0;
        ok = ok && DB_DEFINECOLUMN(u, counter, "Num", 4, 5, 0, "", 1);
        ok = ok && DB_DEFINECOLUMN(u, counter, "Label", 1, 10, 0, "", 2);
        ok = ok && DB_DEFINEPK(u, counter, "Num");
        return ok && DB_WRITECATALOG(u, catalog);
    }

    static TableDef& Table(const char* name) {
        TableDef* def = FindAnyTableDef(name);
        EXPECT_NE(def, nullptr) << name;
        static TableDef none;
        return def ? *def : none;
    }
    static TableDef* MaybeTable(const char* name) { return FindAnyTableDef(name); }
    TableDef& Item() { return Table("Item"); }
    CatalogRecord& Store() { return *LockCatalog(FindLoadedCatalog("STORE")); }

    IndexDef* NamedIndex(TableDef& table, const std::string& name) {
        for (auto& index : table.indexes)
            if (index->name == name) return index.get();
        return nullptr;
    }

    // Item's data file holding the rows (the deleted count in its header).
    void WriteItems(const std::vector<ItemRow>& rows) {
        TableDef& def = Item();
        ASSERT_TRUE(CreateEmptyTableFile(Session(user()), def, DataFilePath(def))) << TakeErrors();
        std::vector<std::string> stored;
        for (const ItemRow& row : rows) {
            stored.push_back(ItemBytes(row));
            ASSERT_EQ(stored.back().size(), static_cast<std::size_t>(kItemRowSize));
        }
        AppendStoredRows(def, stored);
    }

    void OpenStore() { ASSERT_EQ(DB_OPENCATALOG(user(), "STORE"), 1) << TakeErrors(); }

    // The standard items written and the catalog open.
    void OpenStandardStore() {
        WriteItems(StandardItems());
        OpenStore();
    }

    // The host path of a DOS path made by the engine in the scratch folder.
    fs::path HostOf(const std::string& fileName) { return folder().Host(fileName); }

    // Every key of an index file in order with its row reference, walked with
    // FindKey; the file passes CheckBtree first.
    std::vector<std::pair<std::string, uint32_t>> StoredKeys(TableDef& table, IndexDef& index) {
        std::vector<std::pair<std::string, uint32_t>> keys;
        SessionRecord& s = Session(user());
        FileRecordPtr file = MakeFileRecord(s, IndexFilePath(table, index.sequenceNumber));
        EXPECT_TRUE(file);
        if (!file) return keys;
        EXPECT_EQ(CheckBtree(s, *file), std::vector<std::string>{});
        EXPECT_TRUE(IndexAttached(index));
        FindResult result;
        if (!FindKey(s, *file, *index.btree, ">=", "", result)) return keys;
        while (result.found && !result.key.empty() && keys.size() < 1000) {
            keys.emplace_back(result.key, result.rowRefs.empty() ? 0 : result.rowRefs.front());
            const std::string key = result.key;
            if (!FindKey(s, *file, *index.btree, ">", key, result)) break;
        }
        return keys;
    }

    // The keys the index should hold for the live rows of `rows` (1-based
    // row numbers), in key order; `fields` picks each key column's text.
    std::vector<std::pair<std::string, uint32_t>> ExpectedKeys(
        const IndexDef& index, const std::vector<ItemRow>& rows,
        std::string (*field)(const ItemRow&, const std::string& column)) {
        std::map<std::string, uint32_t> keys;
        for (std::size_t n = 0; n < rows.size(); ++n) {
            if (rows[n].deleted) continue;
            std::vector<std::string> texts;
            for (const ColumnDef* column : index.columns)
                texts.push_back(field(rows[n], column->name));
            std::vector<std::string_view> views(texts.begin(), texts.end());
            keys[MakeKey(*index.btree, views, static_cast<uint32_t>(n + 1))] =
                static_cast<uint32_t>(n + 1);
        }
        return {keys.begin(), keys.end()};
    }

    static std::string ItemField(const ItemRow& row, const std::string& column) {
        if (column == "Code") return Padded(row.code, 6);
        if (column == "Name") return Padded(row.name, 20);
        if (column == "Price") return Padded(row.price, 7);
        if (column == "Made") return Padded(row.made, 8);
        if (column == "Maker") return Padded(row.maker, 4);
        return "";
    }

    std::string Text(TableHandle table, const char* column) {
        char buffer[300] = "unchanged";
        EXPECT_EQ(DB_GETTEXT(user(), table, column, buffer), 1) << TakeErrors();
        return buffer;
    }

    // The Code of every row a cursor delivers from the first, in order.
    std::vector<std::string> Codes(TableHandle table) {
        std::vector<std::string> codes;
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
        while (found && codes.size() < 100) {
            codes.push_back(std::string(vn::text::TrimRight(Text(table, "Code"))));
            EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
        }
        return codes;
    }

    const std::string& CatalogPath() const { return path_; }

private:
    std::string path_;
};

}  // namespace vn::engine::testing
