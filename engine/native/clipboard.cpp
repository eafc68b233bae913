#include "engine/native/clipboard.h"

#include "engine/native/natives.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {

struct FallbackClipboard {
  ScriptedClipboard clipboard;
};

}  // namespace

std::optional<std::string> ScriptedClipboard::GetText() {
  if (failing) return std::nullopt;
  return text;
}

bool ScriptedClipboard::SetText(const std::string& t) {
  if (failing) return false;
  text = t;
  return true;
}

Clipboard& SystemClipboard() {
  if (auto c = Natives::Get<Clipboard>()) return *c;
  return RunState<FallbackClipboard>().clipboard;
}

}  // namespace eng
