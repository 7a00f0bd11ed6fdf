// Work handed to the worker threads runs there, every piece of it.
#include "lib/worker_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace nesu {
namespace {

// Sixteen pieces each record their index and thread id under one mutex; the test waits for all of
// them, then compares the ids with its own.
TEST(WorkerThreads, EveryPieceOfWorkRunsOnAnotherThread) {
    std::mutex mutex;
    std::condition_variable all_done;
    std::vector<int> done;
    std::vector<std::thread::id> threads;
    constexpr int kPieces = 16;
    for (int i = 0; i < kPieces; ++i) {
        // i is copied, since the loop may have moved on when the piece runs.
        ASSERT_TRUE(RunOnWorkerThread([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            done.push_back(i);
            threads.push_back(std::this_thread::get_id());
            // Notifying under the mutex keeps the test from returning and destroying all_done
            // during the call.
            all_done.notify_all();
        }));
    }
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also covers pieces that finished before the wait began.
    ASSERT_TRUE(all_done.wait_for(lock, std::chrono::seconds(30), [&] { return done.size() == kPieces; }));
    for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace nesu
