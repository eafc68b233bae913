// Trash props: the props the server asks the player to clear, placed at
// random free places of the spawn area (gift boxes for premium accounts),
// re-placed every few minutes, and cleared for a reward.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/anim/particle_emitter.h"
#include "engine/base/decimal.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/bush_spawner_script.h"
#include "farm/farm_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/trash.h"
#include "ui/easy_find_in_parent.h"

namespace sheep {
namespace {

namespace wire = protocol::trash;

// Compared with the stamp CheckHowManyTrashToShow leaves on each pass, so the three minutes count
// from the latest pass that got past its user check.
constexpr double kRespawnAfterSeconds = 180;
// Five hours and one minute, 18060 seconds. A recorded server check older than this, measured on
// the server-corrected clock, makes the count be asked for again.
constexpr double kServerCheckSeconds = 5 * 3600 + 60;
constexpr float kAppearSeconds = 3;
constexpr float kFadeOutSeconds = 1;
// Counted from the end of the fade. The effects hang under the prop's anchor and are destroyed
// with it, so this wait leaves time for the opening effect and the reward label to play out.
constexpr double kDestroyAfterFadeSeconds = 6;
constexpr int kConfettiBurst = 30;
constexpr float kRewardLabelHeight = 250;
constexpr const char* kDefaultRewardText = "Thanks for tidying up!";
constexpr const char* kSurpriseRewardText = "A surprise is on its way!";

// Target scale of a picture by its index in its list; 1 past the table.
constexpr float kGiftScales[] = {30, 34, 34, 70, 25, 75};
constexpr float kTrashScales[] = {27.5f, 27.5f, 77, 77, 77, 77};

// N is deduced from the table, so the gift and trash tables may differ in length. With
// kGiftScales, index 3 gives 70 and index 6 gives 1.
template <size_t N>
float ScaleAt(const float (&table)[N], int index) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : 1.f;
}

// Indexes for EasyFindInParent::Part. The prop template must keep its parts in these positions, or
// the wrong node gets faded, tapped or used as anchor.
enum Part : size_t { kPicture = 0, kAnchor = 1, kButton = 3 };
// Indexes into emptyReservedAccess, where AttachEffect stores a clone and Reserved finds it again.
enum Slot : size_t { kConfettiSlot = 0, kOpeningSlot = 1 };

EasyFindInParent* PartsOf(const eng::Ref<eng::Node>& prop) {
  eng::Node* node = prop.get();
  return node ? node->Get<EasyFindInParent>() : nullptr;
}

// Gives null for a prop that is gone, has no part list, or never had this slot filled, so callers
// can ask for confetti on a plain trash prop too.
eng::Node* Reserved(const eng::Ref<eng::Node>& prop, size_t slot) {
  EasyFindInParent* parts = PartsOf(prop);
  return parts && slot < parts->emptyReservedAccess.size() ? parts->emptyReservedAccess[slot].get() : nullptr;
}

// Clones an effect template under the prop's anchor and keeps it in a reserved slot.
eng::Node* AttachEffect(const eng::Ref<eng::Node>& prop, const eng::Node* templ, size_t slot) {
  EasyFindInParent* parts = PartsOf(prop);
  eng::Node* anchor = parts ? parts->Part(kAnchor) : nullptr;
  if (!templ || !anchor) return nullptr;
  eng::Node& effect = eng::Instantiate(*templ, anchor);
  effect.SetActive(true);
  // Slots may be filled out of order. A trash prop has no confetti, so its opening effect grows an
  // empty list to two entries and leaves slot 0 as an empty reference.
  if (parts->emptyReservedAccess.size() <= slot) parts->emptyReservedAccess.resize(slot + 1);
  parts->emptyReservedAccess[slot] = eng::Ref<eng::Node>(&effect);
  return &effect;
}

void StopParticles(eng::Node* effect) {
  if (!effect) return;
  for (eng::ParticleEmitter* emitter : effect->GetAllInChildren<eng::ParticleEmitter>(true)) emitter->Stop();
}

// Returns nothing for absent or unreadable text, which lets the caller keep the count it already
// has instead of dropping to zero.
std::optional<int> ParseCount(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view v = *text;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  if (std::optional<int> whole = ParseWholeNumber(v)) return whole;
  // "3.0" and the like: a decimal with nothing after the point.
  std::optional<eng::Decimal> d = eng::Decimal::ParseAnyStyle(v);
  if (!d) return std::nullopt;
  const double value = d->ToDouble();
  // The round trip through int rejects fractions: 3.5 becomes 3, which differs, while 3.0 passes
  // as 3.
  if (value != static_cast<double>(static_cast<int>(value))) return std::nullopt;
  return static_cast<int>(value);
}

template <size_t N>
const char* AnyOf(const std::array<const char*, N>& names) {
  // Relies on the integer Range leaving out its upper bound, since names[N] would lie past the
  // array.
  return names[eng::GameRandom().Range(0, static_cast<int>(N))];
}

// The reward label's text: a special reward's own text, an amount of a
// currency, or the default; `paid` tells whether an amount was read.
std::string RewardText(const AppCallResult& answer, bool& paid) {
  // Cleared first so that each early return below reports an unpaid reward. Only the currency
  // branch sets it, and the caller plays the reward sound on that alone.
  paid = false;
  const std::string name = answer.Value(wire::kRewardNameKey).value_or("");
  if (name == wire::kRewardNameSurprise) return kSurpriseRewardText;
  const std::optional<std::string> amountText = answer.Value(wire::kRewardAmountKey);
  std::optional<eng::Decimal> amount = amountText ? eng::Decimal::ParseAnyStyle(*amountText) : std::nullopt;
  // Both halves are needed for a currency text: a name without a readable amount, or an amount
  // without a name, falls back to the default thanks.
  if (name.empty() || !amount) return kDefaultRewardText;
  paid = true;
  return MarketManagerScript::FormatCurrencyAmountText(name, *amount);
}

void ShowRewardLabel(const eng::Ref<eng::Node>& prop, const eng::Node* templ, const std::string& text) {
  eng::Node* anchor = PartOf(prop.get(), kAnchor);
  if (!templ || !anchor || text.empty()) return;
  eng::Node& label = eng::Instantiate(*templ, anchor);
  label.transform().SetLocalPosition({0, kRewardLabelHeight, 0});
  EasyFindInParent* parts = label.Get<EasyFindInParent>();
  // The text is looked for under the label's part 0 when there is one, otherwise under the whole
  // label.
  eng::Node* textNode = parts && parts->Part(0) ? parts->Part(0) : &label;
  if (eng::ui::Text* t = textNode->GetInChildren<eng::ui::Text>(true)) t->SetText(text);
  label.SetActive(true);
}

}  // namespace

