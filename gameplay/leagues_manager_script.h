#pragma once
// The monthly leagues of the game types: the fixed tier ladder, the league
// table from the server, the tier each game type stands in this month, and
// where that shows: the league badges, the map's league stones, the wipe
// notice of a new month, and the league tiers panel with its new-league view.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "gameplay/gameplay_records.h"
#include "gameplay/league_records.h"

namespace sheep {

class EasyFindInParent;
class LocalizedTextParagraph;
class MainScript;
class VerticalLayoutRefresh;
struct PlayerData;

// What FindLeagueForPoints finds; each part is none when the table lacks it.
struct LeagueForPoints {
  int leagueIndex = 0;
  int rankGroup = 0;
  int innerTier = 0;
  std::optional<GameTypeLeaguesInfo_AllLeaguesInfo> league;
  std::optional<LeagueTierObject> tierRow;
  std::optional<GameTypeLeaguesInfo_GameTypeLimits_LimitEntry> limit;
};

// The facts of one game type's score entry that the leagues read.
struct LeagueScoreFacts {
  int game_type = 0;
  int64_t times_played = 0;
  std::string date_as_today_for_scores;
  int64_t league_point = 0;
  int64_t highest_league_point_reached = 0;
  int64_t earned_league_points_today = 0;
};

// One step of 100 league points per league; gameType -1 looks up no limit entry.
LeagueForPoints FindLeagueForPoints(const std::vector<LeagueTierObject>& tiers,
                                    const std::optional<GameTypeLeaguesInfo>& table, int64_t points, int gameType);
// The tier of each of the six game types: Unranked unless played in now's month.
std::map<GamePlayType, LeagueTier> CalculateGameLeagueTiers(const std::vector<LeagueTierObject>& tiers,
                                                            const std::optional<GameTypeLeaguesInfo>& table,
                                                            const std::vector<LeagueScoreFacts>& scores,
                                                            eng::DateTime now);
// After a wipe every league type is back to Unranked; the notice shows until
// closed, and once closed not again in the same month.
bool ShouldShowLeaguesWipedNotice(bool playedAny, const std::map<GamePlayType, LeagueTier>& tiers,
                                  eng::DateTime lastIgnored, eng::DateTime now);
bool InSameMonth(eng::DateTime a, eng::DateTime b);
// The highest tier ever reached: Unranked without an entry that was played.
LeagueTier HighestLeagueTier(const std::vector<LeagueTierObject>& tiers,
                             const std::optional<GameTypeLeaguesInfo>& table, const LeagueScoreFacts* entry);
// The league types in the tiers panel's order, wrapping; a type outside them
// goes to Count for next and to TimeItRight for previous.
GamePlayType NextLeagueGameType(GamePlayType viewed, bool next);
// The saved score entries, read leniently; empty without saved scores.
std::vector<LeagueScoreFacts> ReadLeagueScoreFacts(const PlayerData& data);
// Why a league table cannot serve, or none when it can: it needs at least one
// league, every league on a ranked row of the ladder, and every game type's
// limits naming the same leagues in the same order.
std::optional<std::string> LeagueTableFault(const GameTypeLeaguesInfo& table);
// Stores a table that can serve; a faulty one is logged and the stored copy
// stays as it was. False when refused.
bool StoreGameTypeLeaguesInfo(PlayerData& data, GameTypeLeaguesInfo table);

// A small badge that shows one game type's tier.
class LeagueDisplayerObject : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::ui::Image> icon_size1, icon_size2, icon_size3;  // rising size, one shown at a time
  eng::Ref<eng::ui::Text> short_league_text;
  bool hideIfNeverAnyGamePlayed = false;
  eng::Ref<eng::Node> parentHolder;

  LeagueTier tier() const { return tier_; }
  void set_tier(LeagueTier value) {
    tier_ = value;
    RefreshLeagueDisplay();
  }
  void RefreshLeagueDisplay();
  void VisitRefs(eng::RefVisitor& v) override {
    v(mainscript), v(icon_size1), v(icon_size2), v(icon_size3), v(short_league_text), v(parentHolder);
  }

 private:
  LeagueTier tier_ = LeagueTier::Null;
};

class LeaguesManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  bool logging = false;

  // Tier icons, one per row of the ladder (the Null row shows Unranked's).
  using Picture = std::shared_ptr<const eng::ui::Sprite>;
  Picture Unranked_sprite, Iron1_sprite, Iron2_sprite, Iron3_sprite, Bronze1_sprite, Bronze2_sprite,
      Bronze3_sprite, Silver1_sprite, Silver2_sprite, Silver3_sprite, Gold1_sprite, Gold2_sprite, Gold3_sprite,
      Platinum1_sprite, Platinum2_sprite, Platinum3_sprite, Diamond1_sprite, Diamond2_sprite, Diamond3_sprite,
      Emerald1_sprite, Emerald2_sprite, Emerald3_sprite, Legendary1_sprite, Legendary2_sprite, Legendary3_sprite,
      MasterLeague_sprite;

  // Badges per game type, set in the scene.
  std::vector<eng::Ref<LeagueDisplayerObject>> countgame_leaguedisplays, jumpgame_leaguedisplays,
      sheeprushgame_leaguedisplays, timeitrightgame_leaguedisplays, howmanygame_leaguedisplays,
      watchgame_leaguedisplays;
  // The map's league stones of the five league types: the stone, the tier
  // icon on it and the game's icon below; stone pictures by rank group 0 to 9.
  eng::Ref<eng::SpriteRenderer> countGameTypeLeagueStoneDisplay, jumpGameTypeLeagueStoneDisplay,
      sheepRushGameTypeLeagueStoneDisplay, timeItRightGameTypeLeagueStoneDisplay, howManyGameTypeLeagueStoneDisplay;
  eng::Ref<eng::ui::Image> countGameTypeLeagueStoneOnMap, jumpGameTypeLeagueStoneOnMap,
      sheepRushGameTypeLeagueStoneOnMap, timeItRightGameTypeLeagueStoneOnMap, howManyGameTypeLeagueStoneOnMap;
  eng::Ref<eng::Node> countGameTypeLeagueStoneOnMap_GameIcon, jumpGameTypeLeagueStoneOnMap_GameIcon,
      sheepRushGameTypeLeagueStoneOnMap_GameIcon, timeItRightGameTypeLeagueStoneOnMap_GameIcon,
      howManyGameTypeLeagueStoneOnMap_GameIcon;
  std::vector<Picture> leagueStoneDisplaySpritesList;
  eng::Ref<eng::Node> mapLeagueStonesHolder;
  eng::Ref<eng::Node> mainPanelLeaguesWipedTextBox;
  eng::Ref<VerticalLayoutRefresh> mainPanelInfoTextBoxesVerticalLayoutRefresh;
  eng::Ref<eng::Node> leagueTiersPanelLeaugeTierBoxPrototype;

  // Built at creation: row index equals the LeagueTier value.
  std::vector<LeagueTierObject> leagueTiersList;
  std::map<GamePlayType, LeagueTier> userCalculatedGameLeagueTiers;
  std::map<GamePlayType, std::vector<eng::Ref<LeagueDisplayerObject>>> leagueDisplayObjects;

  void Awake() override;
  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void CalculateLeagueTiers(bool reDrawAllLeagueDisplays);
  LeagueForPoints FindLeagueForPoints(int64_t points, int gameType) const;
  void RedrawLeagueDisplays();
  void RedrawLeagueMapStones();
  void CloseMonthlyLeagueWipeInfoText();

  // ---- The league tiers panel ----
  static constexpr const char* kLeagueTiersPanelSound = "league_tiers_panel_open";
  static constexpr const char* kLeaguePointsSuffix = " LP";
  static constexpr const char* kNoLeaguePointsText = "-";
  static constexpr const char* kTodayEarnedPointsPrefix = "Today +";
  eng::Ref<eng::Node> leagueTiersPanel, leagueTiersPanel_MainView, leagueTiersPanel_NewLeagueView;
  eng::Ref<eng::ui::Text> leagueTiersPanel_CurrentLeaguePointsText, leagueTiersPanel_TodayEarnedPointsText,
      leagueTiersPanel_HighestReachedPointsText;
  eng::Ref<eng::ui::Image> leagueTiersPanel_BackgroundGameTypeIconImage;
  eng::Ref<VerticalLayoutRefresh> leagueTiersPanelVerticalLayoutRefresh;
  eng::Ref<eng::ui::ScrollView> leagueTiersPanelScrollRect;
  GamePlayType currentViewingGameTypeInLeagueTiersPanel = GamePlayType::Count;
  // The highest tier of the type the panel showed last.
  LeagueTier leagueTiersPanelHighestTier = LeagueTier::Unranked;
  // Marker pictures of the tier boxes.
  Picture circle_vector, empty_circle_vector, star_vector, empty_star_vector;
  // One box per tier row from Unranked up, cloned beside the template.
  std::vector<eng::Ref<EasyFindInParent>> createdLeagueTierBoxesInGrid;
  std::string tierBoxesLanguage;
  // The viewed game type's name above the map and in the new-league view.
  eng::Ref<LocalizedTextParagraph> leagueTiersPanelCurrentViewingGameTypeText, newLeagueBox_GameTypeText,
      newLeagueBox_newLeagueText;

  void OpenLeagueTiersPanel(int game_type_index);
  void OpenNextGameTypeInLeagueTiersPanel(bool next);
  void SwitchToLeagueMap();
  void ShowLeagueTiersPanel(GamePlayType gameType, bool playSound);
  // From the ending screen: the type just played; the celebration sounds fade
  // while the panel is up and come back when it closes.
  void OpenLeagueMapFromEndingScreen();
  void ClosingLeagueTiersPanel();
  // Fades the ending screen's celebration loops out over 0.5 s when they
  // play; their flag stays, so closing the panel starts them again.
  void FadeCelebrationSounds();
  static constexpr const char* kLeastScoreKey = "league_panel_least_score";
  static constexpr const char* kLeastScoreText = "Points from a score of {min_score}";
  static constexpr const char* kLeastScorePlaceholder = "{min_score}";
  static constexpr const char* kAwardPrefix = "First reach: ";
  static constexpr const char* kAwardSeparator = ", ";

  // ---- The new-league view ----
  static constexpr const char* kNewLeagueSound = "new_league_reached";
  static constexpr const char* kNewLeagueAnimatorTrigger = "Announce";
  eng::Ref<eng::ui::Image> newLeagueBox_OldLeagueIconImage, newLeagueBox_NewLeagueIconImage;
  eng::Ref<eng::Animator> newLeagueBoxLeagueIconAnimator;
  eng::Ref<eng::ui::Text> newLeagueBox_LeagueAbbreviation, newLeagueBox_LeaguePointsText;
  eng::Ref<eng::Node> newLeagueBox_HighestEverInfoText;
  eng::Ref<eng::ui::Image> newLeagueBox_GameTypeIconImage;
  eng::Ref<eng::Node> newLeagueBox_BottomButtons, newLeagueBox_closeButton, newLeagueBox_GameLogo;
  // The logo's height above the content's centre in the normal layout and while shared.
  static constexpr float kGameLogoY = 75, kSharedGameLogoY = 150;

  void ShareNewLeagueResultButtonClick();
  // prepareForShare: the view scaled up to fill the screen without its
  // buttons and top panel; false lays it out as before.
  void SetNewLeagueShareLayout(bool prepareForShare, bool startShare);

  // Announces a change of league after a game: the old and the new icon.
  void ShowNewLeagueResult(GamePlayType gameType, LeagueTier oldTier, LeagueTier newTier, bool showHighestEverInfo);
  // The row of a tier; none outside the ladder.
  const LeagueTierObject* TierRow(LeagueTier tier) const;

 private:
  void BuildLeagueTiersList();
  void SetLeagueTiersPanelPointsTexts(const LeagueScoreFacts& entry, LeagueTier current);
  void BuildLeagueTierBoxes(const std::string& language);
  void RefreshLeagueTierBox(EasyFindInParent& box, LeagueTier tier, LeagueTier current, LeagueTier highest) const;
  void RefreshLeagueTierBoxes(GamePlayType gameType, LeagueTier current);
  std::string TierBoxAwardText(int64_t threshold) const;
  eng::DateTime Now() const;
  eng::Task<> ShareNewLeagueResultRoutine();
  eng::RoutineHandle shareRoutine_;
};

}  // namespace sheep
