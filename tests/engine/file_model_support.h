// A large test file with a model of its bytes beside it: reads through the
// file layer are compared with the model, writes go to both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/file_layer.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {

// Letters that change every `period` bytes and at every 4 KB block, so that
// a byte read from the wrong place shows.
inline std::string PatternBytes(std::size_t size, char salt, std::size_t period) {
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + (i / period + i / 4096 + static_cast<std::size_t>(salt)) % 26);
    return bytes;
}

// A small deterministic generator (the same walk on every run).
class Walk {
public:
    explicit Walk(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ >> 33;
    }
    int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

class FileModelTest : public TransactionTest {
protected:
    FileRecordPtr OpenRecord() {
        FileRecordPtr file = MakeFileRecord(S(), path_);
        EXPECT_TRUE(file->Open());
        return file;
    }

    // What a plain read of the model gives: blanks past its end.
    std::string Expected(int64_t position, uint32_t count) const {
        std::string bytes(count, ' ');
        const auto size = static_cast<int64_t>(model_.size());
        if (position < size) {
            const auto n = static_cast<std::size_t>(std::min<int64_t>(count, size - position));
            bytes.replace(0, n, model_, static_cast<std::size_t>(position), n);
        }
        return bytes;
    }

    // Reads into a buffer that holds something else first.
    std::string Read(FileRecord& file, int64_t position, uint32_t count) {
        std::string bytes(count, '\x7f');
        EXPECT_TRUE(file.ReadAt(S(), position, bytes.data(), count)) << TakeErrors();
        return bytes;
    }

    void Write(FileRecord& file, int64_t position, const std::string& bytes) {
        ASSERT_TRUE(file.WriteAt(S(), position, bytes.data(), static_cast<uint32_t>(bytes.size())))
            << TakeErrors();
        if (model_.size() < position + bytes.size()) model_.resize(position + bytes.size(), ' ');
        model_.replace(static_cast<std::size_t>(position), bytes.size(), bytes);
    }

    std::string OnDisk() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string model_;
    std::string path_;
};

}  // namespace vn::engine::testing
