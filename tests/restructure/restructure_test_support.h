// The catalog "SHOP" in two versions: the first makes the data files and rows
// are written into them by hand; the second, with the table "Item" changed,
// is then opened over that data.
//
// Item lives in item.dat (index base "item"); the table "Note" (note.dat,
// Character 8 "Text", primary key Text, character overflows refused) comes
// after it, holds one row ("memo") and is the same in both versions unless a
// test narrows it (SetNoteWidth).
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"

namespace vn::engine::testing {

constexpr int16_t kCharacter = 1;
constexpr int16_t kNumeric = 2;
constexpr int16_t kDate = 3;
constexpr int16_t kAutoKey = 4;

struct ColumnLayout {
    std::string name;
    int16_t type = kCharacter;
    int16_t width = 0;
    int16_t decimals = 0;
    std::string defaultText;
    int32_t id = 0;

    int Width() const { return type == kDate ? 8 : width; }
};

struct TableLayout {
    std::vector<ColumnLayout> columns;  // storage order
    std::string primaryKey;           // empty: none
    std::vector<std::string> indexes;
    int16_t characterOverflows = 3;
    int16_t numericOverflows = 1;
    int16_t conversionErrors = 1;

    std::size_t RowSize() const {
        std::size_t size = 1;
        for (const ColumnLayout& column : columns) size += static_cast<std::size_t>(column.Width());
        return size;
    }
};

// Field texts: left-aligned (Character, Date) and right-aligned (Numeric,
// AutoKey), blank-padded or cut to the width.
inline std::string Left(const std::string& text, std::size_t width) {
    return (text + std::string(width, ' ')).substr(0, width);
}
inline std::string Right(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text.substr(0, width);
    return std::string(width - text.size(), ' ') + text;
}

// The first version of Item: Code Character 6 (Id 1), Name Character 10 (Id
// 2), Price Numeric 6.2 (Id 3), Made Date (Id 4), Num AutoKey 4 (Id 5), no
// defaults; primary key Code, index Name. R = 35.
inline TableLayout ItemV1() {
    TableLayout t;
    t.columns = {{"Code", kCharacter, 6, 0, "", 1},
                 {"Name", kCharacter, 10, 0, "", 2},
                 {"Price", kNumeric, 6, 2, "", 3},
                 {"Made", kDate, 0, 0, "", 4},
                 {"Num", kAutoKey, 4, 0, "", 5}};
    t.primaryKey = "Code";
    t.indexes = {"Name"};
    return t;
}

// A row of the first version, as stored.
inline std::string ItemRow(const std::string& code, const std::string& name,
                           const std::string& price, const std::string& made,
                           const std::string& num, bool deleted = false) {
    return std::string(deleted ? "*" : " ") + Left(code, 6) + Left(name, 10) + Right(price, 6) +
           Left(made, 8) + Right(num, 4);
}

// Three live rows and a deleted one; the last has neither price nor date.
inline std::vector<std::string> ItemRowsV1() {
    return {ItemRow("A1", "Gin", "3.50", "19930101", "1"),
            ItemRow("B2", "Martini", "14.00", "19930202", "2"),
            ItemRow("C3", "Zombie", "5.75", "19930303", "3", true),
            ItemRow("D4", "Negroni", "", "", "4")};
}

// The column of that Id.
inline ColumnLayout& ColumnById(TableLayout& layout, int32_t id) {
    for (ColumnLayout& column : layout.columns)
        if (column.id == id) return column;
    ADD_FAILURE() << "no column with Id " << id;
    static ColumnLayout none;
    return none;
}

// The stored text of the column with that Id in a row of the layout.
inline std::string FieldOf(const TableLayout& layout, const std::string& row, int32_t id) {
    std::size_t offset = 1;
    for (const ColumnLayout& column : layout.columns) {
        const std::size_t width = static_cast<std::size_t>(column.Width());
        if (column.id == id) return offset + width <= row.size() ? row.substr(offset, width) : "";
        offset += width;
    }
    ADD_FAILURE() << "no column with Id " << id;
    return "";
}

// Each of the messages occurs in the text, in this order.
inline ::testing::AssertionResult MessagesInOrder(const std::string& text,
                                                  const std::vector<std::string>& messages) {
    std::size_t at = 0;
    for (const std::string& message : messages) {
        std::size_t found = text.find(message, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << message << "\" missing (in order) from:\n" << text;
        at = found + message.size();
    }
    return ::testing::AssertionSuccess();
}

class RestructureTest : public CatalogTest {
protected:
    void TearDown() override {
        PlatformDosClearFaults();
        CatalogTest::TearDown();
    }

    // Writes the catalog file `file` of SHOP with Item as described and
    // Note. False (with the errors in the test output) when a call failed.
    bool WriteShop(const std::string& file, const TableLayout& item) {
        UserHandle u = user();
        const std::string path = folder().Dos(file);
        CatalogHandle catalog = DB_CREATECATALOG(u, "SHOP", path.c_str());
        if (!catalog) return false;
        TableDefHandle table = DB_DEFINETABLE(u, catalog, "Item", "item.dat", "item", 1);
        bool ok = table != 0;
        for (const ColumnLayout& c : item.columns)
            ok = ok && DB_DEFINECOLUMN(u, table, c.name.c_str(), c.type, c.width, c.decimals,
                                       c.defaultText.c_str(), c.id);
        if (!item.primaryKey.empty()) ok = ok && DB_DEFINEPK(u, table, item.primaryKey.c_str());
        for (const std::string& index : item.indexes)
            ok = ok && DB_DEFINEINDEX(u, table, index.c_str());
        ok = ok && DB_SETCHARACTEROVERFLOWS(u, table, item.characterOverflows);
        ok = ok && DB_SETNUMERICOVERFLOWS(u, table, item.numericOverflows);
        ok = ok && DB_SETCONVERSIONERRORS(u, table, item.conversionErrors);
        TableDefHandle note = DB_DEFINETABLE(u, catalog, "Note", "note.dat", "note", 1);
        ok = ok && note != 0;
        ok = ok && DB_DEFINECOLUMN(u, note, "Text", kCharacter, noteWidth_, 0, "", 1);
        ok = ok && DB_DEFINEPK(u, note, "Text");
        ok = ok && DB_SETCHARACTEROVERFLOWS(u, note, 1);
        ok = ok && DB_WRITECATALOG(u, catalog);
        EXPECT_TRUE(ok) << TakeErrors();
        return ok;
    }

    // The first run: SHOP with `before` opened (which makes the empty data
    // files and the index files), Item's rows appended by hand (a row
    // beginning with "*" counts as deleted), its AutoKey counter set, one
    // row in Note; then unloaded.
    void MakeData(const TableLayout& before, const std::vector<std::string>& rows,
                  uint32_t autoKeyCounter = 0) {
        before_ = before;
        ASSERT_TRUE(WriteShop("shop1.sc", before));
        ASSERT_EQ(DB_LOADCATALOG(user(), "SHOP", folder().Dos("shop1.sc").c_str()), 1)
            << TakeErrors();
        ASSERT_EQ(DB_OPENCATALOG(user(), "SHOP"), 1) << TakeErrors();
        ASSERT_EQ(DB_UNLOADCATALOG(user(), "SHOP"), 1) << TakeErrors();

        Bytes item = ItemBytes();
        ASSERT_GE(item.size(), 10u);
        uint32_t deleted = 0;
        for (const std::string& row : rows) {
            ASSERT_EQ(row.size(), before.RowSize()) << "row \"" << row << "\"";
            if (row[0] == '*') ++deleted;
            item.insert(item.end(), row.begin(), row.end());
        }
        PutLe32(item, 0, deleted);
        PutLe32(item, 4, autoKeyCounter);
        WriteBytes(folder().Host("item.dat"), item);

        Bytes note = FileBytes("note.dat");
        const std::string noteRow = " memo    ";
        note.insert(note.end(), noteRow.begin(), noteRow.end());
        WriteBytes(folder().Host("note.dat"), note);
    }

    // The second run: SHOP with `after`, loaded and opened. The result of
    // DB_OPENCATALOG.
    int16_t ReopenWith(const TableLayout& after) {
        after_ = after;
        EXPECT_TRUE(WriteShop("shop2.sc", after));
        EXPECT_EQ(DB_LOADCATALOG(user(), "SHOP", folder().Dos("shop2.sc").c_str()), 1)
            << TakeErrors();
        return DB_OPENCATALOG(user(), "SHOP");
    }

    // Every file of the folder that is not a catalog file, with its bytes.
    std::map<std::string, Bytes> DataFiles() const {
        std::map<std::string, Bytes> files;
        for (const auto& entry : fs::directory_iterator(folder().Path())) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".sc") continue;
            files[name] = ReadBytes(entry.path());
        }
        return files;
    }

