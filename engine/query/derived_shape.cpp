/*
 * Turns a column and leaf number into the bytes of the current row and evaluates conditions on
 * them. A shape knows no particular tree; SlotOf combines it with one tree's leaves into a buffer,
 * offset and width, which SlotBytes and SlotText then read afresh at each call. Bind does this
 * once for a whole shape and so has to run before columns can be looked up. Condition atoms point
 * straight at the bound references: the address gives the position, and the position gives the
 * slot. Refilling the references therefore leaves older atoms dangling.
 */
#include "engine/query/derived_shape.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/key_defs.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/query/wildcard.h"

namespace vn::engine {

NodeShape::NodeShape() = default;

// The described primary key belongs to one root only: a copy has none.
NodeShape::NodeShape(const NodeShape& other)
    : name(other.name),
      fileName(other.fileName),
      leaves(other.leaves),
      columns(other.columns),
      visible(other.visible),
      primaryKey(other.primaryKey),
      foreignKeys(other.foreignKeys),
      merged(other.merged) {}

// Defined here, where key_defs.h is included, because the header only forward-declares IndexDef
// and destroying the unique_ptr to it needs the complete type.
NodeShape::~NodeShape() = default;

// Equality covers the leaf as well as the column, so the same column under leaf 0 and leaf 1 has
// two positions.
int NodeShape::Find(const ShapeColumn& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == column) return static_cast<int>(i);
    return -1;
}

// Follows merges to their end: with A merged into B and B into C, A gives B, then C, and the third
// pass finds nothing and stops. The guard bounds the passes at one more than the number of merges,
// so even a circular list ends.
ShapeColumn NodeShape::Surviving(const ShapeColumn& column) const {
    ShapeColumn at = column;
    // A kept column may itself have been merged by a later join.
    for (std::size_t guard = 0; guard <= merged.size(); ++guard) {
        auto it = std::find_if(merged.begin(), merged.end(),
                               [&](const MergedColumn& m) { return m.removed == at; });
        if (it == merged.end()) break;
        at = it->kept;
    }
    return at;
}

std::shared_ptr<NodeShape> ShapeOfBaseTable(const TableDef& table) {
    auto shape = std::make_shared<NodeShape>();
    shape->name = table.name;
    shape->fileName = table.fileName;
    shape->leaves.push_back(table.ownHandle);
    for (const ColumnDef* column : table.definitionOrder) {
        shape->columns.push_back({column, 0});
        shape->visible.push_back(true);
    }
    for (const ColumnDef* column : table.primaryKey) shape->primaryKey.push_back({column, 0});
    for (const auto& key : table.foreignKeys) shape->foreignKeys.push_back({key.get(), 0});
    return shape;
}

ColumnSlot SlotOf(const ShapeColumn& column, std::span<BaseTableObject* const> leaves) {
    ColumnSlot slot;
    // The slot returned here keeps a null base and offset -1, the state that readers test for
    // before touching a buffer.
    if (!column.column || column.leaf >= leaves.size() || !leaves[column.leaf]) return slot;
    slot.base = leaves[column.leaf];
    slot.offset = slot.base->ColumnLocation(*column.column);
    slot.width = column.column->Width();
    return slot;
}

// The view points into the live row buffer: it shows whatever row is there when it is read, and
// does not survive a reallocation of that buffer.
std::string_view SlotBytes(const ColumnSlot& slot) {
    if (!slot.base || slot.offset < 0 || slot.width <= 0) return {};
    const std::vector<uint8_t>& row = slot.base->Buffer();
    const auto offset = static_cast<std::size_t>(slot.offset);
    // Has to precede the subtraction below, which would wrap around for an offset beyond the row.
    // With a row of 100 bytes, offset 95 and width 10, the view is cut to 5 bytes.
    if (offset >= row.size()) return {};
    const std::size_t width = std::min<std::size_t>(static_cast<std::size_t>(slot.width),
                                                    row.size() - offset);
    return {reinterpret_cast<const char*>(row.data() + offset), width};
}

std::string_view SlotText(const ColumnSlot& slot) {
    std::string_view bytes = SlotBytes(slot);
    const std::size_t zero = bytes.find('\0');
    return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

void ObjectColumns::Bind(const NodeShape& shape, std::span<BaseTableObject* const> leaves) {
    refs_.clear();
    slots_.clear();
    refs_.reserve(shape.columns.size());
    slots_.reserve(shape.columns.size());
    // Both vectors get an entry for every shape column, even a null one, so that one position
    // serves the shape, the references and the slots.
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const ColumnDef* column = shape.columns[i].column;
        ColumnRef ref;
        if (column) {
            ref.kind = column->type;
            ref.name = column->name;
            ref.qualifiedName = column->QualifiedName();
            ref.width = column->Width();
            ref.decimals = column->Decimals();
            ref.id = column->id;
        }
        ref.visible = i < shape.visible.size() && shape.visible[i];
        ref.owner = column;
        refs_.push_back(std::move(ref));
        slots_.push_back(SlotOf(shape.columns[i], leaves));
    }
}

