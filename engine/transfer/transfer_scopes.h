// Settings a transfer holds for its whole length and gives back on every
// path: the canonical date format for the adds, and the table files kept
// open from one row to the next.
#pragma once

#include <string>
#include <vector>

namespace vn::engine {

struct SessionRecord;
struct OpenTable;
class FileRecord;

// While it lives, the session's DefaultDateFormat is "YYYYMMDD"; the
// session's own format comes back at the end, on every path.
class CanonicalDateScope {
public:
    explicit CanonicalDateScope(SessionRecord& session);
    ~CanonicalDateScope();
    CanonicalDateScope(const CanonicalDateScope&) = delete;
    CanonicalDateScope& operator=(const CanonicalDateScope&) = delete;

private:
    SessionRecord& session_;
    std::string saved_;
    bool changed_ = false;
};

// While it lives the table's row source keeps its files open between row
// operations, and the data file and index files of a base table's cursor
// stay open from one row write to the next (one open per transfer, not one
// per row). What it opened it closes at the end; files open before stay
// open.
class HeldTableFiles {
public:
    explicit HeldTableFiles(OpenTable& table);
    ~HeldTableFiles();
    HeldTableFiles(const HeldTableFiles&) = delete;
    HeldTableFiles& operator=(const HeldTableFiles&) = delete;

private:
    void Hold(FileRecord* file);

    OpenTable& table_;
    std::vector<FileRecord*> opened_;
};

}  // namespace vn::engine
