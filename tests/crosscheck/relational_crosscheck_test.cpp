// Derived tables: random relational expressions over the three tables,
// defined in the engine and translated into SQL; their columns, their rows
// (as multisets), the backward walk and row-where searches on them must
// agree with SQLite.
//
// The translation follows the engine's documented rules: each base table
// occurrence is a leaf whose columns carry unique SQL names; RESTRICT is
// WHERE, PROJECT only hides columns (rows are not merged), PRODUCT every
// pair, NJOIN and LOJOIN an inner and a left join on the key link (the
// link's foreign-key columns leave the result, the referenced primary key
// shows the value), INTERSECT and DIFFERENCE a semi- and an anti-join on the
// link showing the left columns, UNION the left rows and then the right rows
// whose primary key no left row has. The link is the last foreign key of the
// left operand that references a table of the right operand whose whole
// primary key the right operand inherits, else the last such key of the
// right operand.
#include "crosscheck_fixture.h"

namespace vn::crosscheck {
namespace {

struct Leaf {
    int id = 0;
    const TableModel* table = nullptr;
};

struct NodeColumn {
    int leaf = 0;
    const ColumnModel* column = nullptr;
    std::string Alias() const { return "t" + std::to_string(leaf) + "_" + column->name; }
    bool operator==(const NodeColumn& o) const { return leaf == o.leaf && column == o.column; }
};

struct NodeKey {
    const ForeignKeyModel* key = nullptr;
    int leaf = 0;
};

// An index of one leaf: its primary key's ("") or a foreign key's (the
// key's first column).
struct NodeIndex {
    int leaf = 0;
    std::string key;
    bool operator==(const NodeIndex& o) const { return leaf == o.leaf && key == o.key; }
};

struct Node {
    std::string text;
    // The indexes the node can be navigated by: a base table's own; for a
    // product both operands'; for a natural join the left's, and the
    // right's when the right can look the left up; otherwise the left's.
    std::vector<NodeIndex> indexes;
    bool Has(const NodeIndex& index) const {
        return std::find(indexes.begin(), indexes.end(), index) != indexes.end();
    }
    bool bare = false;
    std::string sql;                      // exposes every column of sqlColumns
    std::vector<NodeColumn> sqlColumns;
    std::vector<NodeColumn> columns;      // the engine's columns ...
    std::vector<bool> visible;            // ... and which it presents
    std::vector<NodeColumn> primaryKey;
    std::vector<NodeKey> foreignKeys;
    std::vector<Leaf> leaves;
    bool valid = true;

    std::vector<NodeColumn> Visible() const {
        std::vector<NodeColumn> v;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (visible[i]) v.push_back(columns[i]);
        return v;
    }
};

// A link: the foreign key, the leaf holding it, the referenced leaf, and
// whether the left operand holds it.
struct Link {
    const ForeignKeyModel* key = nullptr;
    int holder = 0;
    int referenced = 0;
    bool heldByLeft = true;
};

class RelationalCrosscheck : public FilledTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    Node Base(const TableModel& t) {
        Node n;
        n.text = r_->Chance(20) ? Lowered(t.name) : t.name;
        n.bare = true;
        const int leaf = nextLeaf_++;
        n.leaves.push_back({leaf, &t});
        std::string select;
        for (const ColumnModel& c : t.columns) {
            NodeColumn column{leaf, &c};
            n.columns.push_back(column);
            n.visible.push_back(true);
            n.sqlColumns.push_back(column);
            select += (select.empty() ? "" : ", ") + c.name + " AS " + column.Alias();
        }
        for (const std::string& k : t.primaryKey) n.primaryKey.push_back({leaf, t.Find(k)});
        for (const ForeignKeyModel& fk : t.foreignKeys) n.foreignKeys.push_back({&fk, leaf});
        n.indexes.push_back({leaf, ""});
        for (const ForeignKeyModel& fk : t.foreignKeys) n.indexes.push_back({leaf, fk.columns.front()});
        n.sql = "SELECT " + select + " FROM " + t.name;
        return n;
    }

