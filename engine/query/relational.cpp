// DefineDerivedTable: the definition checks, the parse of a relational
// expression into a tree of table objects, and the catalog entry.
//
// Grammar (left to right, no precedence; parentheses group):
//   expression  = operand { application }
//   operand     = table-name | "(" expression ")"
//   application = RESTRICT "(" condition ")"
//               | PROJECT "(" column { "," column } ")"
//               | binary-keyword operand
// An application takes everything to its left as its left operand. The
// expression ends at the end of the text or at a ")" that closes an
// enclosing "("; a ")" at the top level is an error.
//
// Each table name yields a copy of that table's object with its shape; a
// RESTRICT or PROJECT application yields a copy of its operand's object,
// given the condition or the narrowed columns; a binary application yields a
// DerivedNode over its two operands. Copies made along the way that do not
// end in the tree are released when the parse ends.
#include "engine/query/relational.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/key_defs.h"
#include "engine/core/names.h"
#include "engine/core/open_table.h"
#include "engine/core/operator_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/query/derived_node.h"
#include "engine/query/row_where.h"

namespace vn::engine {

namespace {

constexpr std::string_view kOutOfMemory = "Out of memory.";
constexpr std::string_view kBinaryNodeName = "Derived Table";
constexpr std::string_view kBinaryNodeFile = "dummy";
// Bounds that keep a tree (and the recursion that walks it) small: nested
// parentheses, and base tables under one derived table.
constexpr int kMaxNesting = 64;
// Binary checks this against the sum of both operands' leaves, so a derived table named in an
// expression counts with all the base tables under it. The bound also keeps leaf numbers far below
// the uint16_t limit that Shifted casts to.
constexpr std::size_t kMaxLeaves = 64;

using text::Quoted;

// NUL is not a blank, so it stops a skip or a trim; as it is no word character either, the parser
// then reports it as a missing name or operator.
bool IsBlank(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// The hyphen belongs to a word, so "A-B" is one name. The point does not, so only a Project list,
// which splits its own text, can hold "Table.Column".
bool IsWordChar(char c) {
    return text::IsAsciiLetter(c) || text::IsAsciiDigit(c) || c == '-' || c == '_';
}

// The result is a view into the same text, not a copy: Project subtracts text_.data() from it to
// find the position of an item for its messages.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Renumbers a right operand's column for the combined node, where the left operand's leaves come
// first. With two leaves on the left, the right operand's leaf 0 becomes leaf 2.
ShapeColumn Shifted(ShapeColumn column, std::size_t by) {
    column.leaf = static_cast<uint16_t>(column.leaf + by);
    return column;
}

// Null covers two cases: a leaf number outside the shape, and a handle that FindTableDef no longer
// resolves. Callers must test for it.
const TableDef* LeafTable(const NodeShape& shape, uint16_t leaf) {
    return leaf < shape.leaves.size() ? FindTableDef(shape.leaves[leaf]) : nullptr;
}

// True when `columns` begins with exactly the columns of `key`, in order.
bool IndexBeginsWith(const IndexDef* index, const ColumnList& key) {
    return index && !key.empty() && BeginsWith(index->columns, key);
}

// Keeps the order of shape.columns. A column without an entry in `visible` counts as hidden, the
// same rule Binary and FillDefinition use.
std::vector<ShapeColumn> VisibleColumns(const NodeShape& shape) {
    std::vector<ShapeColumn> visible;
    for (std::size_t i = 0; i < shape.columns.size(); ++i)
        if (i < shape.visible.size() && shape.visible[i]) visible.push_back(shape.columns[i]);
    return visible;
}

// A foreign key of one operand that references the other, and the column
// pairs it links (foreign-key column, referenced primary-key column) in the
// primary key's order. Leaves are counted in the new node.
struct KeyLink {
    // Decides which operand is looked up by which index. Match does not know the side it works
    // for, so FindLink sets this after each match.
    bool heldByLeft = true;
    ShapeForeignKey key;
    std::vector<std::pair<ShapeColumn, ShapeColumn>> pairs;
    const IndexDef* primaryIndex = nullptr;  // serves the referenced primary key
    const IndexDef* foreignIndex = nullptr;  // serves the foreign key
};

// A recursive-descent parser over one cursor, pos_. Expression keeps the tree built so far as its
// left operand and folds each application into it; Operand calls back into Expression for
// parentheses. A null from any step ends the parse: each caller returns it at once, without trying
// to recover.
class ExpressionParser {
public:
    ExpressionParser(SessionRecord& session, CatalogRecord& catalog, std::string_view expression)
        : session_(session), catalog_(catalog), text_(expression) {}

    // The tree of the whole expression, or null after the messages.
    std::shared_ptr<TableObject> Parse();

private:
    using Object = std::shared_ptr<TableObject>;

    bool Fail(std::size_t at, std::string_view message);
    bool FailPlain(std::string_view message);
    void SkipBlanks();
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::string_view Word();

    Object Expression(int depth);
    Object Operand(int depth, bool right);
    Object TableCopy(std::string_view name, std::size_t at);
    Object Restrict(const Object& left);
    Object Project(const Object& left);
    Object Binary(RelationalOperator op, Object left, Object right);

    std::optional<KeyLink> FindLink(RelationalOperator op, const TableObject& left,
                                    const TableObject& right);
    std::optional<KeyLink> Match(const ShapeForeignKey& key, std::size_t holderShift,
                                 const NodeShape& target, std::size_t targetShift) const;
    bool PlanUnion(const NodeShape& left, const NodeShape& right, const TableObject& leftObject,
                   NodePlan& plan);

    SessionRecord& session_;
    CatalogRecord& catalog_;
    // Being a copy, it leaves the caller's text alone, which DefineDerivedTable later stores as
    // the table's expression. The views Word returns point into it.
    std::string text_;  // RESTRICT upper-cases its condition in place
    std::size_t pos_ = 0;
};

// `at` is a zero-based offset and the message counts from one, so an error at the first character
// reads "posn 1" and one at the end of a ten-character text "posn 11". The constant false lets a
// bool caller return the call itself.
bool ExpressionParser::Fail(std::size_t at, std::string_view message) {
    AppendError(session_, "Syntax error at posn " + std::to_string(at + 1) + ": " +
                              std::string(message));
    return false;
}

// For errors about what the tables are rather than where the text went wrong, so no position is
// given. Returns false for the same reason as Fail; PlanUnion relies on it.
bool ExpressionParser::FailPlain(std::string_view message) {
    AppendError(session_, message);
    return false;
}

void ExpressionParser::SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
}

// Returns an empty view and leaves pos_ alone when no word character is next. It reports nothing,
// because only the caller knows whether a table name or an operator was due.
std::string_view ExpressionParser::Word() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsWordChar(text_[pos_])) ++pos_;
    return std::string_view(text_).substr(start, pos_ - start);
}

