#include "engine/ui/ui.h"

#include <memory>

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"

namespace eng::ui {
namespace {

// Lives inside the installed hooks: it expires when the engine that holds
// them is gone, which is how a new engine is told apart from the old one
// (even at the same address).
std::weak_ptr<int>& Installed() {
  static std::weak_ptr<int> token;
  return token;
}

}  // namespace

void Install(Engine& engine) {
  if (!Installed().expired()) return;
  // A new engine: what the last one left behind must not leak into it.
  Input::Reset();
  EventSystem::Reset();
  Layout::Reset();
  SoftKeyboard::Reset();
  auto token = std::make_shared<int>(0);
  Installed() = token;
  engine.AddHook(Phase::Input, [token] { Input::ProcessFrame([](const InputEvent& e) { EventSystem::Handle(e); }); });
  engine.AddHook(Phase::Layout, [token] {
    for (Canvas* c : Canvas::Sorted()) c->ApplyScreen();
    Layout::RunPass();
  });
}

void EnsureInstalled() {
  if (!Installed().expired()) return;
  if (Engine* e = Engine::Current()) Install(*e);
}

}  // namespace eng::ui
