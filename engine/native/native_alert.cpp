#include "engine/native/native_alert.h"

#include <utility>

#include "engine/async/main_thread.h"
#include "engine/native/natives.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {

struct FallbackAlert {
  std::shared_ptr<ScriptedNativeAlert> alert = std::make_shared<ScriptedNativeAlert>();
};

}  // namespace

void ScriptedNativeAlert::Show(NativeAlertRequest request, std::function<void(bool confirmed)> answered) {
  // A second alert replaces the first, whose answer never comes.
  open_ = std::move(request);
  answered_ = std::move(answered);
}

bool ScriptedNativeAlert::Answer(bool confirm) {
  if (!open_) return false;
  open_.reset();
  if (auto answered = std::exchange(answered_, nullptr))
    MainThread::Post([answered = std::move(answered), confirm] { answered(confirm); });
  return true;
}

std::shared_ptr<NativeAlert> SystemNativeAlert() {
  if (auto a = Natives::Get<NativeAlert>()) return a;
  return RunState<FallbackAlert>().alert;
}

}  // namespace eng