std::shared_ptr<TableObject> ExpressionParser::Parse() {
    // Expression succeeds only at the end of the text or in front of a ")" it has not consumed.
    // For "T)" with a table T, it stops at offset 1 and the message below says posn 2.
    Object tree = Expression(0);
    if (!tree) return nullptr;
    if (!AtEnd()) {
        // Only a ")" ends an expression early; at the top it closes nothing.
        Fail(pos_, "Unexpected \")\" in relational expression - no \"(\" to close.");
        return nullptr;
    }
    return tree;
}

std::shared_ptr<TableObject> ExpressionParser::Expression(int depth) {
    // Only parentheses raise the depth, so 64 levels pass and the 65th fails. A long chain of
    // applications is handled by the loop below and does not recurse.
    if (depth > kMaxNesting) {
        Fail(pos_, "Relational expression is nested too deeply.");
        return nullptr;
    }
    Object node = Operand(depth, false);
    if (!node) return nullptr;
    for (;;) {
        SkipBlanks();
        if (AtEnd() || text_[pos_] == ')') return node;
        if (text_[pos_] == '(') {
            Fail(pos_, "Unexpected \"(\" in relational expression - operator expected.");
            return nullptr;
        }
        const std::size_t at = pos_;
        const std::string_view word = Word();
        // Zero means "no operator" both for an unknown word and for a character that starts no
        // word, such as a comma, so one message serves both.
        const int code = word.empty() ? 0 : FindOperator(word);
        if (code == 0) {
            Fail(at, "Relational Operator expected in relational expression.");
            return nullptr;
        }
        const auto op = static_cast<RelationalOperator>(code);
        switch (op) {
        case RelationalOperator::Restrict:
            node = Restrict(node);
            break;
        case RelationalOperator::Project:
            node = Project(node);
            break;
        // Order and Divide are operators the table may know. Without cases of their own they would
        // reach the default branch and be built as binary nodes.
        case RelationalOperator::Order:
            FailPlain("\"Order\" is not valid in a relational expression. Use the "
                      "\"DB_SetOrder\" function after the table has been opened.");
            return nullptr;
        case RelationalOperator::Divide:
            FailPlain("\"Divide\" is not supported in a relational expression.");
            return nullptr;
        default: {
            // Takes a single operand, not an expression; this is what makes the grammar group to
            // the left. In "A op B RESTRICT (...)" the condition therefore applies to the result
            // of A op B. To restrict B alone it must be written "A op (B RESTRICT (...))".
            Object right = Operand(depth, true);
            if (!right) return nullptr;
            node = Binary(op, std::move(node), std::move(right));
            break;
        }
        }
        if (!node) return nullptr;
    }
}

// `right` changes only the wording of the messages; both sides are parsed alike.
std::shared_ptr<TableObject> ExpressionParser::Operand(int depth, bool right) {
    const std::string_view side = right ? "right" : "left";
    SkipBlanks();
    if (AtEnd()) {
        Fail(pos_, "Unexpected end of relational expression - " + std::string(side) +
                       " table expected.");
        return nullptr;
    }
    if (text_[pos_] == ')') {
        Fail(pos_, "Unexpected \")\" in relational expression - " + std::string(side) +
                       " table expected.");
        return nullptr;
    }
    if (text_[pos_] == '(') {
        ++pos_;
        Object inner = Expression(depth + 1);
        if (!inner) return nullptr;
        SkipBlanks();
        // The inner Expression stops at a ")" or at the end of the text, so what fails here is a
        // group that was never closed.
        if (AtEnd() || text_[pos_] != ')') {
            Fail(pos_, "\")\" expected in relational expression.");
            return nullptr;
        }
        ++pos_;
        return inner;
    }
    const std::size_t at = pos_;
    // Keywords are not reserved: a word standing where an operand is due is looked up as a table
    // name even if it spells an operator.
    const std::string_view word = Word();
    if (word.empty()) {
        Fail(at, "Table Name expected in relational expression.");
        return nullptr;
    }
    return TableCopy(word, at);
}

