#include "base/RecordBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

struct Counted {
  explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
  ~Counted() { --*alive_; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int* alive_;
  int value = 0;
};

std::shared_ptr<Counted> MakeIn(RecordBlock& block, int* alive) {
  return std::allocate_shared<Counted>(RecordBlock::Allocator<Counted>(block), alive);
}

// More records than planned (the rest get memory of their own), freed in an order of their own, some
// after the maker is done: each is destroyed when its last owner lets go, and a weak reference to it
// expires then while the block still holds others. The sanitizers' run of this test finds a block freed
// too early or never.
TEST(RecordBlock, EachRecordLivesAsLongAsItsOwnersAndTheBlockAsItsRecords) {
  int alive = 0;
  std::vector<std::shared_ptr<Counted>> records;
  {
    const RecordBlock::Hold block = RecordBlock::Make(5);
    for (int i = 0; i < 8; ++i) {
      records.push_back(MakeIn(*block, &alive));
      records.back()->value = i;
    }
    EXPECT_EQ(alive, 8);
    const std::weak_ptr<Counted> watched = records[2];
    records[2].reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(alive, 7);
  }
  for (const size_t k : {7u, 0u, 4u, 1u}) records[k].reset();
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(records[3]->value, 3);
  EXPECT_EQ(records[6]->value, 6);
  records.clear();
  EXPECT_EQ(alive, 0);
}

// A block planned for none still makes records; records may be let go on another thread.
TEST(RecordBlock, RecordsOfAnEmptyPlanAndRecordsFreedElsewhere) {
  int alive = 0;
  std::shared_ptr<Counted> unplanned;
  std::vector<std::shared_ptr<Counted>> records;
  {
    const RecordBlock::Hold none = RecordBlock::Make(0);
    unplanned = MakeIn(*none, &alive);
    const RecordBlock::Hold block = RecordBlock::Make(100);
    for (int i = 0; i < 100; ++i) records.push_back(MakeIn(*block, &alive));
  }
  std::thread elsewhere([moved = std::move(records)]() mutable { moved.clear(); });
  elsewhere.join();
  EXPECT_EQ(alive, 1);
  unplanned.reset();
  EXPECT_EQ(alive, 0);
}

}  // namespace
