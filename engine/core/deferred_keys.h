// The index keys of an import into an empty table, held back while its rows
// go in and then written as whole trees (BuildBtreeFromKeys), each page
// once, instead of one insert per row and index.
//
// Only a run that nothing else can watch while it lasts holds keys back:
// outside a transaction, into an own-format base table with no rows whose
// indexes are all attached and empty, where only the primary key's index is
// unique and no foreign key refers to the table itself (its checks would
// need the rows added before). The primary key's uniqueness, which the
// empty tree cannot tell, is checked against the keys of the run.
//
// The trees are written when the run finishes (also when a row fails: the
// rows before it stay, with their keys) and when the keys held pass a memory
// bound (the rest of the run then inserts row by row). A tree that cannot be
// written is deleted and flagged, so that the next cursor opened on the
// table rebuilds it from the rows: no row loses its keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/btree_bulk.h"

namespace vn::engine {

struct SessionRecord;
struct TableDef;
struct IndexDef;
struct OpenTable;
class BaseTableObject;

class DeferredKeys {
public:
    // Starts holding keys back when the run through `table` may (see
    // above); true when it does.
    bool Start(SessionRecord& session, OpenTable& table, const TableDef& def);
    bool Active() const { return active_; }
    // The session of the run while keys are held back, else null.
    SessionRecord* Session() const { return active_ ? session_ : nullptr; }

    // Whether an earlier row of the run has this primary key (as
    // KeyPrefixInto makes it for the primary key's columns).
    bool HasPrimaryKey(std::string_view key) const;
    // The keys of the row just appended (the cursor's current row); false
    // after "Error adding keys." when one could not be made.
    bool Add(SessionRecord& session, const TableDef& def, const BaseTableObject& row);
    // Past the bound on the memory the keys take.
    bool Full() const;

    // Writes every tree and stops holding keys back; false after the
    // messages (the trees that could not be written are flagged for
    // rebuilding).
    bool Finish(SessionRecord& session, TableDef& def);

private:
    bool active_ = false;
    SessionRecord* session_ = nullptr;
    // One list per index of the table, in its order.
    std::vector<BulkKeys> keys_;
    KeySet primary_;  // the primary keys of the run
    std::string scratch_;
    uint64_t bytes_ = 0;
};

// The bound on the memory the keys of a run may take before they are
// written (0: the default, 48 MB). For the tests.
void SetDeferredKeyLimit(uint64_t bytes);

}  // namespace vn::engine
