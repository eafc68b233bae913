#pragma once
// The threads that serve the local server's connections, one connection a
// thread. A thread is made when a connection finds none free, up to a cap, and
// kept until shutdown. A slow or silent client holds its thread until the
// time-outs end it, so the cap is far above what a few such clients hold and
// the others are still served meanwhile.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sheep::server {

class WorkerPool final : public httplib::TaskQueue {
 public:
  explicit WorkerPool(size_t maxThreads);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> job) override;
  // Runs the jobs already queued, then joins every thread.
  void shutdown() override;

 private:
  void Work();

  const size_t maxThreads_;
  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace sheep::server
