// Today's answers beside those of all players, the player's country and the
// player's friends: fetched with a throttle, the last good result kept, and
// drawn on the front panel and in the comparison area.
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/runtime/engine.h"
#include "engine/text/culture.h"
#include "protocol/daily_questions.h"
#include "ui/easy_find_in_parent.h"
#include "ui/fit_height_if_smaller.h"
#include "ui/localization_manager.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

namespace wire = protocol::daily_questions;
using namespace daily_questions;

// Measured on engine time: with a fetch at 100.0 s, a call at 106.9 s is dropped (100 > 99.9), and
// one at 107.0 s goes through (100 > 100 is false).
constexpr float kFetchThrottleSeconds = 7;
// Has to match the placeholder inside the two country headers letter for letter, because it is the
// name under which the country is handed to the paragraph.
constexpr const char* kCountryToken = "{country}";
struct Header {
  const char* text;
  const char* key;
};
constexpr Header kAllPlayersHeader{"How all players feel today", "daily_question_compare_all_header"};
constexpr Header kCountryFrontHeader{"How players in {country} feel today", "daily_question_compare_country_front"};
constexpr Header kCountryPanelHeader{"Answers in {country} today", "daily_question_compare_country_panel"};
constexpr Header kFriendsHeader{"Your friends today", "daily_question_compare_friends_header"};

// Stores the key and the English text but does not redraw them. The caller must call
// RefreshLocalization afterwards.
void SetHeader(LocalizedTextParagraph* p, const Header& h) {
  if (!p) return;
  p->LocalizationKeys = {h.key};
  p->OriginalEnglishTexts = {h.text};
}


// Gives null both when the part is missing and when it lacks a T, so callers test the result
// instead of assuming the prefab is complete.
template <class T>
T* Piece(eng::Node* node, size_t i) {
  eng::Node* part = PartOf(node, i);
  return part ? part->Get<T>() : nullptr;
}

void SetShown(eng::Node* n, bool shown) {
  if (n) n->SetActive(shown);
}

// The paragraph is shown and hidden through its parent, so whatever else sits under that parent
// appears and disappears with it.
eng::Node* HolderOf(LocalizedTextParagraph* p) { return p ? p->node().parent() : nullptr; }

// Entries that name no question are dropped, so nothing reads past the scales.
void DropStrayEntries(GlobalDailyAnswersCallResult& r) {
  // The question index is tested first, and the short circuit keeps AnswerCount from being called
  // with an index outside the questions. Friends' answers do not pass through here; DrawFriendRows
  // checks their ranges itself.
  auto stray = [](const GlobalDailyAnswerObject& o) {
    return o.question_index < 0 || o.question_index >= kQuestionCount || o.answer_index < 0 ||
           o.answer_index >= AnswerCount(o.question_index);
  };
  std::erase_if(r.daily_question_answers_global, stray);
  std::erase_if(r.daily_question_answers_for_country, stray);
}

// Parameters are taken by value because the coroutine outlives the loop pass that starts it.
// References to the friend entry or the row would dangle once it suspends.
eng::Task<> ShowFriendPicture(eng::Ref<UserBaseFunctionsScript> account, std::string url,
                              eng::Ref<eng::ui::RawImage> target) {
  if (!account) co_return;
  // The picture cache sends tokens to our own https sites only, never to a friend's picture host.
  std::vector<eng::Ref<eng::ui::RawImage>> targets{target};
  // The outcome is dropped because nothing waits for the picture: the name and answer icons of the
  // row are filled in by DrawFriendRows regardless.
  GetImageFromURLResult shown = co_await account->GetImageFromURL(std::move(url), true, std::move(targets), true, true);
  (void)shown;
}

}  // namespace

void DailyQuestionsBoxScript::FetchGlobalAnswersFromServer() {
  const float now = static_cast<float>(eng::Time::time());
  if (lastGlobalAnswersFetchTime > now - kFetchThrottleSeconds) return;
  // Stamped before the request is made, so a fetch that fails also uses up the interval and is not
  // repeated at once.
  lastGlobalAnswersFetchTime = now;
  StartRoutine(FetchGlobalAnswersRoutine(), "FetchGlobalAnswersFromServer");
}

