#include "market/market_manager_script.h"

#include <functional>

#include "core/currency_functions_script.h"
#include "farm/buildings_database_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "ui/easy_find_in_parent.h"
#include "ui/transform_ratio_fitter.h"

namespace sheep {
namespace {

bool IsZero(eng::Vec2 v) { return v.SqrMagnitude() < 1e-10f; }

}  // namespace

eng::Node* MarketManagerScript::InstantiateItemPreview(eng::Node& item, eng::Node& parent, eng::Vec2 scale,
                                                       eng::Vec2 size, eng::Vec2 offset, int drawOrder,
                                                       bool fitAspect, float fallbackScale) {
  eng::Node* templ = objectPictureTemplate.get();
  if (!templ) {
    eng::Log::Error("market: no item preview template in the scene; " + item.name + " not shown");
    return nullptr;
  }
  eng::Node& wrapper = eng::Instantiate(*templ, &parent);
  wrapper.SetActive(true);
  auto* find = wrapper.Get<EasyFindInParent>();
  eng::Node* holder = find ? find->Part(0) : nullptr;
  if (holder)
    if (auto* img = holder->Get<eng::ui::Image>()) img->SetEnabled(false);
  if (auto* group = wrapper.Get<eng::ui::DrawOrderGroup>()) group->order = drawOrder;

  if (eng::RectTransform* r = wrapper.rect()) {
    r->SetAnchors({0, 0}, {1, 1});
    eng::Vec3 p = r->localPosition();
    r->SetLocalPosition({0, 0, p.z});
    eng::Vec2 parentSize = parent.rect() ? parent.rect()->size() : eng::Vec2{};
    r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, parentSize.y);
    r->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, parentSize.x);
  }
  if (holder) {
    if (eng::RectTransform* r = holder->rect()) {
      r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, scale.y * size.y);
      r->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, scale.x * size.x);
    }
    eng::Vec3 p = holder->transform().localPosition();
    holder->transform().SetLocalPosition({0, 0, p.z});
  } else {
    eng::Log::Error("market: the item preview template has no holder; " + item.name + " not shown");
    return &wrapper;
  }

  if (auto* fitter = wrapper.Get<TransformAspectRatioFitter>()) {
    if (fitAspect) {
      fitter->FitChildToAspect();
    } else {
      fitter->SetEnabled(false);
      if (eng::Node* child = fitter->childTransform.get()) child->transform().SetLocalScale({fallbackScale, fallbackScale, 1});
    }
  }

  eng::Node& copy = eng::Instantiate(item, holder);
  if (find) {
    if (find->emptyReservedAccess.empty()) find->emptyReservedAccess.resize(1);
    find->emptyReservedAccess[0] = &copy;
  }
  eng::Vec3 s = copy.transform().localScale();
  copy.transform().SetLocalScale(IsZero(scale) ? eng::Vec3{1, 1, 1} : eng::Vec3{scale.x, scale.y, s.z});
  eng::Vec3 p = copy.transform().localPosition();
  copy.transform().SetLocalPosition(IsZero(offset) ? eng::Vec3{0, 0, p.z} : eng::Vec3{offset.x, offset.y, p.z});
  // The wrapper's group sorts the copy.
  if (auto* group = copy.Get<eng::ui::DrawOrderGroup>()) group->SetEnabled(false);
  copy.SetActive(true);
  return &wrapper;
}

eng::Node& BuildItemPreviewTemplate(eng::Node& parent, MarketManagerScript& market) {
  eng::Node& wrapper = eng::NewUiObject("ItemPreview", &parent, false);
  wrapper.rect()->Stretch();
  wrapper.Add<eng::ui::DrawOrderGroup>();
  eng::Node& holder = eng::NewUiObject("Holder", &wrapper);
  holder.Add<eng::ui::Image>();
  auto& fitter = wrapper.Add<TransformAspectRatioFitter>();
  fitter.childTransform = &holder;
  fitter.fitType = FitType::Contain;
  wrapper.Add<EasyFindInParent>().easyAccess.emplace_back(&holder);
  market.objectPictureTemplate = &wrapper;
  return wrapper;
}

// ---- What the farm's fetches call ----

std::string MarketManagerScript::FormatCurrencyAmountText(const std::string& currency_key, eng::Decimal amount) {
  if (CurrencyFunctionsScript::CurrencyKeyToIndex(currency_key) < 0) return kUnknownCurrencyText;
  // Whole-number format: nearest whole number, ties to even, no group separators.
  std::string number = currency_key == CurrencyFunctionsScript::kCash
                           ? CurrencyFunctionsScript::FormatCurrencyAmount(amount, 2)
                           : amount.Round(0).ToString();
  return number + CurrencySuffix(currency_key);
}

std::string MarketManagerScript::CurrencySuffix(const std::string& currency_key) {
  if (CurrencyFunctionsScript::CurrencyKeyToIndex(currency_key) < 0) return {};
  return " <sprite name=\"" + currency_key + "\">";
}

void MarketManagerScript::CheckIfMarketOfferItemsExpired() {}

void MarketManagerScript::DrawMarketDailyOffersGrid() {}

namespace {

// The entry is held by its catalogue and index, so a catalogue gone meanwhile is noticed.
eng::Task<> LateSpriteCorrection(eng::Ref<BuildingsDatabaseScript> catalogue, size_t index,
                                 eng::Ref<eng::ui::Image> image) {
  auto entry = [&]() -> const BuildingDatabaseObject* {
    BuildingsDatabaseScript* c = catalogue.get();
    return c && index < c->buildingsDatabase.size() ? &c->buildingsDatabase[index] : nullptr;
  };
  while (entry() && image && !entry()->skin_sprite) {
    eng::NextFrame frame;
    co_await frame;
  }
  const BuildingDatabaseObject* e = entry();
  eng::ui::Image* target = image.get();
  if (!e || !target || !e->skin_sprite || e->scale.y == 0 || e->skin_sprite->height == 0) co_return;
  const float h = e->scale.x / e->scale.y;
  const float r = static_cast<float>(e->skin_sprite->width) / static_cast<float>(e->skin_sprite->height);
  target->node().transform().SetLocalScale(r * h > 1 ? eng::Vec3{1, 1 / h, 0} : eng::Vec3{h, 1, 0});
}

}  // namespace

void MarketManagerScript::LateCorrectionForMarketItemProductNonSquareImageSprite(BuildingsDatabaseScript& catalogue,
                                                                                  const BuildingDatabaseObject& entry,
                                                                                  eng::ui::Image& image) {
  const auto& entries = catalogue.buildingsDatabase;
  const std::less<const BuildingDatabaseObject*> before;
  if (entries.empty() || before(&entry, entries.data()) || !before(&entry, entries.data() + entries.size())) {
    eng::Log::Error("market: the late picture correction got an entry of another catalogue");
    return;
  }
  StartRoutine(LateSpriteCorrection(&catalogue, static_cast<size_t>(&entry - entries.data()), &image),
               "LateCorrectionForMarketItemProductNonSquareImageSprite");
}

// ---- end of what the farm's fetches call ----

}  // namespace sheep