std::shared_ptr<TableObject> ExpressionParser::TableCopy(std::string_view name, std::size_t at) {
    TableDef* def = catalog_.FindTable(name);
    if (!def) {
        Fail(at, "Table Name " + Quoted(name) + " in relational expression does not exist.");
        return nullptr;
    }
    if (def->IsDerived()) {
        // ForgetTreesOver drops the tree of a derived table but leaves its definition in the
        // catalog, so the name can still be found when there is nothing left to copy.
        if (!def->rowSource || !def->rowSource->Shape()) {
            FailPlain("The derived table " + Quoted(def->name) +
                      " can not be used: a table it is made from is no longer defined.");
            return nullptr;
        }
        // The clone brings the whole tree with its shape, so the leaves of the derived table are
        // carried into the new table's shape and count there like those of tables named directly.
        return def->rowSource->Clone(session_);
    }
    std::shared_ptr<BaseTableObject> object = BaseTableObject::Attach(session_, def->ownHandle);
    if (!object) return nullptr;
    object->SetShape(ShapeOfBaseTable(*def));
    return object;
}

// The condition is parsed against the copy's columns. A copy that already
// has a condition (RESTRICT of a RESTRICT) keeps it: the two are joined as
// (old) .AND. (new), which the strict left-to-right evaluation keeps apart.
std::shared_ptr<TableObject> ExpressionParser::Restrict(const Object& left) {
    Object copy = left->Clone(session_);
    if (!copy) return nullptr;
    Condition condition;
    // The condition parser moves this local offset, and pos_ follows only once the condition has
    // been accepted.
    std::size_t at = pos_;
    if (!ParseRestrictCondition(session_, copy->Columns(), text_, &at, &condition)) return nullptr;
    pos_ = at;
    RowWhereState& own = copy->RowWhere();
    if (!own.condition.empty()) {
        auto control = [](ControlKind kind) {
            ConditionItem item;
            item.kind = ItemKind::Control;
            item.control = kind;
            return item;
        };
        // Both pairs of brackets go in whatever the conditions hold. Take an old condition P and a
        // new one "Q .OR. R": joined without brackets and evaluated left to right, they would mean
        // (P .AND. Q) .OR. R and let through rows that fail P.
        Condition joined;
        joined.push_back(control(ControlKind::Open));
        for (ConditionItem& item : own.condition) joined.push_back(std::move(item));
        joined.push_back(control(ControlKind::Close));
        joined.push_back(control(ControlKind::And));
        joined.push_back(control(ControlKind::Open));
        for (ConditionItem& item : condition) joined.push_back(std::move(item));
        joined.push_back(control(ControlKind::Close));
        condition = std::move(joined);
    }
    own.condition = std::move(condition);
    // The clone may carry the index and key chosen for its earlier condition. They are cleared
    // before the new choice, because the joined condition may end with no index at all, for
    // instance when the new part brings in an .OR.
    own.index = nullptr;
    own.keyText.clear();
    // The index a row-where search over the same table would use, when this
    // object can navigate by it. A condition with an .OR. anywhere can hold
    // without any one predicate, so it never narrows the rows to one key.
    const bool hasOr = std::any_of(own.condition.begin(), own.condition.end(), [](const auto& item) {
        return item.kind == ItemKind::Control && item.control == ControlKind::Or;
    });
    // The index is chosen from the definition of the leftmost base table only. Without such a
    // table, or without an index the copy can navigate by, own.index stays null; the condition is
    // kept whole in every case.
    BaseTableObject* base = copy->LeftmostBase();
    const TableDef* baseDef = base ? FindTableDef(base->TableDefinition()) : nullptr;
    if (baseDef && !hasOr) {
        SearchIndex chosen = ChooseSearchIndex(own.condition, *baseDef, nullptr);
        if (chosen.index && copy->HasIndex(chosen.index)) {
            own.index = chosen.index;
            own.keyText = chosen.keyText.substr(0, 255);
        }
    }
    return copy;
}