void FarmManagerScript::VisitTrashPropsRefs(eng::RefVisitor& v) {
  v(trashPropPrototype);
  v(trashSpawnAreaRectTransform);
  v(confettiParticlesAnimationTransform);
  v(trashOpeningParticlesAnimationTransform);
  v(revenueCollectionTextAnimationTransform);
  v(createdTrashPropsList);
}

// Counts as not premium while the hub or the user data is missing, so callers need no check of
// their own.
bool FarmManagerScript::IsPremiumAccount() const {
  MainScript* hub = mainscript.get();
  return hub && hub->GetPlayerData().appUser && hub->GetPlayerData().appUser->top_vip_tier > 0;
}

bool FarmManagerScript::IsInTrashSkipArea(eng::Vec3 p) const { return IsInSkipRectangles(skipAreas, p); }

// Brings the props on the field in line with the user's trash count. It first retires props that
// are due for new places, then asks the server if its last check is too old, then spawns what is
// missing. The refresh and clear routines both end up here after their answers.
void FarmManagerScript::CheckHowManyTrashToShow() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().appUser) return;
  const AppUserObject_user& user = hub->GetPlayerData().appUser->pellowvarne_user;
  const double now = eng::Time::time();
  // A change of premium status also re-places everything, because gift boxes and trash are chosen
  // at spawn time and existing props do not switch.
  if (last_time_trash_spawn_points_moved < now - kRespawnAfterSeconds || lastSpawnWasPremium != IsPremiumAccount()) {
    for (const eng::Ref<eng::Node>& prop : createdTrashPropsList)
      if (prop) StartRoutine(FadeOutTrashPropRoutine(prop, true), "FadeOutTrashPropRoutine");
    // Emptied at once although the old props are still fading; the routines hold their own
    // references. With a count of 5 and five props retired, missing becomes 5 and a full new set
    // appears. It also makes a tap on a fading prop find no entry.
    createdTrashPropsList.clear();
  }
  const std::string& checked = user.last_time_trash_spawn_checked;
  if (checked.empty() ||
      ParseServerDateTime(checked) < hub->GetServerCorrectedNow().AddSeconds(-kServerCheckSeconds))
    RefreshTrashCountFromServerCall();
  last_time_trash_spawn_points_moved = static_cast<float>(now);
  // Can be negative: a count of 3 with 5 props gives -2, the loop does not run, and the surplus
  // props stay until they are cleared or re-placed.
  const int missing = user.current_trash_count - static_cast<int>(createdTrashPropsList.size());
  for (int i = 0; i < missing; ++i) SpawnTrashPropRoutine();
  RefreshMainMenuFarmButtonShownIcons();
}