// Requests the answers for the culture's region, keeps them here and in the player data, then
// starts both drawings. A failed call or an unreadable reply still reaches the drawing step, with
// whatever result was held before.
eng::Task<> DailyQuestionsBoxScript::FetchGlobalAnswersRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form{{wire::kFieldRegion, eng::culture::Current().region}};
  ModularApiCallOptions options{.wait_if_no_user_data = true, .auto_reject_if_already_waiting_user_data = true};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kGlobalAnswersPath,
                                              std::move(form), options, call_policy::kFetch);
  // Looked up after the await, not before, because the player data can change while the request is
  // under way.
  PlayerData* data = Data();
  if (!data) co_return;
  // A call turned away because another is already waiting leaves without touching the result or
  // redrawing.
  if (r.road.auto_error == road::kAutoErrorAlreadyWaiting) co_return;
  if (r.ok()) {
    if (std::optional<GlobalDailyAnswersCallResult> parsed = r.Read<GlobalDailyAnswersCallResult>()) {
      // Must run before the two stores below, so that neither copy holds an index the graphs
      // cannot use.
      DropStrayEntries(*parsed);
      // Copy first, move second: the move leaves the parsed lists unspecified, so swapping these
      // two lines could store an empty result here.
      currentGlobalAnswers = *parsed;
      data->global_daily_answers_result = std::move(*parsed);
    }
  }
  // Falls back to the result kept in the player data when this box has none of its own yet. Each
  // drawing routine tests currentGlobalAnswers again before using it.
  if (!currentGlobalAnswers) currentGlobalAnswers = data->global_daily_answers_result;
  StartRoutine(DrawPanelComparisonRoutine(), "DrawPanelComparisonRoutine");
  StartRoutine(DrawFrontComparisonRoutine(), "DrawFrontComparisonRoutine");
}

void DailyQuestionsBoxScript::ConfigurationSliderGlobalLocalFriendsInPanel(eng::ui::Slider& slider) {
  StartRoutine(DrawPanelComparisonRoutine(), "DrawPanelComparisonRoutine");
  // The click sounds when the slider has no remembered value or the value differs from it. With 1
  // remembered, an event carrying 1 redraws silently, while an event carrying 2 clicks. The
  // comparison has to come before the new value is stored, or it would never differ.
  auto stored = hourFormatSliderValues.find(&slider);
  if (stored == hourFormatSliderValues.end() || stored->second != slider.value()) PlayClick();
  hourFormatSliderValues[&slider] = slider.value();
}

void DailyQuestionsBoxScript::ConfigurationSliderGlobalLocalFriendsInFrontPanel(eng::ui::Slider& slider) {
  StartRoutine(DrawFrontComparisonRoutine(), "DrawFrontComparisonRoutine");
  // Shares its map with the panel's slider; the entries stay apart because the key is the slider's
  // own address.
  auto stored = hourFormatSliderValues.find(&slider);
  if (stored == hourFormatSliderValues.end() || stored->second != slider.value()) PlayClick();
  hourFormatSliderValues[&slider] = slider.value();
}

// Puts the country name into the paragraph and returns false when there is none to show, upon
// which the callers hide the paragraph's holder. It reads currentGlobalAnswers unchecked, so
// callers must have made sure it is set.
bool DailyQuestionsBoxScript::FillCountryName(LocalizedTextParagraph& paragraph) {
  const std::string& key = currentGlobalAnswers->daily_question_answers_for_country_localization_key;
  // Without a key there is nothing to look up later either, so no retry is started.
  if (key.empty()) return false;
  std::optional<std::string> name = LocalizationManager::Localize(key);
  if (!name || name->empty()) {
    // The key exists but has no text at the moment, so the lookup is repeated in the background
    // while the caller hides the text for now.
    StartRoutine(RetryCountryNameRoutine(), "RetryCountryNameRoutine");
    return false;
  }
  paragraph.inline_variables = {ParagraphInlineVariableObject(0, {InlineVariableObject(kCountryToken, *name)})};
  paragraph.BuildInlineVariableIndex();
  paragraph.RefreshLocalization();
  return true;
}

