#pragma once
// The one door between threads: work posted from any thread runs on the main
// thread when the frame loop drains the queue (once per frame).
#include <functional>

namespace eng::MainThread {

void Post(std::function<void()> fn);
bool IsMain();
// Engine side: the calling thread becomes the main thread; Drain runs what was posted.
void BindToCurrentThread();
void Drain();
void Clear();
size_t Pending();

}  // namespace eng::MainThread
