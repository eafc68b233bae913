/*
 * Holds the player's state and describes it to the JSON code. SHEEP_PLAYER_DATA_FIELDS is expanded
 * with a different macro for each use: to declare the members, to reset them, to list them for
 * Fields and to pair each with its JSON key. A new object first gets empty or zero members, then
 * the constructor's reset puts in the table's defaults. On loading, OnDeserializing runs that
 * reset before the document's values go in; the other order would wipe them. A new row in the
 * table reaches all of these uses without further edits.
 */
#pragma once
// The player's whole local state, saved as one JSON document. One table below
// drives the members, their defaults, what each reset does with them and the
// JSON order (declaration order).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "barn_audio/barn_audio_records.h"
#include "core/app_user_object.h"
#include "core/failed_server_request.h"
#include "core/game_client_basic_script.h"
#include "core/server_answers.h"
#include "core/web_pictures.h"
#include "daily/daily_records.h"
#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "engine/base/json_fields.h"
#include "farm/farm_records.h"
#include "gameplay/gameplay_records.h"
#include "market/market_records.h"
#include "tutorial/tutorial_records.h"
#include "ui/localization_records.h"

namespace sheep {

// Screen class chosen for scaling.
enum class GeneralDeviceType { Null = 0, Phone = 1, Tablet = 2, MiniTablet = 3, PC = 4, Custom = 5 };

// What ResetToDefaults does with a member:
//   Always  sets the default whatever the arguments;
//   SignIn  like Always, except that a reset that keeps the sign-in leaves it;
//   Full    sets the default only when settings are not kept;
//   Never   leaves it alone (a new object holds the type's zero value).
enum class ResetClass { Always, SignIn, Full, Never };

using Text = std::optional<std::string>;  // a text that may be none
using CurrencyAmounts = std::map<std::string, eng::Decimal>;
using ImageCacheInfoMap = std::map<std::string, GetImageFromURLResult>;
using OnAirLocalizationMap = std::map<std::string, std::map<std::string, OnAirLocalizationObject>>;
using NullTranslationMap = std::map<std::string, ReturnedNullTranslationObject>;
using AdRewardsStaticInfoMap = std::map<std::string, CurrencyAdRewardsStaticInfo>;
using AdRewardClaimInfoMap = std::map<std::string, UserCurrencyAdRewardClaimInfo>;
using DailyQuestionAnswersMap = std::map<int, std::vector<DailyQuestionAnswerObject>>;

// X(type, name, default, reset class), in declaration and JSON order.
#define SHEEP_PLAYER_DATA_FIELDS(X)                                                                        \
  X(bool, check_for_uncorrupted_save, true, Always)                                                         \
  X(bool, languagechoosen, false, Full)                                                                     \
  X(bool, deviceUniqueIdentifier_saved, false, Full)                                                        \
  X(bool, last_used_language_sent_to_tolvern_server, false, Always)                                         \
  X(bool, last_used_language_sent_to_app_server, false, Always)                                             \
  X(Text, language, {}, Full)                                                                               \
  X(Text, deviceUniqueIdentifier, {}, Full)                                                                 \
  X(int8_t, under_age_18_state_from_consent_screen, 0, Full)                                                \
  X(bool, disable_personalized_ads, false, Always)                                                          \
  X(Text, ignored_suggested_app_version, {}, Never)                                                         \
  X(eng::DateTime, appInstallTime, eng::Time::DeviceUtcNow(), Full)                                        \
  X(bool, appInstallTimeIsCorrectedFromServerTime, false, Full)                                             \
  X(GeneralDeviceType, chosenDeviceType, GeneralDeviceType::Null, Full)                                     \
  X(float, customScreenScale, 1, Full)                                                                      \
  X(bool, textScaleOption_alwaysAskIfSureAboutScale, true, Full)                                            \
  X(bool, textScaleOption_tap4TimesToOpenPanel, true, Full)                                                 \
  X(std::optional<GetUserResultObject>, user, {}, Always)                                                   \
  X(bool, signed_in, false, SignIn)                                                                         \
  X(bool, first_signin_done, false, Full)                                                                   \
  X(bool, was_signed_in, false, SignIn)                                                                     \
  X(bool, was_signed_in_with_firebase, false, SignIn)                                                       \
  X(bool, was_signed_in_as_guest, false, SignIn)                                                            \
  X(bool, allow_ever_using_firebase_sign_in, false, Full)                                                   \
  X(Text, webview_secret_key, {}, SignIn)                                                                   \
  X(Text, guestRefreshToken, {}, SignIn)                                                                    \
  X(eng::DateTime, lastdaygoodmorningshown, eng::DateTime::Min(), Always)                                   \
  X(int, lastyearhappynewyearshown, 0, Always)                                                              \
  X(std::vector<FailedServerRequest>, failedServerRequests, {}, Always)                                     \
  X(std::optional<AppUserObject>, appUser, {}, Always)                                                      \
  X(CurrencyAmounts, userCurrency, {}, Always)                                                              \
  X(bool, admobTestingMode, false, Never)                                                                   \
  X(ImageCacheInfoMap, imageCacheInfo, {}, Full)                                                            \
  X(OnAirLocalizationMap, onAirLocalizationDictionary, {}, Full)                                            \
  X(NullTranslationMap, returnedNullTranslationObjectsList, {}, Full)                                       \
  X(std::vector<int>, seenMaintenanceInfoIds, {}, Always)                                                   \
  X(Text, last_sent_firebase_cloud_messaging_token, {}, Always)                                             \
  X(AdRewardsStaticInfoMap, currencyAdRewardsStaticInfoList, {}, Always)                                    \
  X(AdRewardClaimInfoMap, userCurrencyAdRewardClaimInfoList, {}, Always)                                    \
  X(std::vector<CachedInAppPurchaseInfo>, billingProductsCache, {}, Full)                                   \
  X(float, masterVolumeLevel, 1, Full)                                                                      \
  X(float, lastSavedMasterVolumeLevel, 1, Full)                                                             \
  X(float, baseVolumeLevel, 1, Always)                                                                      \
  X(float, primaryAndSecondaryVolumeLevel, 1, Always)                                                       \
  X(float, environmentVolumeLevel, 1, Always)                                                               \
  X(float, gameEffectsVolumeLevel, 1, Full)                                                                 \
  X(float, lastSavedGameEffectsVolumeLevel, 1, Full)                                                        \
  X(bool, musicShuffleOn, true, Always)                                                                     \
  X(bool, musicLoopTheSameOn, false, Always)                                                                \
  X(AudioCategoryFeeling, chosenAudioCategory_BaseFeeling, AudioCategoryFeeling::None, Never)               \
  X(AudioCategoryEnergy, chosenAudioCategory_BaseEnergy, AudioCategoryEnergy::None, Never)                  \
  X(AudioCategoryFeeling, chosenAudioCategory_PrimaryFeeling, AudioCategoryFeeling::None, Never)            \
  X(AudioCategoryEnergy, chosenAudioCategory_PrimaryEnergy, AudioCategoryEnergy::None, Never)               \
  X(AudioCategoryInstrument, chosenAudioCategory_PrimaryInstrument, AudioCategoryInstrument::None, Never)   \
  X(AudioCategoryInstrument, chosenAudioCategory_EnvironmentInstrument, AudioCategoryInstrument::Forest,    \
    Always)                                                                                                 \
  X(int, musicIncludeSecondaryLevel, 1, Always)                                                             \
  X(std::vector<CachedPurchaseTransactionInfo>, PurchasedProductsTransactionIds_WaitingForTolvernServer, {}, \
    Full)                                                                                                   \
  X(bool, everTriedGettingUserCountry, false, Always)                                                       \
  X(DailyQuestionAnswersMap, dailyQuestionAnswers, {}, Always)                                              \
  X(int, daily_question_answers_save_counter, 0, Always)                                                    \
  X(bool, daily_question_sleep_start_time_show_day_hours, false, Always)                                    \
  X(int8_t, daily_question_sleep_start_time_show_12_hours, -1, Always)                                      \
  X(std::optional<GlobalDailyAnswersCallResult>, global_daily_answers_result, {}, Always)                   \
  X(std::optional<UserBuildingsInfoResult>, saved_user_buildings_info, {}, Always)                          \
  X(int, buildings_state_save_counter, -1, Always)                                                          \
  X(int, sheeps_state_save_counter, -1, Always)                                                             \
  X(int, buildings_inventory_save_counter, -1, Always)                                                      \
  X(int, sheeps_inventory_save_counter, -1, Always)                                                         \
  X(std::optional<GameGeneralBuildingLevelInfo>, general_building_level_info, {}, Full)                     \
  X(std::optional<GameGeneralCertStarLevelsInfo>, farm_cert_stars_info, {}, Full)                           \
  X(std::optional<UserMarketOfferItemsResult>, user_market_offer_items_result, {}, Always)                  \
  X(std::optional<UserBuildingSkinsInventoryResult>, user_building_skins_inventory_result, {}, Always)      \
  X(std::optional<UserDecorationSkinsInventoryResult>, user_decoration_skins_inventory_result, {}, Always)  \
  X(std::optional<UserPlacedDecorationsInfoResult>, user_placed_decorations_info_result, {}, Always)        \
  X(float, lastSavedCustomGameViewZoolLevel, 0, Always)                                                     \
  X(float, watchSheepJumpFrequency, 1, Always)                                                              \
  X(bool, watchSheepActivateManualMode, false, Always)                                                      \
  X(bool, watchSheepActivateVaryingJumpHeight, false, Always)                                               \
  X(bool, watchSheepSpawnFloatingPointsOn, true, Always)                                                    \
  X(std::vector<UserGameClientBasic>, savedUserGameClientBasicList, {}, Full)                               \
  X(std::optional<UserGameTypeScoresInfoResult>, user_game_type_scores_info_result, {}, Always)             \
  X(std::optional<GameTypeLeaguesInfo>, game_type_leagues_info, {}, Always)                                 \
  X(eng::DateTime, lastTimeMonthlyLeagueWipeInfoTextIgnored, eng::DateTime::Min(), Always)                  \
  X(std::vector<GamePlayType>, locallyPlayedGameTypeTutorials, {}, Always)                                  \
  X(bool, floatingPointTutorialShown, false, Always)                                                        \
  X(std::optional<DailyObjectivesListResult>, user_daily_objectives_list_result, {}, Always)                \
  X(std::optional<UserSheepSkinsInventoryResult>, user_sheep_skins_inventory_result, {}, Always)            \
  X(std::optional<UserBarnSheepsInfoResult>, user_barn_sheeps_info_result, {}, Always)                      \
  X(std::optional<UserTutorialFinishedStatesResult>, user_tutorial_finished_states, {}, Always)             \
  X(bool, skipAllTutorials, false, Always)

// Construction has two stages. Every member first takes the value of its empty braces, then the
// constructor body calls ResetToDefaults, which overwrites those whose reset class applies. For
// example, buildings_state_save_counter starts at 0 and becomes -1. A member that the reset skips
// stays at its first-stage value, so the default written in a Never row is not applied by any
// reset. With save_language true the Full rows are skipped as well, and masterVolumeLevel is then
// 0 after construction, not 1.
struct PlayerData {
// The braces matter: without them a bool, int or float that the constructor's reset skips could
// hold an indeterminate value. The preprocessor splits macro arguments at commas, and angle
// brackets do not protect one, so a map type spelled out with its key and value would arrive as
// two arguments and give the row five instead of four. Map types therefore need an alias such as
// CurrencyAmounts, while a vector of int has no comma and can stand in a row directly.
#define SHEEP_DECLARE_FIELD(type, name, def, reset) type name{};
  // Each row becomes one member declaration, for instance int lastyearhappynewyearshown{}. A
  // member declared by hand beside this line would compile, but ResetToDefaults, Fields and
  // EngJsonFields would all miss it, so it would be neither reset nor saved. Moving a row also
  // changes the order in which members are initialized and destroyed.
  SHEEP_PLAYER_DATA_FIELDS(SHEEP_DECLARE_FIELD)
#undef SHEEP_DECLARE_FIELD

