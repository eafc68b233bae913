/*
 * Runs queued jobs on threads started on demand, with the queue, idle count and stop flag shared
 * under one mutex.
 */
#include "server/worker_pool.h"

#include <utility>

namespace sheep::server {

WorkerPool::WorkerPool(size_t maxThreads) : maxThreads_(maxThreads < 1 ? 1 : maxThreads) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(m_);
    jobs_.push_back(std::move(job));
    // Comparing counts covers a burst: two jobs queued before the one idle thread wakes give 2 > 1
    // and start a second thread.
    if (jobs_.size() > idle_ && threads_.size() < maxThreads_) threads_.emplace_back([this] { Work(); });
  }
  wake_.notify_one();
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(m_);
    stopping_ = true;
    // Emptying the member lets the destructor repeat an explicit shutdown with nothing left to
    // join.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_);
      ++idle_;
      wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace sheep::server
