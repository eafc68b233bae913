// The road batches: the drum roller while road awards are unused, the build
// view's dots on every batch that may be built now, and the build itself,
// shown at once and rolled back when the server refuses it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/gfx/color.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "protocol/farm.h"
#include "protocol/farm_roads.h"

namespace sheep {
namespace {

namespace wire = protocol::road_batches;

constexpr eng::Color kNormalDotColour = eng::Color::FromBytes(221, 221, 221, 255);
constexpr eng::Color kSelectedDotColour = eng::Color::FromBytes(255, 182, 30, 255);
constexpr int kDrumRollerKind = 7, kDrumRollerSlot = 1;
constexpr int kFarmHouseKind = 1;

// A refused build is answered by the server; an unanswered one is kept for a later retry.
constexpr ModularApiCallOptions kBuildOptions{.auto_add_to_failed_requests = true,
                                              .show_internal_and_request_errors = true,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = false};
// A refusal with a code rolls the build back and brings back the server's records.
constexpr CallPolicy kBuildPolicy{.repair = CallRepair::OnErrorCode};

std::vector<bool>* Blob(MainScript* hub) {
  if (!hub || !hub->GetPlayerData().appUser) return nullptr;
  return &hub->GetPlayerData().appUser->user_cert_stars_info.opened_road_batches_blob;
}

void SetBlobEntry(MainScript* hub, int index, bool built) {
  std::vector<bool>* blob = Blob(hub);
  if (!blob || index < 0 || index >= wire::kRoadBatchCount) return;
  // A shorter blob from the server grows to one entry per batch.
  if (blob->size() < static_cast<size_t>(wire::kRoadBatchCount)) blob->resize(wire::kRoadBatchCount, false);
  (*blob)[static_cast<size_t>(index)] = built;
}

void SetActive(const eng::Ref<eng::Node>& node, bool active) {
  if (node) node->SetActive(active);
}

eng::Node* Part(const FarmCertStarsScript::RoadBatchObject& batch, size_t index) {
  return batch.easyFind ? batch.easyFind->Part(index) : nullptr;
}

FormFields BuildForm(int batch_index) { return {{wire::kFieldRoadBatchIndex, std::to_string(batch_index)}}; }

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---- the batch rules ----

std::vector<int> FarmCertStarsScript::BuildableRoadBatches(const RoadBatchRules& rules) {
  std::vector<int> reachable{wire::kFarmRoad};
  for (size_t i = 0; i < rules.built.size(); ++i)
    if (rules.built[i]) reachable.push_back(static_cast<int>(i));
  std::vector<int> closed;
  if (rules.farmHouseRecord)
    for (size_t row = 0; row < wire::kClosedBelowRoadStat.size(); ++row)
      if (rules.roadStat < static_cast<double>(row + 1))
        closed.insert(closed.end(), wire::kClosedBelowRoadStat[row].begin(), wire::kClosedBelowRoadStat[row].end());
  if (!rules.hotelEarned) closed.insert(closed.end(), wire::kClosedWithoutHotel.begin(), wire::kClosedWithoutHotel.end());
  if (!rules.gemMineEarned)
    closed.insert(closed.end(), wire::kClosedWithoutGemMine.begin(), wire::kClosedWithoutGemMine.end());
  std::vector<int> buildable;
  for (int k = 0; k < wire::kRoadBatchCount; ++k) {
    if (Contains(reachable, k) || Contains(closed, k)) continue;
    const auto& joins = wire::kRoadBatchConnections[static_cast<size_t>(k)];
    if (std::any_of(joins.begin(), joins.end(), [&](int j) { return Contains(reachable, j); }))
      buildable.push_back(k);
  }
  return buildable;
}

std::vector<eng::Vec3> FarmCertStarsScript::RoadDotPositions(eng::Vec3 start, eng::Vec3 end, float spacing) {
  const eng::Vec3 delta{end.x - start.x, end.y - start.y, end.z - start.z};
  const float d = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
  const int n = spacing > 0 ? static_cast<int>(std::floor(d / spacing)) : 0;
  if (n < 1) return {};
  const eng::Vec3 dir = d > 0.00001f ? eng::Vec3{delta.x / d, delta.y / d, delta.z / d} : eng::Vec3{0, 0, 0};
  const float margin = (d - static_cast<float>(n - 1) * spacing) * 0.5f;
  std::vector<eng::Vec3> dots;
  for (int i = 0; i < n; ++i) {
    const float along = margin + spacing * static_cast<float>(i);
    dots.push_back({start.x + dir.x * along, start.y + dir.y * along, start.z + dir.z * along});
  }
  return dots;
}

std::optional<std::pair<eng::Node*, eng::Node*>> FarmCertStarsScript::FindFarthestChildPair(const eng::Node& road) {
  std::optional<std::pair<eng::Node*, eng::Node*>> best;
  float bestDistance = -1;
  const std::vector<eng::Node*> pieces = road.Children();
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      const eng::Vec3 a = pieces[i]->transform().position(), b = pieces[j]->transform().position();
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (distance > bestDistance) {
        bestDistance = distance;
        best = std::make_pair(pieces[i], pieces[j]);
      }
    }
  return best;
}

FarmCertStarsScript::RoadBatchRules FarmCertStarsScript::CurrentRoadBatchRules() {
  RoadBatchRules rules;
  MainScript* hub = mainscript.get();
  if (const std::vector<bool>* blob = Blob(hub)) rules.built = *blob;
  if (hub && hub->GetPlayerData().saved_user_buildings_info) {
    const auto& records = hub->GetPlayerData().saved_user_buildings_info->user_buildings_info;
    const auto house = std::find_if(records.begin(), records.end(),
                                    [](const auto& b) { return b.building_type == kFarmHouseKind; });
    FarmManagerScript* farm = hub->farmManagerScript.get();
    if (house != records.end() && farm) {
      rules.farmHouseRecord = true;
      rules.roadStat = farm->GetBuildingStatValue(kFarmHouseKind, house->level, wire::kStatFarmHouseRoadStat).first;
    }
  }
  rules.hotelEarned = CountEarnedCertAwards(protocol::farm::kAwardHotel, 0, false) > 0;
  rules.gemMineEarned = CountEarnedCertAwards(protocol::farm::kAwardGemMine, 0, false) > 0;
  return rules;
}

// ---- the scene side ----

void FarmCertStarsScript::BuildRoadBatchTable() {
  roadBatchesDictionary.clear();
  for (int k = 0; k < wire::kRoadBatchCount; ++k) {
    RoadBatchObject batch;
    const auto& joins = wire::kRoadBatchConnections[static_cast<size_t>(k)];
    batch.connectedRoadBatchIndexes.assign(joins.begin(), joins.end());
    if (static_cast<size_t>(k) < roadBatchTransformsList.size()) {
      batch.roadTransform = roadBatchTransformsList[static_cast<size_t>(k)];
      if (batch.roadTransform) batch.easyFind = batch.roadTransform->Get<EasyFindInParent>();
    }
    roadBatchesDictionary.emplace(k, std::move(batch));
  }
}

void FarmCertStarsScript::ShowOpenedRoadBatches() {
  const std::vector<bool>* blob = Blob(mainscript.get());
  if (!blob) return;
  const size_t count = std::min(blob->size(), static_cast<size_t>(wire::kRoadBatchCount));
  for (size_t i = 0; i < count; ++i) {
    auto it = roadBatchesDictionary.find(static_cast<int>(i));
    if (eng::Node* road = it != roadBatchesDictionary.end() ? Part(it->second, 0) : nullptr)
      road->SetActive((*blob)[i]);
  }
}

void FarmCertStarsScript::RefreshRoadBatchState(bool open_view_if_available) {
  MainScript* hub = mainscript.get();
  const std::vector<bool>* blob = Blob(hub);
  const int built = blob ? static_cast<int>(std::count(blob->begin(), blob->end(), true)) : 0;
  const int allowed = CountEarnedCertAwards(protocol::farm::kAwardRoadBatch, 0, true);
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  const bool available = built < allowed;
  SetActive(drumRollerMachineTransform, available);
  // No machine in the scene, no icon over it.
  if (farm && drumRollerMachineTransform) {
    eng::Ref<FarmCertStarsScript> self = this;
    std::function<void()> action;
    if (available)
      action = [self] {
        if (self) self->OpenRoadBuildViewFromMachine();
      };
    farm->ShowBuildingTopIcons(available, kDrumRollerKind, FarmManagerScript::kRoadBuildIcon, std::move(action),
                               kDrumRollerSlot);
  }
  if (available && open_view_if_available) OpenRoadBuildView();
  ShowOpenedRoadBatches();
}

void FarmCertStarsScript::OpenRoadBuildView() {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  const bool panelShown = buildSelectedRoadPanelBox && buildSelectedRoadPanelBox->activeSelf();
  if (!panelShown && farm && farm->worldSlideablePanelScript) {
    eng::Node* point = farm->wideViewAutoCameraPoint.get();
    farm->worldSlideablePanelScript->FocusViewOnTarget(point, point, 0.5f, true, false, true, true, 0, 0);
  }
  CloseRoadBuildView();
  DrawBuildableRoadBatches();
  SetActive(buildSelectedRoadPanelBox, true);
  SetActive(selectARoadToBuildText, true);
  SetActive(buildSelectedRoadButtonTransform, false);
}

void FarmCertStarsScript::CloseRoadBuildView() {
  for (auto& [index, batch] : roadBatchesDictionary)
    if (eng::Node* holder = Part(batch, 1))
      for (eng::Node* dot : holder->Children()) {
        // Hidden now so a redraw in the same phase does not count it.
        dot->SetActive(false);
        eng::Destroy(*dot);
      }
  SetActive(buildSelectedRoadPanelBox, false);
}

void FarmCertStarsScript::OpenRoadBuildViewFromMachine() {
  OpenRoadBuildView();
  PlaySound(mainscript.get(), kRoadViewOpenSound);
}

void FarmCertStarsScript::DrawBuildableRoadBatches() {
  eng::Node* templ = whiteRoadDotPrototype.get();
  if (templ) {
    for (int k : BuildableRoadBatches(CurrentRoadBatchRules())) {
      auto it = roadBatchesDictionary.find(k);
      if (it == roadBatchesDictionary.end()) continue;
      eng::Node* road = Part(it->second, 0);
      eng::Node* holder = Part(it->second, 1);
      const auto pair = road ? FindFarthestChildPair(*road) : std::nullopt;
      if (!holder || !pair) continue;
      eng::Ref<FarmCertStarsScript> self = this;
      const std::function<void()> select = [self, k] {
        if (self) self->SelectRoadBatch(k);
      };
      for (const eng::Vec3& at : RoadDotPositions(pair->first->transform().localPosition(),
                                                  pair->second->transform().localPosition(), kRoadDotSpacing)) {
        eng::Node& dot = eng::Instantiate(*templ, holder);
        dot.transform().SetLocalPosition(at);
        dot.SetActive(true);
        auto* parts = dot.Get<EasyFindInParent>();
        eng::Node* buttonNode = parts && parts->Part(0) ? parts->Part(0) : &dot;
        if (auto* button = buttonNode->Get<eng::ui::Button>()) {
          button->onClick.Clear();
          button->onClick.Add(select);
        }
      }
    }
  }
  ResetRoadDotColours();
}

void FarmCertStarsScript::ColourRoadDots(int batch_index, eng::Color colour) {
  auto it = roadBatchesDictionary.find(batch_index);
  eng::Node* holder = it != roadBatchesDictionary.end() ? Part(it->second, 1) : nullptr;
  if (!holder) return;
  for (eng::Node* dot : holder->Children()) {
    if (dot->destroyPending()) continue;
    auto* parts = dot->Get<EasyFindInParent>();
    eng::Node* painted = dot->Get<eng::ui::Graphic>() || !parts || !parts->Part(0) ? dot : parts->Part(0);
    if (auto* graphic = painted->Get<eng::ui::Graphic>()) graphic->color = colour;
  }
}

void FarmCertStarsScript::ResetRoadDotColours() {
  for (const auto& [index, batch] : roadBatchesDictionary) ColourRoadDots(index, kNormalDotColour);
}

void FarmCertStarsScript::SelectRoadBatch(int batch_index) {
  ResetRoadDotColours();
  eng::Log::Info("FarmCertStarsScript: road batch " + std::to_string(batch_index) + " selected");
  selectedRoadBatchIndex = batch_index;
  ColourRoadDots(batch_index, kSelectedDotColour);
  SetActive(buildSelectedRoadButtonTransform, true);
  SetActive(selectARoadToBuildText, false);
  PlaySound(mainscript.get(), kRoadBatchSelectSound);
}

eng::RoutineHandle FarmCertStarsScript::BuildRoadBatchCall() {
  return StartRoutine(BuildRoadBatchRoutine(selectedRoadBatchIndex), "BuildRoadBatchCall");
}

// The batch is the one selected when the build started: a later selection
// must not move this build's rollback.
eng::Task<> FarmCertStarsScript::BuildRoadBatchRoutine(int batch_index) {
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  PlaySound(hub, FarmManagerScript::kConstructionEndSound);
  SetBlobEntry(hub, batch_index, true);
  CloseRoadBuildView();
  RefreshRoadBatchState(true);
  UserBaseFunctionsScript* account = hub->userBaseScript.get();
  if (!account) co_return;
  FormFields form = BuildForm(batch_index);
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kBuildRoadBatchPath,
                                              std::move(form), kBuildOptions, kBuildPolicy);
  hub = mainscript.get();
  if (!hub || !r.errorCode()) co_return;
  SetBlobEntry(hub, batch_index, false);
  if (FarmManagerScript* farm = hub->farmManagerScript.get()) {
    farm->FetchUserBuildingsInfoFromServer();
    farm->CheckIfNewVersionForGeneralBuildingLevelInfo();
  }
  CloseRoadBuildView();
  RefreshRoadBatchState(true);
}

void FarmCertStarsScript::VisitRoadBatchRefs(eng::RefVisitor& v) {
  v(roadBatchTransformsList);
  v(whiteRoadDotPrototype);
  v(drumRollerMachineTransform);
  v(buildSelectedRoadPanelBox);
  v(buildSelectedRoadButtonTransform);
  v(selectARoadToBuildText);
  for (auto& [index, batch] : roadBatchesDictionary) {
    v(batch.roadTransform);
    v(batch.easyFind);
  }
}

}  // namespace sheep
