/*
 * Turns a fixed table of sounds into the list of sound effects for the scene. Each row pairs a
 * name, taken from a constant of another class, with a clip file, the clip's length and a volume.
 * SceneSoundEffectsList walks the rows from top to bottom and makes one clip object and one list
 * entry from each. A sound is added, retuned or dropped by editing its row alone. Calls share
 * nothing but the constant table: each one builds a new list with new clips.
 */
#include "app/sound_effects_list.h"

#include <memory>

#include "barn_audio/audio_player_manager.h"
#include "barn_audio/sheeps_inventory_manager_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "farm/decoration_move_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/light_bulb_cabinet_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "gameplay/leagues_manager_script.h"
#include "market/market_manager_script.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/device_screen_size_manager.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

using M = GamePlayManagerScript;
using S = GameSheepObjectScript;
using F = FarmManagerScript;
using L = LeaguesManagerScript;

// Filled by position, so the order of the fields is the format of the table. The compiler won't
// catch a mix-up: both strings have the same type, and number constants convert between float and
// double without complaint. A row ending in 0.8f, 0.2 would build and give a 0.8 second clip at
// volume 0.2.
struct SoundRow {
  // Points at a string held elsewhere, which must stay valid as long as the table is used. Sounds
  // kept in arrays take one row per index, so a seventh entry in M::kAmbientSheepSounds would need
  // its own row.
  const char* name;
  // Names may share a file: ui_click.wav stands in three rows and building_info_open.wav in four.
  // Such rows repeat the same length, since it belongs to the file and not to the name.
  const char* clipFile;
  // Typed in by hand and not measured here, so a replaced clip needs its new length in every row
  // that uses it.
  double lengthSeconds;
  // Set per name, so two rows with one file can differ in loudness. The table stays between 0.6
  // and 1.0.
  float volume;
};