std::shared_ptr<TableObject> ExpressionParser::Project(const Object& left) {
    SkipBlanks();
    if (AtEnd() || text_[pos_] != '(') {
        Fail(pos_, "Project column list in brackets expected in relational expression.");
        return nullptr;
    }
    const std::size_t open = pos_;
    // The first ")" ends the list, so a column list can not hold parentheses of its own.
    const std::size_t close = text_.find(')', open + 1);
    if (close == std::string::npos) {
        Fail(text_.size(), "\")\" expected at end of Project column list.");
        return nullptr;
    }
    const NodeShape& shape = *left->Shape();
    const std::vector<ColumnRef>& refs = left->Columns().Refs();
    // One flag for each column of the shape, set below by a position found in `refs`. The two must
    // therefore run in parallel, in the same number and order.
    std::vector<bool> chosen(shape.columns.size(), false);
    bool any = false;
    std::size_t itemStart = open + 1;
    // Going on while itemStart equals `close` lets "()" yield one empty item. In "(A, B)" the
    // comma is at 2 and `close` at 5: the items are [1,2) and [3,5), then itemStart becomes 6 and
    // the loop ends.
    while (itemStart <= close) {
        std::size_t itemEnd = text_.find(',', itemStart);
        // A comma beyond the ")" belongs to text after this list.
        if (itemEnd == std::string::npos || itemEnd > close) itemEnd = close;
        std::string_view raw = std::string_view(text_).substr(itemStart, itemEnd - itemStart);
        std::string_view item = TrimBlanks(raw);
        const std::size_t at = item.empty() ? itemStart : static_cast<std::size_t>(item.data() - text_.data());
        itemStart = itemEnd + 1;
        // Empty items are passed over, so "(A,,B)" means the same as "(A,B)". A list of nothing
        // but empty items is refused after the loop, through `any`.
        if (item.empty()) continue;
        // "Table . Column": the blanks around the point do not count.
        std::string name;
        const std::size_t dot = item.find('.');
        if (dot != std::string_view::npos)
            name = std::string(TrimBlanks(item.substr(0, dot))) + "." +
                   std::string(TrimBlanks(item.substr(dot + 1)));
        else
            name = std::string(item);
        int found = -1;
        if (dot != std::string_view::npos) {
            // A qualified name takes the first visible match from the left and is not tested for
            // ambiguity.
            for (std::size_t i = 0; i < refs.size() && found < 0; ++i)
                if (refs[i].visible && SameName(refs[i].qualifiedName, name))
                    found = static_cast<int>(i);
        } else {
            // Hidden columns count as matches although only a visible one can be chosen. A name
            // shared by a hidden and a visible column thus needs the qualified form, while a name
            // with a single, hidden match is reported as not existing.
            int matches = 0;
            for (std::size_t i = 0; i < refs.size(); ++i) {
                if (!SameName(refs[i].name, name)) continue;
                ++matches;
                if (refs[i].visible && found < 0) found = static_cast<int>(i);
            }
            if (matches > 1) {
                Fail(at, "Column " + Quoted(name) +
                             " in project expression is ambiguous. Use \"TableName . ColumnName\" "
                             "format.");
                return nullptr;
            }
        }
        if (found < 0) {
            Fail(at, "Column " + Quoted(name) + " in project expression does not exist in the table.");
            return nullptr;
        }
        // A flag records neither order nor repetition. "(B, A)" and "(A, B, A)" both present A and
        // B in the order the operand has them.
        chosen[static_cast<std::size_t>(found)] = true;
        any = true;
    }
    if (!any) {
        Fail(open + 1, "Project column list must specify at least one column.");
        return nullptr;
    }
    pos_ = close + 1;
    Object copy = left->Clone(session_);
    if (!copy) return nullptr;
    // The shape is copied because `left` still uses its own. Only `visible` changes: unchosen
    // columns stay in the shape and so do its keys, so a key column left out of the list can still
    // link a later join.
    auto narrowed = std::make_shared<NodeShape>(shape);
    narrowed->visible = std::move(chosen);
    copy->SetShape(std::move(narrowed));
    return copy;
}

// A foreign key references `target` when it names one of the base tables
// under the target (or the target itself, when it is one table) whose whole
// primary key the target has inherited, with as many columns as that key.
// The first such table, left to right, is taken. Its columns pair with the
// key's by name, or else by position.
std::optional<KeyLink> ExpressionParser::Match(const ShapeForeignKey& key, std::size_t holderShift,
                                               const NodeShape& target,
                                               std::size_t targetShift) const {
    const ForeignKeyDef* fk = key.key;
    // The foreign key needs an index that starts with its columns, since the link may have to find
    // the holder's rows from the referenced side.
    if (!fk || fk->columns.empty() || !IndexBeginsWith(fk->index, fk->columns)) return std::nullopt;
    for (std::size_t leaf = 0; leaf < target.leaves.size(); ++leaf) {
        const TableDef* referenced = LeafTable(target, static_cast<uint16_t>(leaf));
        if (!referenced) continue;
        // The second test lets a foreign key name a derived table: when that table has a single
        // leaf, its own name, set in the shape by DefineDerivedTable, is accepted in place of the
        // base table's.
        const bool named = SameName(fk->referencedTable, referenced->name) ||
                           (target.leaves.size() == 1 && SameName(fk->referencedTable, target.name));
        if (!named) continue;
        const ColumnList& pk = referenced->primaryKey;
        if (pk.empty() || pk.size() != fk->columns.size()) continue;
        if (!IndexBeginsWith(referenced->primaryKeyIndex, pk)) continue;
        // Being a leaf is not enough. A union, difference or intersection lists the right
        // operand's leaves but takes only the left one's keys, so a table on its right fails here.
        // The comparison uses the target's own leaf numbers, before any shift.
        const bool inherited = std::all_of(pk.begin(), pk.end(), [&](ColumnDef* c) {
            const ShapeColumn column{c, static_cast<uint16_t>(leaf)};
            return std::find(target.primaryKey.begin(), target.primaryKey.end(), column) !=
                   target.primaryKey.end();
        });
        if (!inherited) continue;

        KeyLink link;
        // From here on leaves are numbered for the combined node. One of the two shifts is zero
        // and the other is the left operand's leaf count, depending on which side holds the key.
        link.key = {fk, static_cast<uint16_t>(key.leaf + holderShift)};
        link.primaryIndex = referenced->primaryKeyIndex;
        link.foreignIndex = fk->index;
        auto pkColumn = [&](ColumnDef* c) {
            return ShapeColumn{c, static_cast<uint16_t>(leaf + targetShift)};
        };
        // Marks the foreign-key columns already paired, so that no column is used twice.
        std::vector<bool> used(fk->columns.size(), false);
        for (ColumnDef* c : pk) {
            std::size_t j = 0;
            while (j < fk->columns.size() && (used[j] || !SameName(fk->columns[j]->name, c->name)))
                ++j;
            if (j == fk->columns.size()) break;
            used[j] = true;
            link.pairs.emplace_back(ShapeColumn{fk->columns[j], link.key.leaf}, pkColumn(c));
        }
        // Pairing by name is all or nothing. For the primary key (ORDER, LINE), a foreign key
        // (LINE, ORDER) pairs by name despite its order. A foreign key (ORD, LINE) has no partner
        // for ORDER, so the partial result is dropped and the pairs are ORD with ORDER and LINE
        // with LINE, by position.
        if (link.pairs.size() != pk.size()) {
            link.pairs.clear();
            for (std::size_t j = 0; j < pk.size(); ++j)
                link.pairs.emplace_back(ShapeColumn{fk->columns[j], link.key.leaf}, pkColumn(pk[j]));
        }
        return link;
    }
    return std::nullopt;
}

