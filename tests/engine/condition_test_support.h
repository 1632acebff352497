// A small in-memory table for the condition tests and the condition fuzz
// target: named columns of every kind and one current row of stored texts.
// Free of GoogleTest so that the fuzz target can share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/session.h"
#include "engine/query/condition.h"
#include "engine/query/condition_table.h"

namespace vn::engine::testing {

struct FakeColumn {
    std::string table;
    std::string name;
    ColumnType kind;
    int16_t width;
    int16_t decimals = 0;
};

class FakeTable : public ConditionTable {
public:
    explicit FakeTable(const std::vector<FakeColumn>& columns) {
        columns_.reserve(columns.size());
        for (const FakeColumn& spec : columns) {
            ColumnRef column;
            column.kind = spec.kind;
            column.name = spec.name;
            column.qualifiedName = spec.table + "." + spec.name;
            column.width = spec.kind == ColumnType::Date ? kDateWidth : spec.width;
            column.decimals = spec.kind == ColumnType::Numeric ? spec.decimals : 0;
            column.owner = this;
            column.id = static_cast<int32_t>(columns_.size());
            columns_.push_back(column);
        }
        row_.assign(columns_.size(), std::string());
        for (std::size_t k = 0; k < columns_.size(); ++k) Set(k, "");
    }

    // Stores a value as the table would: numbers right-aligned, other kinds
    // left-aligned, blank-padded (or cut) to the column width.
    void Set(std::size_t index, std::string_view value) {
        const ColumnRef& column = columns_[index];
        const std::size_t width = static_cast<std::size_t>(column.width);
        std::string stored(value.substr(0, std::min(value.size(), width)));
        const bool number = column.kind == ColumnType::Numeric || column.kind == ColumnType::AutoKey;
        if (number)
            stored.insert(0, width - stored.size(), ' ');
        else
            stored.append(width - stored.size(), ' ');
        row_[index] = stored;
    }
    void Set(std::string_view name, std::string_view value) { Set(IndexOf(name), value); }

    // Values in column order; missing ones become blank.
    void SetRow(const std::vector<std::string>& values) {
        for (std::size_t k = 0; k < columns_.size(); ++k) Set(k, k < values.size() ? values[k] : "");
    }

    std::size_t IndexOf(std::string_view name) const {
        for (std::size_t k = 0; k < columns_.size(); ++k)
            if (columns_[k].name == name) return k;
        return 0;
    }
    const ColumnRef& Column(std::string_view name) const { return columns_[IndexOf(name)]; }
    const std::vector<ColumnRef>& Columns() const { return columns_; }

    // From now on reading this column fails as a column of another table
    // instance would.
    void LoseColumn(std::string_view name) { lost_ = IndexOf(name); }

    const ColumnRef* FindColumn(SessionRecord& session, std::string_view name) override {
        return FindColumnByName(session, columns_, name);
    }

    bool ColumnText(SessionRecord& session, const ColumnRef& column, std::string* text) override {
        const ColumnRef* base = columns_.data();
        if (&column < base || &column >= base + columns_.size() ||
            static_cast<std::size_t>(&column - base) == lost_) {
            AppendError(session, kMissingColumnText);
            return false;
        }
        *text = row_[static_cast<std::size_t>(&column - base)];
        ++reads;
        return true;
    }

    std::size_t reads = 0;

private:
    std::vector<ColumnRef> columns_;
    std::vector<std::string> row_;
    std::size_t lost_ = static_cast<std::size_t>(-1);
};

// The drink table of the tests: every column kind, two tables' worth of
// qualified names (MIXER.NAME and BAR.NAME share the plain name NAME).
inline std::vector<FakeColumn> DrinkColumns() {
    return {
        {"DRINKS", "DRINK", ColumnType::Character, 30},
        {"DRINKS", "GLASS", ColumnType::Character, 20},
        {"DRINKS", "INGRED", ColumnType::Character, 60},
        {"DRINKS", "PRICE", ColumnType::Numeric, 7, 2},
        {"DRINKS", "QTY", ColumnType::Numeric, 5, 0},
        {"DRINKS", "BORN", ColumnType::Date, 8},
        {"DRINKS", "ID", ColumnType::AutoKey, 6},
        {"DRINKS", "A", ColumnType::Numeric, 6, 0},
        {"DRINKS", "B", ColumnType::Numeric, 6, 0},
        {"DRINKS", "C", ColumnType::Numeric, 6, 0},
        {"DRINKS", "MEMO", ColumnType::Character, 10},
        {"MIXER", "NAME", ColumnType::Character, 10},
        {"BAR", "NAME", ColumnType::Character, 10},
    };
}

// A session record standing alone: the condition language uses only its
// error text and date settings.
inline SessionRecord FreshSession() { return SessionRecord{}; }

}  // namespace vn::engine::testing