// Clip lengths are the lengths of the clip files; loops are 2-4 s.
const SoundRow kSounds[] = {
    // Interface.
    {TolvernWarningManager::kClickSound, "ui_click.wav", 0.2, 0.8f},
    {TolvernWarningManager::kDismissClickSound, "ui_click_dismiss.wav", 0.25, 0.8f},
    {TolvernWarningManager::kUncheckSound, "ui_uncheck.wav", 0.2, 0.7f},
    {DeviceScreenSizeManager::kClickSound, "ui_click.wav", 0.2, 0.8f},
    {DeviceScreenSizeManager::kSwitchOnSound, "switch_on.wav", 0.3, 0.8f},
    {DeviceScreenSizeManager::kSwitchOffSound, "switch_off.wav", 0.3, 0.8f},

    // Mini-games.
    {M::kGameEndSound, "game_end.wav", 1.5, 0.9f},
    {M::kAmbientSheepSounds[0], "sheep_baa_1.wav", 1.0, 0.8f},
    {M::kAmbientSheepSounds[1], "sheep_baa_2.wav", 1.1, 0.8f},
    {M::kAmbientSheepSounds[2], "sheep_baa_3.wav", 0.9, 0.8f},
    {M::kAmbientSheepSounds[3], "sheep_baa_4.wav", 1.2, 0.8f},
    {M::kAmbientSheepSounds[4], "sheep_baa_5.wav", 1.0, 0.8f},
    {M::kAmbientSheepSounds[5], "sheep_baa_6.wav", 1.3, 0.8f},
    {M::kScoreStageSound, "score_stage.wav", 1.0, 0.9f},
    {M::kTimeWarningSound, "time_warning_loop.wav", 2.0, 0.7f},
    {M::kJumpPerfectSound, "jump_perfect.wav", 0.4, 0.9f},
    {M::kJumpGoodSound, "jump_good.wav", 0.4, 0.8f},
    {M::kJumpMissSound, "jump_miss.wav", 0.4, 0.7f},
    {M::kSheepRushTapSound, "sheep_rush_tap.wav", 0.2, 0.7f},
    {GameFloatingScreenPointManagerScript::kCollectSound, "floating_point_collect.wav", 0.4, 0.8f},
    {M::kCountPerfectSound, "count_perfect.wav", 0.4, 0.9f},
    {M::kCountGoodSound, "count_good.wav", 0.4, 0.8f},
    {M::kCountMissSound, "count_miss.wav", 0.5, 0.7f},
    {M::kWatchOptionOnSound, "switch_on.wav", 0.3, 0.8f},
    {M::kWatchOptionOffSound, "switch_off.wav", 0.3, 0.8f},
    {M::kContinueGameOverSound, "continue_game_over.wav", 1.2, 0.9f},
    {TutorialManagerScript::kTutorialPageSound, "ui_click.wav", 0.2, 0.8f},
    {M::kConsolationSounds[0], "consolation_1.wav", 1.5, 0.8f},
    {M::kConsolationSounds[1], "consolation_2.wav", 1.5, 0.8f},
    {M::kConsolationSounds[2], "consolation_3.wav", 1.5, 0.8f},
    {M::kConsolationSounds[3], "consolation_4.wav", 1.5, 0.8f},
    {M::kConsolationSounds[4], "consolation_5.wav", 1.5, 0.8f},
    {M::kConsolationSounds[5], "consolation_6.wav", 1.5, 0.8f},
    {S::kJumpSoundNames[0], "sheep_jump_1.wav", 0.5, 0.6f},
    {S::kJumpSoundNames[1], "sheep_jump_2.wav", 0.5, 0.6f},
    {S::kJumpSoundNames[2], "sheep_jump_3.wav", 0.5, 0.6f},
    {S::kJumpSoundNames[3], "sheep_jump_4.wav", 0.5, 0.6f},

    // The farm.
    {F::kFarmEntrySounds[0], "farm_enter_1.wav", 1.2, 0.7f},
    {F::kFarmEntrySounds[1], "farm_enter_2.wav", 1.2, 0.7f},
    {F::kFarmEntrySounds[2], "farm_enter_3.wav", 1.2, 0.7f},
    {F::kFarmEntrySounds[3], "farm_enter_4.wav", 1.2, 0.7f},
    {F::kFarmEntrySounds[4], "farm_enter_5.wav", 1.2, 0.7f},
    {F::kFarmEntrySounds[5], "farm_enter_6.wav", 1.2, 0.7f},
    {F::kFarmExitSound, "farm_exit.wav", 0.8, 0.7f},
    {F::kConstructionStartSound, "construction_start.wav", 1.5, 1.0f},
    {F::kConstructionEndSound, "construction_end.wav", 1.5, 1.0f},
    {F::kCollectRevenueSound, "collect_revenue.wav", 1.0, 1.0f},
    {F::kBuildingInfoBoxOpenSound, "building_info_open.wav", 0.4, 0.8f},
    {FarmCertStarsScript::kPanelOpenSound, "cert_panel_open.wav", 0.6, 0.8f},
    {FarmCertStarsScript::kRoadViewOpenSound, "road_view_open.wav", 0.6, 0.8f},
    {FarmCertStarsScript::kRoadBatchSelectSound, "road_batch_select.wav", 0.3, 0.8f},
    {DecorationsManagerScript::kShippingBoxSound, "decoration_shipping_box.wav", 0.6, 0.8f},
    {LightBulbCabinetScript::kSoundOpen, "cabinet_open.wav", 0.5, 0.8f},
    {LightBulbCabinetScript::kSoundClose, "cabinet_close.wav", 0.5, 0.8f},
    {LightBulbCabinetScript::kSoundBrokenAlert, "cabinet_broken_alert.wav", 0.8, 0.8f},
    {LightBulbCabinetScript::kSoundRepaired, "cabinet_repaired.wav", 1.2, 0.9f},
    {LightBulbCabinetScript::kSoundPanel, "cabinet_panel.wav", 0.4, 0.8f},
    {LightBulbCabinetScript::kSoundScrewTurn, "cabinet_screw_turn.wav", 0.4, 0.8f},
    {LightBulbCabinetScript::kSoundDrop, "cabinet_drop.wav", 0.3, 0.8f},
    {LightBulbCabinetScript::kSoundInventory, "cabinet_inventory.wav", 0.3, 0.8f},
    {LightBulbCabinetScript::kSoundOldBulb, "cabinet_old_bulb.wav", 0.4, 0.8f},
    {LightBulbCabinetScript::kSoundBulbIn, "cabinet_bulb_in.wav", 0.4, 0.8f},
    {F::kTrashClearSounds[0], "trash_clear_1.wav", 0.6, 0.8f},
    {F::kTrashClearSounds[1], "trash_clear_2.wav", 0.6, 0.8f},
    {F::kTrashClearSounds[2], "trash_clear_3.wav", 0.6, 0.8f},
    {F::kGiftOpenSounds[0], "gift_open_1.wav", 0.8, 0.8f},
    {F::kGiftOpenSounds[1], "gift_open_2.wav", 0.8, 0.8f},
    {F::kGiftOpenSounds[2], "gift_open_3.wav", 0.8, 0.8f},
    {F::kGiftCheerSounds[0], "gift_cheer_1.wav", 1.2, 0.8f},
    {F::kGiftCheerSounds[1], "gift_cheer_2.wav", 1.2, 0.8f},
    {F::kGiftCheerSounds[2], "gift_cheer_3.wav", 1.2, 0.8f},
    {F::kTrashRewardSound, "trash_reward.wav", 0.8, 0.9f},
    {DecorationMoveScript::kEditStartSound, "decoration_edit_start.wav", 0.4, 0.8f},
    {DecorationMoveScriptMoveHelperScript::kPickUpSound, "decoration_pick_up.wav", 0.3, 0.8f},
    {DecorationMoveScriptMoveHelperScript::kDropSound, "decoration_drop.wav", 0.3, 0.8f},

    // The ending screen.
    {M::kNewBestHeaderSound, "ending_new_best.wav", 2.0, 0.9f},
    {M::kNewTodayBestHeaderSound, "ending_new_today_best.wav", 1.5, 0.9f},
    {M::kFireworksLoopSound, "fireworks_loop.wav", 4.0, 0.7f},
    {M::kCrowdApplauseLoopSound, "crowd_applause_loop.wav", 4.0, 0.7f},

    // Leagues.
    {L::kLeagueTiersPanelSound, "league_panel_open.wav", 0.8, 0.8f},
    {L::kNewLeagueSound, "new_league.wav", 2.0, 0.9f},
    {M::kLeagueReachAwardSound, "league_reach_award.wav", 1.5, 0.9f},

    // Market.
    {MarketManagerScript::kReceivedItemsSound, "received_items.wav", 1.5, 0.9f},
    {MarketManagerScript::kPremiumGiftsSound, "reward.wav", 1.2, 0.9f},
    // Objectives.
    {DailyObjectivesManagerScript::kOpenSound, "building_info_open.wav", 0.4, 0.8f},
    {DailyObjectivesManagerScript::kCloseSound, "ui_click_dismiss.wav", 0.25, 0.8f},

    // The music settings panel.
    {AudioPlayerManager::kPanelOpenSound, "building_info_open.wav", 0.4, 0.8f},
    {AudioPlayerManager::kPanelCloseSound, "ui_click_dismiss.wav", 0.25, 0.8f},

    // The sheep barn.
    {SheepsInventoryManagerScript::kBarnPanelOpenSound, "building_info_open.wav", 0.4, 0.8f},
};

}  // namespace

// Keeps the order of the table and does not compare names, so a name given in two rows yields two
// entries. As an example, the time warning row becomes a clip named time_warning_loop.wav with
// length 2.0, in an entry that carries M::kTimeWarningSound and volume 0.7.
std::vector<CommonSoundEffectObject> SceneSoundEffectsList() {
  std::vector<CommonSoundEffectObject> list;
  for (const SoundRow& row : kSounds) {
    // A fresh clip for every row, even when an earlier row used the same file: the three
    // ui_click.wav rows end up with three separate clip objects.
    auto clip = std::make_shared<eng::AudioClip>();
    // Only the file's name is stored. The loop opens no file, so a misspelt name passes through
    // here unnoticed.
    clip->name = row.clipFile;
    clip->length = row.lengthSeconds;
    // The clip must be filled in by now: the move lets the entry take over the pointer, and clip
    // should not be used afterwards. The arguments go to a constructor of CommonSoundEffectObject,
    // so their order has to match it.
    list.emplace_back(row.name, std::move(clip), row.volume);
  }
  return list;
}

}  // namespace sheep