// The key link of a join: the left operand's foreign keys first (the last
// that references the right operand wins), then the right operand's. A link
// is usable only when the operand looked up can be navigated by its index.
std::optional<KeyLink> ExpressionParser::FindLink(RelationalOperator op, const TableObject& left,
                                                  const TableObject& right) {
    const NodeShape& l = *left.Shape();
    const NodeShape& r = *right.Shape();
    const std::size_t shift = l.leaves.size();
    auto usable = [&](const KeyLink& link) {
        // The side that holds the foreign key is searched by the foreign-key index, the referenced
        // side by its primary-key index. If Orders on the left refers to Customers on the right,
        // an order finds its customer through the primary key, and a customer its orders through
        // the foreign key.
        const IndexDef* intoRight = link.heldByLeft ? link.primaryIndex : link.foreignIndex;
        const IndexDef* intoLeft = link.heldByLeft ? link.foreignIndex : link.primaryIndex;
        switch (op) {
        case RelationalOperator::RoJoin:
            return left.HasIndex(intoLeft);
        case RelationalOperator::FullOuterJoin:
            return left.HasIndex(intoLeft) && right.HasIndex(intoRight);
        default:
            return right.HasIndex(intoRight);
        }
    };
    std::optional<KeyLink> chosen;
    for (const ShapeForeignKey& key : l.foreignKeys) {
        std::optional<KeyLink> link = Match(key, 0, r, shift);
        if (!link) continue;
        link->heldByLeft = true;
        // An unusable link is passed over and does not displace a usable one found earlier, so the
        // result is the last usable link.
        if (usable(*link)) chosen = std::move(link);
    }
    if (chosen) return chosen;
    for (const ShapeForeignKey& key : r.foreignKeys) {
        // The roles are swapped: the holder is now the right operand, so its leaves take the
        // shift, and the left operand is the target with none.
        std::optional<KeyLink> link = Match(key, shift, l, 0);
        if (!link) continue;
        link->heldByLeft = false;
        if (usable(*link)) chosen = std::move(link);
    }
    return chosen;
}

// The lookups of a link seen from each side: a left row's key in the right
// operand's index, and a right row's key in the left operand's.
void PlanLookups(const KeyLink& link, const TableObject& left, NodePlan& plan) {
    KeyLookup byPrimary;  // into the referenced side: its primary-key index
    byPrimary.index = link.primaryIndex;
    // The pairs are in primary-key order, which is the column order of this index. Values come
    // from the foreign-key column but take the width of the primary-key column, the one the index
    // is built on.
    for (const auto& [fkColumn, pkColumn] : link.pairs) {
        byPrimary.source.push_back(fkColumn);
        byPrimary.widths.push_back(pkColumn.column->Width());
    }
    KeyLookup byForeign;  // into the holder: its foreign-key index, in key order
    byForeign.index = link.foreignIndex;
    for (const ColumnDef* fkColumn : link.key.key->columns) {
        // The foreign-key index follows the foreign key's own column order, which may differ from
        // that of the pairs, hence the search. Match pairs every foreign-key column exactly once,
        // so an entry is always found and `it` needs no test.
        auto it = std::find_if(link.pairs.begin(), link.pairs.end(),
                               [&](const auto& pair) { return pair.first.column == fkColumn; });
        byForeign.source.push_back(it->second);
        byForeign.widths.push_back(fkColumn->Width());
    }
    if (link.heldByLeft) {
        plan.toRight = std::move(byPrimary);
        plan.toLeft = std::move(byForeign);
    } else {
        plan.toRight = std::move(byForeign);
        plan.toLeft = std::move(byPrimary);
    }
    // Most operators are accepted by FindLink on the right operand's index alone. When the left
    // operand can not be navigated by its index, the lookup is emptied so that the plan does not
    // offer it.
    if (plan.toLeft.index && !left.HasIndex(plan.toLeft.index)) plan.toLeft = KeyLookup();
}

