/*
 * Reads the model's size, converts it between scales when asked, and writes the chosen axes and
 * optionally the position to each item. Start, the delayed rechecks and rect size changes all run
 * this same copy, which does nothing while hold is set or the model has no rect.
 */
#include "ui/make_items_dimension_same_as_another.h"

#include "engine/async/task.h"

namespace sheep {

void MakeItemsDimensionSameAsAnother::Start() {
  MakeDimensionsSame();
  if (!recheckOnStartAgain) return;
  // Later layout passes can still move the model; look again for a while.
  for (int s = 1; s <= 5; ++s) StartRoutine(CopyAfter(s), "recheck dimensions");
}

eng::Task<> MakeItemsDimensionSameAsAnother::CopyAfter(double seconds) {
  eng::Seconds wait{seconds};
  co_await wait;
  MakeDimensionsSame();
}

void MakeItemsDimensionSameAsAnother::MakeDimensionsSame() {
  if (hold) return;
  eng::Node* model = targetObject.get();
  if (!model || !model->rect()) return;
  eng::Vec2 size = model->rect()->size();
  if (useLossyScale) {
    eng::Vec3 ls = model->transform().lossyScale();
    // A zero scale can't be divided out, so no item is changed.
    if (ls.x == 0 || ls.y == 0) return;
    size = {size.x / ls.x, size.y / ls.y};
  }
  const eng::Vec3 p = model->transform().position();
  for (auto& ref : items) {
    eng::Node* item = ref.get();
    if (!item || !item->rect()) continue;
    eng::Vec2 s = size;
    if (useLossyScale) {
      eng::Vec3 ls = item->transform().lossyScale();
      // A model 200 wide at scale 2 gives 100, and an item at scale 0.5 then gets 50.
      s = {s.x * ls.x, s.y * ls.y};
    }
    eng::RectTransform* r = item->rect();
    if (makeDimensionsSameOption != MakeDimensionsSameOption::OnlyHeight)
      r->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, s.x);
    if (makeDimensionsSameOption != MakeDimensionsSameOption::OnlyWidth)
      r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, s.y);
    if (makePositionSame) item->transform().SetPosition(p);
  }
}

}  // namespace sheep
