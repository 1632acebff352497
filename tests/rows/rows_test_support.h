// Shared helpers of the row-write tests: catalogs described as data and
// built through the API, cursors, row listings, and the oracles every test
// ends with: each index file passes the B-tree check and holds exactly the
// keys of the table's live rows.
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_check.h"
#include "engine/storage/make_key.h"

namespace vn::engine::testing {

struct ColumnSpec {
    std::string name;
    int16_t type = DB_CHARACTER;
    int16_t width = 10;
    int16_t decimals = 0;
    std::string defaultText;
};

inline ColumnSpec Column(std::string name, int16_t type, int16_t width, int16_t decimals = 0,
                         std::string defaultText = "") {
    return ColumnSpec{std::move(name), type, width, decimals, std::move(defaultText)};
}

struct ForeignKeySpec {
    std::string key;
    std::string references;
    int16_t options = 0;
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::string primaryKey;
    std::vector<ForeignKeySpec> foreignKeys;
    std::vector<std::string> indexes;
};

// Foreign-key option bits as the tests spell them.
constexpr int16_t kUpdateCascade = 0x01;
constexpr int16_t kUpdateDefault = 0x02;
constexpr int16_t kUpdateRestrict = 0x04;
constexpr int16_t kDeleteCascade = 0x08;
constexpr int16_t kDeleteDefault = 0x10;
constexpr int16_t kDeleteRestrict = 0x20;
constexpr int16_t kNullsAllowed = 0x40;

// One index entry: the stored key and its row.
using IndexEntry = std::pair<std::string, uint32_t>;

// The closing line of a failed export on a table.
inline std::string Closing(const std::string& display, const std::string& table) {
    return "Error in \"" + display + "\" for table \"" + table + "\".";
}

class RowsTest : public CatalogTest {
protected:
    void TearDown() override {
        PlatformDosClearFaults();
        for (TableHandle table : open_) DB_CLOSETABLE(user(), table);
        CatalogTest::TearDown();
    }