// UNION: the same visible columns (names, kinds and widths, in order), and
// the left operand's primary key to tell whether a right row is among the
// left rows.
bool ExpressionParser::PlanUnion(const NodeShape& left, const NodeShape& right,
                                 const TableObject& leftObject, NodePlan& plan) {
    const std::size_t shift = left.leaves.size();
    const std::vector<ShapeColumn> lv = VisibleColumns(left);
    const std::vector<ShapeColumn> rv = VisibleColumns(right);
    // Two operands with no visible columns do not count as the same.
    bool same = lv.size() == rv.size() && !lv.empty();
    for (std::size_t i = 0; same && i < lv.size(); ++i)
        same = SameName(lv[i].column->name, rv[i].column->name) &&
               lv[i].column->type == rv[i].column->type &&
               lv[i].column->Width() == rv[i].column->Width();
    if (!same)
        return FailPlain("Attempt to form the union of " + Quoted(left.name) + " and " +
                         Quoted(right.name) + ", which do not have the same columns.");
    // Each pair leads from a right column, renumbered for the new node, to the left column that is
    // presented in its place.
    for (std::size_t i = 0; i < lv.size(); ++i)
        plan.unionColumns.emplace_back(Shifted(rv[i], shift), lv[i]);

    auto noKey = [&] {
        return FailPlain("Attempt to form the union of " + Quoted(left.name) + " and " +
                         Quoted(right.name) + " with no Primary Key of " + Quoted(left.name) +
                         " to compare their rows by.");
    };
    // The result indexes `rv` as well as `lv`: the test above has shown that the two lists agree
    // column by column.
    auto visibleAt = [&](const ShapeColumn& column) -> int {
        for (std::size_t i = 0; i < lv.size(); ++i)
            if (lv[i] == column) return static_cast<int>(i);
        return -1;
    };
    if (left.primaryKey.empty()) return noKey();
    for (const ShapeColumn& pk : left.primaryKey) {
        // A key column merged away by a join is looked up as the column that stands for it. It
        // must also be visible, so a union fails when a PROJECT has hidden part of the left
        // operand's primary key.
        const int at = visibleAt(left.Surviving(pk));
        if (at < 0) return noKey();
        plan.unionKeyColumns.emplace_back(lv[static_cast<std::size_t>(at)],
                                          Shifted(rv[static_cast<std::size_t>(at)], shift));
    }
    // The lookup uses the primary-key index of one table, that of the first key column. When the
    // left operand is a product, its key spans several tables; unionKeyColumns holds that whole
    // key, the lookup only the part of this table.
    const uint16_t leaf = left.primaryKey.front().leaf;
    const TableDef* table = LeafTable(left, leaf);
    if (!table || !table->primaryKeyIndex || !leftObject.HasIndex(table->primaryKeyIndex))
        return noKey();
    KeyLookup lookup;
    lookup.index = table->primaryKeyIndex;
    for (const ColumnDef* column : table->primaryKey) {
        const int at = visibleAt(left.Surviving({column, leaf}));
        if (at < 0) return noKey();
        // The key is filled from the right row but sized by the indexed table's columns.
        lookup.source.push_back(Shifted(rv[static_cast<std::size_t>(at)], shift));
        lookup.widths.push_back(column->Width());
    }
    plan.toLeft = std::move(lookup);
    return true;
}

