// Shared helpers of the B-tree tests: a session with error handling off (so
// messages stay in its error text), index files in a temporary folder, key
// builders and a checker run on every index file when a test ends.
#pragma once

#include <gtest/gtest.h>
#include <win/dos.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_check.h"
#include "engine_test_support.h"

namespace vn::engine::testing {

namespace fs = std::filesystem;

// One index: its descriptor, its file record and its DOS path.
struct TreeFile {
    std::unique_ptr<Btree> tree;
    FileRecordPtr file;
    std::string path;
    bool damaged = false;  // a test damaged it on purpose: not checked at the end
};

inline std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The key of a non-unique tree: the text padded to width - 4, then the
// RowRef's four bytes.
inline std::string KeyWithRef(const std::string& text, std::size_t width, uint32_t ref) {
    std::string key = Padded(text, width - 4);
    for (int i = 0; i < 4; ++i) key += static_cast<char>((ref >> (8 * i)) & 0xFF);
    return key;
}

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline uint32_t Le32(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}
inline uint16_t Le16(const std::string& bytes, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}
inline void PutLe32(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

class BtreeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlatformDosClearFaults();
        std::string pattern = (fs::temp_directory_path() / "vn_btree_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = fs::canonical(pattern).string();
        user_ = Start("BTREE");
        session_ = &Session(user_);
        session_->errorHandlingEnabled = false;
    }

    void TearDown() override {
        PlatformDosClearFaults();
        for (TreeFile& t : trees_) {
            if (t.file) t.file->Close();
            if (!t.damaged) {
                EXPECT_EQ(CheckBtreeImage(ReadHostFile(t.path)), Problems{}) << t.path;
            }
        }
        trees_.clear();
        fs::remove_all(folder_);
        EngineTest::TearDown();
    }

    using Problems = std::vector<std::string>;

    SessionRecord& S() { return *session_; }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

    // A descriptor with the given key columns, its file created.
    TreeFile& NewTree(std::vector<BtreeKeyColumn> columns, bool unique = true,
                      uint8_t presetOrder = 0, const std::string& name = "") {
        TreeFile t;
        t.tree = NewBtree();
        t.tree->keyColumns = std::move(columns);
        t.tree->unique = unique;
        t.path = PathOf(name.empty() ? "TREE" + std::to_string(trees_.size()) + ".001" : name);
        EXPECT_TRUE(CreateBtreeFile(S(), t.path, *t.tree, 1, 3, presetOrder)) << Errors();
        t.file = MakeFileRecord(S(), t.path);
        trees_.push_back(std::move(t));
        return trees_.back();
    }
    // One key column of the width: "T.K".
    TreeFile& NewTree(uint16_t width, bool unique = true, uint8_t presetOrder = 0) {
        return NewTree({{"T.K", width}}, unique, presetOrder);
    }

    bool Add(TreeFile& t, const std::string& key, uint32_t ref = 1) {
        uint32_t refs[1] = {ref};
        return AddKey(S(), *t.file, *t.tree, key, refs);
    }
    bool Delete(TreeFile& t, const std::string& key) { return DeleteKey(S(), *t.file, *t.tree, key); }
    FindResult Find(TreeFile& t, const std::string& action, const std::string& key) {
        FindResult result;
        EXPECT_TRUE(FindKey(S(), *t.file, *t.tree, action, key, result)) << Errors();
        return result;
    }
    // Every key in order, by stepping with ">" from ">=" "".
    std::vector<std::string> AllKeys(TreeFile& t) {
        std::vector<std::string> keys;
        FindResult r = Find(t, ">=", "");
        while (r.found && keys.size() < 1000000) {
            keys.push_back(r.key);
            r = Find(t, ">", r.key);
        }
        return keys;
    }

    std::string Bytes(const TreeFile& t) const { return ReadHostFile(t.path); }
    Problems Check(TreeFile& t) { return CheckBtree(S(), *t.file); }

    // The messages of the error text, then cleared.
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> messages;
        std::string text = S().errorText;
        const std::string separator(kMessageSeparator);
        std::size_t at = 0;
        while (!text.empty()) {
            std::size_t next = text.find(separator, at);
            messages.push_back(text.substr(at, next == std::string::npos ? next : next - at));
            if (next == std::string::npos) break;
            at = next + separator.size();
        }
        ClearErrors(S());
        return messages;
    }
    std::string Errors() const { return session_ ? session_->errorText : std::string(); }

    std::string folder_;
    UserHandle user_ = 0;
    SessionRecord* session_ = nullptr;
    std::deque<TreeFile> trees_;  // stable references
};

using Messages = std::vector<std::string>;

}  // namespace vn::engine::testing
