#pragma once
// Events with two kinds of listeners: wired in the scene (persistent: copied
// with their object on clone and re-pointed to the copy) and added at run
// time (never copied).
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace eng {

template <class... A>
class Signal;

// Walks the handles of a component so a clone can re-point them.
class RefVisitor {
 public:
  virtual ~RefVisitor() = default;
  virtual void Visit(RefBase& ref) = 0;
  void operator()(RefBase& ref) { Visit(ref); }
  template <class T>
  void operator()(std::vector<Ref<T>>& refs) {
    for (auto& r : refs) Visit(r);
  }
  template <class... A>
  void operator()(Signal<A...>& signal) {
    signal.VisitRefs(*this);
  }
};

using ListenerId = uint64_t;

template <class... A>
class Signal {
 public:
  Signal() = default;
  Signal(const Signal& o) : persistent_(o.persistent_) {}
  Signal& operator=(const Signal& o) {
    persistent_ = o.persistent_;
    runtime_.clear();
    return *this;
  }

  // Scene wiring: `fn` gets the target back; it must reach other objects only
  // through the target, so that a clone stays inside the copy.
  template <class T, class F>
  void AddPersistent(T& target, F fn) {
    persistent_.push_back({RefBase(&target), [fn](Object& o, A... a) { fn(static_cast<T&>(o), a...); }});
  }
  ListenerId Add(std::function<void(A...)> fn) {
    runtime_.push_back({++nextId_, std::move(fn)});
    return nextId_;
  }
  void Remove(ListenerId id) {
    std::erase_if(runtime_, [id](const auto& l) { return l.id == id; });
  }
  void RemoveAll() { runtime_.clear(); }  // runtime listeners only, as scene wiring stays
  void Clear() {
    runtime_.clear();
    persistent_.clear();
  }
  size_t Count() const { return persistent_.size() + runtime_.size(); }
  size_t RuntimeCount() const { return runtime_.size(); }

  // Scene-wired listeners first, then run-time ones, each in the order added.
  void Invoke(A... args) const {
    auto persistent = persistent_;
    auto runtime = runtime_;
    for (auto& p : persistent) {
      if (Object* o = p.target.object()) Guard([&] { p.call(*o, args...); });
    }
    for (auto& r : runtime) Guard([&] { r.fn(args...); });
  }
  void operator()(A... args) const { Invoke(args...); }

  void VisitRefs(RefVisitor& v) {
    for (auto& p : persistent_) v.Visit(p.target);
  }

 private:
  template <class F>
  static void Guard(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      Log::Error(std::string("event listener failed: ") + e.what());
    }
  }
  struct Persistent {
    RefBase target;
    std::function<void(Object&, A...)> call;
  };
  struct Runtime {
    ListenerId id;
    std::function<void(A...)> fn;
  };
  std::vector<Persistent> persistent_;
  std::vector<Runtime> runtime_;
  ListenerId nextId_ = 0;
};

}  // namespace eng
