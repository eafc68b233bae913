// The ending screen's header with its celebration, the fade, the review, the
// league points count-up and the new-best fireworks. The statistics rows are
// in ending_screen_rows.cpp, sharing in ending_screen_share.cpp.
#include <cmath>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "engine/base/random.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {
namespace {

// What each header mode draws.
struct HeaderLook {
  const char* key;
  const char* english;
  const char* sound;  // null: no celebration
  bool background;
  eng::Color color;
  float bottomGap;
  float edgeOffset;  // the top edge goes up and the bottom edge down by this much
};

HeaderLook HeaderLookFor(const std::string& mode) {
  constexpr eng::Color kDark{41 / 255.f, 41 / 255.f, 41 / 255.f, 1};
  using G = GamePlayManagerScript;
  if (mode == G::kEndingHeaderModeNewBest)
    return {G::kEndingScreenNewBestHeaderKey, G::kEndingScreenNewBestHeaderText, G::kNewBestHeaderSound, true, kDark, 30,
            15};
  if (mode == G::kEndingHeaderModeNewTodayBest)
    return {G::kEndingScreenNewTodayBestHeaderKey, G::kEndingScreenNewTodayBestHeaderText, G::kNewTodayBestHeaderSound,
            true, kDark, 30, 15};
  return {G::kEndingScreenPlainHeaderKey, G::kEndingScreenPlainHeaderText, nullptr, false,
          {229 / 255.f, 229 / 255.f, 229 / 255.f, 1}, 0, 0};
}

}  // namespace

void GamePlayManagerScript::SetEndingScreenScoreHeader() { SetEndingScreenScoreHeader(std::string()); }

void GamePlayManagerScript::SetEndingScreenScoreHeader(const std::string& mode) {
  const HeaderLook look = HeaderLookFor(mode);
  if (eng::Node* background = gameEndingScreen_YourScoreHeaderTextBackground.get()) background->SetActive(look.background);
  if (LocalizedTextParagraph* header = gameEndingScreen_YourScoreHeaderText.get()) {
    header->LocalizationKeys = {look.key};
    header->OriginalEnglishTexts = {look.english};
    header->bottomGapForParent = look.bottomGap;
    if (auto* text = header->node().Get<eng::ui::Text>()) text->color = look.color;
    // The header stretches over its holder; the offsets widen it evenly up and down.
    if (eng::RectTransform* r = header->node().rect()) {
      r->SetSizeDelta({0, 2 * look.edgeOffset});
      r->SetAnchoredPosition({0, -look.edgeOffset + 2 * look.edgeOffset * r->pivot().y});
    }
    header->RefreshLocalization();
  }
  if (!look.sound) {
    // A plain header means nothing to celebrate: the bursts stop with it.
    StopRoutine(fireworksRoutine_);
    return;
  }
  // Two celebrations close together (today's best, then the best) play one header sound.
  const float now = GameNow();
  if (lastScoreHeaderSoundTime != 0 && now - lastScoreHeaderSoundTime <= 3) return;
  AudioCommonSoundEffectsScript* sounds = soundEffects();
  if (!sounds) return;
  sounds->PlaySoundEffect(look.sound);
  lastScoreHeaderSoundTime = now;
  StopFireworksSounds();
  fireworksSoundEffectWasPlaying = true;
  fireworksSoundEffectHandle = sounds->PlaySoundEffectWithId(kFireworksLoopSound, true);
  crowdApplauseSoundEffectHandle = sounds->PlaySoundEffectWithId(kCrowdApplauseLoopSound, true);
}

