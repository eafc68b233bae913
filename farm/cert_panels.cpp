// The certificate panel: the list of the six certificates, the view of one
// (its needs, stars and price) and the purchase of its next star.
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/currency_functions_script.h"
#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/decimal.h"
#include "engine/gfx/color.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/certificates.h"
#include "protocol/farm.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"
#include "ui/set_shown.h"

namespace sheep {
namespace {

namespace wire = protocol::certificates;
namespace need = protocol::farm;
using Price = std::vector<GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency>;

// Ties a protocol name, which Find compares, to the English text and the localization key shown
// for it.
struct Label {
  const char* name;
  const char* english;
  const char* key;
};
// The order matters: OpenSingleCertView uses a title's position in this table as the index into
// its list of logos, so both must change together.
constexpr Label kCertTitles[] = {
    {need::kCertBeautifulFarmsComitee, "Beautiful Farms Comitee", "cert_beautiful_farms_comitee"},
    {need::kCertGlobalSheepsFoundation, "Global Sheeps Foundation", "cert_global_sheeps_foundation"},
    {need::kCertWorkerRightsFoundation, "Worker Rights Foundation", "cert_worker_rights_foundation"},
    {need::kCertGlobalFoodInstitute, "Global Food Institute", "cert_global_food_institute"},
    {need::kCertSheepEducationFund, "Sheep Education Fund", "cert_sheep_education_fund"},
    {need::kCertUniqueSheepsContest, "Unique Sheeps Contest", "cert_unique_sheeps_contest"},
};
// A need missing from this table still gets its row with numbers and colours, but no label text is
// added to it.
constexpr Label kNeedLabels[] = {
    {need::kNeedBuildingsWithSpecialSkin, "Buildings with a special skin", "cert_need_buildings_with_special_skin"},
    {need::kNeedOwnedBuildingSkins, "Owned building skins", "cert_need_owned_building_skins"},
    {need::kNeedFarmHouseLevel, "Farm house level", "cert_need_farm_house_level"},
    {need::kNeedTotalBuildingLevels, "Total building levels", "cert_need_total_building_levels"},
    {need::kNeedFarmStatA, "Farm beauty", "cert_need_farm_stat_a"},
    {need::kNeedFarmStatB, "Worker comfort", "cert_need_farm_stat_b"},
    {need::kNeedFoodProductionStat, "Food production", "cert_need_food_production"},
    {need::kNeedBarnLevel, "Barn level", "cert_need_barn_level"},
    {need::kNeedBarnSheepCapacity, "Barn sheep capacity", "cert_need_barn_sheep_capacity"},
    {need::kNeedOwnedSheepSkins, "Owned sheep skins", "cert_need_owned_sheep_skins"},
};
// The call is kept for a later retry when unanswered; the server applies its request id once.
constexpr ModularApiCallOptions kStarPurchaseOptions{.auto_add_to_failed_requests = true,
                                                     .show_internal_and_request_errors = true,
                                                     .without_auth = false,
                                                     .wait_if_no_user_data = true,
                                                     .auto_reject_if_already_waiting_user_data = false};
constexpr eng::Color kUnmetRow = eng::Color::FromBytes(123, 35, 41, 174);
constexpr eng::Color kMetRow = eng::Color::FromBytes(50, 77, 35, 174);

// Compares by content and returns a pointer into the table itself, so a caller can subtract the
// table's start to get the index. An unknown name gives null.
template <size_t N>
const Label* Find(const Label (&labels)[N], const std::string& name) {
  for (const Label& l : labels)
    if (name == l.name) return &l;
  return nullptr;
}

// Shortest text that reads back as the same value ("40", "2.5").
std::string FloatText(double v) {
  // The shortest form of a double fits well within 64 characters. to_chars ignores the locale, so
  // the decimal sign is a point everywhere.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// A count that cannot be parsed becomes zero instead of raising an error. The price text, the
// balance check and the payment all convert through here, so they agree on the amount.
eng::Decimal PriceCount(const std::string& count) {
  return eng::Decimal::ParseAnyStyle(count).value_or(eng::Decimal{});
}

// Accepts a null node and a node without a text, so callers can pass optional parts without
// checking them first.
void SetText(eng::Node* node, const std::string& text) {
  if (auto* t = node ? node->Get<eng::ui::Text>() : nullptr) t->SetText(text);
}
void SetColor(eng::Node* node, eng::Color c) {
  if (auto* g = node ? node->Get<eng::ui::Graphic>() : nullptr) g->color = c;
}

// Returns the address of the star counter inside the player's record, reached through the member
// pointer of the certificate's entry. It is null for an unknown certificate or while there is no
// user record. Writing through it changes the player data directly.
int* StarsOf(MainScript& hub, const std::string& cert_name) {
  PlayerData& data = hub.GetPlayerData();
  const CertificateEntry* cert = FindCertificate(cert_name);
  return cert && data.appUser ? &(data.appUser->user_cert_stars_info.*(cert->stars)) : nullptr;
}

// A missing record of tutorial states counts as not finished.
bool CertificatePurchaseTutorialFinished(const PlayerData& data) {
  return data.user_tutorial_finished_states && data.user_tutorial_finished_states->farm_certificate_purchase_available;
}

}  // namespace

void FarmCertStarsScript::OpenFarmCertsPanel() {
  MainScript* hub = mainscript.get();
  // Must come before the panel is shown: the sound belongs to a panel that was hidden, and going
  // back from a single certificate to the list stays silent.
  if (farmCertsPanel && !farmCertsPanel->activeSelf()) PlaySound(hub, kPanelOpenSound);
  SetShown(farmCertsPanel, true);
  SetShown(farmCertsPanelAllListView, true);
  SetShown(farmCertsPanelSingleCertView, false);
  SetShown(certPanelCloseAllButton, true);
  SetShown(certPanelCloseSingleButton, false);
  // With no name remembered, the next certificate opened starts at the top of its scroll view,
  // even if it is the one seen last.
  currentlyViewingSingleCertName.clear();
  ReDrawCurrentStarsMap(false, false, false);
  if (hub && hub->tutorialManagerScript) hub->tutorialManagerScript->CheckToShowAnyTutorial(false);
}

// Opens the view and also redraws it: the purchase calls this again after its local payment, and
// after a refusal. Everything shown comes from one status taken from the farm manager, so the
// stars, rows and button agree. Without a farm manager it returns before changing anything.
void FarmCertStarsScript::OpenSingleCertView(const std::string& cert_name) {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  if (!farm) return;
  SetShown(farmCertsPanel, true);
  SetShown(farmCertsPanelSingleCertView, true);
  SetShown(farmCertsPanelAllListView, false);
  SetShown(certPanelCloseAllButton, false);
  SetShown(certPanelCloseSingleButton, true);
  if (hub->userBaseScript)
    SetText(singleCertView_userName.get(), hub->userBaseScript->GetUserDisplayName(false, kUserNameFallback));
  const CertStarStatus status = farm->GetCertStarNeeds(cert_name);
  SetText(singleCertView_starCountText.get(), std::to_string(status.stars));
  if (const Label* title = Find(kCertTitles, cert_name)) {
    if (auto* text = singleCertView_certName ? singleCertView_certName->Get<LocalizedText>() : nullptr) {
      text->OriginalEnglishText = title->english;
      text->LocalizationKey = title->key;
    }
    // The English title is written directly too, so a text without a LocalizedText component still
    // shows it. The refresh further down runs after this and can put the translation in its place.
    SetText(singleCertView_certName.get(), title->english);
    // Same order as kCertTitles: the Worker Rights Foundation is the third title, so its index of
    // 2 picks the third logo.
    const std::shared_ptr<const eng::ui::Sprite>* logos[] = {
        &beautiful_farms_comitee_cert_icon_logo, &global_sheeps_foundation_cert_icon_logo,
        &worker_rights_foundation_cert_icon_logo, &global_food_institute_cert_icon_logo,
        &sheep_education_fund_certificate_icon_logo, &unique_sheeps_contest_cert_icon_logo};
    if (auto* logo = singleCertView_certLogo ? singleCertView_certLogo->Get<eng::ui::Image>() : nullptr)
      logo->sprite = *logos[title - kCertTitles];
  }
  if (auto* text = singleCertView_certName ? singleCertView_certName->Get<LocalizedText>() : nullptr)
    text->RefreshLocalization();
  // With 2 stars the pictures 0 and 1 are shown and the rest hidden. Stars beyond the length of
  // the list have no picture.
  for (size_t i = 0; i < singleCertView_AdditionalStarsList.size(); ++i)
    SetShown(singleCertView_AdditionalStarsList[i], static_cast<int>(i) < status.stars);
  ShowObjectiveRows(status);
  // One of three things is shown: the purchase button, the hint to complete the objectives when a
  // next star exists but cannot be bought yet, or the note that the highest level is reached.
  const bool canBuy = status.hasNextStar && status.canBuyNextStar;
  if (canBuy) {
    ShowPurchaseButton(cert_name, status);
  } else {
    SetShown(singleCertView_purchaseButton, false);
    SetShown(singleCertView_completeTheObjectivesInfoText, status.hasNextStar);
    SetShown(singleCertView_certIsAtMaxLevelInfoText, !status.hasNextStar);
  }
  // Both layouts are marked only after the rows and texts have changed, since those changes affect
  // the heights.
  if (singleCertView_objectivesVerticalLayoutRefresh) singleCertView_objectivesVerticalLayoutRefresh->SetDirty();
  if (singleCertView_certVerticalLayoutRefresh) singleCertView_certVerticalLayoutRefresh->SetDirty();
  // Only a change of certificate scrolls to the top; a redraw of the same one, as after a
  // purchase, keeps the player's place. The comparison needs the old name, so the name is stored
  // after it.
  if (currentlyViewingSingleCertName != cert_name)
    if (auto* scroll = singleCertViewScrollRect ? singleCertViewScrollRect->Get<eng::ui::ScrollView>() : nullptr)
      scroll->SetVerticalNormalizedPosition(1);
  currentlyViewingSingleCertName = cert_name;
}

// Rebuilds the rows from nothing on each call. The old ones go first, so a certificate without a
// next star ends up with no rows.
void FarmCertStarsScript::ShowObjectiveRows(const CertStarStatus& status) {
  for (eng::Ref<eng::Node>& row : singleCertViewObjectiveRows)
    if (row) {
      row->SetActive(false);  // destroyed at the end of the phase; out of the layout now
      eng::Destroy(*row);
    }
  singleCertViewObjectiveRows.clear();
  eng::Node* templ = singleCertView_ObjectivePrototype.get();
  if (!templ) return;
  // The template stays hidden. Its clones are filled in first and activated last.
  templ->SetActive(false);
  if (!status.hasNextStar) return;
  for (const auto& [name, needed] : status.neededValues) {
    // A need without a current value counts as 0. If a name occurs twice among the current values,
    // the last one wins.
    double current = 0;
    for (const auto& [n, v] : status.currentValues)
      if (n == name) current = v;
    eng::Node& row = eng::Instantiate(*templ, templ->parent());
    const auto* parts = row.Get<EasyFindInParent>();
    // The parts are found by position: 0 is the label, 1 the needed value, 2 the current value, 3
    // and 4 are coloured, and 5 is shown for a met need. Missing parts come back as null and are
    // skipped, so the order in the template must match these numbers.
    auto part = [parts](size_t i) { return parts ? parts->Part(i) : nullptr; };
    if (auto* label = part(0) ? part(0)->Get<LocalizedTextParagraph>() : nullptr) {
      if (const Label* l = Find(kNeedLabels, name)) {
        // Appends to the lists of this clone only, so texts of other rows are not affected.
        label->OriginalEnglishTexts.push_back(l->english);
        label->LocalizationKeys.push_back(l->key);
      }
      label->RefreshLocalization();
    }
    SetText(part(1), FloatText(needed));
    SetText(part(2), FloatText(current));
    // Reaching the value exactly is enough: needed 5 with current 5 is met, needed 2.5 with
    // current 2 is not.
    const bool met = !(needed > current);
    SetColor(part(3), met ? kMetRow : kUnmetRow);
    // For an unmet need this part keeps the colour it has in the template.
    if (met) SetColor(part(4), kMetRow);
    if (part(5)) part(5)->SetActive(met);
    row.SetActive(true);
    singleCertViewObjectiveRows.emplace_back(&row);
  }
}

void FarmCertStarsScript::ShowPurchaseButton(const std::string& cert_name, const CertStarStatus& status) {
  SetShown(singleCertView_completeTheObjectivesInfoText, false);
  SetShown(singleCertView_certIsAtMaxLevelInfoText, false);
  SetShown(singleCertView_purchaseButton, true);
  std::string priceText;
  for (const auto& entry : status.nextStarPrice) {
    // The separator goes between entries only, so a price in one currency has none and an empty
    // price gives an empty text.
    if (!priceText.empty()) priceText += kPriceSeparator;
    priceText += MarketManagerScript::FormatCurrencyAmountText(entry.name, PriceCount(entry.count));
  }
  eng::Node* priceNode = singleCertView_purchaseButtonText.get();
  if (auto* paragraph = priceNode ? priceNode->Get<LocalizedTextParagraph>() : nullptr) {
    // The view is redrawn many times with the same paragraph, so the variables of the previous
    // price must go before the new one is added.
    paragraph->inline_variables.clear();
    paragraph->inline_variables.emplace_back(0, std::vector<InlineVariableObject>{{kPricePlaceholder, priceText}});
    paragraph->RefreshLocalization();
  }
  if (auto* button = singleCertView_purchaseButton ? singleCertView_purchaseButton->Get<eng::ui::Button>() : nullptr) {
    // Each redraw adds a listener. Without removing the earlier ones, one tap would start several
    // purchases, including some for certificates viewed before.
    button->onClick.RemoveAll();
    eng::Ref<FarmCertStarsScript> self = this;
    // The name is captured by value because the click comes long after this method has returned.
    // The reference is checked then, as the component may be gone.
    button->onClick.Add([self, cert_name] {
      if (FarmCertStarsScript* certs = self.get()) certs->BuyFarmCertNextLevelCall(cert_name);
    });
  }
}

eng::RoutineHandle FarmCertStarsScript::BuyFarmCertNextLevelCall(const std::string& cert_name) {
  return StartRoutine(BuyFarmCertNextLevelRoutine(cert_name), "BuyFarmCertNextLevelCall");
}

// Turns the price into currency amounts for the market's prompt. Its callback starts the purchase
// from the beginning, so the needs and the balance are checked afresh instead of relying on this
// attempt.
void FarmCertStarsScript::OpenMissingCurrenciesForStar(const std::string& cert_name, const Price& price) {
  MainScript* hub = mainscript.get();
  auto* market = hub ? hub->marketManagerScript.get() : nullptr;
  if (!market) return;
  OrderedCurrencyAmounts needed;
  for (const auto& entry : price) needed.emplace_back(entry.name, PriceCount(entry.count));
  eng::Ref<FarmCertStarsScript> self = this;
  market->OpenMissingCurrenciesPrompt(std::move(needed), [self, cert_name] {
    if (FarmCertStarsScript* certs = self.get()) certs->BuyFarmCertNextLevelCall(cert_name);
  });
}

// Pays and adds the star locally, redraws at once, then asks the server and handles its answer.
// The name is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the wait.
eng::Task<> FarmCertStarsScript::BuyFarmCertNextLevelRoutine(std::string cert_name) {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  CurrencyFunctionsScript* currencies = Currencies(hub);
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!farm || !currencies || !account) co_return;
  // Checked again here: a retry after a currency purchase, or a second tap
  // before the view was redrawn, may find the star bought or the needs unmet.
  const CertStarStatus status = farm->GetCertStarNeeds(cert_name);
  // Points into the player's record and is used only before the wait; nothing keeps it valid
  // across the server call.
  int* stars = StarsOf(*hub, cert_name);
  if (!stars || !status.hasNextStar || !status.canBuyNextStar) co_return;
  const Price price = status.nextStarPrice;
  // All currencies are checked before any is taken, so a price is never paid in part. If it asks
  // for 100 of one and 5 of another and the player has only 3 of the second, nothing is deducted
  // and the prompt opens.
  for (const auto& entry : price)
    if (currencies->GetCurrencyAmount(entry.name) < PriceCount(entry.count)) {
      OpenMissingCurrenciesForStar(cert_name, price);
      co_return;
    }
  // From here to the server call nothing waits, so the payment, the star and the redraw happen
  // together. A second tap then finds the raised star count and is judged against the needs of the
  // next star.
  for (const auto& entry : price) currencies->AddCurrencyAmount(entry.name, -PriceCount(entry.count), true);
  *stars += 1;
  if (hub->audioPlayerManagerScript && certDoneSoundEffect)
    hub->audioPlayerManagerScript->PlayPooledEffectClip(certDoneSoundEffect, 1, 1, false);
  OpenSingleCertView(cert_name);
  if (eng::Animator* dance = certSingleView_levelUpgradeStarDanceAnimator.get()) dance->Play(kStarDanceState, -1, 0);
  FormFields form{{wire::kFieldCertName, cert_name}};
  // The answer's amounts and objectives are taken; a refusal with a code brings back the server's records.
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kBuyCertStarPath,
                                                   form, kStarPurchaseOptions, call_policy::kPaidAction);
  AppCallResult r = co_await call;
  // The pointers fetched at the start may be stale after the wait, so the code below goes through
  // the mainscript reference again.
  if (!mainscript) co_return;
  ApplyStarPurchaseAnswer(cert_name, r, price);
  // Runs for an accepted, refused or unanswered purchase alike, since the local star count has
  // changed in each case.
  ReDrawCurrentStarsMap(false, false, false);
  if (FarmManagerScript* f = mainscript->farmManagerScript.get()) f->DrawFarmBuildings();
  if (mainscript->tutorialManagerScript) mainscript->tutorialManagerScript->CheckToShowAnyTutorial(false);
}