    // The file of that name in the folder, its case ignored (empty when
    // there is none).
    Bytes FileBytes(const std::string& name) const {
        for (const auto& entry : fs::directory_iterator(folder().Path()))
            if (text::UpperCase(entry.path().filename().string()) == text::UpperCase(name))
                return ReadBytes(entry.path());
        return {};
    }

    Bytes ItemBytes() const { return FileBytes("item.dat"); }

    TableHeader ItemHeader() const {
        Bytes bytes = ItemBytes();
        std::array<uint8_t, 10> image{};
        for (std::size_t i = 0; i < image.size() && i < bytes.size(); ++i) image[i] = bytes[i];
        return TableHeader::Decode(image);
    }

    // Item's rows as stored (status byte included), in the layout of the
    // version opened last.
    std::vector<std::string> ItemRows() const {
        Bytes bytes = ItemBytes();
        const std::size_t h = ItemHeader().headerSize;
        const std::size_t r = after_.RowSize();
        std::vector<std::string> rows;
        for (std::size_t at = h; at + r <= bytes.size(); at += r)
            rows.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + r));
        EXPECT_EQ((bytes.size() - h) % r, 0u) << "a part row at the end of item.dat";
        return rows;
    }

    // Item's entry as the catalog file of the second run holds it: the
    // first entry, after the 118-byte header.
    Bytes ItemCatalogEntry(std::size_t size) const {
        Bytes catalog = ReadBytes(folder().Host("shop2.sc"));
        if (catalog.size() < 118 + size) return {};
        return Bytes(catalog.begin() + 118, catalog.begin() + 118 + static_cast<std::ptrdiff_t>(size));
    }

    // The names of the pending files left in the folder.
    std::vector<std::string> PendingFilesLeft() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder().Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("@@@VN@@@", 0) == 0) left.push_back(name);
        }
        return left;
    }

    TableDef* Item() {
        CatalogRecord* catalog = LockCatalog(FindLoadedCatalog("SHOP"));
        return catalog ? catalog->FindTable("Item") : nullptr;
    }

    bool ShopOpen() {
        CatalogRecord* catalog = LockCatalog(FindLoadedCatalog("SHOP"));
        return catalog && catalog->open;
    }

    // The width of Note's column in the catalogs written from now on.
    void SetNoteWidth(int16_t width) { noteWidth_ = width; }

    const TableLayout& Before() const { return before_; }
    const TableLayout& After() const { return after_; }

private:
    TableLayout before_;
    TableLayout after_;
    int16_t noteWidth_ = 8;
};

}  // namespace vn::engine::testing