std::shared_ptr<TableObject> ExpressionParser::Binary(RelationalOperator op, Object left,
                                                      Object right) {
    // Both references point into the operands' shapes, so the operands may be moved away only in
    // the last statement.
    const NodeShape& l = *left->Shape();
    const NodeShape& r = *right->Shape();
    if (l.leaves.size() + r.leaves.size() > kMaxLeaves) {
        FailPlain("Relational expression names too many tables.");
        return nullptr;
    }
    const std::size_t shift = l.leaves.size();
    NodePlan plan;
    plan.op = op;
    auto shape = std::make_shared<NodeShape>();
    shape->name = std::string(kBinaryNodeName);
    shape->fileName = std::string(kBinaryNodeFile);
    // Left leaves first, then right: every shift in this file rests on this order, and so does
    // leaf 0 being the leftmost base table.
    shape->leaves = l.leaves;
    shape->leaves.insert(shape->leaves.end(), r.leaves.begin(), r.leaves.end());
    shape->merged = l.merged;
    for (const MergedColumn& m : r.merged)
        shape->merged.push_back({Shifted(m.removed, shift), Shifted(m.kept, shift)});

    // Left's columns then right's; `rightShown` says whether the right ones
    // are presented.
    auto takeColumns = [&](bool rightShown) {
        shape->columns = l.columns;
        shape->visible = l.visible;
        // Hidden right columns are added too, with their flag off, to keep `columns` and `visible`
        // parallel.
        for (std::size_t i = 0; i < r.columns.size(); ++i) {
            shape->columns.push_back(Shifted(r.columns[i], shift));
            shape->visible.push_back(rightShown && i < r.visible.size() && r.visible[i]);
        }
    };
    // Rows that pair both sides need both primary keys to identify them. Rows that stand for a
    // left row keep the left keys alone.
    auto takeKeys = [&](bool rightToo) {
        shape->primaryKey = l.primaryKey;
        shape->foreignKeys = l.foreignKeys;
        if (!rightToo) return;
        for (const ShapeColumn& c : r.primaryKey) shape->primaryKey.push_back(Shifted(c, shift));
        for (const ShapeForeignKey& k : r.foreignKeys)
            shape->foreignKeys.push_back({k.key, static_cast<uint16_t>(k.leaf + shift)});
    };

    switch (op) {
    case RelationalOperator::Product:
        takeColumns(true);
        takeKeys(true);
        break;
    case RelationalOperator::Union:
        // Planned before the shape is filled, because the plan may refuse the operands.
        if (!PlanUnion(l, r, *left, plan)) return nullptr;
        takeColumns(false);
        takeKeys(false);
        break;
    default: {
        std::optional<KeyLink> link = FindLink(op, *left, *right);
        if (!link) {
            FailPlain("Attempt to join " + Quoted(l.name) + " to " + Quoted(r.name) +
                      " with no linking Foreign or Primary Keys between the tables.");
            return nullptr;
        }
        PlanLookups(*link, *left, plan);
        // Difference and intersection use the link only to look for a partner row; the right
        // operand's columns stay hidden and its keys are left out.
        const bool joins = op != RelationalOperator::Difference && op != RelationalOperator::Intersect;
        takeColumns(joins);
        takeKeys(joins);
        if (joins) {
            // The linking values appear once: in the referenced primary key.
            for (const auto& [fkColumn, pkColumn] : link->pairs) {
                // The position is searched anew for each pair because every erase moves the later
                // columns. A column the shape no longer holds is skipped without a second merge
                // entry.
                const int at = shape->Find(fkColumn);
                if (at < 0) continue;
                shape->columns.erase(shape->columns.begin() + at);
                shape->visible.erase(shape->visible.begin() + at);
                shape->merged.push_back({fkColumn, pkColumn});
            }
        }
        break;
    }
    }
    return DerivedNode::Make(session_, std::move(plan), std::move(left), std::move(right),
                             std::move(shape));
}

// The derived table's definition from the root's shape: copies of the
// columns (each still naming its base table), the presented ones in order,
// the primary key (a merged column stands for the one it was merged into)
// and the foreign keys whose columns the table still has.
bool FillDefinition(TableDef& table, NodeShape& shape) {
    // Links each shape column to its copy. The raw pointers stay good when the owning unique_ptr
    // moves into table.columns, since the object itself does not move.
    std::vector<std::pair<ShapeColumn, ColumnDef*>> copies;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const ColumnDef* base = shape.columns[i].column;
        if (!base) return false;
        auto copy = std::make_unique<ColumnDef>(base->owner, base->type, base->name, base->id);
        copy->defaultText = base->defaultText;
        copy->width = base->width;
        copy->decimals = base->decimals;
        copies.emplace_back(shape.columns[i], copy.get());
        if (i < shape.visible.size() && shape.visible[i]) table.definitionOrder.push_back(copy.get());
        // All columns are stored, hidden ones included, while definitionOrder above lists the
        // visible ones. LeftmostBaseColumn depends on table.columns matching shape.columns
        // position by position.
        table.columns.push_back(std::move(copy));
    }
    auto copyOf = [&](const ShapeColumn& column) -> ColumnDef* {
        const ShapeColumn at = shape.Surviving(column);
        for (const auto& [c, copy] : copies)
            if (c == at) return copy;
        return nullptr;
    };
    for (const ShapeColumn& pk : shape.primaryKey) {
        ColumnDef* copy = copyOf(pk);
        // Two key columns can end at the same copy. Let Lines have the key (ORDER, LINE), with
        // ORDER referring to the key of Orders. Their join inherits three key columns, but
        // Lines.ORDER was merged into Orders.ORDER, so the test keeps two.
        if (copy && std::find(table.primaryKey.begin(), table.primaryKey.end(), copy) ==
                        table.primaryKey.end())
            table.primaryKey.push_back(copy);
    }
    if (!table.primaryKey.empty()) {
        // The shape owns this index description and the table only points at it. The pointer must
        // be cleared before the shape goes, as ForgetTreesOver does.
        shape.describedPrimaryKey = std::make_unique<IndexDef>();
        shape.describedPrimaryKey->columns = table.primaryKey;
        shape.describedPrimaryKey->duplicatesAllowed = false;
        table.primaryKeyIndex = shape.describedPrimaryKey.get();
    }
    for (const ShapeForeignKey& key : shape.foreignKeys) {
        auto fk = std::make_unique<ForeignKeyDef>();
        fk->referencedTable = key.key->referencedTable;
        fk->options = key.key->options;
        bool complete = true;
        for (const ColumnDef* column : key.key->columns) {
            auto it = std::find_if(copies.begin(), copies.end(), [&](const auto& entry) {
                return entry.first == ShapeColumn{column, key.leaf};
            });
            if (it == copies.end()) {
                complete = false;
                break;
            }
            fk->columns.push_back(it->second);
        }
        if (complete) table.foreignKeys.push_back(std::move(fk));
    }
    return true;
}

}  // namespace