// Needs mainscript to be set, which the purchase routine checks just before the call. An accepted
// purchase leaves the view as already drawn; a refusal with a code leads to fresh records and a
// later redraw.
void FarmCertStarsScript::ApplyStarPurchaseAnswer(const std::string& cert_name, const AppCallResult& r,
                                                  const Price& price) {
  MainScript& hub = *mainscript;
  if (r.ok()) {
    // The tutorial state is sent only while it is not recorded as finished, so later purchases do
    // not send it again.
    if (!CertificatePurchaseTutorialFinished(hub.GetPlayerData()) && hub.tutorialManagerScript)
      hub.tutorialManagerScript->SetUserFinishedTutorialStateRequestToServer(kCertificatePurchaseTutorialState, true);
    return;
  }
  // An empty code (no answer, or kept for a later retry): the optimistic star stays.
  if (!r.errorCode()) return;
  // The prompt does not end the handling: the records are fetched and the view reopened in this
  // case too.
  if (r.code() == protocol::kCodeNotEnoughCurrency) OpenMissingCurrenciesForStar(cert_name, price);
  // The refreshed records (the call's repair and these fetches) replace the local payment and star.
  if (FarmManagerScript* farm = hub.farmManagerScript.get()) {
    farm->FetchUserBuildingsInfoFromServer();
    farm->CheckIfNewVersionForGeneralBuildingLevelInfo();
  }
  // The view is drawn from local records, so it is reopened after a delay that gives the fetches
  // above time to arrive. The delay is fixed and does not depend on when they end.
  OpenSingleCertViewAfterDelay(cert_name, kReopenAfterRefusalSeconds);
}

eng::RoutineHandle FarmCertStarsScript::OpenSingleCertViewAfterDelay(const std::string& cert_name, float seconds) {
  return StartRoutine(OpenSingleCertViewAfterDelayRoutine(cert_name, seconds), "OpenSingleCertViewAfterDelay");
}

// Holds its own copy of the name, because the caller's string may be gone when the wait ends.
eng::Task<> FarmCertStarsScript::OpenSingleCertViewAfterDelayRoutine(std::string cert_name, float seconds) {
  eng::Seconds wait{seconds};
  co_await wait;
  OpenSingleCertView(cert_name);
}

}  // namespace sheep
