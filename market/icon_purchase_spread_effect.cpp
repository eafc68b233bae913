/*
 * Plays the effect for a currency change: the counter's background flashes while a number of
 * icons, growing with the amount, fly between the node's origin and random points below it.
 * Spending sends icons outward and fades them out; a credit brings them in and fades them in.
 * PlayCurrencySpreadEffect starts one flash routine and one routine per icon, which then run
 * independently. A new call replaces the flash but lets icons already in flight finish. The icons
 * are tracked in flyingIcons so that OnDisable can remove them.
 */
#include "market/icon_purchase_spread_effect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/base/random.h"
#include "engine/core/math.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"

namespace sheep {

namespace {

constexpr float kRadiusMax = 380;
// 0.45 * 380 = 171, so the outer points lie in a ring from 171 to 380 units and no icon flies a
// very short way.
constexpr float kRadiusMin = 0.45f * kRadiusMax;
constexpr float kAngleMin = -170, kAngleMax = -10;  // degrees: always below the counter
constexpr float kStartDelayMax = 0.5f;
constexpr float kFlightSeconds = 2.0f;
// 2.0 - 1.0 - 0.3 = 0.7: a spent icon fades from 0.7 s to 1.7 s and is gone 0.3 s before its
// flight ends.
constexpr float kSpendFadeStart = kFlightSeconds - 1.0f - 0.3f;
constexpr float kSpendFadeSeconds = 1.0f;
constexpr float kCreditFadeInSeconds = 0.5f;
constexpr float kHoldSeconds = 0.5f;
constexpr float kBareIconSize = 40;

constexpr eng::Color Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1}; }
constexpr eng::Color kBase = Rgb(34, 34, 34);
constexpr eng::Color kSpendHighlight = Rgb(66, 80, 70);
constexpr eng::Color kCreditHighlight = Rgb(34, 106, 101);

constexpr std::array<int, 17> kIconThresholds = {20,   100,  300,  600,   1000,  1500,   2000,   3000,   4000,
                                                 5000, 8000, 12000, 30000, 70000, 200000, 500000, 1000000};

eng::Color Blend(const eng::Color& from, const eng::Color& to, float t) {
  t = eng::Clamp01F(t);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

// A copied component carries the original's handles; never stop a routine
// that belongs to another component.
void StopOwn(eng::Component& self, eng::RoutineHandle& handle) {
  auto root = handle.root();
  if (root && root->owner == &self) self.StopRoutine(handle);
  // Cleared in both cases, so a handle copied from another component is not kept.
  handle.Reset();
}

}  // namespace

// One icon per whole unit up to 10, plus one for each threshold strictly exceeded. 7.9 gives 7, 20
// gives 10, 250 gives 10 + 2 = 12, and anything above 1000000 gives 27. The amount is capped
// before the conversion, so a huge one cannot overflow the integer.
int IconPurchaseSpreadEffect::SpreadIconCount(eng::Decimal amount) {
  const eng::Decimal cap(10);
  int count = static_cast<int>(std::clamp<int64_t>((amount < cap ? amount : cap).Truncate().ToInt64(), 0, 10));
  for (int threshold : kIconThresholds)
    if (amount > eng::Decimal(threshold)) ++count;
  return count;
}

// Fast at first, slow at the end: halfway through the time, 1 - 0.5 * 0.5 * 0.5 = 0.875 of the way
// is done.
float IconPurchaseSpreadEffect::EaseOutCubic(float t) {
  float u = 1 - t;
  return 1 - u * u * u;
}

void IconPurchaseSpreadEffect::PlayCurrencySpreadEffect(bool isSpend, eng::Decimal amount) {
  StopOwn(*this, runningFlash);
  runningFlash = StartRoutine(FlashCurrencyBackground(isSpend), "currency flash");
  // Drops refs to icons that are already destroyed, so the list does not grow with every play.
  std::erase_if(flyingIcons, [](const eng::Ref<eng::Node>& icon) { return !icon; });
  int count = SpreadIconCount(amount);
  for (int i = 0; i < count; ++i) StartRoutine(FlyCurrencyIcon(isSpend), "currency icon");
}

void IconPurchaseSpreadEffect::SetBackgroundColor(const eng::Color& color) {
  if (eng::ui::Image* image = currencyBackgroundImage.get()) image->color = color;
}