void FarmManagerScript::SpawnTrashPropRoutine() {
  eng::Node* templ = trashPropPrototype.get();
  eng::Node* area = trashSpawnAreaRectTransform.get();
  if (!templ || !area) return;
  const bool premium = IsPremiumAccount();
  // Remembered for two readers: the next count check compares it with the account's current
  // status, and ClearTrashPropCall picks its sounds by it.
  lastSpawnWasPremium = premium;
  eng::Node* parent = templ->parent();
  const eng::Vec2 size = area->rect() ? area->rect()->size() : eng::Vec2{0, 0};
  eng::Random& random = eng::GameRandom();
  // Turned by the parent's rotation and scale, then measured from the spawn area.
  const eng::Vec3 origin = parent ? parent->transform().position() : eng::Vec3{0, 0, 0};
  const eng::Mat4 toWorld = parent ? parent->transform().LocalToWorld() : eng::Mat4{};
  auto draw = [&] {
    eng::Vec3 local{random.Range(-size.x / 2, size.x / 2), random.Range(-size.y / 2, size.y / 2), 0};
    // Subtracting the origin removes the parent's translation and keeps its rotation and scale.
    // For an unrotated parent at (100, 0, 0) with scale 2, local (10, 5, 0) maps to (120, 10, 0),
    // then to the offset (20, 10, 0), which is added to the area's position.
    eng::Vec3 world = parent ? toWorld.MultiplyPoint(local) - origin : local;
    return world + area->transform().position();
  };
  // A spawn area covered all over by skip areas gets no prop from this draw.
  std::optional<eng::Vec3> point = DrawFreePoint(draw, [this](eng::Vec3 p) { return IsInTrashSkipArea(p); });
  // Nothing joins the list here, so the prop still counts as missing and the next count check
  // tries again.
  if (!point) {
    eng::Log::Warn("farm: no free place for a trash prop");
    return;
  }
  eng::Node& prop = eng::Instantiate(*templ, parent);
  prop.transform().SetPosition(*point);
  eng::Ref<eng::Node> ref(&prop);
  // ClearTrashPropCall accepts only props found in this list, so a prop has to be entered here for
  // its tap to do anything.
  createdTrashPropsList.push_back(ref);

  const auto& sprites = premium ? gift_box_prop_sprites_list : trash_and_garbage_sprites_list;
  const int index = random.Range(0, static_cast<int>(sprites.size()));
  const float c = premium ? ScaleAt(kGiftScales, index) : ScaleAt(kTrashScales, index);
  eng::Node* picture = PartOf(ref.get(), kPicture);
  if (picture && !sprites.empty()) SetPictureSprite(*picture, sprites[index]);
  // The appear routine grows from this scale of 1 up to c, so the template's own scale must not
  // remain.
  if (picture) picture->transform().SetLocalScale({1, 1, 1});
  prop.SetActive(true);
  // Only a prop near the camera's view is animated; one placed elsewhere gets its final size
  // straight away and needs no routine.
  if (picture && IsNearScreen(eng::Camera::Main(), *point)) {
    SetPictureAlpha(*picture, 0);
    StartRoutine(TrashPropAppearRoutine(ref, eng::Ref<eng::Node>(picture), c), "TrashPropAppearRoutine");
  } else if (picture) {
    const eng::Vec3 scale = picture->transform().localScale();
    picture->transform().SetLocalScale({c, c, scale.z});
  }
  if (eng::Node* button = PartOf(ref.get(), kButton))
    if (eng::ui::Button* tap = button->Get<eng::ui::Button>()) {
      eng::Ref<FarmManagerScript> self(this);
      // The handler keeps engine references rather than a raw this, and looks the manager up at
      // tap time, so a tap after the manager is gone does nothing.
      tap->onClick.Add([self, ref] {
        if (FarmManagerScript* farm = self.get()) farm->ClearTrashPropCall(ref);
      });
    }
  if (premium) AttachEffect(ref, confettiParticlesAnimationTransform.get(), kConfettiSlot);
}