// Returns the new definition, held by the catalog from then on, or null. The catalog is changed
// only by the Append near the end, after the tree and the definition are finished.
TableDef* DefineDerivedTable(SessionRecord& session, CatalogRecord& catalog,
                             std::string_view name, std::string_view expression) {
    // 1 to 4: the definition checks.
    if (TrimBlanks(name).empty()) {
        AppendError(session, "Table Name must be specified for a new table.");
        return nullptr;
    }
    if (TrimBlanks(expression).empty()) {
        AppendError(session, "Derived table must specify a relational expression.");
        return nullptr;
    }
    if (catalog.FindTable(name)) {
        AppendError(session, "Table " + Quoted(name) + " already exists in the Catalog.");
        return nullptr;
    }
    if (name.size() > kTableNameMax) {
        AppendError(session,
                    "Table Name " + Quoted(name) + " is too long. Maximum of 40 characters.");
        return nullptr;
    }
    // The parser catches ORDER where an operator is due, but would read SET as an unknown word
    // first. The two-word form is therefore looked for here, in upper or lower case.
    if (text::UpperCase(expression).find("SET ORDER") != std::string::npos) {
        AppendError(session,
                    "\"Set Order\" is not valid in a relational expression. Use the "
                    "\"DB_SetOrder\" function after the table has been opened.");
        return nullptr;
    }
    // 5: the tree and the catalog entry.
    HandleObject<TableDef> created;
    try {
        ExpressionParser parser(session, catalog, expression);
        std::shared_ptr<TableObject> root = parser.Parse();
        if (!root) return nullptr;
        // The root's shape may be shared, so it is copied before it is renamed. The new name is
        // what later messages show and what Match compares for a table with one leaf.
        auto shape = std::make_shared<NodeShape>(*root->Shape());
        shape->name = std::string(name);

        created = NewTableDef();
        if (!created.object) {
            AppendError(session, kOutOfMemory);
            return nullptr;
        }
        TableDef& table = *created.object;
        table.kind = kDerivedTable;
        table.dataFormat = 0;
        table.catalog = catalog.handle;
        table.name = std::string(name);
        table.fileName = shape->fileName;
        table.expression = std::string(expression);
        // Must run before SetShape takes the shape over: it also writes the primary-key
        // description into it.
        if (!FillDefinition(table, *shape)) {
            AppendError(session, kOutOfMemory);
            FreeTableDef(created.handle);
            return nullptr;
        }
        root->SetShape(std::move(shape));
        table.rowSource = std::move(root);
        if (!catalog.tables.Append(created.handle)) {
            AppendError(session, kOutOfMemory);
            FreeTableDef(created.handle);
            return nullptr;
        }
        return &table;
    } catch (const std::bad_alloc&) {
        AppendError(session, kOutOfMemory);
        // The handle is still empty if memory ran out before the definition existed. Nothing that
        // throws follows a successful Append, so the handler never frees a definition the catalog
        // has accepted.
        if (created.handle) FreeTableDef(created.handle);
        return nullptr;
    }
}

// Drops the tree of each derived table that has `table` among its leaves. Since a derived table
// built on another carries the leaves of both, one pass is enough and no chain has to be followed.
// The definitions stay in the catalog, without a row source.
void ForgetTreesOver(CatalogRecord& catalog, TableDefHandle table) {
    for (uint16_t i = 1; i <= catalog.tables.Count(); ++i) {
        TableDef* def = catalog.TableAt(i);
        if (!def || !def->IsDerived() || !def->rowSource || def->ownHandle == table) continue;
        // A tree without a shape can not show what it depends on, so it is dropped as well.
        const std::shared_ptr<const NodeShape>& shape = def->rowSource->Shape();
        if (shape && std::find(shape->leaves.begin(), shape->leaves.end(), table) == shape->leaves.end())
            continue;
        CloseCursorsOnTable(def->ownHandle);
        // This pointer leads into the shape that the next line may release, so it is cleared
        // first.
        def->primaryKeyIndex = nullptr;
        def->rowSource.reset();
    }
}

// A base table is its own answer. Null means that the tree was dropped or that its leftmost table
// no longer resolves.
const TableDef* LeftmostBaseTable(const TableDef& table) {
    if (!table.IsDerived()) return &table;
    if (!table.rowSource) return nullptr;
    BaseTableObject* base = table.rowSource->LeftmostBase();
    return base ? FindTableDef(base->TableDefinition()) : nullptr;
}

const ColumnDef* LeftmostBaseColumn(const TableDef& table, const ColumnDef* column) {
    if (!table.IsDerived()) return column;
    if (!table.rowSource || !table.rowSource->Shape()) return nullptr;
    const NodeShape& shape = *table.rowSource->Shape();
    // The position in table.columns gives the matching shape column, whose leaf must be 0. In a
    // join of Orders with Customers, a column of Customers has leaf 1 and yields null. So does the
    // customer number once the join has merged the Orders column into the Customers key.
    for (std::size_t i = 0; i < table.columns.size() && i < shape.columns.size(); ++i)
        if (table.columns[i].get() == column)
            return shape.columns[i].leaf == 0 ? shape.columns[i].column : nullptr;
    return nullptr;
}

}  // namespace vn::engine