eng::Task<> DailyQuestionsBoxScript::RetryCountryNameRoutine() {
  // The wait comes before the lookup, so the attempts fall about 2, 4, 6, 8 and 10 seconds after
  // the start.
  for (int attempt = 0; attempt < 5; ++attempt) {
    co_await eng::Seconds{2};
    // A missing result costs this attempt but not the remaining ones.
    if (!currentGlobalAnswers) continue;
    std::optional<std::string> name =
        LocalizationManager::Localize(currentGlobalAnswers->daily_question_answers_for_country_localization_key);
    if (!name || name->empty()) continue;
    for (LocalizedTextParagraph* p : {showingLocalResultsText.get(), globalLocalHeaderTextInFrontPanel.get()}) {
      if (!p) continue;
      SetShown(HolderOf(p), true);
      p->inline_variables = {ParagraphInlineVariableObject(0, {InlineVariableObject(kCountryToken, *name)})};
      p->BuildInlineVariableIndex();
      p->RefreshLocalization();
    }
  }
}

// Draws the header for everyone and, for premium players, the two mood images and the energy
// image. The slider chooses between all players and the country.
eng::Task<> DailyQuestionsBoxScript::DrawFrontComparisonRoutine() {
  if (!currentGlobalAnswers) co_return;
  co_await eng::Until([this] {
    PlayerData* d = Data();
    return d && d->user && d->appUser;
  });
  // Tested again because the wait above can last many frames, and the result may have changed in
  // the meantime.
  if (!currentGlobalAnswers) co_return;
  // A missing slider counts as position 0, which means all players.
  const bool country = switchGlobalLocalFriendsSliderInFrontMenu && switchGlobalLocalFriendsSliderInFrontMenu->value() != 0;
  if (LocalizedTextParagraph* header = globalLocalHeaderTextInFrontPanel.get()) {
    SetShown(HolderOf(header), true);
    // Removes a country left from an earlier slider position before the new text is set.
    header->inline_variables.clear();
    if (country && !FillCountryName(*header)) SetShown(HolderOf(header), false);
    // Set even when the holder was just hidden: the retry routine fills in the country and shows
    // the holder but does not set the text, so it must already be in place.
    SetHeader(header, country ? kCountryFrontHeader : kAllPlayersHeader);
    header->RefreshLocalization();
  }
  if (!IsPremium()) co_return;
  // A reference into currentGlobalAnswers. It stays valid because the routine does not suspend
  // again below; an added co_await would call for a copy or a fresh lookup.
  const auto& list = country ? currentGlobalAnswers->daily_question_answers_for_country
                             : currentGlobalAnswers->daily_question_answers_global;
  for (int q = 0; q < 2; ++q) {
    eng::ui::Image* image = q == 0 ? frontPanelGlobalDayHappinessImage.get() : frontPanelGlobalNightHappinessImage.get();
    if (!image) continue;
    const int a = MostCommonAnswer(list, q);
    image->sprite = happinessSprite[static_cast<size_t>(a)];
    image->color = AnswerColour(a);
  }
  if (eng::ui::Image* energy = frontPanelGlobalEnergyImage.get()) {
    // Levels 0 to 8 have a sprite and a colour. Anything outside gets the unknown sprite and the
    // colour for answer -1.
    const int m = EnergyLevel(list);
    const bool known = m >= 0 && m <= 8;
    energy->sprite = known ? energySprite[static_cast<size_t>(EnergyLevelSprite(m))] : energyUnknown;
    energy->color = known ? EnergyLevelColour(m) : AnswerColour(-1);
  }
}

eng::Task<> DailyQuestionsBoxScript::DrawPanelComparisonRoutine() {
  if (!currentGlobalAnswers) co_return;
  co_await eng::Until([this] {
    PlayerData* d = Data();
    return d && d->user && d->appUser;
  });
  if (!currentGlobalAnswers) co_return;
  // 0 is all players, 1 the country and 2 the friends; a missing slider gives 0.
  const int v = switchGlobalLocalFriendsSliderInPanel ? static_cast<int>(switchGlobalLocalFriendsSliderInPanel->value()) : 0;
  DrawPanelComparison(v);
}