// Raises scale and opacity together over kAppearSeconds. Both are read back from the picture on
// each step, so the routine holds no progress of its own and ends once both targets are met.
eng::Task<> FarmManagerScript::TrashPropAppearRoutine(eng::Ref<eng::Node> prop, eng::Ref<eng::Node> picture,
                                                      float c) {
  for (;;) {
    eng::Node* pic = picture.get();
    eng::Node* button = PartOf(prop.get(), kButton);
    if (!pic) co_return;
    const bool growing = PictureAlpha(*pic) < 1 || pic->transform().localScale().x < c;
    // A cleared prop hides its button and stops growing.
    if (!growing || (button && !button->activeSelf())) co_return;
    eng::FixedStep step;
    co_await step;
    // The picture may have been destroyed during the wait, so it is looked up again before use.
    pic = picture.get();
    if (!pic) co_return;
    const float dt = static_cast<float>(eng::Time::fixedDeltaTime());
    const eng::Vec3 now = pic->transform().localScale();
    // The step is a share of the distance from 1 to c. With c = 30 and a fixed step of 0.02 s, it
    // adds 0.02 / 3 * 29, about 0.19, and min stops it exactly at c.
    const float x = now.x < c ? std::min(c, now.x + dt / kAppearSeconds * (c - 1)) : now.x;
    pic->transform().SetLocalScale({x, x, now.z});
    SetPictureAlpha(*pic, std::min(1.f, PictureAlpha(*pic) + dt / kAppearSeconds));
  }
}

// Retires a prop for both re-placing and clearing. The caller takes it off the list; this routine
// fades the picture and then schedules the node's destruction. stopConfetti is false for a cleared
// prop, whose confetti the opening effect still needs.
eng::Task<> FarmManagerScript::FadeOutTrashPropRoutine(eng::Ref<eng::Node> prop, bool stopConfetti) {
  // Must come before the fade: it blocks further taps, and the hidden button is the signal that
  // ends TrashPropAppearRoutine, which would otherwise keep raising the alpha this routine lowers.
  if (eng::Node* button = PartOf(prop.get(), kButton)) button->SetActive(false);
  if (stopConfetti) StopParticles(Reserved(prop, kConfettiSlot));
  for (;;) {
    eng::Node* pic = PartOf(prop.get(), kPicture);
    if (!prop.get()) co_return;
    // A prop without a picture skips the fade but still reaches the destruction below, unlike a
    // prop that is already gone.
    if (!pic || PictureAlpha(*pic) <= 0) break;
    eng::FixedStep step;
    co_await step;
    if ((pic = PartOf(prop.get(), kPicture)))
      SetPictureAlpha(*pic, PictureAlpha(*pic) - static_cast<float>(eng::Time::fixedDeltaTime()) / kFadeOutSeconds);
  }
  if (eng::Node* node = prop.get()) eng::World::Current().DestroyAfter(*node, kDestroyAfterFadeSeconds);
}

// Runs beside the fade-out for one second in all: the opening particles stop at 0.35 s, a premium
// prop's confetti bursts at 0.8 s, and the confetti stops at 1.0 s.
eng::Task<> FarmManagerScript::TrashOpeningEffectRoutine(eng::Ref<eng::Node> prop) {
  eng::Ref<eng::Node> effect(AttachEffect(prop, trashOpeningParticlesAnimationTransform.get(), kOpeningSlot));
  eng::Seconds first{0.35};
  co_await first;
  StopParticles(effect.get());
  eng::Seconds second{0.45};
  co_await second;
  // Looked up only after the waits, because the prop and its effects may have gone meanwhile.
  eng::Node* confetti = Reserved(prop, kConfettiSlot);
  if (!IsPremiumAccount() || !confetti) co_return;
  for (eng::ParticleEmitter* emitter : confetti->GetAllInChildren<eng::ParticleEmitter>(true))
    emitter->Emit(kConfettiBurst);
  eng::Seconds third{0.2};
  co_await third;
  StopParticles(Reserved(prop, kConfettiSlot));
}

eng::RoutineHandle FarmManagerScript::RefreshTrashCountFromServerCall() {
  return StartRoutine(RefreshTrashCountRoutine(), "RefreshTrashCountFromServerCall");
}

