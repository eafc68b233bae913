/*
 * Gives the market manager its link to the hub and a flat picture for each of five currencies,
 * driven by a table that pairs a sprite field with a key, a shape and a colour.
 */
#include "app/feature_scenes.h"

#include <string>

#include "app/scene_parts.h"
#include "core/main_script.h"
#include "market/market_manager_script.h"

namespace sheep::app {

void BuildMarketDialogs(eng::SceneBuilder&, MainScript& hub) {
  MarketManagerScript* market = hub.marketManagerScript.get();
  // A scene without a market manager is left as it is, without an error.
  if (!market) return;
  market->mainscript = &hub;
  // The currency pictures: flat shapes in each currency's colour.
  struct Picture {
    // A pointer to member, so one loop can fill different fields: the first row sets gem_sprite to
    // a sprite named "currency_gem".
    std::shared_ptr<const eng::ui::Sprite> MarketManagerScript::*field;
    const char* key;
    FlatShape shape;
    eng::Color color;
  };
  const Picture pictures[] = {
      {&MarketManagerScript::gem_sprite, "gem", FlatShape::Diamond, {0.30f, 0.75f, 0.95f, 1}},
      {&MarketManagerScript::cash_sprite, "cash", FlatShape::Disc, {0.95f, 0.80f, 0.25f, 1}},
      {&MarketManagerScript::simple_screw_sprite, "simple_screw", FlatShape::Ring, {0.65f, 0.65f, 0.70f, 1}},
      {&MarketManagerScript::light_bulb_sprite, "light_bulb", FlatShape::Disc, {1.00f, 0.95f, 0.55f, 1}},
      {&MarketManagerScript::wooden_plank_sprite, "wooden_plank", FlatShape::Square, {0.60f, 0.40f, 0.20f, 1}},
  };
  for (const Picture& p : pictures)
    market->*p.field = FlatSprite(std::string("currency_") + p.key, p.shape, p.color);
}

}  // namespace sheep::app