eng::Task<> IconPurchaseSpreadEffect::FlashCurrencyBackground(bool isSpend) {
  const eng::Color highlight = isSpend ? kSpendHighlight : kCreditHighlight;
  // A credit brightens for 2 s and holds for 0.5 s, which matches its icons landing about 2.0 to
  // 2.5 s after the start, given their random delay. A spend flashes up at once and fades slowly.
  const float upSeconds = isSpend ? 0.1f : 2.0f;
  const float backSeconds = isSpend ? 1.5f : 0.2f;

  float elapsed = 0;
  while (elapsed < upSeconds) {
    SetBackgroundColor(Blend(kBase, highlight, elapsed / upSeconds));
    elapsed += static_cast<float>(eng::Time::deltaTime());
    co_await eng::NextFrame{};
  }
  // The loop stops before it draws the full colour, so the end value is set exactly; the same
  // holds for kBase below.
  SetBackgroundColor(highlight);
  eng::Seconds hold{kHoldSeconds};
  co_await hold;
  elapsed = 0;
  while (elapsed < backSeconds) {
    SetBackgroundColor(Blend(highlight, kBase, elapsed / backSeconds));
    elapsed += static_cast<float>(eng::Time::deltaTime());
    co_await eng::NextFrame{};
  }
  SetBackgroundColor(kBase);
}

eng::Task<> IconPurchaseSpreadEffect::FlyCurrencyIcon(bool isSpend) {
  eng::Random& random = eng::GameRandom();
  const float angle = random.Range(kAngleMin, kAngleMax) * 3.14159265358979f / 180.f;
  const float radius = random.Range(kRadiusMin, kRadiusMax);
  // The angles give a negative sine, so y is below the origin: -90 degrees with radius 200 gives
  // about (0, -200).
  const eng::Vec3 offset{std::cos(angle) * radius, std::sin(angle) * radius, 0};
  const eng::Vec3 start = isSpend ? eng::Vec3{} : offset;
  const eng::Vec3 end = isSpend ? offset : eng::Vec3{};

  eng::Node* icon = nullptr;
  if (const eng::Node* prototype = IconPrototypeTransform.get()) {
    icon = &eng::Instantiate(*prototype, &node());
  } else {
    icon = &eng::NewUiObject("CurrencyIcon", &node());
    if (eng::RectTransform* rect = icon->rect()) rect->SetSizeDelta({kBareIconSize, kBareIconSize});
  }
  icon->transform().SetLocalPosition(start);
  icon->SetActive(true);
  if (!icon->Get<eng::ui::OpacityGroup>()) icon->Add<eng::ui::OpacityGroup>();
  // A credit icon fades in once it starts to move; shown at once it would
  // blink out when its flight begins.
  icon->Get<eng::ui::OpacityGroup>()->SetAlpha(isSpend ? 1.f : 0.f);
  eng::Ref<eng::Node> iconRef(icon);
  // Listed before the delay, so OnDisable also finds icons that have not started to move.
  flyingIcons.push_back(iconRef);

  eng::Seconds delay{random.Range(0.f, kStartDelayMax)};
  co_await delay;

  float t = 0;
  while (true) {
    // Looked up anew on each step, because the icon can be destroyed during a wait, for instance
    // by OnDisable.
    eng::Node* current = iconRef.get();
    if (!current) co_return;  // removed by someone else
    eng::ui::OpacityGroup* group = current->Get<eng::ui::OpacityGroup>();
    if (t >= kFlightSeconds) {
      if (group) group->SetAlpha(isSpend ? 0.f : 1.f);
      eng::Destroy(*current);
      co_return;
    }
    float eased = eng::Clamp01F(EaseOutCubic(t / kFlightSeconds));
    current->transform().SetLocalPosition(start + (end - start) * eased);
    if (group) {
      if (isSpend && t >= kSpendFadeStart) group->SetAlpha(1 - (t - kSpendFadeStart) / kSpendFadeSeconds);
      if (!isSpend && t <= kCreditFadeInSeconds) group->SetAlpha(t / kCreditFadeInSeconds);
    }
    // The flight advances in fixed steps, whereas the flash counts frame time.
    t += static_cast<float>(eng::Time::fixedDeltaTime());
    co_await eng::FixedStep{};
  }
}

void IconPurchaseSpreadEffect::OnDisable() {
  for (auto& icon : flyingIcons)
    if (eng::Node* n = icon.get()) eng::Destroy(*n);
  flyingIcons.clear();
  // A flash cut short would leave the background tinted, so it is put back to the base colour.
  if (runningFlash.Running()) SetBackgroundColor(kBase);
}

void IconPurchaseSpreadEffect::VisitRefs(eng::RefVisitor& v) {
  v(IconPrototypeTransform);
  v(currencyBackgroundImage);
  v(flyingIcons);
}

}  // namespace sheep