eng::Task<> FarmManagerScript::RefreshTrashCountRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kTrashCountPath, {},
                                                   {.auto_add_to_failed_requests = false,
                                                    .show_internal_and_request_errors = false,
                                                    .without_auth = false,
                                                    .wait_if_no_user_data = true,
                                                    .auto_reject_if_already_waiting_user_data = false});
  AppCallResult r = co_await call;
  hub = mainscript.get();
  if (!hub) co_return;
  // A failed call changes neither the count nor the check time and starts no spawning; only the
  // menu icons are refreshed.
  if (r.ok() && hub->GetPlayerData().appUser) {
    AppUserObject_user& user = hub->GetPlayerData().appUser->pellowvarne_user;
    if (std::optional<int> count = ParseCount(r.Value(wire::kTrashCountKey))) user.current_trash_count = *count;
    const std::string checked = r.Value(wire::kSpawnCheckedKey).value_or("");
    if (!checked.empty()) user.last_time_trash_spawn_checked = checked;
    // Has to follow both assignments, since it reads the new count to spawn props and the new
    // check time to decide whether to ask the server again.
    CheckHowManyTrashToShow();
  }
  RefreshMainMenuFarmButtonShownIcons();
}

// The tap's entry point. Removal from the list, sounds and effects happen at once, and the server
// is told afterwards. An empty handle means that no call was sent, though the prop may still have
// been cleared on screen.
eng::RoutineHandle FarmManagerScript::ClearTrashPropCall(eng::Ref<eng::Node> prop) {
  if (!prop) return {};
  auto it = std::find(createdTrashPropsList.begin(), createdTrashPropsList.end(), prop);
  // A prop already cleared (or re-placed) is not cleared, nor paid for, again.
  if (it == createdTrashPropsList.end()) return {};
  createdTrashPropsList.erase(it);
  MainScript* hub = mainscript.get();
  if (hub) {
    if (lastSpawnWasPremium) {
      PlaySound(hub, AnyOf(kGiftOpenSounds));
      PlaySound(hub, AnyOf(kGiftCheerSounds));
    } else {
      PlaySound(hub, AnyOf(kTrashClearSounds));
    }
  }
  StartRoutine(FadeOutTrashPropRoutine(prop, false), "FadeOutTrashPropRoutine");
  StartRoutine(TrashOpeningEffectRoutine(prop), "TrashOpeningEffectRoutine");
  if (!hub || !hub->GetPlayerData().appUser) return {};
  int& count = hub->GetPlayerData().appUser->pellowvarne_user.current_trash_count;
  // With no trash left on the count, the prop still fades away but no reward is requested, and the
  // count cannot fall below zero.
  if (count <= 0) return {};
  // Lowering the count together with the list keeps a check from spawning a replacement: 5 and 5
  // become 4 and 4, so nothing is missing.
  --count;  // optimistic; the next count check corrects it
  return StartRoutine(ClearTrashPropRoutine(std::move(prop)), "ClearTrashPropCall");
}

eng::Task<> FarmManagerScript::ClearTrashPropRoutine(eng::Ref<eng::Node> prop) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  // The reward's amounts fly to the counters; a refusal brings back the server's count.
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kClearTrashPath, {},
                                                   {.auto_add_to_failed_requests = false,
                                                    .show_internal_and_request_errors = true,
                                                    .without_auth = false,
                                                    .wait_if_no_user_data = true,
                                                    .auto_reject_if_already_waiting_user_data = false},
                                                   call_policy::kClaim);
  AppCallResult r = co_await call;
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    std::string reset = r.Value(wire::kSpawnResetKey).value_or("");
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(reset.begin(), reset.end(), reset.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // Stamping the check time as now keeps the count check at the end of this routine from finding
    // the server check overdue.
    if (reset == wire::kSpawnResetMarker && hub->GetPlayerData().appUser)
      hub->GetPlayerData().appUser->pellowvarne_user.last_time_trash_spawn_checked =
          hub->GetServerCorrectedNow().ToIso8601();
    bool paid = false;
    const std::string text = RewardText(r, paid);
    if (paid) PlaySound(hub, kTrashRewardSound);
    // The answer can arrive after the prop was destroyed; the label then has no anchor and is not
    // shown, while the sound above does not depend on the prop.
    ShowRewardLabel(prop, revenueCollectionTextAnimationTransform.get(), text);
  }
  CheckHowManyTrashToShow();
  RefreshMainMenuFarmButtonShownIcons();
}

}  // namespace sheep
