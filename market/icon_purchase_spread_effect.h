#pragma once
// The burst on a gem or cash counter when its balance changes with
// animation: small icons fly into the counter (credit) or out of it
// (spending) while the counter's background flashes.
#include <vector>

#include "engine/async/task.h"
#include "engine/base/decimal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"

namespace sheep {

class IconPurchaseSpreadEffect : public eng::Component {
 public:
  // Set in the scene, both optional: the inactive template of one icon (a
  // bare small node is used without one) and the background that flashes.
  eng::Ref<eng::Node> IconPrototypeTransform;
  eng::Ref<eng::ui::Image> currencyBackgroundImage;

  // Restarts the flash and launches SpreadIconCount(amount) flying icons.
  void PlayCurrencySpreadEffect(bool isSpend, eng::Decimal amount);

  // Whole part of the amount up to 10, plus one per threshold it exceeds.
  static int SpreadIconCount(eng::Decimal amount);
  static float EaseOutCubic(float t);

  eng::Task<> FlashCurrencyBackground(bool isSpend);
  eng::Task<> FlyCurrencyIcon(bool isSpend);

  // Routines stop with the object, so icons in flight and a flash half-way
  // would otherwise stay frozen on screen.
  void OnDisable() override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  void SetBackgroundColor(const eng::Color& color);

  eng::RoutineHandle runningFlash;
  std::vector<eng::Ref<eng::Node>> flyingIcons;
};

}  // namespace sheep