// Switches the panel's parts for the chosen view and then fills it. Values other than 0, 1 and 2
// change nothing. The caller must have checked that currentGlobalAnswers is set.
void DailyQuestionsBoxScript::DrawPanelComparison(int v) {
  const bool premium = IsPremium();
  LocalizedTextParagraph* header = globalLocalFriendsGraphHeaderText.get();
  if (v == 0 || v == 1) {
    SetShown(globalAverageGraphsPanel.get(), true);
    SetShown(globalAnswersPremiumBlock.get(), !premium);
    SetShown(friendAnswersPanel.get(), false);
    SetShown(HolderOf(showingGlobalAverageText.get()), v == 0);
    SetShown(HolderOf(showingLocalResultsText.get()), v == 1);
    if (v == 1 && showingLocalResultsText && !FillCountryName(*showingLocalResultsText))
      SetShown(HolderOf(showingLocalResultsText.get()), false);
    SetHeader(header, v == 0 ? kAllPlayersHeader : kCountryPanelHeader);
  } else if (v == 2) {
    SetShown(globalAverageGraphsPanel.get(), false);
    if (!premium) SetShown(globalAnswersPremiumBlock.get(), false);
    SetShown(friendAnswersPanel.get(), true);
    SetHeader(header, kFriendsHeader);
  } else {
    return;
  }
  // One refresh serves all three views, since SetHeader merely stores the text.
  if (header) header->RefreshLocalization();
  // Comes before the premium test, so free players get the friends' rows as well.
  if (v == 2) {
    DrawFriendRows();
    return;
  }
  // Free players see the premium block, and the graphs behind it are left unfilled.
  if (!premium) return;
  const auto& list = v == 0 ? currentGlobalAnswers->daily_question_answers_global
                            : currentGlobalAnswers->daily_question_answers_for_country;
  for (int q = 0; q < kQuestionCount; ++q) DrawShareGraph(q, list);
}

// Bar lengths are relative to the largest share while the labels give the real percentage. Shares
// of 0.5 and 0.25 fill 1.0 and 0.5 of their bars but read 50 and 25.
void DailyQuestionsBoxScript::DrawShareGraph(int q, const std::vector<GlobalDailyAnswerObject>& list) {
  eng::Node* graph = globalAverageGraphs[static_cast<size_t>(q)].get();
  if (!graph) return;
  const int n = AnswerCount(q);
  float top = 0;
  for (int a = 0; a < n; ++a) top = std::max(top, Share(list, q, a));
  // Questions 0, 1 and 4 run from the highest answer to the lowest: answer 0 goes to part 4 and
  // answer 4 to part 0. The 4 - a below stays non-negative only while these questions have at most
  // five answers.
  const bool reversed = q == 0 || q == 1 || q == 4;
  for (int a = 0; a < n; ++a) {
    eng::Node* bar = PartOf(graph, static_cast<size_t>(reversed ? 4 - a : a));
    const float s = Share(list, q, a);
    // With no answers at all the largest share is 0, and the test avoids dividing by it.
    if (eng::ui::Image* fill = Piece<eng::ui::Image>(bar, 0)) fill->SetFillAmount(top > 0 ? s / top : 0);
    if (q != 3)
      if (eng::ui::Text* label = Piece<eng::ui::Text>(bar, 1))
        label->SetText(std::to_string(RoundHalfEven(static_cast<double>(s) * 100)) + kPercentSuffix);
  }
  if (q != 2) return;
  // The average energy answer brought to the range 0 to 1; answer 0 adds nothing and is left out.
  // Half the players on 2 and half on 4 give (2 * 0.5 + 4 * 0.5) / 4 = 0.75.
  const float g = (Share(list, 2, 1) + 2 * Share(list, 2, 2) + 3 * Share(list, 2, 3) + 4 * Share(list, 2, 4)) / 4;
  eng::ui::Image* gauge = Piece<eng::ui::Image>(graph, 5);
  eng::ui::Image* icon = Piece<eng::ui::Image>(graph, 6);
  if (gauge) gauge->SetFillAmount(g);
  const int m = EnergyLevel(list);
  // The gauge's fill is already set at this point; a level outside 0 to 8 leaves the icon and both
  // colours as they were.
  if (m < 0 || m > 8) return;
  if (icon) {
    icon->sprite = energySprite[static_cast<size_t>(EnergyLevelSprite(m))];
    icon->color = EnergyLevelColour(m);
  }
  if (gauge) gauge->color = EnergyLevelColour(m);
}