    // Defines the tables as the catalog "SHOP", writes it, loads and opens
    // it. Each table's data file is <first 8 letters of its name>.dat.
    void Build(const std::vector<TableSpec>& tables) {
        path_ = folder().Dos("shop.sc");
        CatalogHandle catalog = DB_CREATECATALOG(user(), "SHOP", path_.c_str());
        ASSERT_NE(catalog, 0) << TakeErrors();
        for (const TableSpec& spec : tables) {
            const std::string stem = spec.name.substr(0, 8);
            TableDefHandle t = DB_DEFINETABLE(user(), catalog, spec.name.c_str(),
                                              (stem + ".dat").c_str(), stem.c_str(), DB_FORMAT_VORN);
            ASSERT_NE(t, 0) << TakeErrors();
            int32_t id = 0;
            for (const ColumnSpec& c : spec.columns)
                ASSERT_EQ(DB_DEFINECOLUMN(user(), t, c.name.c_str(), c.type, c.width, c.decimals,
                                          c.defaultText.c_str(), ++id),
                          1)
                    << TakeErrors();
            ASSERT_EQ(DB_DEFINEPK(user(), t, spec.primaryKey.c_str()), 1) << TakeErrors();
            for (const ForeignKeySpec& fk : spec.foreignKeys)
                ASSERT_EQ(DB_DEFINEFK(user(), t, fk.key.c_str(), fk.references.c_str(), fk.options), 1)
                    << TakeErrors();
            for (const std::string& index : spec.indexes)
                ASSERT_EQ(DB_DEFINEINDEX(user(), t, index.c_str()), 1) << TakeErrors();
        }
        ASSERT_EQ(DB_WRITECATALOG(user(), catalog), 1) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "SHOP", path_.c_str()), 1) << TakeErrors();
        ASSERT_EQ(DB_OPENCATALOG(user(), "SHOP"), 1) << TakeErrors();
        for (const TableSpec& spec : tables) names_.push_back(spec.name);
    }

    TableHandle Open(const std::string& table) {
        TableHandle handle = DB_OPENTABLE(user(), table.c_str());
        EXPECT_NE(handle, 0) << TakeErrors();
        if (handle) open_.push_back(handle);
        return handle;
    }

    void Close(TableHandle table) {
        DB_CLOSETABLE(user(), table);
        open_.erase(std::remove(open_.begin(), open_.end(), table), open_.end());
    }

    TableDef& Def(const std::string& table) {
        TableDef* def = FindOpenTableDef(table);
        EXPECT_NE(def, nullptr) << table;
        static TableDef none;
        return def ? *def : none;
    }

    SessionRecord& S() { return Session(user()); }

    // The trimmed texts of the visible columns of the current row, "|"
    // between them.
    std::string Current(TableHandle table) {
        std::string row;
        const int16_t n = DB_NUMCOLUMNS(user(), table);
        for (int16_t i = 1; i <= n; ++i) {
            char buffer[300] = "";
            EXPECT_EQ(DB_GETTEXT_POS(user(), table, i, buffer), 1) << TakeErrors();
            std::string text = buffer;
            text.erase(text.find_last_not_of(' ') + 1);
            if (i > 1) row += '|';
            row += text;
        }
        return row;
    }

    // Every live row in file order, as Current gives them.
    std::vector<std::string> Rows(TableHandle table) {
        std::vector<std::string> rows;
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
        while (found) {
            rows.push_back(Current(table));
            EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
        }
        return rows;
    }

    std::vector<std::string> Rows(const std::string& table) {
        TableHandle handle = DB_OPENTABLE(user(), table.c_str());
        if (!handle) {
            // Already open in this session: use that cursor.
            DB_CLEARWARNINGS(user());
            for (TableHandle t : open_)
                if (FindOpenTable(t) && FindOpenTable(t)->tableDef == Def(table).ownHandle)
                    return Rows(t);
            ADD_FAILURE() << "cannot open " << table;
            return {};
        }
        std::vector<std::string> rows = Rows(handle);
        DB_CLOSETABLE(user(), handle);
        return rows;
    }

    // Puts the cursor on the first row whose visible column `column` holds
    // `text` (trimmed), walking in file order.
    bool Seek(TableHandle table, const std::string& column, const std::string& text) {
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
        while (found) {
            char buffer[300] = "";
            EXPECT_EQ(DB_GETTEXT(user(), table, column.c_str(), buffer), 1) << TakeErrors();
            std::string value = buffer;
            value.erase(value.find_last_not_of(' ') + 1);
            if (value == text) return true;
            EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
        }
        return false;
    }

    int32_t Count(TableHandle table) {
        int32_t count = -1;
        EXPECT_EQ(DB_GETNUMROWS(user(), table, &count), 1) << TakeErrors();
        return count;
    }

    // ---- The oracles ----------------------------------------------------

    // Every entry of an index, in key order, read through the tree.
    std::vector<IndexEntry> Entries(TableDef& def, IndexDef& index) {
        std::vector<IndexEntry> entries;
        FileRecordPtr file = MakeFileRecord(S(), IndexFilePath(def, index.sequenceNumber));
        if (!file || !index.btree) {
            ADD_FAILURE() << "no index file";
            return entries;
        }
        FindResult result;
        EXPECT_TRUE(FindKey(S(), *file, *index.btree, ">=", "", result)) << TakeErrors();
        while (result.found && !result.key.empty()) {
            entries.emplace_back(result.key, result.rowRefs.empty() ? 0u : result.rowRefs.front());
            const std::string after = result.key;
            EXPECT_TRUE(FindKey(S(), *file, *index.btree, ">", after, result)) << TakeErrors();
            if (entries.size() > 1000000) break;
        }
        file->Close();
        return entries;
    }

    // The entries an index must hold: the key of every live row (a unique
    // index holds none for a key of blanks), in key order.
    std::vector<IndexEntry> ExpectedEntries(TableDef& def, IndexDef& index) {
        std::vector<IndexEntry> entries;
        auto rows = BaseTableObject::Attach(S(), def.ownHandle);
        if (!rows) {
            ADD_FAILURE() << TakeErrors();
            return entries;
        }
        for (RowRef n = 1;; ++n) {
            RowRead read;
            EXPECT_TRUE(rows->ReadRow(S(), n, read)) << TakeErrors();
            if (!read.found) break;
            if (read.deleted) continue;
            std::string key;
            EXPECT_TRUE(rows->MakeKey(S(), index, key)) << TakeErrors();
            if (index.btree->unique && IsBlankKey(*index.btree, key)) continue;
            entries.emplace_back(key, static_cast<uint32_t>(n));
        }
        rows->Release(S());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // Every index file of the table passes the B-tree check and holds
    // exactly the keys of its live rows; the header image in memory is the
    // one in the file.
    void ExpectSound(const std::string& table) {
        SCOPED_TRACE("table " + table);
        TableDef& def = Def(table);
        for (auto& index : def.indexes) {
            FileRecordPtr file = MakeFileRecord(S(), IndexFilePath(def, index->sequenceNumber));
            ASSERT_TRUE(file);
            const std::vector<std::string> problems = CheckBtree(S(), *file);
            file->Close();
            EXPECT_TRUE(problems.empty()) << "index " << index->sequenceNumber << ": "
                                          << (problems.empty() ? "" : problems.front());
            EXPECT_EQ(Entries(def, *index), ExpectedEntries(def, *index))
                << "index " << index->sequenceNumber;
        }
        EXPECT_EQ(DiskHeader(def), def.headerImage) << "header image";
    }

    void ExpectAllSound() {
        for (const std::string& name : names_) ExpectSound(name);
    }

    std::array<uint8_t, 10> DiskHeader(TableDef& def) {
        std::array<uint8_t, 10> image{};
        FileRecordPtr file = MakeFileRecord(S(), DataFilePath(def));
        EXPECT_TRUE(file && file->Open());
        if (file && file->IsOpen()) {
            EXPECT_TRUE(file->ReadAt(S(), 0, image.data(), 10));
            file->Close();
        }
        return image;
    }

    uint32_t LastAutoKey(const std::string& table) {
        return TableHeader::Decode(Def(table).headerImage).lastAutoKey;
    }

    // What the tests compare before and after a failure: every row of every
    // table (the raw bytes, deleted ones included), every index entry, and
    // the header images.
    struct Snapshot {
        std::map<std::string, std::vector<std::string>> rows;
        std::map<std::string, std::vector<std::vector<IndexEntry>>> entries;
        std::map<std::string, std::array<uint8_t, 10>> headers;
        bool operator==(const Snapshot&) const = default;
    };

    Snapshot Take() {
        Snapshot snapshot;
        for (const std::string& name : names_) {
            TableDef& def = Def(name);
            auto rows = BaseTableObject::Attach(S(), def.ownHandle);
            if (!rows) continue;
            std::vector<std::string>& raw = snapshot.rows[name];
            for (RowRef n = 1;; ++n) {
                RowRead read;
                if (!rows->ReadRow(S(), n, read) || !read.found) break;
                raw.emplace_back(rows->Buffer().begin(), rows->Buffer().end());
            }
            rows->Release(S());
            for (auto& index : def.indexes) snapshot.entries[name].push_back(Entries(def, *index));
            snapshot.headers[name] = def.headerImage;
        }
        return snapshot;
    }

    const std::vector<std::string>& TableNames() const { return names_; }

    // ---- Failures part-way ----------------------------------------------

    // The bytes of every file in the scratch folder.
    using FolderImage = std::map<std::string, Bytes>;

    FolderImage SaveFolder() {
        FolderImage image;
        for (const auto& entry : fs::directory_iterator(folder().Path()))
            if (entry.is_regular_file())
                image[entry.path().filename().string()] = ReadBytes(entry.path());
        return image;
    }

    // Puts the folder back as it was saved (files the run left, such as
    // journals, go) and has the engine's copies of the table and index
    // headers read again from the files.
    void RestoreFolder(const FolderImage& image) {
        std::vector<std::string> extra;
        for (const auto& entry : fs::directory_iterator(folder().Path()))
            if (!image.count(entry.path().filename().string()))
                extra.push_back(entry.path().filename().string());
        for (const std::string& name : extra) {
            CloseOpenFileRecords(FileIdentity(folder().Dos(name)));
            fs::remove(folder().Host(name));
        }
        for (const auto& [name, bytes] : image) {
            CloseOpenFileRecords(FileIdentity(folder().Dos(name)));
            WriteBytes(folder().Host(name), bytes);
        }
        for (const std::string& name : names_) {
            TableDef& def = Def(name);
            ASSERT_TRUE(ReadTableHeader(S(), def)) << TakeErrors();
            for (auto& index : def.indexes)
                RereadBtreeHeaders(FileIdentity(IndexFilePath(def, index->sequenceNumber)));
        }
    }

    // Runs `act` (after `position`, which puts the cursors in place) with
    // the Nth file operation of kind `fault` failing, for N = 1, 2, ...
    // until it gets through, each time from the same files. After every
    // failure the tables must be exactly as before, or, when the failure
    // came after the commit was decided (its journal completes it), exactly
    // as the finished operation leaves them; every index sound. The run ends
    // with the operation done.
    void RunWithFaults(int16_t fault, const std::function<void()>& position,
                       const std::function<int16_t()>& act) {
        const Snapshot before = Take();
        const FolderImage files = SaveFolder();
        // The finished state, seen inside a transaction that is rolled back.
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        position();
        ASSERT_EQ(act(), 1) << TakeErrors();
        const Snapshot after = Take();
        ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
        for (const std::string& name : names_) ASSERT_TRUE(ReadTableHeader(S(), Def(name)));
        ASSERT_EQ(Take(), before) << "the rollback left changes";
        ASSERT_NE(after, before);

        int failures = 0;
        for (uint32_t n = 1;; ++n) {
            SCOPED_TRACE("fault at operation " + std::to_string(n));
            ASSERT_LE(n, 500u) << "never got through";
            position();
            PlatformDosInjectFault(fault, n, 0);
            const int16_t ok = act();
            PlatformDosClearFaults();
            const std::string errors = TakeErrors();
            const Snapshot now = Take();
            ExpectAllSound();
            if (ok) {
                EXPECT_EQ(now, after);
                break;
            }
            ++failures;
            EXPECT_FALSE(errors.empty());
            EXPECT_TRUE(now == before || now == after) << errors;
            if (::testing::Test::HasFailure()) return;
            ASSERT_NO_FATAL_FAILURE(RestoreFolder(files));
            ASSERT_EQ(Take(), before);
        }
        EXPECT_GT(failures, 0) << "no operation of that kind was made";
    }

private:
    std::string path_;
    std::vector<std::string> names_;
    std::vector<TableHandle> open_;
};

}  // namespace vn::engine::testing
