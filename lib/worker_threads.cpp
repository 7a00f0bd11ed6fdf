#include "lib/worker_threads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace nesu {
namespace {

// The pictures of one GRP code are at most seven; a few threads decode
// them side by side without crowding a small machine.
constexpr unsigned kMaxThreads = 4;

class Workers {
public:
    bool Run(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (threads_ == 0 && !Start()) return false;
        queue_.push_back(std::move(work));
        ready_.notify_one();
        return true;
    }

private:
    // With the lock held. The threads are never joined: they wait for work
    // until the process ends.
    bool Start() {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned wanted = std::min(kMaxThreads, cores - 1);
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                std::thread([this] { Serve(); }).detach();
                ++threads_;
            } catch (const std::system_error&) {
                break;
            }
        }
        return threads_ > 0;
    }

    void Serve() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    unsigned threads_ = 0;
};

// Never destroyed: its threads outlive every static object.
Workers& TheWorkers() {
    static Workers* workers = new Workers;
    return *workers;
}

}  // namespace

bool RunOnWorkerThread(std::function<void()> work) { return TheWorkers().Run(std::move(work)); }

}  // namespace nesu
