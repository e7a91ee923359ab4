#pragma once

// Memory for many records of one kind that are made together and freed one by one, such as the stocks of
// a portfolio being loaded: one block for all of them instead of one each. Records are made with
// std::allocate_shared and a RecordBlock::Allocator; each is destroyed when its last owner lets go, as any
// record made with std::make_shared is (weak references to it expire then), and the block is freed when
// the last record in it is and its maker is done with it.

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

class RecordBlock {
 public:
  // The maker's hold on a block planned for `records` records.
  using Hold = std::unique_ptr<RecordBlock, void (*)(RecordBlock*)>;
  static Hold Make(size_t records) {
    return Hold(new RecordBlock(records),
                [](RecordBlock* block) { block->Release(1 + block->records_ - block->used_); });
  }

  template <typename T>
  class Allocator {
   public:
    using value_type = T;
    explicit Allocator(RecordBlock& block) : block_(&block) {}
    template <typename U>
    Allocator(const Allocator<U>& other) : block_(other.block_) {}  // NOLINT: allocators convert implicitly

    T* allocate(size_t n) { return static_cast<T*>(block_->Take(n * sizeof(T), alignof(T))); }
    void deallocate(T* record, size_t n) { block_->Give(record, n * sizeof(T), alignof(T)); }

    template <typename U>
    bool operator==(const Allocator<U>& other) const {
      return block_ == other.block_;
    }

   private:
    template <typename U>
    friend class Allocator;
    RecordBlock* block_;
  };

  RecordBlock(const RecordBlock&) = delete;
  RecordBlock& operator=(const RecordBlock&) = delete;

 private:
  explicit RecordBlock(size_t records) : users_(1 + records), records_(records) {}
  ~RecordBlock() { ::operator delete(memory_, std::align_val_t(Alignment)); }

  static constexpr size_t Alignment = alignof(std::max_align_t);

  // Room in the block while it has some for a record of this size, made when the first record asks; memory
  // of its own for a record beyond those planned or of another size. Every record counts as a user, as its
  // return comes through this block either way: those in the block were counted when it was planned (one
  // change of the count for all of them, not one each), the others are counted as they are made.
  void* Take(size_t bytes, size_t alignment) {
    if (memory_ == nullptr && records_ > 0 && alignment <= Alignment) {
      recordBytes_ = (bytes + Alignment - 1) / Alignment * Alignment;
      const size_t blockBytes = recordBytes_ * records_;
      memory_ = static_cast<std::byte*>(::operator new(blockBytes, std::align_val_t(Alignment)));
    }
    if (memory_ != nullptr && used_ < records_ && bytes <= recordBytes_ && alignment <= Alignment)
      return memory_ + recordBytes_ * used_++;
    users_.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(bytes, std::align_val_t(alignment));
  }

  void Give(void* record, size_t bytes, size_t alignment) {
    const auto* at = static_cast<std::byte*>(record);
    if (memory_ == nullptr || at < memory_ || at >= memory_ + recordBytes_ * records_)
      ::operator delete(record, bytes, std::align_val_t(alignment));
    Release();
  }

  // Records may be freed on any thread; the last to let go frees the block. The maker lets go of its own
  // hold and of the planned records it did not make.
  void Release(size_t users = 1) {
    if (users_.fetch_sub(users, std::memory_order_acq_rel) == users) delete this;
  }

  std::atomic<size_t> users_;  // the maker, every record it made, and while it makes them those it may make
  const size_t records_;
  std::byte* memory_ = nullptr;
  size_t recordBytes_ = 0;
  size_t used_ = 0;  // records made in the block, touched only by the maker's thread
};
