// The shape of a node of a derived table: which columns it has and shows,
// its keys, and where each column's value lies at run time.
//
// Every node of a relational expression (a table name, a RESTRICT or
// PROJECT copy, a binary operator) has a NodeShape. The shape names columns
// and keys of the base tables under the node; a base table that occurs
// twice (drink PRODUCT drink) is told apart by its leaf number: the
// position of its base-table object among the node's base tables, counted
// from 0, left to right. Shapes are made while an expression is defined and
// never change afterwards, so every clone of a tree shares them.
//
// ObjectColumns is the condition language's view of one table object: one
// ColumnRef per shape column, and the row buffer and offset that hold the
// column's value in that object's tree.
#pragma once

#include <vn/vnrdbms.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query/condition.h"
#include "engine/query/condition_table.h"
#include "engine/query/wildcard.h"

namespace vn::engine {

struct ColumnDef;
struct ForeignKeyDef;
struct IndexDef;
struct TableDef;
class BaseTableObject;

// A column of a base table under a node.
struct ShapeColumn {
    const ColumnDef* column = nullptr;  // owned by the base table's definition
    uint16_t leaf = 0;
    bool operator==(const ShapeColumn&) const = default;
};

struct ShapeForeignKey {
    const ForeignKeyDef* key = nullptr;  // owned by the base table's definition
    uint16_t leaf = 0;
};

// A column that a join removed because it holds the same value as another
// (a foreign-key column and the primary-key column it references).
struct MergedColumn {
    ShapeColumn removed;
    ShapeColumn kept;
};

struct NodeShape {
    NodeShape();
    NodeShape(const NodeShape& other);
    ~NodeShape();

    // The node's table name: a base or derived table's own, "Derived Table"
    // for a binary node, or the derived table's name at the root.
    std::string name;
    std::string fileName;
    // The base tables under the node, one per leaf, left to right.
    std::vector<TableDefHandle> leaves;
    // All columns of the node in row order, and which of them it presents
    // to callers (always in this order).
    std::vector<ShapeColumn> columns;
    std::vector<bool> visible;
    std::vector<ShapeColumn> primaryKey;
    std::vector<ShapeForeignKey> foreignKeys;
    std::vector<MergedColumn> merged;
    // The root of a derived table only: the description of its primary key
    // that its TableDef points at (no B-tree; never used for navigation).
    std::unique_ptr<IndexDef> describedPrimaryKey;

    // The position of a column in `columns`, or -1.
    int Find(const ShapeColumn& column) const;
    // The kept column a removed one was merged into, or the column itself.
    ShapeColumn Surviving(const ShapeColumn& column) const;
};

// The shape of a base table as an expression names it: its columns in
// definition order, all visible, its primary and foreign keys; one leaf.
std::shared_ptr<NodeShape> ShapeOfBaseTable(const TableDef& table);

// Where a column's value lies in a tree: the base-table object whose row
// buffer holds it, its offset there and its width.
struct ColumnSlot {
    BaseTableObject* base = nullptr;
    int32_t offset = -1;
    int16_t width = 0;
};

// The slot of a shape column among the leaves of a tree.
ColumnSlot SlotOf(const ShapeColumn& column, std::span<BaseTableObject* const> leaves);
// The stored text of a slot: at most its width, stopping at a zero byte;
// empty when the slot is not in the buffer.
std::string_view SlotText(const ColumnSlot& slot);
// The slot's bytes as a key is made of them: at most its width, zero bytes
// included.
std::string_view SlotBytes(const ColumnSlot& slot);

class ObjectColumns final : public ConditionTable {
public:
    ObjectColumns() = default;
    // The references point into this object; a copy starts empty.
    ObjectColumns(const ObjectColumns&) {}
    ObjectColumns& operator=(const ObjectColumns&) = delete;

    // One reference per shape column (visible flags from the shape), bound
    // to the leaves' row buffers.
    void Bind(const NodeShape& shape, std::span<BaseTableObject* const> leaves);
    void Clear();
    // Exchanges the references (each keeps its address).
    void Swap(ObjectColumns& other) {
        refs_.swap(other.refs_);
        slots_.swap(other.slots_);
    }
    bool Empty() const { return refs_.empty(); }
    const std::vector<ColumnRef>& Refs() const { return refs_; }

    // Points the condition's column atoms, parsed against `from`, at the
    // references of the same positions here (null when there is none).
    void Rebind(Condition& condition, const ObjectColumns& from) const;

    const ColumnRef* FindColumn(SessionRecord& session, std::string_view name) override;
    bool ColumnText(SessionRecord& session, const ColumnRef& column, std::string* text) override;
    bool ColumnView(SessionRecord& session, const ColumnRef& column, std::string* storage,
                    std::string_view* view) override;

    // EvaluateCondition of `condition` on the current row, with this object
    // as its table. A scan's usual condition, one Like test of a character
    // column of this object against a literal, is matched on the stored
    // field in place, without looking for its end first.
    bool Evaluate(SessionRecord& session, const Condition& condition, bool* result);

private:
    // The position of one of this object's references; refs_.size() for any
    // other reference.
    std::size_t PositionOf(const ColumnRef& column) const;
    // The slot of one of this object's references; null (with the message)
    // for any other reference or a column outside the row buffers.
    const ColumnSlot* SlotFor(SessionRecord& session, const ColumnRef& column) const;

    std::vector<ColumnRef> refs_;
    std::vector<ColumnSlot> slots_;
    bool PrepareLikeMatcher(std::string_view pattern);

    // The pattern of the last Like test Evaluate matched in place.
    FieldMatcher likeMatcher_;
};

}  // namespace vn::engine
