#pragma once
// Plugs the interface layer into the frame loop: the input phase applies the
// queued input and dispatches pointer events; the layout phase sizes the
// canvases to the screen and runs the deferred layout pass.
//
// Installation is automatic: the first interface component woken on an engine
// (or the first InputScript) installs it. Install() may also be called
// directly; doing it twice on one engine is harmless.
namespace eng {
class Engine;
}

namespace eng::ui {

void Install(Engine& engine);
// Installs on the running engine unless done already; nothing without one.
void EnsureInstalled();

}  // namespace eng::ui
