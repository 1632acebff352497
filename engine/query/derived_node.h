// DerivedNode: the table object of a binary operator of a derived table.
//
// A node owns its two operand objects and produces its rows on demand from
// theirs; nothing is materialised. Its columns are read in place from the
// row buffers of the base tables under it (the cursor's column map points
// there), so a row costs no copying, except for the second half of a UNION,
// whose right rows are shown through the left operand's buffers.
//
// Operators and their rows (the driving operand is moved, the other one is
// looked up through the index of the key that links them, one lookup per
// driving row):
//   PRODUCT        every pair: for each left row, every right row
//   NJOIN          for each left row, each right row with its key;
//                  INNERJOIN is the same
//   LOJOIN         as NJOIN, and a left row without a match once with a
//                  blank right row
//   ROJOIN         LOJOIN with the roles swapped: each right row with its
//                  matching left rows, or once with a blank left row
//   FULLOUTERJOIN  LOJOIN, then each right row without a match with a blank
//                  left row
//   INTERSECT      each left row whose key is found in the right operand,
//                  once
//   DIFFERENCE     each left row whose key is not found there
//   UNION          the left rows, then the right rows whose primary key is
//                  not among the left rows
//
// Design notes:
//  1. A node is before its first row, on a row, or after its last row. A
//     move that runs off one end leaves the node beyond that end; the
//     opposite move then starts again from that end.
//  2. A move is asked for with the cursor's order index (passed on to the
//     driving operand), or is keyed navigation in an index (the operand
//     that holds the index drives; for PRODUCT and NJOIN that may be the
//     right one), or follows the node's own RESTRICT index.
//  3. Each move assembles candidate rows and steps on past those the node's
//     own condition rejects.
//  4. A join key is always made afresh from the driving row, so a node
//     continues correctly after its rows were read back by reference.
//  5. UNION and FULLOUTERJOIN deliver in two phases; their second phase
//     walks the right operand in its own order and, under keyed navigation,
//     keeps only rows whose key begins with the one asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/table_object.h"
#include "engine/query/derived_shape.h"

namespace vn::engine {

// Operator codes: positions in the operator table.
enum class RelationalOperator : int16_t {
    Restrict = 1,
    Project = 2,
    Product = 3,
    Union = 4,
    Difference = 5,
    Intersect = 6,
    Divide = 7,
    NJoin = 8,
    InnerJoin = 9,
    LoJoin = 10,
    RoJoin = 11,
    FullOuterJoin = 12,
    Order = 13,
};

// How a row of one operand finds its matches in the other: the looked-up
// operand's index, and the columns of the other operand whose values make
// the key, one per leading index column, with that column's width.
struct KeyLookup {
    const IndexDef* index = nullptr;
    std::vector<ShapeColumn> source;  // leaves counted in the node
    std::vector<int16_t> widths;
    bool Present() const { return index != nullptr; }
};

// What a node is made from: its operator, its operands and how they link.
struct NodePlan {
    RelationalOperator op = RelationalOperator::Product;
    // Keys a left row looks up in the right operand, and a right row in the
    // left operand (the same link seen from each side).
    KeyLookup toRight;
    KeyLookup toLeft;
    // UNION: the left columns each right column is shown in (pairs of
    // visible columns, right then left), and the left's primary-key columns
    // with the right columns compared with them.
    std::vector<std::pair<ShapeColumn, ShapeColumn>> unionColumns;
    std::vector<std::pair<ShapeColumn, ShapeColumn>> unionKeyColumns;
};

class DerivedNode final : public TableObject {
public:
    // A node over the operands (which it then owns) with its shape. Null with
    // "Out of memory.".
    static std::shared_ptr<DerivedNode> Make(SessionRecord& session, NodePlan plan,
                                             std::shared_ptr<TableObject> left,
                                             std::shared_ptr<TableObject> right,
                                             std::shared_ptr<const NodeShape> shape);
    ~DerivedNode() override;

    RelationalOperator Operator() const { return plan_.op; }

    bool OpenFiles(SessionRecord& session, uint16_t fileMask) override;
    void CloseFiles(uint16_t fileMask) override;
    void SetSequentialAccess(bool on) override;
    std::shared_ptr<TableObject> Clone(SessionRecord& session) const override;
    void BlankBuffer() override;
    bool NewRow(SessionRecord& session) override;
    bool ReadRow(SessionRecord& session, RowRef n, RowRead& read) override;
    bool AppendRow(SessionRecord& session) override;
    bool RewriteCurrentRow(SessionRecord& session) override;
    bool MarkCurrentRowDeleted(SessionRecord& session) override;
    int32_t ColumnLocation(const ColumnDef& column) const override;
    bool RememberCurrentRow(SessionRecord& session, std::vector<RowRef>& list) const override;
    bool ReadRowByReference(SessionRecord& session, const std::vector<RowRef>& list,
                            std::size_t position, RowRead& read) override;
    void Release(SessionRecord& session) override;

