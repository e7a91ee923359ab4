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

  StringBlocks() = default;
  ~StringBlocks() { Retire(); }
  // The references a block was charged with are counted here, once.
  StringBlocks(const StringBlocks&) = delete;
  StringBlocks& operator=(const StringBlocks&) = delete;

  // A string of `length` characters, which `fill(char16_t* out)` writes; empty but not null when `length`
  // is 0, like a string read from an empty field.
  template <typename Fill>
  QString Make(qsizetype length, const Fill& fill) {
    char16_t* const at = Room(length + 1);
    fill(at);
    at[length] = u'\0';
    ++made_;
    return QString(QString::DataPointer(header_, at, length));  // takes one of the references charged
  }

 private:
  // Room for `count` characters in the current block, or in a new one.
  char16_t* Room(qsizetype count) {
    if (header_ == nullptr || BlockSize - used_ < count) {
      Retire();
      // The strings already made keep the old block alive.
      block_ = QString(std::max(count, BlockSize), Qt::Uninitialized);
      header_ = block_.data_ptr().d_ptr();
      chars_ = block_.data_ptr().data();
      // The block is charged at once with a reference for every string it can hold (each takes a character
      // at least, and a longer block holds one), so that making a string changes no shared count: an
      // atomic change of a count for each of many short strings costs as much as reading them.
      header_->ref_.fetchAndAddRelaxed(int(BlockSize));
      used_ = 0;
      made_ = 0;
    }
    char16_t* const at = chars_ + used_;
    used_ += count;
    return at;
  }

  // Gives back the references charged that no string took; the block stays alive while `block_` holds it.
  void Retire() {
    if (header_ != nullptr) header_->ref_.fetchAndSubOrdered(int(BlockSize - made_));
    header_ = nullptr;
  }

  QString block_;
  QTypedArrayData<char16_t>* header_ = nullptr;  // the block's header, while strings are made in it
  char16_t* chars_ = nullptr;                    // the block's first character
  qsizetype used_ = 0;
  qsizetype made_ = 0;
};
