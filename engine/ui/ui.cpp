#include "engine/ui/ui.h"

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"

namespace eng::ui {
namespace {

// Kept by the engine, so a new engine (even at the same address) installs again.
struct Installation {
  bool installed = false;
};

}  // namespace

void Install(Engine& engine) {
  Installation& s = engine.State<Installation>();
  if (s.installed) return;
  s.installed = true;
  engine.AddHook(Phase::Input, [] { Input::ProcessFrame([](const InputEvent& e) { EventSystem::Handle(e); }); });
  engine.AddHook(Phase::Layout, [] {
    for (Canvas* c : Canvas::Sorted()) c->ApplyScreen();
    Layout::RunPass();
  });
}

void EnsureInstalled() {
  if (Engine* e = Engine::Current()) Install(*e);
}

}  // namespace eng::ui
