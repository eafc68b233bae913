#include "engine/async/main_thread.h"

#include "engine/core/log.h"

#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng::MainThread {
namespace {
// Process-wide: other threads post here without reaching for an engine, which
// may be replaced meanwhile. Each engine empties the queue when it starts and ends.
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
std::thread::id g_main = std::this_thread::get_id();
}  // namespace

void Post(std::function<void()> fn) {
  std::lock_guard lk(g_mutex);
  g_queue.push_back(std::move(fn));
}

bool IsMain() { return std::this_thread::get_id() == g_main; }

void BindToCurrentThread() { g_main = std::this_thread::get_id(); }

void Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lk(g_mutex);
    batch.swap(g_queue);
  }
  for (auto& fn : batch) {
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("main-thread work failed: ") + e.what());
    }
  }
}

void Clear() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lk(g_mutex);
    dropped.swap(g_queue);
  }
}

size_t Pending() {
  std::lock_guard lk(g_mutex);
  return g_queue.size();
}

}  // namespace eng::MainThread