void ObjectColumns::Clear() {
    refs_.clear();
    slots_.clear();
}

// Translates by position: an atom pointing at the fourth reference of the other object then points
// at the fourth one here. The other object must still hold the references the condition was parsed
// against, since their addresses are all that identifies them.
void ObjectColumns::Rebind(Condition& condition, const ObjectColumns& from) const {
    const ColumnRef* begin = from.refs_.data();
    const ColumnRef* end = begin + from.refs_.size();
    auto rebind = [&](AtomList& atoms) {
        for (Atom& atom : atoms) {
            if (atom.kind != AtomKind::Column || !atom.column) continue;
            if (atom.column >= begin && atom.column < end) {
                const auto position = static_cast<std::size_t>(atom.column - begin);
                atom.column = position < refs_.size() ? &refs_[position] : nullptr;
            } else {
                atom.column = nullptr;
            }
        }
    };
    for (ConditionItem& item : condition) {
        rebind(item.left);
        rebind(item.right);
    }
}

const ColumnRef* ObjectColumns::FindColumn(SessionRecord& session, std::string_view name) {
    return FindColumnByName(session, refs_, name, true);
}

std::size_t ObjectColumns::PositionOf(const ColumnRef& column) const {
    const ColumnRef* begin = refs_.data();
    const ColumnRef* end = begin + refs_.size();
    // std::less orders pointers into unrelated arrays consistently, which the built-in comparison
    // does not promise; a reference from another object can thus be told apart.
    const std::less<const ColumnRef*> before;
    if (before(&column, begin) || !before(&column, end)) return refs_.size();
    return static_cast<std::size_t>(&column - begin);
}

const ColumnSlot* ObjectColumns::SlotFor(SessionRecord& session, const ColumnRef& column) const {
    const std::size_t position = PositionOf(column);
    if (position >= refs_.size()) {
        AppendError(session, kMissingColumnText);
        return nullptr;
    }
    const ColumnSlot& slot = slots_[position];
    if (!slot.base || slot.offset < 0) {
        AppendError(session, kMissingColumnText);
        return nullptr;
    }
    return &slot;
}

bool ObjectColumns::ColumnText(SessionRecord& session, const ColumnRef& column,
                               std::string* text) {
    const ColumnSlot* slot = SlotFor(session, column);
    if (!slot) return false;
    // With a null text the call only tests whether the column can be reached.
    if (text) text->assign(SlotText(*slot));
    return true;
}

bool ObjectColumns::ColumnView(SessionRecord& session, const ColumnRef& column, std::string*,
                               std::string_view* view) {
    const ColumnSlot* slot = SlotFor(session, column);
    if (!slot) return false;
    *view = SlotText(*slot);
    return true;
}

// False when memory runs out: the general path needs no copy of the pattern.
bool ObjectColumns::PrepareLikeMatcher(std::string_view pattern) {
    try {
        likeMatcher_.Prepare(pattern);
        return true;
    } catch (const std::bad_alloc&) {
        // A fresh matcher replaces the one whose preparation was interrupted, so no later test
        // relies on a half-made state.
        likeMatcher_ = FieldMatcher();
        return false;
    }
}

bool ObjectColumns::Evaluate(SessionRecord& session, const Condition& condition, bool* result) {
    // The form EvaluateCondition matches in one step; any other goes there.
    if (condition.size() == 1) {
        const ConditionItem& item = condition.front();
        if (item.kind == ItemKind::Predicate && item.op.size() == 1 && item.op[0] == '~' &&
            item.leftType == kCharacterType && !item.left.empty() && !item.right.empty() &&
            item.left.front().kind == AtomKind::Column && item.left.front().column &&
            item.right.front().kind == AtomKind::Literal) {
            // The atom may refer to another object's column; that, or a column without a slot,
            // falls through to the general path.
            const std::size_t position = PositionOf(*item.left.front().column);
            if (position < refs_.size() && slots_[position].base && slots_[position].offset >= 0) {
                std::string_view pattern = item.right.front().literal;
                // Trailing blanks and control bytes are no part of the pattern: "Co%  " is matched
                // as "Co%". The unsigned cast keeps bytes from 128 up, which a signed char would
                // make negative and so strip.
                while (!pattern.empty() && static_cast<unsigned char>(pattern.back()) <= 32)
                    pattern.remove_suffix(1);
                // During a scan the pattern stays the same from row to row, so it is prepared once
                // and reused. It is compared after trimming, as that is the form it was prepared
                // in.
                if (likeMatcher_.PreparedFor(pattern) || PrepareLikeMatcher(pattern)) {
                    *result = likeMatcher_.Matches(SlotBytes(slots_[position]));
                    return true;
                }
            }
        }
    }
    return EvaluateCondition(session, this, condition, result);
}

}  // namespace vn::engine
