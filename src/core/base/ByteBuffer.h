#pragma once

// Bytes put together from many short pieces in a row, as a download's new history lines are. Each piece is
// one copy into room made ahead. QByteArray::append checks for sharing, makes room and writes a closing zero
// on every call; for pieces of a line's length that cost several times the copy (a 16 MiB answer spent
// about 70 ms in a million such calls where the copies alone took 4 ms).

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <utility>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  // The room is the buffer's own: a copy would share it and write into it.
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&& other) noexcept { *this = std::move(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    room_ = std::move(other.room_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  // Room for `bytes` in all without growing.
  void Reserve(qsizetype bytes) {
    if (bytes > room_.size()) room_.resize(bytes);
  }

  void Append(QByteArrayView piece) {
    if (piece.isEmpty()) return;
    if (piece.size() > room_.size() - size_) room_.resize(std::max(2 * room_.size(), size_ + piece.size()));
    std::memcpy(room_.data() + size_, piece.data(), size_t(piece.size()));
    size_ += piece.size();
  }

  qsizetype Size() const { return size_; }
  QByteArrayView View() const { return QByteArrayView(room_.constData(), size_); }

  // The bytes written, leaving the buffer empty; no copy.
  QByteArray Take() {
    room_.resize(std::exchange(size_, 0));
    return std::exchange(room_, QByteArray());
  }

 private:
  QByteArray room_;  // never shared, so writing into it copies nothing
  qsizetype size_ = 0;
};
