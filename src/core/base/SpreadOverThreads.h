#pragma once

// Independent pieces of work spread over a few threads, the calling one among them.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(0) ... work(count - 1) on up to `mostThreads` threads, at least `itemsPerThread` items to each.
// The first failure stops the items not yet begun and is thrown once every thread has ended.
template <typename Work>
void SpreadOverThreads(size_t count, size_t mostThreads, size_t itemsPerThread, const Work& work) {
  const size_t threads = std::min(std::max<size_t>(mostThreads, 1), (count + itemsPerThread - 1) / itemsPerThread);
  std::atomic<size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto run = [&] {
    for (size_t item = next++; item < count; item = next++) {
      try {
        work(item);
      } catch (...) {
        const std::lock_guard<std::mutex> locker(failureMutex);
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  } catch (const std::system_error&) {
    // No more threads to be had: those that started and this one do the work.
  }
  run();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}