// Discards the old rows and builds new ones from the prototype, so nothing from an earlier result
// carries over.
void DailyQuestionsBoxScript::DrawFriendRows() {
  for (eng::Ref<eng::Node>& row : friendAnswerRows)
    if (eng::Node* n = row.get()) {
      // Hidden before being destroyed, so the old row is out of view even if the object itself
      // lingers a little longer.
      n->SetActive(false);
      eng::Destroy(*n);
    }
  friendAnswerRows.clear();
  eng::Node* prototype = friendAnswerPrototype.get();
  MainScript* hub = mainscript.get();
  if (prototype && prototype->parent() && hub)
    for (const FriendDailyAnswerObject& f : currentGlobalAnswers->daily_question_answers_of_friends) {
      eng::Node& row = eng::Instantiate(*prototype, prototype->parent());
      if (eng::ui::RawImage* picture = Piece<eng::ui::RawImage>(&row, 0); picture && !f.photo_url.empty())
        StartRoutine(ShowFriendPicture(hub->userBaseScript, f.photo_url, eng::Ref<eng::ui::RawImage>(picture)),
                     "friend picture");
      if (eng::ui::Text* name = Piece<eng::ui::Text>(&row, 1)) name->SetText(f.profile_name);
      for (int q = 0; q < 2; ++q)
        if (eng::ui::Image* icon = Piece<eng::ui::Image>(&row, static_cast<size_t>(2 + q))) {
          const int a = f.Answer(q);
          // Friends' answers arrive unfiltered, so the range is checked before indexing. A missing
          // answer borrows sprite 4 in the colour for -1.
          const bool answered = a >= 0 && a <= 4;
          icon->sprite = happinessSprite[static_cast<size_t>(answered ? a : 4)];
          icon->color = AnswerColour(answered ? a : -1);
        }
      if (eng::ui::Image* icon = Piece<eng::ui::Image>(&row, 4)) {
        // Spreads the five energy answers over the larger sprite set: answer 3, for example, uses
        // energySprite[5].
        static constexpr int kEnergySprites[] = {0, 2, 3, 5, 7};
        const int a = f.Answer(2);
        const bool answered = a >= 0 && a <= 4;
        icon->sprite = answered ? energySprite[static_cast<size_t>(kEnergySprites[a])] : energyUnknown;
        icon->color = AnswerColour(answered ? a : -1);
      }
      const eng::Color white = eng::Color::White(), grey{200 / 255.f, 200 / 255.f, 200 / 255.f, 1};
      if (eng::ui::Text* start = Piece<eng::ui::Text>(&row, 5)) {
        const int a = f.Answer(3);
        // Sleep start has twelve answers, 0 to 11, unlike the five of the other questions in the
        // row.
        const bool answered = a >= 0 && a <= 11;
        start->SetText(answered ? SleepStartLabel(a, TwelveHourDisplay()) : kNoAnswerText);
        start->color = answered ? white : grey;
      }
      if (eng::ui::Text* duration = Piece<eng::ui::Text>(&row, 6)) {
        const int a = f.Answer(4);
        const bool answered = a >= 0 && a <= 4;
        duration->SetText(SleepDurationLabel(a));
        duration->color = !answered ? grey : a == 0 ? AnswerColour(0) : a == 1 ? AnswerColour(1) : white;
      }
      row.SetActive(true);
      if (auto* fit = row.Get<FitHeightIfSmaller>()) fit->Start();
      // Recorded before the early continue below, so rows without a profile address are also
      // counted and removed on the next redraw.
      friendAnswerRows.emplace_back(&row);
      if (f.public_profile_url.empty()) continue;
      std::optional<std::string> address = FriendProfileAddress(f.public_profile_url);
      if (eng::ui::Button* button = row.Get<eng::ui::Button>(); button && address) {
        button->onClick.Clear();
        eng::Ref<MainScript> h(hub);
        // The click may come long after this loop, so the handler owns a copy of the address and
        // checks that the main script still exists.
        button->onClick.Add([h, link = *address] {
          if (MainScript* m = h.get()) m->ButtonOpenURL(link);
        });
      }
    }
  // Also shown when the prototype, its parent or the main script is missing, because no rows are
  // made then.
  SetShown(noCurrentFriendResultsText.get(), friendAnswerRows.empty());
  if (friendAnswersLayoutRefresh) friendAnswersLayoutRefresh->SetDirty();
}

}  // namespace sheep
