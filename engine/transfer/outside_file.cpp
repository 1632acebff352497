/*
 * Buffers sequential access to one DOS file, in chunks of 64 KB. On input, Peek fills the buffer
 * and shows bytes, Skip consumes them, and SeekTo moves within the buffer when it can. On output,
 * Write gathers bytes, Flush passes them on, and Finish reports whether the last of them and the
 * close succeeded.
 */
#include "engine/transfer/outside_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vn::engine {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

// ---- OutsideInput -------------------------------------------------------------

bool OutsideInput::Open(std::string_view dosPath) {
    Close();
    const std::string path(dosPath);
    DOSFILE file = 0;
    if (DosOpen(path.c_str(), DOS_OPEN_READ, &file) != DOSERR_NONE || file <= 0) return false;
    file_ = file;
    int64_t size = 0;
    // An unreadable size does not fail the open; it is only recorded as -1.
    size_ = DosFileSize(file_, &size) == DOSERR_NONE ? size : -1;
    position_ = 0;
    start_ = end_ = 0;
    atEnd_ = false;
    return true;
}

void OutsideInput::Close() {
    if (file_ > 0) DosClose(file_);
    file_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
    start_ = end_ = 0;
}

// Makes at least `count` bytes available from start_, unless the file ends
// first.
bool OutsideInput::Fill(std::size_t count) {
    // Loops because a read may return less than asked; only a read of 0 bytes marks the end.
    while (end_ - start_ < count && !atEnd_) {
        if (start_ > 0) {
            // Moving the unconsumed bytes to the front invalidates views from earlier Peeks. With
            // start_ 65000, end_ 65536 and a count of 1000, 536 bytes move and 65000 become free.
            // Since end_ is then below count, room is never 0 and an empty read really means the
            // end.
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        const std::size_t wanted = std::max(count, kChunk);
        if (buffer_.size() < wanted) buffer_.resize(wanted);
        const std::size_t room = buffer_.size() - end_;
        uint32_t done = 0;
        if (DosRead(file_, buffer_.data() + end_, static_cast<uint32_t>(room), &done) !=
            DOSERR_NONE)
            return false;
        if (done == 0) atEnd_ = true;
        end_ += done;
    }
    return true;
}

bool OutsideInput::Peek(std::size_t count, std::string_view& bytes) {
    bytes = {};
    if (file_ <= 0 || !Fill(count)) return false;
    bytes = std::string_view(buffer_.data() + start_, std::min(count, end_ - start_));
    return true;
}

bool OutsideInput::Skip(uint64_t count) {
    while (count > 0) {
        if (start_ == end_) {
            if (atEnd_) return true;
            if (!Fill(1)) return false;
            // Running into the end is still success, with position_ advanced only by the bytes
            // consumed.
            if (start_ == end_) return true;
        }
        const std::size_t step =
            static_cast<std::size_t>(std::min<uint64_t>(count, end_ - start_));
        start_ += step;
        position_ += static_cast<int64_t>(step);
        count -= step;
    }
    return true;
}

bool OutsideInput::SeekTo(int64_t position) {
    if (file_ <= 0 || position < 0) return false;
    // With position_ 1000 and 500 bytes buffered, targets 1000 to 1500 need no DOS seek; 999 and
    // 1501 do.
    if (position >= position_ && position - position_ <= static_cast<int64_t>(end_ - start_)) {
        start_ += static_cast<std::size_t>(position - position_);
        position_ = position;
        return true;
    }
    int64_t reached = 0;
    if (DosSeek(file_, position, DOS_SEEK_SET, &reached) != DOSERR_NONE || reached != position)
        return false;
    position_ = position;
    start_ = end_ = 0;
    // Cleared because a seek back from the end makes bytes readable again.
    atEnd_ = false;
    return true;
}

// ---- OutsideOutput ------------------------------------------------------------

bool OutsideOutput::Create(std::string_view dosPath) {
    Close();
    const std::string path(dosPath);
    DOSFILE file = 0;
    if (DosCreate(path.c_str(), &file) != DOSERR_NONE || file <= 0) return false;
    file_ = file;
    pending_.reserve(kChunk);
    return true;
}

bool OutsideOutput::Write(std::string_view bytes) {
    pending_.append(bytes);
    // True may only mean queued, so a full disk can first show in a later Write or in Finish.
    return pending_.size() < kChunk || Flush();
}

bool OutsideOutput::Flush() {
    if (file_ <= 0) return false;
    if (pending_.empty()) return true;
    uint32_t done = 0;
    const int16_t error =
        DosWrite(file_, pending_.data(), static_cast<uint32_t>(pending_.size()), &done);
    const bool whole = error == DOSERR_NONE && done == pending_.size();
    // Dropped even after a failed write: nothing is retried, and a later Flush with nothing queued
    // returns true. Callers must therefore heed the first false.
    pending_.clear();
    return whole;
}

bool OutsideOutput::Finish() {
    const bool flushed = Flush();
    // The close is attempted even when the flush failed, and zeroing file_ keeps the destructor
    // from closing again.
    const bool closed = file_ > 0 && DosClose(file_) == DOSERR_NONE;
    file_ = 0;
    return flushed && closed;
}

void OutsideOutput::Close() {
    if (file_ > 0) DosClose(file_);
    file_ = 0;
    pending_.clear();
}

}  // namespace vn::engine
