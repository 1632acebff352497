// ColumnDef: one column of a table definition.
//
// Columns are plain objects owned by their TableDef (its storage-order list);
// keys and indexes point at them. The kind decides which of width and
// decimals mean something:
//   Character  width, default
//   Numeric    width, decimals, default
//   Date       default (the width is always 8)
//   AutoKey    width (no default)
#pragma once

#include <vn/vnrdbms.h>

#include <cstdint>
#include <string>

namespace vn::engine {

enum class ColumnType : int16_t { Character = 1, Numeric = 2, Date = 3, AutoKey = 4 };

constexpr int16_t kDateWidth = 8;
// Longest column name and default text (their catalog fields hold 41 bytes).
constexpr std::size_t kColumnNameMax = 40;
constexpr std::size_t kColumnDefaultMax = 40;

// True for the type codes 1 to 4.
bool IsColumnTypeCode(int16_t code);

struct ColumnDef {
    ColumnDef(TableDefHandle owner, ColumnType type, std::string name, int32_t id);

    TableDefHandle owner = 0;  // the table that defined the column
    ColumnType type = ColumnType::Character;
    int32_t id = 0;  // unique within the table
    std::string name;
    std::string defaultText;  // always empty for AutoKey
    int16_t width = 0;        // Character, Numeric, AutoKey
    int16_t decimals = 0;     // Numeric

    int16_t TypeCode() const { return static_cast<int16_t>(type); }
    // The width the column takes in a row: Date 8, the others as defined.
    int16_t Width() const { return type == ColumnType::Date ? kDateWidth : width; }
    // Numeric only; 0 for the other kinds.
    int16_t Decimals() const { return type == ColumnType::Numeric ? decimals : 0; }
    // The owning table's name, ".", the column name; the column name alone
    // when the owner is gone.
    std::string QualifiedName() const;
};

}  // namespace vn::engine
