/*
 * Presents two operand tables as one table, so that a join, product, union, intersection or
 * difference can be walked row by row without storing its result. A move picks which operand
 * drives, then asks for candidate rows until one passes the node's own condition or the walk runs
 * out. Candidates come from a first phase led by the driver and, for UNION and FULLOUTERJOIN, a
 * second phase over the right operand. The fields place_, secondPhase_ and innerBlank_ carry the
 * position from one move to the next. Operands may themselves be derived nodes, so most calls
 * recurse down to the base tables, and BindPlan must run before any move.
 */
#include "engine/query/derived_node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/session.h"

namespace vn::engine {

namespace {

constexpr std::string_view kInvalidJoinObject = "Invalid join object.";
constexpr std::string_view kBtreeNotFound = "Join Error - Btree not found.";
constexpr std::string_view kBtreeNotMatched = "Join error - Btree not matched.";
constexpr std::string_view kKeysNotFound = "Join error - keys not found.";
constexpr std::string_view kConditionFailed = "Error evaluating condition.";
constexpr std::string_view kNotOnDerived = "Operation not allowed on derived tables.";
constexpr std::string_view kMissingRow = "Missing row in GetRowByRef.";

// Stored keys are upper case; so is the prefix compared with them.
bool BeginsWithKey(std::string_view key, std::string_view prefix) {
    // A key shorter than the prefix cannot begin with it, and an empty prefix accepts any key.
    // Example: key "SMITH" with prefix "smi" passes, key "SM" does not.
    if (key.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (key[i] != text::UpperChar(prefix[i])) return false;
    return true;
}

// True for an empty span as well. A zero reference stands for "no row of this base table", so an
// all-zero side is one that was not showing a row.
bool AllZero(std::span<const RowRef> refs) {
    return std::all_of(refs.begin(), refs.end(), [](RowRef r) { return r == 0; });
}

// Two stored values compared as an index compares them: blank-padded to
// the wider, letters in upper case.
bool SameKeyValue(std::string_view a, std::string_view b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The shorter value reads as blanks past its end. Example: "ab" equals "AB  ", but differs
        // from "AB x" at the fourth character.
        const char x = i < a.size() ? text::UpperChar(a[i]) : ' ';
        const char y = i < b.size() ? text::UpperChar(b[i]) : ' ';
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// The operands must be in place before BindPlan, which finds the plan's columns among their
// leaves. An allocation failure anywhere in here becomes a message in the session and a null
// result, so callers test the pointer and see no exception.
std::shared_ptr<DerivedNode> DerivedNode::Make(SessionRecord& session, NodePlan plan,
                                               std::shared_ptr<TableObject> left,
                                               std::shared_ptr<TableObject> right,
                                               std::shared_ptr<const NodeShape> shape) {
    try {
        std::shared_ptr<DerivedNode> node(new DerivedNode());
        node->plan_ = std::move(plan);
        node->left_ = std::move(left);
        node->right_ = std::move(right);
        node->BindPlan();
        node->SetShape(std::move(shape));
        return node;
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return nullptr;
    }
}

DerivedNode::~DerivedNode() = default;

// Appends the base tables from left to right, the same order in which CurrentRowRefs lists their
// row references.
void DerivedNode::CollectLeaves(std::vector<BaseTableObject*>& leaves) {
    if (left_) left_->CollectLeaves(leaves);
    if (right_) right_->CollectLeaves(leaves);
}

// Turns the plan's columns into slots that point at the leaves of this very node. The lists are
// emptied first, so binding again replaces the old slots instead of adding to them.
void DerivedNode::BindPlan() {
    leaves_.clear();
    CollectLeaves(leaves_);
    auto bind = [this](const KeyLookup& lookup, BoundKey& bound) {
        bound.index = lookup.index;
        bound.widths = lookup.widths;
        bound.slots.clear();
        for (const ShapeColumn& column : lookup.source) bound.slots.push_back(SlotOf(column, leaves_));
    };
    // toRight_ holds the key used to look up right rows from the left row shown; toLeft_ is the
    // same in the other direction.
    bind(plan_.toRight, toRight_);
    bind(plan_.toLeft, toLeft_);
    unionSlots_.clear();
    // Each pair leads from a column of the right row to the left column that will show it in
    // UNION's second phase.
    for (const auto& [from, to] : plan_.unionColumns)
        unionSlots_.emplace_back(SlotOf(from, leaves_), SlotOf(to, leaves_));
    unionKeySlots_.clear();
    for (const auto& [leftColumn, rightColumn] : plan_.unionKeyColumns)
        unionKeySlots_.emplace_back(SlotOf(leftColumn, leaves_), SlotOf(rightColumn, leaves_));
}

// Copies the whole tree below this node. Any operand that cannot be cloned makes the result null,
// and the half-built copy goes away with its shared pointer.
std::shared_ptr<TableObject> DerivedNode::Clone(SessionRecord& session) const {
    if (!left_ || !right_) {
        AppendError(session, kInvalidJoinObject);
        return nullptr;
    }
    try {
        std::shared_ptr<DerivedNode> copy(new DerivedNode());
        copy->plan_ = plan_;
        copy->left_ = left_->Clone(session);
        if (!copy->left_) return nullptr;
        copy->right_ = right_->Clone(session);
        if (!copy->right_) return nullptr;
        // The indexes that link the operands must still be there.
        if ((plan_.toRight.index && !copy->right_->HasIndex(plan_.toRight.index)) ||
            (plan_.toLeft.index && !copy->left_->HasIndex(plan_.toLeft.index))) {
            AppendError(session, kBtreeNotMatched);
            return nullptr;
        }
        // The slots of this node point at its own leaves, so the copy cannot take them over; it
        // binds the copied plan to the cloned leaves.
        copy->BindPlan();
        copy->CopyDerivedState(*this);
        return copy;
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return nullptr;
    }
}

// ---- Operations passed to the operands -------------------------------------------

bool DerivedNode::OpenFiles(SessionRecord& session, uint16_t fileMask) {
    if (!left_ || !right_) {
        AppendError(session, kInvalidJoinObject);
        return false;
    }
    // Both operands are tried even when the left one fails, since the results are combined only
    // afterwards.
    const bool leftOpened = left_->OpenFiles(session, fileMask);
    const bool rightOpened = right_->OpenFiles(session, fileMask);
    return leftOpened && rightOpened;
}

void DerivedNode::CloseFiles(uint16_t fileMask) {
    if (left_) left_->CloseFiles(fileMask);
    if (right_) right_->CloseFiles(fileMask);
}

// The flag is kept here as well as passed down. When a parent has switched it on for a move, a
// nested node finds it on in its own Move and so does not switch it off halfway through the
// parent's walk.
void DerivedNode::SetSequentialAccess(bool on) {
    sequential_ = on;
    if (left_) left_->SetSequentialAccess(on);
    if (right_) right_->SetSequentialAccess(on);
}

void DerivedNode::BlankBuffer() {
    if (left_) left_->BlankBuffer();
    if (right_) right_->BlankBuffer();
}

bool DerivedNode::NewRow(SessionRecord& session) {
    if (!left_ || !right_) {
        AppendError(session, kInvalidJoinObject);
        return false;
    }
    return left_->NewRow(session) && right_->NewRow(session);
}

// A row number is handed to the left operand alone; the right operand and this node's place in its
// walk stay as they were.
bool DerivedNode::ReadRow(SessionRecord& session, RowRef n, RowRead& read) {
    read = RowRead();
    if (!left_) {
        AppendError(session, kInvalidJoinObject);
        return false;
    }
    return left_->ReadRow(session, n, read);
}

// Appending, rewriting and deleting are refused in the same way: a message is added, false is
// returned and the operands are not touched.
bool DerivedNode::AppendRow(SessionRecord& session) {
    AppendError(session, kNotOnDerived);
    return false;
}

bool DerivedNode::RewriteCurrentRow(SessionRecord& session) {
    AppendError(session, kNotOnDerived);
    return false;
}

bool DerivedNode::MarkCurrentRowDeleted(SessionRecord& session) {
    AppendError(session, kNotOnDerived);
    return false;
}

// The left operand is asked first, so a column that both sides can locate gets the left location.
// The result is -1 when neither has it.
int32_t DerivedNode::ColumnLocation(const ColumnDef& column) const {
    const int32_t at = left_ ? left_->ColumnLocation(column) : -1;
    if (at >= 0) return at;
    return right_ ? right_->ColumnLocation(column) : -1;
}

bool DerivedNode::RememberCurrentRow(SessionRecord& session, std::vector<RowRef>& list) const {
    try {
        CurrentRowRefs(list);
        return true;
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return false;
    }
}

bool DerivedNode::ReadRowByReference(SessionRecord& session, const std::vector<RowRef>& list,
                                     std::size_t position, RowRead& read) {
    read = RowRead();
    const std::size_t count = BaseTableCount();
    // The list is flat, with one reference per base table for each remembered row, and position
    // counts from 1. Example: with 3 base tables and position 4, entries 3 to 5 are used, so the
    // list needs at least 6 entries.
    if (position < 1 || position - 1 + count > list.size()) {
        AppendError(session, kMissingRow);
        return false;
    }
    std::span<const RowRef> refs(list.data() + (position - 1), count);
    if (!ReadRowsByRef(session, refs, nullptr)) return false;
    read.found = true;
    return true;
}

void DerivedNode::Release(SessionRecord& session) {
    if (left_) left_->Release(session);
    if (right_) right_->Release(session);
    // The condition is freed before the state holding it is overwritten. Afterwards the node has
    // no condition and stands before its first row, so the next NextRow starts a new walk.
    FreeCondition(rowWhere_.condition);
    rowWhere_ = RowWhereState();
    place_ = Place::BeforeFirst;
    sequential_ = false;
}

BaseTableObject* DerivedNode::LeftmostBase() { return left_ ? left_->LeftmostBase() : nullptr; }

// The number of leaves, which is also how many references one row of this node takes in a list.
std::size_t DerivedNode::BaseTableCount() const {
    return (left_ ? left_->BaseTableCount() : 0) + (right_ ? right_->BaseTableCount() : 0);
}

bool DerivedNode::SetBlankRow(SessionRecord& session) {
    if (!left_ || !right_) {
        AppendError(session, kInvalidJoinObject);
        return false;
    }
    const bool ok = left_->SetBlankRow(session) && right_->SetBlankRow(session);
    // A blank row has no place in the walk: NextRow will start from the first row, and PrevRow
    // will find nothing.
    place_ = Place::BeforeFirst;
    secondPhase_ = false;
    innerBlank_ = false;
    return ok;
}

// Answers whether this node can be walked by the index, and so has to agree with ChooseRoles. An
// index of the right operand counts where the right side can drive: in a product, in RoJoin, and
// in NJoin or InnerJoin when there is an index leading back to the left.
bool DerivedNode::HasIndex(const IndexDef* index) const {
    if (!left_ || !right_ || !index) return false;
    switch (plan_.op) {
    case RelationalOperator::Product:
        return left_->HasIndex(index) || right_->HasIndex(index);
    case RelationalOperator::NJoin:
    case RelationalOperator::InnerJoin:
        return left_->HasIndex(index) || (toLeft_.index && right_->HasIndex(index));
    case RelationalOperator::RoJoin:
        return right_->HasIndex(index);
    default:
        return left_->HasIndex(index);
    }
}

// The first leaf that owns the index makes the key from the row it shows now.
bool DerivedNode::MakeKey(SessionRecord& session, const IndexDef& index, std::string& key) const {
    for (BaseTableObject* leaf : leaves_)
        if (leaf->HasIndex(&index)) return leaf->MakeKey(session, index, key);
    AppendError(session, kBtreeNotFound);
    return false;
}

// Left's references, then right's. Rows a node shows only through its left
// operand (INTERSECT, DIFFERENCE, UNION's first phase) name no right row;
// UNION's second phase names no left row.
void DerivedNode::CurrentRowRefs(std::vector<RowRef>& refs) const {
    if (!left_ || !right_) return;
    // The list may already hold references of other rows, so the positions are noted and zeroing
    // stays within the part added here. Example: an INTERSECT of a two-table left and a one-table
    // right adds something like 7, 12, 0.
    const std::size_t start = refs.size();
    left_->CurrentRowRefs(refs);
    const std::size_t middle = refs.size();
    right_->CurrentRowRefs(refs);
    auto zero = [&](std::size_t from, std::size_t to) {
        std::fill(refs.begin() + static_cast<std::ptrdiff_t>(from),
                  refs.begin() + static_cast<std::ptrdiff_t>(to), 0);
    };
    switch (plan_.op) {
    case RelationalOperator::Intersect:
    case RelationalOperator::Difference:
        zero(middle, refs.size());
        break;
    case RelationalOperator::Union:
        if (secondPhase_)
            zero(start, middle);
        else
            zero(middle, refs.size());
        break;
    default:
        break;
    }
}

// Each base table reads its row; the side an outer join shows blank has
// zero references and is shown blank again. On failure the rows read before
// are read back, so the node shows what it showed.
bool DerivedNode::ReadRowsByRef(SessionRecord& session, std::span<const RowRef> refs,
                                const IndexDef* order) {
    if (!left_ || !right_) {
        AppendError(session, kInvalidJoinObject);
        return false;
    }
    const std::size_t leftCount = left_->BaseTableCount();
    const std::size_t total = BaseTableCount();
    // A short list is filled up with zeros and surplus references are dropped, so both spans below
    // have exactly the length their operand expects.
    std::vector<RowRef> all(refs.begin(), refs.begin() + std::min(refs.size(), total));
    all.resize(total, 0);
    const std::span<const RowRef> leftRefs(all.data(), leftCount);
    const std::span<const RowRef> rightRefs(all.data() + leftCount, total - leftCount);
    // Taken before anything is read, because the reads below replace the rows these references
    // come from.
    std::vector<RowRef> before;
    CurrentRowRefs(before);
    const bool wasOnRow = place_ == Place::OnRow;

    bool ok = true;
    bool second = false;
    bool blank = false;
    auto readLeft = [&](const IndexDef* by) { return left_->ReadRowsByRef(session, leftRefs, by); };
    auto readRight = [&](const IndexDef* by) { return right_->ReadRowsByRef(session, rightRefs, by); };
    switch (plan_.op) {
    case RelationalOperator::Union:
        // Zeros on the left with a reference on the right are what CurrentRowRefs writes for a
        // second-phase row. The right row is read and then shown through the left columns, as the
        // walk itself shows it.
        if (AllZero(leftRefs) && !AllZero(rightRefs)) {
            ok = readRight(nullptr);
            if (ok) ShowRightRowInLeft(session);
            second = true;
        } else {
            ok = readLeft(order);
        }
        break;
    case RelationalOperator::FullOuterJoin:
        if (AllZero(leftRefs) && !AllZero(rightRefs)) {
            ok = readRight(nullptr) && left_->SetBlankRow(session);
            second = true;
            break;
        }
        // With a left reference present, or none at all, a full outer join row belongs to the
        // first phase and is read just as for LoJoin.
        [[fallthrough]];
    case RelationalOperator::LoJoin:
        ok = readLeft(order);
        if (ok && AllZero(rightRefs)) {
            ok = right_->SetBlankRow(session);
            blank = true;
        } else if (ok) {
            ok = readRight(nullptr);
        }
        break;
    // The mirror image of LoJoin: the right operand drives, so it gets the order and the left side
    // is the one that may be blank.
    case RelationalOperator::RoJoin:
        ok = readRight(order);
        if (ok && AllZero(leftRefs)) {
            ok = left_->SetBlankRow(session);
            blank = true;
        } else if (ok) {
            ok = readLeft(nullptr);
        }
        break;
    case RelationalOperator::Intersect:
    case RelationalOperator::Difference:
        ok = readLeft(order);
        break;
    default:
        ok = readLeft(order) && readRight(nullptr);
        break;
    }
    if (!ok) {
        if (wasOnRow && !restoring_) {
            // Read back what was shown (once); its messages would only repeat.
            const std::string errors = session.errorText;
            // Keeps a read-back that fails from starting another read-back, which could recurse
            // without end.
            restoring_ = true;
            ReadRowsByRef(session, before, order);
            restoring_ = false;
            session.errorText = errors;
            place_ = Place::OnRow;
        }
        return false;
    }
    // These let a later NextRow or PrevRow go on from the row just read. For example, innerBlank_
    // tells FirstPhase that there are no further inner matches to try and that the driver must
    // move.
    secondPhase_ = second;
    innerBlank_ = blank;
    place_ = Place::OnRow;
    return true;
}

// ---- Moves ----------------------------------------------------------------------

bool DerivedNode::FirstRow(SessionRecord& session, const IndexDef* order, bool& found) {
    return Move(session, DriveFor(order), true, true, found);
}

bool DerivedNode::LastRow(SessionRecord& session, const IndexDef* order, bool& found) {
    return Move(session, DriveFor(order), false, true, found);
}

// Before the first row this acts as FirstRow; after the last it finds nothing and still returns
// true, because running out of rows is not an error. PrevRow mirrors this at the other end.
bool DerivedNode::NextRow(SessionRecord& session, const IndexDef* order, bool& found) {
    found = false;
    if (place_ == Place::AfterLast) return true;
    return Move(session, DriveFor(order), true, place_ == Place::BeforeFirst, found);
}

bool DerivedNode::PrevRow(SessionRecord& session, const IndexDef* order, bool& found) {
    found = false;
    if (place_ == Place::BeforeFirst) return true;
    return Move(session, DriveFor(order), false, place_ == Place::AfterLast, found);
}

// Follows the same place rules as the plain moves, but the driver is confined to the given key on
// the given index. A mode outside the four returns false.
bool DerivedNode::KeyedNavigation(SessionRecord& session, KeyedMode mode, std::string_view key,
                                  const IndexDef* index, bool& found) {
    found = false;
    Drive drive;
    drive.keyed = true;
    drive.index = index;
    drive.key = key;
    switch (mode) {
    case KeyedMode::First:
        return Move(session, drive, true, true, found);
    case KeyedMode::Last:
        return Move(session, drive, false, true, found);
    case KeyedMode::Next:
        if (place_ == Place::AfterLast) return true;
        return Move(session, drive, true, place_ == Place::BeforeFirst, found);
    case KeyedMode::Previous:
        if (place_ == Place::BeforeFirst) return true;
        return Move(session, drive, false, place_ == Place::AfterLast, found);
    }
    return false;
}

// An explicit order takes precedence over the index of the row condition. With neither, the driver
// is walked without an index.
DerivedNode::Drive DerivedNode::DriveFor(const IndexDef* order) const {
    Drive drive;
    if (order) {
        drive.order = order;
    } else if (rowWhere_.index) {
        drive.keyed = true;
        drive.index = rowWhere_.index;
        drive.key = rowWhere_.keyText;
    }
    return drive;
}

// Decides which operand leads and which key looks up the other. The choice is made again on each
// move, so a walk has to keep to one order or index: changing it midway could swap driver and
// inner operand.
bool DerivedNode::ChooseRoles(SessionRecord& session, const Drive& drive, Roles& roles) const {
    if (plan_.op == RelationalOperator::RoJoin)
        roles = {right_.get(), left_.get(), &toLeft_, true};
    else
        roles = {left_.get(), right_.get(), &toRight_, false};
    const IndexDef* index = drive.keyed ? drive.index : drive.order;
    if (!index || roles.driver->HasIndex(index)) return true;
    // Swapping sides gives the same set of rows for a product, and for NJoin and InnerJoin, but
    // these two also need an index to look up left rows from a right row. The outer joins, UNION,
    // INTERSECT and DIFFERENCE depend on which side leads.
    const bool eitherMayDrive = plan_.op == RelationalOperator::Product ||
                                ((plan_.op == RelationalOperator::NJoin ||
                                  plan_.op == RelationalOperator::InnerJoin) &&
                                 toLeft_.index);
    if (eitherMayDrive && right_->HasIndex(index)) {
        roles = {right_.get(), left_.get(), &toLeft_, true};
        return true;
    }
    AppendError(session, kBtreeNotFound);
    return false;
}

// Returns false on an error only; an exhausted walk returns true with found false. restart begins
// at the near end for the direction instead of going on from the current row.
bool DerivedNode::Move(SessionRecord& session, const Drive& drive, bool forward, bool restart,
                       bool& found) {
    found = false;
    if (!left_ || !right_) {
        AppendError(session, kInvalidJoinObject);
        return false;
    }
    Roles roles;
    if (!ChooseRoles(session, drive, roles)) return false;
    // The files of the tree stay open for the whole move.
    const bool wasSequential = sequential_;
    if (!wasSequential) SetSequentialAccess(true);
    bool ok = true;
    for (;;) {
        bool reached = false;
        ok = Candidate(session, drive, roles, forward, restart, reached);
        if (!ok) break;
        // Only the first candidate may restart. Otherwise a row rejected by the condition would be
        // fetched again and again.
        restart = false;
        if (!reached) {
            // Leaves the node just beyond the end it ran into, in the phase that lies at that end,
            // so turning round starts with the right phase.
            place_ = forward ? Place::AfterLast : Place::BeforeFirst;
            secondPhase_ = forward;
            break;
        }
        place_ = Place::OnRow;
        bool passes = false;
        if (!RowPassesOwnCondition(session, passes)) {
            AppendError(session, kConditionFailed);
            ok = false;
            break;
        }
        if (passes) {
            found = true;
            break;
        }
    }
    if (!wasSequential) SetSequentialAccess(false);
    return ok;
}

// Finds the next row the operator yields, before the node's own condition is looked at. For the
// two-phase operators, the end of one phase leads straight into the other.
bool DerivedNode::Candidate(SessionRecord& session, const Drive& drive, const Roles& roles,
                            bool forward, bool restart, bool& found) {
    found = false;
    if (plan_.op != RelationalOperator::Union && plan_.op != RelationalOperator::FullOuterJoin)
        return FirstPhase(session, drive, roles, forward, restart, found);
    // Note 5: forwards the first phase comes first, backwards the second.
    if (restart) secondPhase_ = !forward;
    if (forward) {
        if (!secondPhase_) {
            if (!FirstPhase(session, drive, roles, true, restart, found)) return false;
            if (found) return true;
            // The second phase must start at the right operand's first row. During a full outer
            // join's first phase, the lookups have left the right operand at some arbitrary row.
            secondPhase_ = true;
            restart = true;
        }
        return SecondPhase(session, drive, true, restart, found);
    }
    if (secondPhase_) {
        if (!SecondPhase(session, drive, false, restart, found)) return false;
        if (found) return true;
        // The left operand was moved about by the second phase's lookups, so the first phase
        // starts again from its last row.
        secondPhase_ = false;
        restart = true;
    }
    return FirstPhase(session, drive, roles, false, restart, found);
}

// Moves the driver alone, translating direction and restart into one of the four keyed modes or
// the four plain moves.
bool DerivedNode::MoveDriver(SessionRecord& session, const Drive& drive, const Roles& roles,
                             bool forward, bool restart, bool& found) {
    TableObject& driver = *roles.driver;
    if (drive.keyed) {
        const KeyedMode mode = restart ? (forward ? KeyedMode::First : KeyedMode::Last)
                                       : (forward ? KeyedMode::Next : KeyedMode::Previous);
        return driver.KeyedNavigation(session, mode, drive.key, drive.index, found);
    }
    if (restart)
        return forward ? driver.FirstRow(session, drive.order, found)
                       : driver.LastRow(session, drive.order, found);
    return forward ? driver.NextRow(session, drive.order, found)
                   : driver.PrevRow(session, drive.order, found);
}

void DerivedNode::MakeLookupKey(const BoundKey& key, std::string& text) const {
    // Each part is its column's bytes in upper case, blank-padded to its
    // width; the text keeps its capacity, so a walk allocates once.
    const std::size_t parts = std::min(key.slots.size(), key.widths.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < parts; ++i)
        total += static_cast<std::size_t>(std::max<int16_t>(key.widths[i], 0));
    text.resize(total);
    char* out = text.data();
    for (std::size_t i = 0; i < parts; ++i) {
        const auto width = static_cast<std::size_t>(std::max<int16_t>(key.widths[i], 0));
        const std::string_view bytes = SlotBytes(key.slots[i]).substr(0, width);
        const char* in = bytes.data();
        for (std::size_t j = 0; j < bytes.size(); ++j) out[j] = text::UpperChar(in[j]);
        std::fill(out + bytes.size(), out + width, ' ');
        out += width;
    }
}

// Goes to the first inner row matching the driver's row, or to the last when walking backwards.
// That makes the two directions exact opposites: A1, A2, B3 forwards and B3, A2, A1 backwards.
bool DerivedNode::SeekInner(SessionRecord& session, const Roles& roles, bool forward,
                            bool& found) {
    found = false;
    const BoundKey& key = *roles.key;
    // A key needs an index, at least one part, and a located column for each part. Without this
    // check an unresolved slot would go into the key.
    const bool makeable = key.index && !key.slots.empty() &&
                          std::all_of(key.slots.begin(), key.slots.end(), [](const ColumnSlot& s) {
                              return s.base && s.offset >= 0;
                          });
    if (!makeable) {
        AppendError(session, kKeysNotFound);
        return false;
    }
    MakeLookupKey(key, joinKey_);
    return roles.inner->KeyedNavigation(session, forward ? KeyedMode::First : KeyedMode::Last,
                                        joinKey_, key.index, found);
}

bool DerivedNode::NextInner(SessionRecord& session, const Roles& roles, bool forward,
                            bool& found) {
    found = false;
    if (!roles.key->index) {
        AppendError(session, kKeysNotFound);
        return false;
    }
    // Note 4: the key of the row the driver shows now.
    MakeLookupKey(*roles.key, joinKey_);
    return roles.inner->KeyedNavigation(session, forward ? KeyedMode::Next : KeyedMode::Previous,
                                        joinKey_, roles.key->index, found);
}

bool DerivedNode::FirstPhase(SessionRecord& session, const Drive& drive, const Roles& roles,
                             bool forward, bool restart, bool& found) {
    found = false;
    TableObject& inner = *roles.inner;
    switch (plan_.op) {
    case RelationalOperator::Union:
        return MoveDriver(session, drive, roles, forward, restart, found);

    case RelationalOperator::Product:
        // The inner operand turns fastest, like the last digit of a counter. With 2 driver rows
        // and 3 inner rows the walk yields 6 rows, and the driver moves after every third.
        if (!restart) {
            const bool ok = forward ? inner.NextRow(session, nullptr, found)
                                    : inner.PrevRow(session, nullptr, found);
            if (!ok || found) return ok;
        }
        if (!MoveDriver(session, drive, roles, forward, restart, found)) return false;
        if (!found) return true;
        // An empty inner operand makes the whole product empty.
        return forward ? inner.FirstRow(session, nullptr, found)
                       : inner.LastRow(session, nullptr, found);

    case RelationalOperator::NJoin:
    case RelationalOperator::InnerJoin:
        if (!restart) {
            if (!NextInner(session, roles, forward, found)) return false;
            if (found) return true;
        }
        // Driver rows without a match are passed over until one has a match or the driver runs
        // out.
        for (;;) {
            if (!MoveDriver(session, drive, roles, forward, restart, found)) return false;
            if (!found) return true;
            restart = false;
            if (!SeekInner(session, roles, forward, found)) return false;
            if (found) return true;
        }

    case RelationalOperator::LoJoin:
    case RelationalOperator::RoJoin:
    case RelationalOperator::FullOuterJoin:
        // After a blank inner row there is no match to continue from, so the driver moves on at
        // once. Each driver row is thus shown once per match, or once with a blank inner side.
        if (!restart && !innerBlank_) {
            if (!NextInner(session, roles, forward, found)) return false;
            if (found) return true;
        }
        innerBlank_ = false;
        if (!MoveDriver(session, drive, roles, forward, restart, found)) return false;
        if (!found) return true;
        if (!SeekInner(session, roles, forward, found)) return false;
        if (!found) {
            if (!inner.SetBlankRow(session)) return false;
            innerBlank_ = true;
            found = true;
        }
        return true;

    case RelationalOperator::Intersect:
    case RelationalOperator::Difference:
        for (;;) {
            if (!MoveDriver(session, drive, roles, forward, restart, found)) return false;
            if (!found) return true;
            restart = false;
            bool hit = false;
            // Only the existence of a match matters here, so one lookup is enough and its
            // direction makes no difference. A hit keeps the row for INTERSECT, a miss keeps it
            // for DIFFERENCE.
            if (!SeekInner(session, roles, true, hit)) return false;
            if (hit == (plan_.op == RelationalOperator::Intersect)) {
                found = true;
                return true;
            }
            found = false;
        }

    default:
        AppendError(session, kInvalidJoinObject);
        return false;
    }
}

// Walks the right operand without an index and yields the rows the first phase did not account
// for. The order asked for governs the first phase alone; a key, however, is checked here too.
bool DerivedNode::SecondPhase(SessionRecord& session, const Drive& drive, bool forward,
                              bool restart, bool& found) {
    found = false;
    TableObject& right = *right_;
    for (;;) {
        bool reached = false;
        bool ok = restart ? (forward ? right.FirstRow(session, nullptr, reached)
                                     : right.LastRow(session, nullptr, reached))
                          : (forward ? right.NextRow(session, nullptr, reached)
                                     : right.PrevRow(session, nullptr, reached));
        if (!ok) return false;
        restart = false;
        if (!reached) return true;
        if (plan_.op == RelationalOperator::Union) {
            bool held = false;
            if (!LeftHoldsRightRow(session, held)) return false;
            // Already yielded through the left operand in the first phase, so showing it again
            // would give a duplicate.
            if (held) continue;
            ShowRightRowInLeft(session);
        } else {
            // FULLOUTERJOIN: a right row that no left row matches.
            if (!toLeft_.index) {
                AppendError(session, kKeysNotFound);
                return false;
            }
            // Made from the right row just reached. The lookup moves the left operand, which does
            // no harm as this phase takes its position from the right one.
            MakeLookupKey(toLeft_, scratchKey_);
            bool hit = false;
            if (!left_->KeyedNavigation(session, KeyedMode::First, scratchKey_, toLeft_.index, hit))
                return false;
            if (hit) continue;
            if (!left_->SetBlankRow(session)) return false;
            innerBlank_ = false;
        }
        // The right operand was walked without the drive's index, so the key has to be tested on
        // the finished row. This must come after the left side has been filled or blanked, because
        // the key is made from what the leaves show now.
        if (drive.keyed) {
            bool has = false;
            if (!ShownRowHasKey(session, drive, has)) return false;
            if (!has) continue;
        }
        found = true;
        return true;
    }
}

// Looks for a left row equal to the right row shown. The index narrows the search to left rows
// with the lookup key, and each of these is then compared over all the union's key pairs.
bool DerivedNode::LeftHoldsRightRow(SessionRecord& session, bool& held) {
    held = false;
    if (!toLeft_.index) {
        AppendError(session, kKeysNotFound);
        return false;
    }
    MakeLookupKey(toLeft_, scratchKey_);
    bool found = false;
    if (!left_->KeyedNavigation(session, KeyedMode::First, scratchKey_, toLeft_.index, found))
        return false;
    while (found) {
        held = std::all_of(unionKeySlots_.begin(), unionKeySlots_.end(), [](const auto& pair) {
            return SameKeyValue(SlotBytes(pair.first), SlotBytes(pair.second));
        });
        if (held) return true;
        // Sharing the lookup key is not enough when some key pair still differs, so the next left
        // row with the same key is tried.
        if (!left_->KeyedNavigation(session, KeyedMode::Next, scratchKey_, toLeft_.index, found))
            return false;
    }
    return true;
}

// Copies the right row's values into the buffers of the left leaves, so that reading the left
// columns gives the right row. Left columns without a counterpart keep what SetBlankRow gave them.
void DerivedNode::ShowRightRowInLeft(SessionRecord& session) {
    left_->SetBlankRow(session);
    for (const auto& [from, to] : unionSlots_) {
        const std::string_view bytes = SlotBytes(from);
        if (!to.base || to.offset < 0) continue;
        std::vector<uint8_t>& row = to.base->Buffer();
        const auto offset = static_cast<std::size_t>(to.offset);
        if (offset >= row.size()) continue;
        // The copy stops at the shortest of the source value, the target column and the room left
        // in the row. Example: 10 bytes for a column of width 6 are cut to 6.
        const std::size_t n = std::min({bytes.size(), static_cast<std::size_t>(to.width),
                                        row.size() - offset});
        std::memcpy(row.data() + offset, bytes.data(), n);
    }
}

// Tests the first leaf that has the drive's index, comparing by prefix so that a partial key also
// matches. If no leaf has the index, the row is let through.
bool DerivedNode::ShownRowHasKey(SessionRecord& session, const Drive& drive, bool& has) {
    has = true;
    for (BaseTableObject* leaf : leaves_) {
        if (!leaf->HasIndex(drive.index)) continue;
        std::string key;
        if (!leaf->MakeKey(session, *drive.index, key)) return false;
        has = BeginsWithKey(key, drive.key);
        return true;
    }
    return true;
}

}  // namespace vn::engine