    static std::string Lowered(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    std::vector<CondColumn> ConditionColumns(const Node& n) {
        std::vector<CondColumn> columns;
        for (const NodeColumn& c : n.Visible()) {
            std::string name = c.column->Qualified();
            if (r_->Chance(20)) name = Lowered(name);
            columns.push_back({c.column, name, c.Alias()});
        }
        return columns;
    }

    Rendered MakeCondition(const Node& n) {
        const std::vector<CondColumn> columns = ConditionColumns(n);
        ConditionMaker maker(*r_, columns);
        std::map<const ColumnModel*, std::vector<std::string>> samples;
        for (const CondColumn& c : columns) {
            const std::string value = c.column->type == DB_NUMERIC ? "CAST(" + c.sql + " AS TEXT)" : c.sql;
            for (const Row& row : sql().Query("SELECT " + value + " FROM (" + n.sql + ") WHERE " + c.sql +
                                              " IS NOT NULL LIMIT 10"))
                samples[c.column].push_back(row[0]);
        }
        maker.SetSamples(std::move(samples));
        return maker.Condition(3);
    }

    Node Restrict(Node n) {
        const Rendered condition = MakeCondition(n);
        n.text += " RESTRICT (" + condition.engine + ")";
        n.sql = "SELECT * FROM (" + n.sql + ") WHERE " + condition.sql;
        n.bare = false;
        return n;
    }

    Node Project(Node n, std::vector<NodeColumn> keep = {}) {
        const std::vector<NodeColumn> visible = n.Visible();
        if (keep.empty())
            for (const NodeColumn& c : visible)
                if (r_->Chance(50)) keep.push_back(c);
        if (keep.empty()) keep.push_back(r_->Pick(visible));
        std::vector<NodeColumn> listed = keep;
        std::shuffle(listed.begin(), listed.end(), std::mt19937(static_cast<uint32_t>(r_->Int(0, 1 << 20))));
        if (r_->Chance(20)) listed.push_back(listed.front());
        std::string list;
        for (const NodeColumn& c : listed) list += (list.empty() ? "" : ", ") + c.column->Qualified();
        for (std::size_t i = 0; i < n.columns.size(); ++i)
            n.visible[i] = n.visible[i] &&
                           std::find(keep.begin(), keep.end(), n.columns[i]) != keep.end();
        n.text += " PROJECT (" + list + ")";
        n.bare = false;
        return n;
    }

    Node Chain(const TableModel& t) {
        Node n = Base(t);
        const int steps = r_->Int(0, 2);
        for (int i = 0; i < steps; ++i) n = r_->Chance(70) ? Restrict(n) : Project(n);
        return n;
    }

    static std::string Operand(const Node& n) { return n.bare ? n.text : "(" + n.text + ")"; }

    // Two restrictions of one table, with the same projection (which keeps
    // the primary key, or now and then does not, which the engine refuses).
    Node Union(const TableModel& t) {
        Node left = Restrict(Base(t));
        Node right = Restrict(Base(t));
        const bool project = r_->Chance(50);
        std::vector<std::string> keep;
        if (project) {
            for (const ColumnModel& c : t.columns)
                if (t.InPrimaryKey(c.name) ? r_->Chance(90) : r_->Chance(50)) keep.push_back(c.name);
            if (keep.empty()) keep.push_back(t.columns.back().name);
            auto pick = [&](const Node& n) {
                std::vector<NodeColumn> chosen;
                for (const NodeColumn& c : n.columns)
                    if (std::find(keep.begin(), keep.end(), c.column->name) != keep.end()) chosen.push_back(c);
                return chosen;
            };
            left = Project(left, pick(left));
            right = Project(right, pick(right));
        }
        Node n;
        n.text = Operand(left) + " UNION " + Operand(right);
        n.leaves = left.leaves;
        n.leaves.insert(n.leaves.end(), right.leaves.begin(), right.leaves.end());
        n.columns = left.columns;
        n.visible = left.visible;
        for (const NodeColumn& c : right.columns) {
            n.columns.push_back(c);
            n.visible.push_back(false);
        }
        n.primaryKey = left.primaryKey;
        n.foreignKeys = left.foreignKeys;
        n.indexes = left.indexes;
        n.sqlColumns = left.sqlColumns;
        const std::vector<NodeColumn> lv = left.Visible();
        const std::vector<NodeColumn> rv = right.Visible();
        for (const NodeColumn& pk : left.primaryKey)
            if (std::find(lv.begin(), lv.end(), pk) == lv.end()) n.valid = false;
        std::string first, second, same;
        for (const NodeColumn& c : left.sqlColumns) {
            first += (first.empty() ? "" : ", ") + c.Alias();
            auto at = std::find(lv.begin(), lv.end(), c);
            const std::string from = at == lv.end() ? "NULL" : rv[static_cast<std::size_t>(at - lv.begin())].Alias();
            second += (second.empty() ? "" : ", ") + from + " AS " + c.Alias();
        }
        for (const NodeColumn& pk : left.primaryKey) {
            auto at = std::find(lv.begin(), lv.end(), pk);
            if (at == lv.end()) continue;
            const std::string other = rv[static_cast<std::size_t>(at - lv.begin())].Alias();
            same += (same.empty() ? "" : " AND ") +
                    (pk.column->type == DB_CHARACTER ? "UPPER(x." + pk.Alias() + ") = UPPER(r." + other + ")"
                                                     : "x." + pk.Alias() + " = r." + other);
        }
        n.sql = "SELECT " + first + " FROM (" + left.sql + ") UNION ALL SELECT " + second + " FROM (" +
                right.sql + ") AS r WHERE NOT EXISTS (SELECT 1 FROM (" + left.sql + ") AS x WHERE " +
                (same.empty() ? "1" : same) + ")";
        return n;
    }

    // The referenced leaf of `target` that the key names, when the target
    // inherits that leaf's whole primary key.
    static bool Matches(const NodeKey& key, const Node& target, int& referenced) {
        for (const Leaf& leaf : target.leaves) {
            if (leaf.table->name != key.key->references) continue;
            const std::vector<std::string>& pk = leaf.table->primaryKey;
            if (pk.size() != key.key->columns.size()) continue;
            bool inherited = true;
            for (const std::string& c : pk)
                inherited = inherited && std::find(target.primaryKey.begin(), target.primaryKey.end(),
                                                   NodeColumn{leaf.id, leaf.table->Find(c)}) !=
                                             target.primaryKey.end();
            if (!inherited) continue;
            referenced = leaf.id;
            return true;
        }
        return false;
    }

    // The index a left row's key is looked up in, and a right row's.
    static NodeIndex IntoRight(const Link& link) {
        return link.heldByLeft ? NodeIndex{link.referenced, ""} : NodeIndex{link.holder, link.key->columns.front()};
    }
    static NodeIndex IntoLeft(const Link& link) {
        return link.heldByLeft ? NodeIndex{link.holder, link.key->columns.front()} : NodeIndex{link.referenced, ""};
    }

    // A link is usable only when the right operand can be navigated by the
    // index a left row's key is looked up in.
    static bool FindLink(const Node& left, const Node& right, Link& link) {
        bool found = false;
        for (const NodeKey& key : left.foreignKeys) {
            int referenced = 0;
            Link candidate{key.key, key.leaf, 0, true};
            if (Matches(key, right, referenced) && (candidate.referenced = referenced, right.Has(IntoRight(candidate)))) {
                link = candidate;
                found = true;
            }
        }
        if (found) return true;
        for (const NodeKey& key : right.foreignKeys) {
            int referenced = 0;
            Link candidate{key.key, key.leaf, 0, false};
            if (Matches(key, left, referenced) && (candidate.referenced = referenced, right.Has(IntoRight(candidate)))) {
                link = candidate;
                found = true;
            }
        }
        return found;
    }

    const TableModel* LeafTable(const Node& n, int leaf) const {
        for (const Leaf& l : n.leaves)
            if (l.id == leaf) return l.table;
        return nullptr;
    }

    Node Binary(const std::string& op, const Node& left, const Node& right) {
        Node n;
        n.text = (r_->Chance(20) ? "(" + left.text + ")" : left.text) + " " +
                 (r_->Chance(20) ? Lowered(op) : op) + " " + Operand(right);
        n.leaves = left.leaves;
        n.leaves.insert(n.leaves.end(), right.leaves.begin(), right.leaves.end());
        n.valid = left.valid && right.valid;
        const bool joins = op == "NJOIN" || op == "LOJOIN";
        const bool product = op == "PRODUCT";
        n.columns = left.columns;
        n.visible = left.visible;
        for (std::size_t i = 0; i < right.columns.size(); ++i) {
            n.columns.push_back(right.columns[i]);
            n.visible.push_back((joins || product) && right.visible[i]);
        }
        n.primaryKey = left.primaryKey;
        n.foreignKeys = left.foreignKeys;
        if (joins || product) {
            n.primaryKey.insert(n.primaryKey.end(), right.primaryKey.begin(), right.primaryKey.end());
            n.foreignKeys.insert(n.foreignKeys.end(), right.foreignKeys.begin(), right.foreignKeys.end());
        }
        n.indexes = left.indexes;
        if (product) {
            n.indexes.insert(n.indexes.end(), right.indexes.begin(), right.indexes.end());
            n.sqlColumns = left.sqlColumns;
            n.sqlColumns.insert(n.sqlColumns.end(), right.sqlColumns.begin(), right.sqlColumns.end());
            n.sql = "SELECT * FROM (" + left.sql + "), (" + right.sql + ")";
            return n;
        }
        Link link;
        if (!FindLink(left, right, link)) {
            n.valid = false;
            return n;
        }
        // The pairs of a one-column key: the foreign-key column and the
        // referenced primary-key column.
        const TableModel* holder = LeafTable(n, link.holder);
        const TableModel* referenced = LeafTable(n, link.referenced);
        const NodeColumn fk{link.holder, holder->Find(link.key->columns.front())};
        const NodeColumn pk{link.referenced, referenced->Find(referenced->primaryKey.front())};
        const std::string on = "UPPER(" + fk.Alias() + ") = UPPER(" + pk.Alias() + ")";
        if (op == "NJOIN" && left.Has(IntoLeft(link)))
            n.indexes.insert(n.indexes.end(), right.indexes.begin(), right.indexes.end());
        if (joins) {
            for (std::size_t i = 0; i < n.columns.size(); ++i)
                if (n.columns[i] == fk) {
                    n.columns.erase(n.columns.begin() + static_cast<std::ptrdiff_t>(i));
                    n.visible.erase(n.visible.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            n.sqlColumns = left.sqlColumns;
            n.sqlColumns.insert(n.sqlColumns.end(), right.sqlColumns.begin(), right.sqlColumns.end());
            n.sql = "SELECT * FROM (" + left.sql + ") " + (op == "LOJOIN" ? "LEFT JOIN" : "JOIN") + " (" +
                    right.sql + ") ON " + on;
            return n;
        }
        n.sqlColumns = left.sqlColumns;
        n.sql = "SELECT * FROM (" + left.sql + ") WHERE " + (op == "DIFFERENCE" ? "NOT " : "") +
                "EXISTS (SELECT 1 FROM (" + right.sql + ") WHERE " + on + ")";
        return n;
    }

    Node Expression(std::vector<const TableModel*> tables, int depth) {
        Node n;
        const int pick = r_->Int(0, 99);
        if (tables.size() == 1 || depth > 1 || pick < 20) {
            const TableModel& t = *r_->Pick(tables);
            n = r_->Chance(12) ? Union(t) : Chain(t);
        } else {
            static const std::vector<std::string> ops = {"PRODUCT", "NJOIN", "NJOIN", "LOJOIN", "LOJOIN",
                                                         "INTERSECT", "DIFFERENCE"};
            std::shuffle(tables.begin(), tables.end(), std::mt19937(static_cast<uint32_t>(r_->Int(0, 1 << 20))));
            const std::size_t split = static_cast<std::size_t>(r_->Int(1, static_cast<int>(tables.size()) - 1));
            std::vector<const TableModel*> lt(tables.begin(), tables.begin() + static_cast<std::ptrdiff_t>(split));
            std::vector<const TableModel*> rt(tables.begin() + static_cast<std::ptrdiff_t>(split), tables.end());
            const std::string op = r_->Pick(ops);
            Node left = Expression(lt, depth + 1);
            Node right = Expression(rt, depth + 1);
            n = Binary(op, left, right);
        }
        if (n.valid && r_->Chance(30)) n = r_->Chance(60) ? Restrict(n) : Project(n);
        return n;
    }

    Rows SqlVisible(const Node& n, const std::string& where = "") {
        std::string select;
        for (const NodeColumn& c : n.Visible())
            select += (select.empty() ? "" : ", ") + CanonicalSql(*c.column, c.Alias());
        return sql().Query("SELECT " + select + " FROM (" + n.sql + ")" + (where.empty() ? "" : " WHERE " + where));
    }

    // Defines, opens and checks one expression; false when it could not be
    // checked further.
    void Check(const Node& n, int number) {
        const std::string name = "D" + std::to_string(number);
        SCOPED_TRACE("expression: " + n.text);
        const bool defined = DB_CREATEDERIVEDTABLE(user(), "CROSS", name.c_str(), n.text.c_str()) == 1;
        const std::string errors = defined ? "" : Errors();
        ASSERT_EQ(defined, n.valid) << errors;
        if (!defined) return;
        ++defined_;
        TableHandle table = DB_OPENTABLE(user(), name.c_str());
        ASSERT_NE(table, 0) << Errors();
        std::vector<std::string> names;
        for (const NodeColumn& c : n.Visible()) names.push_back(c.column->Qualified());
        EXPECT_EQ(ColumnNames(table), names);
        Rows forward, backward;
        EXPECT_TRUE(Walk(table, false, forward)) << Errors();
        EXPECT_TRUE(Walk(table, true, backward)) << Errors();
        const Rows expected = Sorted(SqlVisible(n));
        rows_ += expected.size();
        EXPECT_EQ(Sorted(forward), expected) << "SQL: " << n.sql << "\nengine:\n" << Show(Sorted(forward))
                                             << "sqlite:\n" << Show(expected);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward) << "backward walk is not the forward walk reversed";
        // Row-where searches on the derived table.
        for (int i = 0; i < 3 && !HasFailure(); ++i) {
            const Rendered condition = MakeCondition(n);
            SCOPED_TRACE("search: " + condition.engine + "\nSQL: " + condition.sql);
            Rows found, back;
            EXPECT_TRUE(Search(table, condition.engine, false, found)) << Errors();
            EXPECT_TRUE(Search(table, condition.engine, true, back)) << Errors();
            const Rows selected = Sorted(SqlVisible(n, condition.sql));
            EXPECT_EQ(Sorted(found), selected) << "engine:\n" << Show(Sorted(found)) << "sqlite:\n" << Show(selected);
            std::reverse(back.begin(), back.end());
            EXPECT_EQ(back, found) << "backward search is not the forward search reversed";
        }
        DB_CLOSETABLE(user(), table);
        DB_DROPTABLE(user(), name.c_str());
    }

    Random* r_ = nullptr;
    int nextLeaf_ = 0;
    int defined_ = 0;
    std::size_t rows_ = 0;
};

TEST_P(RelationalCrosscheck, DerivedTablesHoldTheRowsOfTheirSql) {
    ASSERT_NO_FATAL_FAILURE(Build(Schema()));
    Random r(GetParam());
    r_ = &r;
    Fill(r, 7, 14, 24, false);
    ASSERT_NO_FATAL_FAILURE(ExpectSameTables("after filling"));
    std::vector<const TableModel*> all;
    for (const TableModel& t : tables()) all.push_back(&t);
    for (int i = 0; i < 70 && !HasFailure(); ++i) {
        nextLeaf_ = 0;
        Node n = Expression(all, 0);
        Check(n, i);
    }
    EXPECT_GT(defined_, 40);
    EXPECT_GT(rows_, 200u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RelationalCrosscheck, ::testing::Values(11u, 12u, 13u, 14u, 15u, 16u));

}  // namespace
}  // namespace vn::crosscheck