  // Runs ResetToDefaults with save_language as keepSettings.
  explicit PlayerData(bool save_language = false);

  // Sets the defaults of the table: Always members in every case, SignIn
  // members unless keepSignIn, Full members only when keepSettings is false.
  // Collections are replaced by new empty ones.
  void ResetToDefaults(bool keepSettings, bool keepSignIn = false);

  // Called by the JSON reader before a saved document is applied, so members
  // missing from the document keep their defaults.
  void OnDeserializing() { ResetToDefaults(false); }

  // One entry per table row, built at compile time in kFieldInfos. Fields returns a span over that
  // static array, so callers may keep the span for the whole run and need no PlayerData object. An
  // entry holds neither a value nor a pointer to the member; EngJsonFields has the member
  // pointers, taken from the same rows in the same order. The first row,
  // check_for_uncorrupted_save, is index 0.
  struct FieldInfo {
    // The member's identifier turned into text by the preprocessor, so it is spelled exactly like
    // the JSON key. It views a string literal, which lives as long as the program; a view of a
    // temporary string would dangle.
    std::string_view name;
    // A constant copy of the row's class: signed_in has SignIn, language has Full. ResetToDefaults
    // does not read it but takes the class straight from the table, so a change belongs in the
    // row, where both pick it up.
    ResetClass reset;
  };
  // Every member in declaration order with its reset class.
  static std::span<const FieldInfo> Fields();
};

// The pointer parameter has no name and is never read; its type alone ties this overload to
// PlayerData, so a call may pass a null pointer. The function stands after the struct because
// pointers such as &PlayerData::user need the member declared. Its return type is deduced from the
// field list, so the body has to be visible wherever it is called. A constexpr function is
// implicitly inline, so several source files can include this one.
constexpr auto EngJsonFields(const PlayerData*) {
// The comma comes first so that each row continues the argument list opened on the next line. The
// key is the member's own identifier, which makes every name in the table part of the save format.
// After a rename, a document saved earlier still carries the old key; nothing in it matches the
// new one, and the member stays as OnDeserializing left it.
#define SHEEP_JSON_FIELD(type, name, def, reset) , ::eng::json::MakeField(#name, &PlayerData::name)
  // FieldListStart{} is the first argument, so the comma that leads the first row has something
  // before it and none trails after the last row. The default and the reset class play no part
  // here: members of every class are listed, Never ones included.
  return ::eng::json::FieldList(::eng::json::FieldListStart{} SHEEP_PLAYER_DATA_FIELDS(SHEEP_JSON_FIELD));
#undef SHEEP_JSON_FIELD
}

// Gives every dictionary member that is none a new empty one. PlayerData's own
// dictionaries cannot be none (a null in a saved document reads as an empty
// dictionary), so this only matters for records that hold optional ones.
int FillMissingDictionaries(PlayerData& data);

}  // namespace sheep
