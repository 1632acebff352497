// Outside files of the transfers (text and dBASE files): read front to back
// through a buffer, or written through one, with the DOS file kept open for
// the whole transfer and closed on every path.
//
// These files are not table files: they bypass the file layer and its
// pending-write log, so a caller's transaction never holds them.
#pragma once

#include <win/dos.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::engine {

// Reads a file sequentially. Peek shows the bytes from the current position
// without consuming them; Skip consumes them.
class OutsideInput {
public:
    OutsideInput() = default;
    ~OutsideInput() { Close(); }
    OutsideInput(const OutsideInput&) = delete;
    OutsideInput& operator=(const OutsideInput&) = delete;

    // Opens for reading and takes the size; false when it cannot be opened.
    bool Open(std::string_view dosPath);
    void Close();
    bool IsOpen() const { return file_ > 0; }

    // The size taken at open; -1 when it could not be read.
    int64_t Size() const { return size_; }
    // The position of the next byte Peek shows.
    int64_t Position() const { return position_; }

    // Up to `count` bytes from the current position: fewer only at the end
    // of the file. False on a read error (the view is then empty).
    bool Peek(std::size_t count, std::string_view& bytes);
    // Consumes up to `count` bytes (never past what the file holds).
    // False on a read error.
    bool Skip(uint64_t count);
    // Moves to an absolute position (a later Peek reads from there).
    bool SeekTo(int64_t position);

private:
    bool Fill(std::size_t count);

    DOSFILE file_ = 0;
    int64_t size_ = -1;
    int64_t position_ = 0;  // of buffer_[start_]
    std::vector<char> buffer_;
    std::size_t start_ = 0;  // first unconsumed byte in buffer_
    std::size_t end_ = 0;    // one past the last buffered byte
    bool atEnd_ = false;     // the file has nothing after buffer_[end_ - 1]
};

// Writes a file front to back through a buffer.
class OutsideOutput {
public:
    OutsideOutput() = default;
    ~OutsideOutput() { Close(); }
    OutsideOutput(const OutsideOutput&) = delete;
    OutsideOutput& operator=(const OutsideOutput&) = delete;

    // Creates the file (an existing one is replaced); false when it cannot.
    bool Create(std::string_view dosPath);
    // Queues the bytes; false when a write of the buffer failed or came up
    // short.
    bool Write(std::string_view bytes);
    // Writes what is queued; false on a failed or short write.
    bool Flush();
    // Flushes and closes; false when the flush or the close failed.
    bool Finish();
    // Closes without flushing (after a failure).
    void Close();

private:
    DOSFILE file_ = 0;
    std::string pending_;
};

}  // namespace vn::engine
