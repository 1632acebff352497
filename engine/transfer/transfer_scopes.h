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
//
// The file layer treats a file by the size it had when it was opened: one
// that was small then is read and written straight, one transfer each, for
// as long as it stays open. So a file this scope opened is opened afresh
// once it has grown to the layer's cached size (AfterRowWritten), and from
// then on its blocks are cached and a WriteBehind scope holds its writes.
class HeldTableFiles {
public:
    explicit HeldTableFiles(OpenTable& table);
    ~HeldTableFiles();
    HeldTableFiles(const HeldTableFiles&) = delete;
    HeldTableFiles& operator=(const HeldTableFiles&) = delete;

    // After each row a transfer writes: reopens the files that have just
    // grown large.
    void AfterRowWritten(SessionRecord& session);

private:
    struct HeldFile {
        FileRecord* file = nullptr;
        bool reopened = false;  // opened afresh once it was large
    };
    void Hold(FileRecord* file);

    OpenTable& table_;
    std::vector<HeldFile> opened_;
    std::size_t toReopen_ = 0;
};

}  // namespace vn::engine