// One step per fixed step: in over 1 s, out over 0.5 s, hidden once out.
eng::Task<> GamePlayManagerScript::EndingScreenFadeRoutine(bool fadeIn) {
  eng::Ref<eng::Node> root = endingScreen;
  eng::ui::OpacityGroup* group = root ? root->Get<eng::ui::OpacityGroup>() : nullptr;
  if (!group) {
    if (!fadeIn && root) root->SetActive(false);
    co_return;
  }
  eng::Ref<eng::ui::OpacityGroup> fade = group;
  float alpha = fadeIn ? 0.f : 1.f;
  fade->SetAlpha(alpha);
  while (fadeIn ? alpha < 1 : alpha > 0) {
    eng::FixedStep step;
    co_await step;
    if (!fade) co_return;
    const float stepTime = static_cast<float>(eng::Time::fixedDeltaTime());
    alpha += fadeIn ? stepTime / 1.f : -stepTime / 0.5f;
    fade->SetAlpha(alpha);
  }
  if (!fadeIn)
    if (eng::Node* n = root.get()) n->SetActive(false);
}

void GamePlayManagerScript::ShowPerformanceReview(bool good) {
  const TextPair* list = good ? goodPerformanceReviewTexts.data() : otherPerformanceReviewTexts.data();
  const int size = static_cast<int>(good ? goodPerformanceReviewTexts.size() : otherPerformanceReviewTexts.size());
  const TextPair& pick = list[eng::GameRandom().Range(0, size)];
  if (LocalizedTextParagraph* review = endingScreenPerformanceReviewText.get()) {
    review->LocalizationKeys = {pick.key};
    review->OriginalEnglishTexts = {pick.english};
    review->RefreshLocalization();
  }
}

// The total and the ring, which fills a third of a turn per hundred points.
void GamePlayManagerScript::ShowLeaguePoints(int points) {
  if (eng::ui::Text* total = gameEndingScreen_TotalLeaguePointsText.get())
    total->SetText(std::to_string(points) + kLeaguePointsSuffix);
  if (eng::ui::Image* ring = gameEndingScreen_leaguePointFillImage.get()) {
    const int wrapped = ((points % 100) + 100) % 100;
    ring->SetFillAmount(static_cast<float>(wrapped) / 100.f * 0.315f);
  }
}

// A rise counts up one point per 0.1 s; a fall shows the new total at once.
eng::Task<> GamePlayManagerScript::LeaguePointsCountUpRoutine(int from, int to) {
  for (int n = from; n < to;) {
    ShowLeaguePoints(++n);
    if (n == to) co_return;
    eng::Seconds tick{0.1};
    co_await tick;
  }
  ShowLeaguePoints(to);
}

void GamePlayManagerScript::StartNewBestScoreFireworks() {
  StopRoutine(fireworksRoutine_);
  fireworksRoutine_ = StartRoutine(NewBestScoreFireworksRoutine(), "NewBestScoreFireworksRoutine");
}

// Bursts at random places around the screen, quicker in the first 4 s, each
// gone 4 s after it appears, until a game starts.
eng::Task<> GamePlayManagerScript::NewBestScoreFireworksRoutine() {
  eng::Ref<eng::Node> templ = ScoreWinParticleHolderPrototype;
  if (!templ || !templ->parent()) co_return;
  const float start = GameNow();
  eng::Vec2 area{};
  if (eng::RectTransform* r = templ->parent()->rect()) area = r->size();
  while (!inGame) {
    eng::Node* t = templ.get();
    if (!t || !t->parent()) co_return;
    eng::Node& burst = eng::Instantiate(*t, t->parent());
    const float halfW = area.x / 2 + 50, halfH = area.y / 2 + 150;
    const float x = eng::GameRandom().Range(-halfW, halfW);
    const float y = eng::GameRandom().Range(-halfH, halfH) - 300;
    burst.transform().SetLocalPosition({x, y, t->transform().localPosition().z});
    burst.SetActive(true);
    eng::World::Current().DestroyAfter(burst, 4);
    const bool early = GameNow() - start < 4;
    eng::Seconds pause{early ? eng::GameRandom().Range(0.07f, 0.4f) : eng::GameRandom().Range(0.11f, 0.48f)};
    co_await pause;
  }
}

}  // namespace sheep