    bool FirstRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool LastRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool NextRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool PrevRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool KeyedNavigation(SessionRecord& session, KeyedMode mode, std::string_view key,
                         const IndexDef* index, bool& found) override;
    bool MakeKey(SessionRecord& session, const IndexDef& index, std::string& key) const override;
    std::size_t BaseTableCount() const override;
    void CurrentRowRefs(std::vector<RowRef>& refs) const override;
    bool ReadRowsByRef(SessionRecord& session, std::span<const RowRef> refs,
                       const IndexDef* order) override;
    BaseTableObject* LeftmostBase() override;

    bool SetBlankRow(SessionRecord& session) override;
    bool HasIndex(const IndexDef* index) const override;
    bool HasCurrentRow() const override { return place_ == Place::OnRow; }
    void CollectLeaves(std::vector<BaseTableObject*>& leaves) override;

private:
    DerivedNode() = default;

    enum class Place : uint8_t { BeforeFirst, OnRow, AfterLast };

    // What drives a move (note 2).
    struct Drive {
        const IndexDef* order = nullptr;  // plain moves in this order
        bool keyed = false;               // keyed navigation ...
        const IndexDef* index = nullptr;  // ... in this index
        std::string_view key;             // ... with this key
    };
    // A key lookup bound to the row buffers of this node's tree.
    struct BoundKey {
        const IndexDef* index = nullptr;
        std::vector<ColumnSlot> slots;
        std::vector<int16_t> widths;
    };
    struct Roles {
        TableObject* driver = nullptr;
        TableObject* inner = nullptr;
        const BoundKey* key = nullptr;  // a driving row's key in the inner operand
        bool reversed = false;          // the right operand drives
    };

    // Binds the plan's lookups and column pairs to this node's leaves.
    void BindPlan();
    bool IsJoinLike() const;
    bool UsesRightRows() const;

    Drive DriveFor(const IndexDef* order) const;
    bool ChooseRoles(SessionRecord& session, const Drive& drive, Roles& roles) const;
    // Note 1 and 3: a whole move.
    bool Move(SessionRecord& session, const Drive& drive, bool forward, bool restart,
              bool& found);
    // The next candidate row in the direction, before the own condition.
    bool Candidate(SessionRecord& session, const Drive& drive, const Roles& roles, bool forward,
                   bool restart, bool& found);
    bool FirstPhase(SessionRecord& session, const Drive& drive, const Roles& roles, bool forward,
                    bool restart, bool& found);
    bool SecondPhase(SessionRecord& session, const Drive& drive, bool forward, bool restart,
                     bool& found);
    bool MoveDriver(SessionRecord& session, const Drive& drive, const Roles& roles,
                    bool forward, bool restart, bool& found);
    bool SeekInner(SessionRecord& session, const Roles& roles, bool forward, bool& found);
    bool NextInner(SessionRecord& session, const Roles& roles, bool forward, bool& found);
    void MakeLookupKey(const BoundKey& key, std::string& text) const;
    // UNION: whether the right row's primary key is among the left rows.
    bool LeftHoldsRightRow(SessionRecord& session, bool& held);
    void ShowRightRowInLeft(SessionRecord& session);
    // Under keyed navigation: whether the shown row's key begins with it.
    bool ShownRowHasKey(SessionRecord& session, const Drive& drive, bool& has);

    NodePlan plan_;
    std::shared_ptr<TableObject> left_;
    std::shared_ptr<TableObject> right_;
    std::vector<BaseTableObject*> leaves_;
    BoundKey toRight_;
    BoundKey toLeft_;
    std::vector<std::pair<ColumnSlot, ColumnSlot>> unionSlots_;
    std::vector<std::pair<ColumnSlot, ColumnSlot>> unionKeySlots_;

    Place place_ = Place::BeforeFirst;
    bool secondPhase_ = false;  // UNION and FULLOUTERJOIN
    bool innerBlank_ = false;   // the outer joins: the inner operand shows a blank row
    bool sequential_ = false;
    bool restoring_ = false;  // reading back the rows shown before a failed read
    std::string joinKey_;
    std::string scratchKey_;
};

}  // namespace vn::engine
