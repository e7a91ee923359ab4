#pragma once

// Many short strings made one after the other (the names and symbols of a long portfolio) that share blocks
// of memory a few hundred characters long instead of taking one block each: making and freeing ten
// thousand small blocks is most of the cost of loading such a portfolio.
//
// Each string is an ordinary QString: it keeps its block alive through the block's reference count, ends in
// a '\0' as Qt's own strings do, and is copied into a block of its own when it is changed while another
// string shares its block. Qt makes such a copy with room for the characters in front of the string in its
// block too, so blocks are kept small and that room is at most one block.

#include <QString>

#include <algorithm>

class StringBlocks {
 public:
  // Characters in a block, the '\0' after each string included. A longer string gets a block of its own.
  static constexpr qsizetype BlockSize = 256;

  // A string of `length` characters, which `fill(char16_t* out)` writes; empty but not null when `length`
  // is 0, like a string read from an empty field.
  template <typename Fill>
  QString Make(qsizetype length, const Fill& fill) {
    char16_t* const at = Room(length + 1);
    fill(at);
    at[length] = u'\0';
    QString::DataPointer piece = block_.data_ptr();  // a reference to the block
    piece.ptr = at;
    piece.size = length;
    return QString(std::move(piece));
  }

 private:
  // Room for `count` characters in the current block, or in a new one.
  char16_t* Room(qsizetype count) {
    if (BlockSize - used_ < count || block_.isNull()) {
      // A new block: the strings already made keep the old one alive.
      block_ = QString(std::max(count, BlockSize), Qt::Uninitialized);
      next_ = block_.data_ptr().data();
      used_ = 0;
    }
    char16_t* const at = next_ + used_;
    used_ += count;
    return at;
  }

  QString block_;
  char16_t* next_ = nullptr;  // the block's first character, taken while the block was unshared
  qsizetype used_ = 0;
};
