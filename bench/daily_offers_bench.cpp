// The market's daily offers in the app's own scene, the panel open: drawing
// the whole grid anew (every box cloned, its picture set or its sheep model
// placed as a walking menu sheep) until the draw has ended, frames included.
// Prints the figure at the end; the target is a draw under 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "main_scene_fixture.h"
#include "market/market_manager_script.h"
#include "protocol/market_offers.h"
#include "run_times_reporter.h"
#include "ui/easy_find_in_parent.h"

namespace {

// Only changes the word met or missed in the printed line, not the exit code.
constexpr double kTargetMs = 2.0;
namespace wire = protocol::market_offers;

// The skin number goes into skin_id and again into the one field that its kind uses; the fields of
// the other kinds get 0. The currency and prices are the same for each offer, so only kind, skin
// and discount vary the boxes.
sheep::UserMarketOfferItemsResult_UserMarketOfferItem Offer(int kind, int secondary, int skin, const char* discount) {
  sheep::UserMarketOfferItemsResult_UserMarketOfferItem o;
  o.item_primary_type = kind;
  o.item_secondary_type = secondary;
  o.skin_id = skin;
  o.building_type = kind == wire::kKindBuildingSkin ? secondary : 0;
  o.building_skin_id = kind == wire::kKindBuildingSkin ? skin : 0;
  o.sheep_skin_id = kind == wire::kKindSheepSkin ? skin : 0;
  o.decoration_skin_id = kind == wire::kKindDecorationSkin ? skin : 0;
  o.header_text = "Offer " + std::to_string(skin);
  o.price_currency_name = "gem";
  o.price_currency_count = "100";
  o.discount_percentage = discount;
  o.discounted_price_currency_count = "80";
  return o;
}

struct Fixture : MainSceneBenchFixture {
  Fixture() : MainSceneBenchFixture("sheep-daily-offers-bench", 1) {
    market = hub->marketManagerScript.get();
    sheep::PlayerData& data = hub->GetPlayerData();
    data.user_building_skins_inventory_result = sheep::UserBuildingSkinsInventoryResult{};
    data.appUser = sheep::AppUserObject{};
    sheep::UserMarketOfferItemsResult offers;
    // Dated by the server-corrected clock, not the device's. The user record below gets the same
    // date and the same count of 1, so the two agree when the panel opens.
    offers.last_date_market_offer_items_updated = hub->GetServerCorrectedNow().Date().ToIso8601();
    offers.times_market_offers_updated_today = 1;
    offers.user_market_offer_items = {Offer(0, 1, 5, "20"),       Offer(1, 0, 3, wire::kNoDiscountText),
                                      Offer(3, 0, 9, "35"),       Offer(1, 0, 8, wire::kNoDiscountText),
                                      Offer(0, 10, 4, wire::kNoDiscountText), Offer(3, 1, 6, "20")};
    data.appUser->pellowvarne_user.last_date_market_offer_items_updated = offers.last_date_market_offer_items_updated;
    data.appUser->pellowvarne_user.times_market_offers_updated_today = 1;
    data.user_market_offer_items_result = offers;
    market->OpenMarketPanel(true);
    // A first draw outside the timing, so that the measured draws don't include the loading.
    Draw();
    engine->RunFor(2);  // pictures and models load once
  }
  // Every box anew, as after the grid was rebuilt.
  void Clear() {
    // The prototype sits in the same grid as its copies and must be spared, or the next draw would
    // have nothing to clone.
    eng::Node* templ = market->dailyOfferProductBoxPrototype.get();
    for (eng::Node* child : templ->parent()->Children())
      if (child != templ) eng::Destroy(*child);
    // The manager's own table has to forget the boxes too; otherwise it would still list boxes
    // that are being destroyed.
    market->dailyOfferBoxes.clear();
    // This frame lets the destroys be carried out here, in the untimed part, and not in the first
    // frame of the next draw.
    engine->Step();
  }
  void Draw() {
    market->DrawMarketDailyOffersGrid();
    // The draw can spread over several frames, so the engine is stepped until the manager clears
    // its flag. At least one frame runs, and is timed, even when the draw ends at once.
    do engine->Step();
    while (market->isDrawingDailyOffers);
  }
  // Boxes whose picture holds a model preview.
  size_t Models() const {
    size_t n = 0;
    // Counts a box once however many children its picture has; a box without that part is passed
    // over.
    for (const auto& [key, box] : market->dailyOfferBoxes)
      if (eng::Node* picture = sheep::PartOf(box.get(), sheep::MarketManagerScript::kOfferPartImage))
        n += picture->childCount() > 0 ? 1 : 0;
    return n;
  }
  sheep::MarketManagerScript* market = nullptr;
};

Fixture* g_fixture = nullptr;

void BM_DrawDailyOffersGrid(benchmark::State& state) {
  Fixture& f = *g_fixture;
  for (auto _ : state) {
    // Emptying the grid is untimed, but it has to happen in each pass, so that the timed draw
    // builds its boxes anew.
    state.PauseTiming();
    f.Clear();
    state.ResumeTiming();
    f.Draw();
  }
  // Read after the loop, so both counts describe the grid left by the last draw.
  state.counters["boxes"] = static_cast<double>(f.market->dailyOfferBoxes.size());
  state.counters["models"] = static_cast<double>(f.Models());
}

BENCHMARK(BM_DrawDailyOffersGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchmarks(&argc, argv)) return 1;
  Fixture fixture;
  g_fixture = &fixture;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_fixture = nullptr;
  // Indexing gives 0 for a benchmark that a filter left out, and the line is then skipped. The
  // fixture is still alive here, so its box count can be read.
  if (double draw = reporter.times["BM_DrawDailyOffersGrid"]; draw > 0)
    std::printf("daily offers grid draw (%zu offers with their previews): %.3f ms; target %.1f ms: %s\n",
                fixture.market->dailyOfferBoxes.size(), draw, kTargetMs, draw < kTargetMs ? "met" : "missed");
  benchmark::Shutdown();
  return 0;
}
