#include "engine/native/share_sheet.h"

#include "engine/native/natives.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {

struct FallbackShareSheet {
  ScriptedShareSheet sheet;
};

}  // namespace

void ScriptedShareSheet::Share(ShareContent content, std::function<void(ShareResultCode)> onComplete) {
  if (resultCode != ShareResultCode::Unavailable) shared.push_back(std::move(content));
  if (onComplete) onComplete(resultCode);
}

ShareSheet& SystemShareSheet() {
  if (auto s = Natives::Get<ShareSheet>()) return *s;
  return RunState<FallbackShareSheet>().sheet;
}

}  // namespace eng
