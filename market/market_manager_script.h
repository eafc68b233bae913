#pragma once
// The market manager. Here only what other screens call: placing an item
// object as a preview inside an interface cell.
#include <string>

#include "engine/base/decimal.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"

namespace sheep {

class BuildingsDatabaseScript;
struct BuildingDatabaseObject;

class MarketManagerScript : public eng::Component {
 public:
  // Scene setting: the preview wrapper that is cloned for every preview. It
  // carries a draw-order group, an aspect-ratio fitter whose child is the
  // holder, and an EasyFindInParent whose part 0 is the holder.
  eng::Ref<eng::Node> objectPictureTemplate;

  // Clones the wrapper over `parent` and a copy of `item` into its holder,
  // sized to scale * size; a zero scale or offset keeps the defaults. Returns
  // the wrapper (none, with an error logged, when the scene lacks the template).
  eng::Node* InstantiateItemPreview(eng::Node& item, eng::Node& parent, eng::Vec2 scale, eng::Vec2 size,
                                    eng::Vec2 offset, int drawOrder, bool fitAspect, float fallbackScale);

  void VisitRefs(eng::RefVisitor& v) override { v(objectPictureTemplate); }

  // ---- What the farm's fetches and skin choosers call ----
  // The amount as display text followed by the currency's icon tag; cash in
  // the cash display format, the others as plain numbers; a key outside the
  // five gives kUnknownCurrencyText.
  static std::string FormatCurrencyAmountText(const std::string& currency_key, eng::Decimal amount);
  static constexpr const char* kUnknownCurrencyText = "?";
  // The daily offers come with the market pages; until then there are none
  // to check or redraw.
  void CheckIfMarketOfferItemsExpired();
  void DrawMarketDailyOffersGrid();
  // Not awaited: waits a frame at a time until the catalogue entry's picture
  // has loaded, then scales the image so the picture keeps the entry's
  // proportions. Ends early when the image or the catalogue is gone.
  void LateCorrectionForMarketItemProductNonSquareImageSprite(BuildingsDatabaseScript& catalogue,
                                                              const BuildingDatabaseObject& entry,
                                                              eng::ui::Image& image);
  // ---- end of what the farm's fetches and skin choosers call ----
};

// Builds the preview wrapper (hidden) under `parent` and sets it as the
// market's objectPictureTemplate.
eng::Node& BuildItemPreviewTemplate(eng::Node& parent, MarketManagerScript& market);

}  // namespace sheep
