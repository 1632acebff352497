// A table definition made directly (no catalog): "Drink" with Character 10
// (default "gin"), Numeric 6.2 (default "1234567", too wide to be used),
// Date (default "19900101") and AutoKey 5, so R = 30; its data file lives in
// the scratch folder.
#pragma once

#include <memory>

#include "engine/core/column_def.h"
#include "engine/core/handle_checks.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {

// Gives each test a table definition built in memory and helpers to create its data file, attach
// objects and produce rows of known text. SetUp fills the definition and keeps only its handle;
// Def() looks it up again whenever it is needed. CreateFile must run before rows are appended, and
// objects attached here are released by the tests themselves, before TearDown frees the
// definition.
class TableFileTest : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        auto made = NewTableDef();
        ASSERT_NE(made.object, nullptr);
        handle_ = made.handle;
        TableDef& t = *made.object;
        t.name = "Drink";
        t.fileName = "DRINK.DAT";
        t.indexBaseName = "DRINK";
        t.tablePath = Folder() + "\\";
        AddColumn(t, ColumnType::Character, "Name", 10, 0, "gin");
        AddColumn(t, ColumnType::Numeric, "Price", 6, 2, "1234567");
        AddColumn(t, ColumnType::Date, "Made", 0, 0, "19900101");
        AddColumn(t, ColumnType::AutoKey, "Num", 5, 0, "");
    }

    void TearDown() override {
        FreeTableDef(handle_);
        TransactionTest::TearDown();
    }

    static void AddColumn(TableDef& t, ColumnType type, const char* name, int16_t width,
                          int16_t decimals, const char* defaultText) {
        // The position is counted from 1 and taken before the column is added: the first column
        // gets 0 + 1.
        auto column = std::make_unique<ColumnDef>(t.ownHandle, type, name,
                                                  static_cast<int32_t>(t.columns.size() + 1));
        column->width = width;
        column->decimals = decimals;
        column->defaultText = defaultText;
        // The raw pointer is stored before ownership moves into columns. It stays valid when that
        // vector grows, because only the unique_ptr moves, not the column.
        t.definitionOrder.push_back(column.get());
        t.columns.push_back(std::move(column));
    }

    TableDef& Def() { return *FindTableDef(handle_); }
    TableDefHandle Handle() const { return handle_; }
    std::string DataPath() const { return PathOf("DRINK.DAT"); }
    // Read from the header image in the definition, not from the file, so it works even when the
    // file is gone.
    int64_t H() { return TableHeader::Decode(Def().headerImage).headerSize; }

    // The empty data file, created.
    void CreateFile() { ASSERT_TRUE(CreateEmptyTableFile(S(), Def(), DataPath())) << TakeErrors(); }

    // Passing 0 means the fixture's own user.
    std::shared_ptr<BaseTableObject> Attach(UserHandle u = 0) {
        auto object = BaseTableObject::Attach(Session(u ? u : user()), handle_);
        EXPECT_NE(object, nullptr);
        return object;
    }

    // A 30-byte live row: name, price, date, number.
    static std::string Row(const std::string& name, int number) {
        char row[64];
        // Row("row1", 1) gives a space as the live flag, "row1" padded to 10, "  0.25", "19900102"
        // and "    1", 30 bytes together. Numbers up to 3999 keep the price within its 6
        // characters.
        std::snprintf(row, sizeof row, " %-10.10s%6.2f%08d%5d", name.c_str(), number / 4.0,
                      19900101 + number, number);
        return std::string(row, 30);
    }

    // Appends rows through the object; the buffer ends holding the last.
    void AppendRows(BaseTableObject& object, int count, int first = 1) {
        // Names match row positions only if first is one more than the rows already present.
        for (int i = first; i < first + count; ++i) {
            std::string row = Row("row" + std::to_string(i), i);
            std::copy(row.begin(), row.end(), object.Buffer().begin());
            ASSERT_TRUE(object.AppendRow(S())) << TakeErrors();
        }
    }

    static std::string BufferText(const BaseTableObject& object) {
        return std::string(object.Buffer().begin(), object.Buffer().end());
    }

private:
    TableDefHandle handle_ = 0;
};

}  // namespace vn::engine::testing
