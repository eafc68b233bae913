/*
 * Turns the player's stored scores and the server's league table into one tier per game type, and
 * draws those tiers on badges, map stones, the leagues panel and the new-league view. Awake builds
 * the ladder that the lookups need, and Start makes the first calculation. Scores pass through
 * ReadLeagueScoreFacts and CalculateGameLeagueTiers into userCalculatedGameLeagueTiers, which the
 * redraw methods read, so a calculation has to come before a redraw. The panel recalculates on
 * opening and reuses its tier boxes between game types. LeagueTableFault checks a new table before
 * it replaces the stored one, because later code pairs leagues and limits by position.
 */
#include "gameplay/leagues_manager_script.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/server_answers.h"
#include "barn_audio/audio_player_manager.h"
#include "gameplay/game_play_manager_script.h"
#include "market/market_manager_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

// A league's index is the points divided by this, rounded down: 250 points give index 2, the third
// league.
constexpr int kPointsPerLeague = 100;
constexpr eng::Color kUnrankedGrey{0.5f, 0.5f, 0.5f, 1};

// The fixed ladder: the row index equals the tier's value. The Null row
// borrows the Unranked icon and texts.
struct TierRowPlan {
  LeagueTier tier;
  int rank_group, inner_tier, display_tier;
  // A pointer to a member lets the table be a compile-time constant while each manager supplies
  // its own sprites; BuildLeagueTiersList resolves it.
  LeaguesManagerScript::Picture LeaguesManagerScript::*icon;
  const char* abbreviation;
  const char* english;
  const char* key;
};

using L = LeaguesManagerScript;
using T = LeagueTier;
// TierRow indexes the built list by tier value, so rows must stay in enum order without gaps. Each
// ranked pair of rank group and inner tier must appear once, because FindLeagueForPoints takes the
// first match. The master league is group 9, inner tier 1, yet is drawn at display tier 3.
constexpr TierRowPlan kTierRows[kLeagueTierCount] = {
    {T::Null, 0, 0, 1, &L::Unranked_sprite, "-", "Unranked", "league_tier_unranked"},
    {T::Unranked, 0, 0, 1, &L::Unranked_sprite, "-", "Unranked", "league_tier_unranked"},
    {T::Iron1, 1, 1, 1, &L::Iron1_sprite, "I1", "Iron 1", "league_tier_iron_1"},
    {T::Iron2, 1, 2, 2, &L::Iron2_sprite, "I2", "Iron 2", "league_tier_iron_2"},
    {T::Iron3, 1, 3, 3, &L::Iron3_sprite, "I3", "Iron 3", "league_tier_iron_3"},
    {T::Bronze1, 2, 1, 1, &L::Bronze1_sprite, "B1", "Bronze 1", "league_tier_bronze_1"},
    {T::Bronze2, 2, 2, 2, &L::Bronze2_sprite, "B2", "Bronze 2", "league_tier_bronze_2"},
    {T::Bronze3, 2, 3, 3, &L::Bronze3_sprite, "B3", "Bronze 3", "league_tier_bronze_3"},
    {T::Silver1, 3, 1, 1, &L::Silver1_sprite, "S1", "Silver 1", "league_tier_silver_1"},
    {T::Silver2, 3, 2, 2, &L::Silver2_sprite, "S2", "Silver 2", "league_tier_silver_2"},
    {T::Silver3, 3, 3, 3, &L::Silver3_sprite, "S3", "Silver 3", "league_tier_silver_3"},
    {T::Gold1, 4, 1, 1, &L::Gold1_sprite, "G1", "Gold 1", "league_tier_gold_1"},
    {T::Gold2, 4, 2, 2, &L::Gold2_sprite, "G2", "Gold 2", "league_tier_gold_2"},
    {T::Gold3, 4, 3, 3, &L::Gold3_sprite, "G3", "Gold 3", "league_tier_gold_3"},
    {T::Platinum1, 5, 1, 1, &L::Platinum1_sprite, "P1", "Platinum 1", "league_tier_platinum_1"},
    {T::Platinum2, 5, 2, 2, &L::Platinum2_sprite, "P2", "Platinum 2", "league_tier_platinum_2"},
    {T::Platinum3, 5, 3, 3, &L::Platinum3_sprite, "P3", "Platinum 3", "league_tier_platinum_3"},
    {T::Diamond1, 6, 1, 1, &L::Diamond1_sprite, "D1", "Diamond 1", "league_tier_diamond_1"},
    {T::Diamond2, 6, 2, 2, &L::Diamond2_sprite, "D2", "Diamond 2", "league_tier_diamond_2"},
    {T::Diamond3, 6, 3, 3, &L::Diamond3_sprite, "D3", "Diamond 3", "league_tier_diamond_3"},
    {T::Emerald1, 7, 1, 1, &L::Emerald1_sprite, "E1", "Emerald 1", "league_tier_emerald_1"},
    {T::Emerald2, 7, 2, 2, &L::Emerald2_sprite, "E2", "Emerald 2", "league_tier_emerald_2"},
    {T::Emerald3, 7, 3, 3, &L::Emerald3_sprite, "E3", "Emerald 3", "league_tier_emerald_3"},
    {T::Legendary1, 8, 1, 1, &L::Legendary1_sprite, "L1", "Legendary 1", "league_tier_legendary_1"},
    {T::Legendary2, 8, 2, 2, &L::Legendary2_sprite, "L2", "Legendary 2", "league_tier_legendary_2"},
    {T::Legendary3, 8, 3, 3, &L::Legendary3_sprite, "L3", "Legendary 3", "league_tier_legendary_3"},
    {T::MasterLeague, 9, 1, 3, &L::MasterLeague_sprite, "M", "Master League", "league_tier_master_league"},
};

// CalculateGameLeagueTiers writes a result for each type listed here, Watch included, although
// Watch has no map stone and no panel title.
constexpr GamePlayType kAllGamePlayTypes[] = {GamePlayType::Count,       GamePlayType::Jump,
                                              GamePlayType::SheepRush,   GamePlayType::TimeItRight,
                                              GamePlayType::HowMany,     GamePlayType::Watch};

// The check for a group above 0 shuts out the Null and Unranked rows, whose pair is 0, 0. The pair
// 1, 3 is Iron 3 and passes; 1, 4 is on no row and fails.
bool IsRankedPair(int rankGroup, int innerTier) {
  return rankGroup > 0 && std::any_of(std::begin(kTierRows), std::end(kTierRows), [&](const TierRowPlan& row) {
           return row.rank_group == rankGroup && row.inner_tier == innerTier;
         });
}

// Compares by enum number, so both Null and Unranked count as not ranked and everything from Iron
// 1 upward does.
bool IsRanked(LeagueTier tier) { return static_cast<int>(tier) > static_cast<int>(LeagueTier::Unranked); }

// A whole number the way a score record may carry it: a number or its text.
int64_t WholeOf(const eng::json::Json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end()) return 0;
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_number_float()) {
    double v = it->get<double>();
    // Casting a double outside the range of int64_t is undefined, so the value is clamped just
    // inside it first. Fractions are cut toward zero, 12.9 becoming 12, and infinities and NaN
    // become 0.
    return std::isfinite(v) ? static_cast<int64_t>(std::clamp(v, -9e18, 9e18)) : 0;
  }
  if (it->is_string()) {
    // A number sent as text is limited to the range of int, unlike the two numeric forms; text
    // that does not parse counts as 0.
    std::optional<int> v = ParseWholeNumber(it->get_ref<const std::string&>());
    return v ? *v : 0;
  }
  return 0;
}

std::string TextOf(const eng::json::Json& entry, const char* key) {
  // A missing member and one of another type both read as empty text. For the date of play,
  // CalculateGameLeagueTiers takes that as not played.
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void ShowImage(const eng::Ref<eng::ui::Image>& image, bool on) {
  if (eng::ui::Image* i = image.get()) i->node().SetActive(on);
}

// The tier icon on a stone grows with its display tier; the master league's most.
struct IconOnStone {
  float scale, y;
};
IconOnStone IconSizeOnStone(const LeagueTierObject& row) {
  // Tested before the display tier, because the master league's row also has display tier 3 and
  // would otherwise get the smaller size.
  if (row.leagueTierEnum == LeagueTier::MasterLeague) return {2.1f, 145};
  if (row.display_tier == 3) return {1.8f, 106};
  if (row.display_tier == 2) return {1.4f, 53};
  return {1, 0};
}

// The stone's scale and place, its holder's height and the game icon's, by rank group.
struct StoneLayout {
  float scaleX, scaleY, x, y, holderY, gameIconY;
};
// Indexed by rank group, 0 for unranked up to 9 for the master league. Silver, group 3, takes the
// fourth entry: scale 39 by 45, holder at 360, game icon at -260. A new rank group needs an entry
// here, or RedrawLeagueMapStones clamps it to the last one.
constexpr StoneLayout kStoneLayouts[] = {
    {30, 33, 0, 0, 300, -200}, {30, 33, 0, 0, 330, -230}, {30, 33, 0, 0, 350, -250}, {39, 45, 0, 0, 360, -260},
    {44, 46, 0, 0, 370, -270}, {44, 47, 0, 0, 390, -290}, {44, 50, 0, 0, 410, -310}, {47, 52, 0, 0, 420, -320},
    {50, 54, 0, 0, 430, -330}, {70, 80, -10, 130, 700, -370},
};

// Ties a game type to the three members that make up its stone. VisitRefs and
// RedrawLeagueMapStones both walk the list below, so a stone added there is both visited and
// drawn.
struct MapStonePlan {
  GamePlayType type;
  eng::Ref<eng::SpriteRenderer> L::*stone;
  eng::Ref<eng::ui::Image> L::*tierIcon;
  eng::Ref<eng::Node> L::*gameIcon;
};
constexpr MapStonePlan kMapStones[] = {
    {GamePlayType::Count, &L::countGameTypeLeagueStoneDisplay, &L::countGameTypeLeagueStoneOnMap,
     &L::countGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::Jump, &L::jumpGameTypeLeagueStoneDisplay, &L::jumpGameTypeLeagueStoneOnMap,
     &L::jumpGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::SheepRush, &L::sheepRushGameTypeLeagueStoneDisplay, &L::sheepRushGameTypeLeagueStoneOnMap,
     &L::sheepRushGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::TimeItRight, &L::timeItRightGameTypeLeagueStoneDisplay, &L::timeItRightGameTypeLeagueStoneOnMap,
     &L::timeItRightGameTypeLeagueStoneOnMap_GameIcon},
    {GamePlayType::HowMany, &L::howManyGameTypeLeagueStoneDisplay, &L::howManyGameTypeLeagueStoneOnMap,
     &L::howManyGameTypeLeagueStoneOnMap_GameIcon},
};

// The new-league view's icons: by display tier, the new master league largest.
float NewLeagueIconSize(const LeagueTierObject& row, bool isNew) {
  // Only the new icon gets this size. A master league shown as the old league falls through to
  // display tier 3 and is drawn at 600.
  if (isNew && row.leagueTierEnum == LeagueTier::MasterLeague) return 630;
  if (row.display_tier == 3) return 600;
  if (row.display_tier == 2) return 475;
  return 350;
}

void SetIconSquare(eng::ui::Image& image, float side) {
  if (eng::RectTransform* rect = image.node().rect()) rect->SetSizeDelta({side, side});
}

// The parts of a tier box, by index in its EasyFindInParent.
enum TierBoxPart : size_t {
  // These numbers must match the order of the parts in the prototype box; reordering either side
  // alone makes the code write into the wrong part.
  kBoxMarker = 0, kBoxConnector = 1, kBoxAbbreviation = 2, kBoxInnerMarker = 3, kBoxIcon = 4, kBoxName = 5,
  kBoxEnglishName = 6, kBoxRing = 7, kBoxThresholdHolder = 8, kBoxThreshold = 9, kBoxAwardHolder = 10,
  kBoxAward = 11, kBoxAwardToWin = 12, kBoxLeastScore = 13,
};
constexpr eng::Color kUnreachedColor{207 / 255.f, 224 / 255.f, 227 / 255.f, 1};
constexpr eng::Color kReachedColor{241 / 255.f, 241 / 255.f, 241 / 255.f, 1};

// Inside this template T is the component type and hides the LeagueTier alias above. A missing
// part and a part without the component both give null, which callers treat as nothing to draw.
template <class T>
T* BoxPart(const EasyFindInParent& box, size_t part) {
  eng::Node* node = box.Part(part);
  return node ? node->Get<T>() : nullptr;
}

void ShowPart(const EasyFindInParent& box, size_t part, bool on) {
  if (eng::Node* node = box.Part(part)) node->SetActive(on);
}

void SetPartSquare(const EasyFindInParent& box, size_t part, float side) {
  if (eng::Node* node = box.Part(part))
    if (eng::RectTransform* rect = node->rect()) rect->SetSizeDelta({side, side});
}

void SetPartText(const EasyFindInParent& box, size_t part, std::string text) {
  if (auto* label = BoxPart<eng::ui::Text>(box, part)) label->SetText(std::move(text));
}

float TierBoxIconSide(const LeagueTierObject& row) {
  if (row.leagueTierEnum == LeagueTier::MasterLeague) return 440;
  if (row.display_tier == 3) return 360;
  if (row.display_tier == 2) return 280;
  // Zero tells BuildLeagueTierBoxes to leave the icon's size alone; rows of display tier 1 end
  // here.
  return 0;  // the template's size
}

// The names of the league types; Watch has none and leaves the title empty.
struct GameTypeTitle {
  GamePlayType type;
  const char* key;
  const char* english;
  std::shared_ptr<const eng::ui::Sprite> GamePlayManagerScript::*icon;
};
const GameTypeTitle kGameTypeTitles[] = {
    {GamePlayType::Count, "league_panel_game_type_count", "Count", &GamePlayManagerScript::playTypeCountIcon},
    {GamePlayType::Jump, "league_panel_game_type_jump", "Jump", &GamePlayManagerScript::playTypeJumpIcon},
    {GamePlayType::SheepRush, "league_panel_game_type_sheep_rush", "Sheep Rush",
     &GamePlayManagerScript::playTypeSheepRushIcon},
    {GamePlayType::TimeItRight, "league_panel_game_type_time_it_right", "Time It Right",
     &GamePlayManagerScript::playTypeTimeItRightIcon},
    {GamePlayType::HowMany, "league_panel_game_type_how_many", "How Many",
     &GamePlayManagerScript::playTypeHowManyIcon},
};

// Gives null for a type without a row, such as Watch, and SetGameTypeTitle turns that into an
// empty title.
const GameTypeTitle* FindGameTypeTitle(GamePlayType type) {
  const auto* title = std::find_if(std::begin(kGameTypeTitles), std::end(kGameTypeTitles),
                                   [&](const GameTypeTitle& t) { return t.type == type; });
  return title != std::end(kGameTypeTitles) ? title : nullptr;
}

// Keys and English texts are parallel lists, so they are cleared and filled together. A null key
// leaves both empty, and the refresh then removes the previous title.
void SetParagraph(LocalizedTextParagraph* paragraph, const char* key, const char* english) {
  if (!paragraph) return;
  paragraph->LocalizationKeys.clear();
  paragraph->OriginalEnglishTexts.clear();
  if (key) paragraph->LocalizationKeys.push_back(key), paragraph->OriginalEnglishTexts.push_back(english);
  paragraph->RefreshLocalization();
}

// The title and the type's icon; Watch has neither and leaves the icon as it was.
void SetGameTypeTitle(LocalizedTextParagraph* paragraph, eng::ui::Image* icon, const GamePlayManagerScript* game,
                      GamePlayType type) {
  const GameTypeTitle* title = FindGameTypeTitle(type);
  SetParagraph(paragraph, title ? title->key : nullptr, title ? title->english : nullptr);
  if (title && icon && game) icon->sprite = game->*(title->icon);
}

// A bar stretched along its box's height: the gap left at the top, the
// reach past (negative) or short of (positive) the bottom.
void SetVerticalInsets(eng::Node& node, float topInset, float bottomOffset) {
  eng::RectTransform* rect = node.rect();
  if (!rect) return;
  const eng::Vec2 min = rect->anchorMin(), max = rect->anchorMax();
  // With the vertical anchors at 0 and 1, the size delta is the difference from the parent's
  // height, so the insets can be written without knowing that height. The horizontal anchors are
  // kept.
  rect->SetAnchors({min.x, 0}, {max.x, 1});
  rect->SetSizeDelta({rect->sizeDelta().x, -topInset - bottomOffset});
  const float pivotY = rect->pivot().y;
  // Shifts the pivot so that each end lands on its inset. For a top inset of 95, a bottom offset
  // of 50 and a pivot of 0.5, the size delta is -145 and the position 25 - 47.5 = -22.5, which
  // leaves gaps of exactly 95 and 50.
  rect->SetAnchoredPosition(
      {rect->anchoredPosition().x, bottomOffset * (1 - pivotY) - topInset * pivotY});
}

// The least score is the one inline value of a localized line.
void SetLeastScoreText(const EasyFindInParent& box, int64_t minScore) {
  auto* paragraph = BoxPart<LocalizedTextParagraph>(box, kBoxLeastScore);
  // A box whose part has no localized paragraph still shows the bare number.
  if (!paragraph) return SetPartText(box, kBoxLeastScore, std::to_string(minScore));
  paragraph->LocalizationKeys = {LeaguesManagerScript::kLeastScoreKey};
  paragraph->OriginalEnglishTexts = {LeaguesManagerScript::kLeastScoreText};
  paragraph->inline_variables = {
      {0, {{LeaguesManagerScript::kLeastScorePlaceholder, std::to_string(minScore)}}}};
  // The index follows the inline variables just replaced, so it is rebuilt before the refresh puts
  // the text together.
  paragraph->BuildInlineVariableIndex();
  paragraph->RefreshLocalization();
}

void SetAnchoredAt(const EasyFindInParent& box, size_t part, eng::Vec2 at) {
  if (eng::Node* node = box.Part(part))
    if (eng::RectTransform* rect = node->rect()) rect->SetAnchoredPosition(at);
}

void SetLocalY(eng::Node& node, float y) {
  eng::Transform& t = node.transform();
  eng::Vec3 p = t.localPosition();
  t.SetLocalPosition({p.x, y, p.z});
}

}  // namespace

// The year is compared as well, so the same month of another year does not match. This decides
// both whether a league still counts and whether the wipe notice was already dismissed.
bool InSameMonth(eng::DateTime a, eng::DateTime b) { return a.Year() == b.Year() && a.Month() == b.Month(); }

// Maps points to a league by position, then finds that league's row on the ladder and, when a game
// type is given, its score limits. The table's order therefore decides the result: 250 points pick
// its third league, whatever that is called.
LeagueForPoints FindLeagueForPoints(const std::vector<LeagueTierObject>& tiers,
                                    const std::optional<GameTypeLeaguesInfo>& table, int64_t points, int gameType) {
  LeagueForPoints found;
  // Negative points count as 0. The division is done in double and capped at the largest int
  // before the cast, so huge scores cannot overflow the index.
  double index = std::floor(static_cast<double>(std::max<int64_t>(points, 0)) / kPointsPerLeague);
  found.leagueIndex = static_cast<int>(std::min(index, static_cast<double>(std::numeric_limits<int>::max())));
  // Without a table the answer is the ladder's first row, Null, rather than no row at all.
  if (!tiers.empty()) found.tierRow = tiers.front();
  if (!table) return found;
  // An empty table has no league to clamp to; it finds none rather than reading before the list.
  if (table->all_leagues_info.empty()) return found;
  // Points past the last league stay in it: with 25 leagues, 3000 points give index 30, which
  // becomes 24.
  found.leagueIndex = std::min(found.leagueIndex, static_cast<int>(table->all_leagues_info.size()) - 1);
  const GameTypeLeaguesInfo_AllLeaguesInfo& league = table->all_leagues_info[found.leagueIndex];
  found.league = league;
  found.rankGroup = league.rank_group;
  found.innerTier = league.inner_tier;
  // Drops the default row, so a league that matches nothing on the ladder ends with no row instead
  // of appearing as Null's.
  found.tierRow.reset();
  for (const LeagueTierObject& row : tiers) {
    if (row.rank_group == league.rank_group && row.inner_tier == league.inner_tier) {
      found.tierRow = row;
      break;
    }
  }
  // Callers that need only the tier or the awards pass -1 and skip the limits.
  if (gameType < 0) return found;
  for (const GameTypeLeaguesInfo_GameTypeLimits& limits : table->game_type_limits) {
    if (limits.game_type != gameType) continue;
    for (const GameTypeLeaguesInfo_GameTypeLimits_LimitEntry& entry : limits.limits) {
      if (entry.for_rank_group == found.rankGroup && entry.for_inner_tier == found.innerTier) {
        found.limit = entry;
        break;
      }
    }
    // Only the first entry for the game type is searched, even if it holds no limit for this
    // league.
    break;
  }
  return found;
}

// Leagues last for the calendar month. A type played this month gets the tier of its league
// points; one not played, or last played in another month, is Unranked whatever points are stored.
// Each type gets an entry in the result.
std::map<GamePlayType, LeagueTier> CalculateGameLeagueTiers(const std::vector<LeagueTierObject>& tiers,
                                                            const std::optional<GameTypeLeaguesInfo>& table,
                                                            const std::vector<LeagueScoreFacts>& scores,
                                                            eng::DateTime now) {
  std::map<GamePlayType, LeagueTier> result;
  for (GamePlayType type : kAllGamePlayTypes) {
    LeagueTier tier = LeagueTier::Unranked;
    auto entry = std::find_if(scores.begin(), scores.end(),
                              [&](const LeagueScoreFacts& s) { return s.game_type == static_cast<int>(type); });
    if (entry != scores.end() && entry->times_played > 0 && !entry->date_as_today_for_scores.empty()) {
      eng::DateTime played = ParseServerDateTime(entry->date_as_today_for_scores);
      // DateTime::Min stands for a date that could not be read, and such an entry is treated as
      // not played this month.
      if (played != eng::DateTime::Min() && InSameMonth(played, now)) {
        LeagueForPoints found = FindLeagueForPoints(tiers, table, entry->league_point, -1);
        // A league the ladder lacks has no row; it shows as no tier instead of a guess.
        tier = found.tierRow ? found.tierRow->leagueTierEnum : LeagueTier::Null;
      }
    }
    result[type] = tier;
  }
  return result;
}

// Works from the highest points reached and has no month check, so this tier outlasts the monthly
// wipe that resets the current one. No entry, or no plays, gives Unranked.
LeagueTier HighestLeagueTier(const std::vector<LeagueTierObject>& tiers,
                             const std::optional<GameTypeLeaguesInfo>& table, const LeagueScoreFacts* entry) {
  if (!entry || entry->times_played < 1) return LeagueTier::Unranked;
  LeagueForPoints found = FindLeagueForPoints(tiers, table, entry->highest_league_point_reached, -1);
  return found.tierRow ? found.tierRow->leagueTierEnum : LeagueTier::Null;
}

GamePlayType NextLeagueGameType(GamePlayType viewed, bool next) {
  const auto begin = std::begin(kLeagueGamePlayTypes), end = std::end(kLeagueGamePlayTypes);
  const auto it = std::find(begin, end, viewed);
  // A type outside the list has no neighbours, so stepping forward starts at Count and stepping
  // back at TimeItRight.
  if (it == end) return next ? GamePlayType::Count : GamePlayType::TimeItRight;
  const int count = static_cast<int>(end - begin), at = static_cast<int>(it - begin);
  // Stepping back adds count - 1 instead of subtracting 1, which keeps the left side of the
  // remainder from going negative. In a list of five, going back from index 0 gives 4 % 5 = 4, the
  // last type.
  return kLeagueGamePlayTypes[(at + (next ? 1 : count - 1)) % count];
}

// The notice needs three things: the player has played something, no league type is ranked now,
// and the notice was not dismissed this month. A dismissal from an earlier month no longer counts,
// so it can return after the next wipe.
bool ShouldShowLeaguesWipedNotice(bool playedAny, const std::map<GamePlayType, LeagueTier>& tiers,
                                  eng::DateTime lastIgnored, eng::DateTime now) {
  if (!playedAny) return false;
  for (GamePlayType type : kLeagueGamePlayTypes) {
    auto it = tiers.find(type);
    if (it != tiers.end() && IsRanked(it->second)) return false;
  }
  return !InSameMonth(lastIgnored, now);
}

// Writes the stored result out as JSON and picks members by name, so numbers sent as text are
// accepted too. No result, or one without the expected array, gives an empty list, which callers
// read as nothing played.
std::vector<LeagueScoreFacts> ReadLeagueScoreFacts(const PlayerData& data) {
  std::vector<LeagueScoreFacts> facts;
  if (!data.user_game_type_scores_info_result) return facts;
  eng::json::Json doc = eng::json::Write(*data.user_game_type_scores_info_result);
  if (!doc.is_object()) return facts;
  auto entries = doc.find("user_game_scores_info");
  if (entries == doc.end() || !entries->is_array()) return facts;
  for (const eng::json::Json& entry : *entries) {
    if (!entry.is_object()) continue;
    // The values are positional and must follow the field order of LeagueScoreFacts. An entry that
    // lacks a member is still added, with 0 or empty text in its place.
    facts.push_back({static_cast<int>(WholeOf(entry, "game_type")), WholeOf(entry, "times_played"),
                     TextOf(entry, "date_as_today_for_scores"), WholeOf(entry, "league_point"),
                     WholeOf(entry, "highest_league_point_reached"), WholeOf(entry, "earned_league_points_today")});
  }
  return facts;
}

// Returns the first fault as text for the log, or nothing when the table can be used. It must have
// at least one league, each league must be on a ranked ladder row, and each game type's limits
// must list the same leagues in the same order.
std::optional<std::string> LeagueTableFault(const GameTypeLeaguesInfo& table) {
  const auto& leagues = table.all_leagues_info;
  if (leagues.empty()) return "it has no leagues";
  for (size_t i = 0; i < leagues.size(); ++i)
    if (!IsRankedPair(leagues[i].rank_group, leagues[i].inner_tier))
      return "league " + std::to_string(i) + " is on no tier of the ladder";
  for (const GameTypeLeaguesInfo_GameTypeLimits& limits : table.game_type_limits) {
    const std::string which = "the limits of game type " + std::to_string(limits.game_type);
    // Checked before the loop below, which reads the limits at each league's index and would run
    // past a shorter list.
    if (limits.limits.size() != leagues.size()) return which + " do not list every league";
    for (size_t i = 0; i < leagues.size(); ++i)
      if (limits.limits[i].for_rank_group != leagues[i].rank_group ||
          limits.limits[i].for_inner_tier != leagues[i].inner_tier)
        return which + " name another league at " + std::to_string(i);
  }
  return std::nullopt;
}

// Replaces the stored table only when the new one passes the check. On refusal the stored table is
// left untouched and false is returned.
bool StoreGameTypeLeaguesInfo(PlayerData& data, GameTypeLeaguesInfo table) {
  if (std::optional<std::string> fault = LeagueTableFault(table)) {
    eng::Log::Warn("leagues: the league table is refused (" + *fault + "); the stored one stays");
    return false;
  }
  data.game_type_leagues_info = std::move(table);
  return true;
}

void LeagueDisplayerObject::RefreshLeagueDisplay() {
  MainScript* hub = mainscript.get();
  LeaguesManagerScript* leagues = hub ? hub->leaguesManagerScript.get() : nullptr;
  const LeagueTierObject* row = leagues ? leagues->TierRow(tier_) : nullptr;
  // Without the hub, the manager or a row for the tier, the badge keeps what it last showed.
  if (!row) return;
  const bool ranked = IsRanked(tier_);
  // The first icon serves display tier 1 and every unranked state. It is the only one of the three
  // that can be grey, so only this branch sets the colour, and sets it back to white for a ranked
  // tier.
  if (row->display_tier < 2 || !ranked) {
    ShowImage(icon_size2, false);
    ShowImage(icon_size3, false);
    if (eng::ui::Image* icon = icon_size1.get()) {
      icon->node().SetActive(true);
      icon->sprite = row->league_icon;
      icon->color = ranked ? eng::Color::White() : kUnrankedGrey;
    }
  } else {
    const eng::Ref<eng::ui::Image>& shown = row->display_tier == 2 ? icon_size2 : icon_size3;
    // The loop compares addresses, not contents, so exactly one of the three icon slots ends up
    // switched on.
    for (const eng::Ref<eng::ui::Image>* icon : {&icon_size1, &icon_size2, &icon_size3})
      ShowImage(*icon, icon == &shown);
    if (eng::ui::Image* icon = shown.get()) icon->sprite = row->league_icon;
  }
  if (eng::ui::Text* text = short_league_text.get()) text->SetText(row->abbreviation);
}

void LeaguesManagerScript::BuildLeagueTiersList() {
  // Cleared first so that a second call rebuilds the ladder instead of adding another 27 rows,
  // which would leave stale sprites at the indexes in use.
  leagueTiersList.clear();
  leagueTiersList.reserve(kLeagueTierCount);
  for (const TierRowPlan& plan : kTierRows)
    leagueTiersList.emplace_back(plan.tier, plan.rank_group, plan.inner_tier, this->*plan.icon, plan.abbreviation,
                                 plan.english, plan.key, plan.display_tier);
}

void LeaguesManagerScript::Awake() {
  BuildLeagueTiersList();
  // The map holds its own copies of the badge lists, so a badge added to one of the member lists
  // later is not redrawn until the map is filled again.
  leagueDisplayObjects = {{GamePlayType::Count, countgame_leaguedisplays},
                          {GamePlayType::Jump, jumpgame_leaguedisplays},
                          {GamePlayType::SheepRush, sheeprushgame_leaguedisplays},
                          {GamePlayType::TimeItRight, timeitrightgame_leaguedisplays},
                          {GamePlayType::HowMany, howmanygame_leaguedisplays},
                          {GamePlayType::Watch, watchgame_leaguedisplays}};
}

void LeaguesManagerScript::Start() {
  // The prototype serves only as a template for the tier boxes and stays hidden;
  // BuildLeagueTierBoxes switches on each clone itself.
  if (eng::Node* prototype = leagueTiersPanelLeaugeTierBoxPrototype.get()) prototype->SetActive(false);
  CalculateLeagueTiers(true);
}

// Hands the object's references to the visitor. A reference member added to the class has to be
// added here as well, or the visitor will not see it.
void LeaguesManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript), v(mapLeagueStonesHolder), v(mainPanelLeaguesWipedTextBox);
  v(leagueTiersPanel), v(leagueTiersPanel_MainView), v(leagueTiersPanel_NewLeagueView);
  v(leagueTiersPanel_CurrentLeaguePointsText), v(leagueTiersPanel_TodayEarnedPointsText);
  v(leagueTiersPanel_HighestReachedPointsText), v(newLeagueBox_OldLeagueIconImage), v(newLeagueBox_NewLeagueIconImage);
  v(newLeagueBoxLeagueIconAnimator), v(newLeagueBox_LeagueAbbreviation), v(newLeagueBox_LeaguePointsText);
  v(newLeagueBox_HighestEverInfoText), v(createdLeagueTierBoxesInGrid);
  v(leagueTiersPanelCurrentViewingGameTypeText), v(newLeagueBox_GameTypeText), v(newLeagueBox_newLeagueText);
  v(mainPanelInfoTextBoxesVerticalLayoutRefresh), v(leagueTiersPanelLeaugeTierBoxPrototype);
  v(leagueTiersPanel_BackgroundGameTypeIconImage), v(leagueTiersPanelVerticalLayoutRefresh), v(leagueTiersPanelScrollRect);
  v(newLeagueBox_GameTypeIconImage), v(newLeagueBox_BottomButtons), v(newLeagueBox_closeButton), v(newLeagueBox_GameLogo);
  v(countgame_leaguedisplays), v(jumpgame_leaguedisplays), v(sheeprushgame_leaguedisplays);
  v(timeitrightgame_leaguedisplays), v(howmanygame_leaguedisplays), v(watchgame_leaguedisplays);
  // These are the copies made in Awake, separate from the member lists visited above, so they need
  // their own visit.
  for (auto& [type, badges] : leagueDisplayObjects) v(badges);
  for (const MapStonePlan& plan : kMapStones) v(this->*plan.stone), v(this->*plan.tierIcon), v(this->*plan.gameIcon);
}

// The month checks and the notice's dismissal all take their time from here, so they agree on when
// a month begins. Without the hub the result is DateTime::Min.
eng::DateTime LeaguesManagerScript::Now() const {
  const MainScript* hub = mainscript.get();
  return hub ? hub->GetServerCorrectedNow() : eng::DateTime::Min();
}

// Relies on the list index being equal to the tier's value. Before Awake the list is empty and the
// result is null. The pointer refers into the list and becomes invalid when the ladder is rebuilt.
const LeagueTierObject* LeaguesManagerScript::TierRow(LeagueTier tier) const {
  const int index = static_cast<int>(tier);
  if (index < 0 || index >= static_cast<int>(leagueTiersList.size())) return nullptr;
  return &leagueTiersList[index];
}

LeagueForPoints LeaguesManagerScript::FindLeagueForPoints(int64_t points, int gameType) const {
  MainScript* hub = mainscript.get();
  // Gives the reference below something lasting to bind to when there is no hub; the stored table
  // itself is not copied.
  static const std::optional<GameTypeLeaguesInfo> kNoTable;
  const std::optional<GameTypeLeaguesInfo>& table = hub ? hub->GetPlayerData().game_type_leagues_info : kNoTable;
  // The qualification is needed: inside the class the plain name finds this method, not the free
  // function with the ladder and table parameters.
  return sheep::FindLeagueForPoints(leagueTiersList, table, points, gameType);
}

void LeaguesManagerScript::CalculateLeagueTiers(bool reDrawAllLeagueDisplays) {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  userCalculatedGameLeagueTiers =
      CalculateGameLeagueTiers(leagueTiersList, data.game_type_leagues_info, ReadLeagueScoreFacts(data), Now());
  if (logging) eng::Log::Info("leagues: tiers calculated");
  // Passing false refreshes only the stored tiers and leaves the screen as it was.
  if (!reDrawAllLeagueDisplays) return;
  RedrawLeagueDisplays();
  RedrawLeagueMapStones();
}

void LeaguesManagerScript::RedrawLeagueDisplays() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  std::vector<LeagueScoreFacts> scores = ReadLeagueScoreFacts(data);
  // One play of any game type, in any month, is enough. Badges marked for it, the map stones and
  // the wipe notice all depend on this flag.
  const bool playedAny =
      std::any_of(scores.begin(), scores.end(), [](const LeagueScoreFacts& s) { return s.times_played > 0; });
  for (auto& [type, badges] : leagueDisplayObjects) {
    auto calculated = userCalculatedGameLeagueTiers.find(type);
    // The map has no entries until the first calculation, so a type not found there is drawn as
    // Null.
    const LeagueTier tier = calculated != userCalculatedGameLeagueTiers.end() ? calculated->second : LeagueTier::Null;
    for (eng::Ref<LeagueDisplayerObject>& ref : badges) {
      LeagueDisplayerObject* badge = ref.get();
      if (!badge) continue;
      badge->set_tier(tier);
      // Badges without the flag leave their holder's visibility to others.
      if (badge->hideIfNeverAnyGamePlayed)
        if (eng::Node* holder = badge->parentHolder.get()) holder->SetActive(playedAny);
    }
  }
  if (eng::Node* notice = mainPanelLeaguesWipedTextBox.get()) {
    notice->SetActive(ShouldShowLeaguesWipedNotice(playedAny, userCalculatedGameLeagueTiers,
                                                    data.lastTimeMonthlyLeagueWipeInfoTextIgnored, Now()));
    // Showing or hiding the notice changes the height of its column, so the layout is told to
    // arrange itself again.
    if (VerticalLayoutRefresh* layout = mainPanelInfoTextBoxesVerticalLayoutRefresh.get()) layout->SetDirty();
  }
  if (eng::Node* stones = mapLeagueStonesHolder.get()) stones->SetActive(playedAny);
}

// Draws each stone from two measures of the same tier: the display tier sizes the icon, the rank
// group picks the stone and its layout. Gold 2 has its icon at scale 1.4 and y 53, on the stone of
// group 4 with the holder at 370.
void LeaguesManagerScript::RedrawLeagueMapStones() {
  for (const MapStonePlan& plan : kMapStones) {
    auto calculated = userCalculatedGameLeagueTiers.find(plan.type);
    const LeagueTierObject* row =
        TierRow(calculated != userCalculatedGameLeagueTiers.end() ? calculated->second : LeagueTier::Null);
    // Happens while the ladder is not built; the stone then stays as it was.
    if (!row) continue;
    if (eng::ui::Image* icon = (this->*plan.tierIcon).get()) {
      IconOnStone size = IconSizeOnStone(*row);
      icon->sprite = row->league_icon;
      icon->color = IsRanked(row->leagueTierEnum) ? eng::Color::White() : kUnrankedGrey;
      eng::Transform& t = icon->node().transform();
      t.SetLocalScale({size.scale, size.scale, 1});
      t.SetLocalPosition({0, size.y, t.localPosition().z});
    }
    const int group = std::clamp(row->rank_group, 0, static_cast<int>(std::size(kStoneLayouts)) - 1);
    const StoneLayout& layout = kStoneLayouts[group];
    if (eng::SpriteRenderer* stone = (this->*plan.stone).get()) {
      // A sprite list shorter than the layouts leaves the stone's picture unchanged, though its
      // scale and place are still updated.
      if (group < static_cast<int>(leagueStoneDisplaySpritesList.size()))
        stone->sprite = leagueStoneDisplaySpritesList[group];
      eng::Transform& t = stone->node().transform();
      t.SetLocalScale({layout.scaleX, layout.scaleY, 1});
      t.SetLocalPosition({layout.x, layout.y, t.localPosition().z});
    }
    // The holder to move is two levels above the tier icon, so the scene must keep that nesting;
    // with fewer parents the step is skipped.
    if (eng::ui::Image* icon = (this->*plan.tierIcon).get())
      if (eng::Node* parent = icon->node().parent())
        if (eng::Node* holder = parent->parent()) SetLocalY(*holder, layout.holderY);
    if (eng::Node* gameIcon = (this->*plan.gameIcon).get()) SetLocalY(*gameIcon, layout.gameIconY);
  }
}

void LeaguesManagerScript::CloseMonthlyLeagueWipeInfoText() {
  // The time is stored, not a flag, so ShouldShowLeaguesWipedNotice can let the notice come back
  // in a later month.
  if (MainScript* hub = mainscript.get()) hub->GetPlayerData().lastTimeMonthlyLeagueWipeInfoTextIgnored = Now();
  // Hidden directly, so closing does not need a recalculation.
  if (eng::Node* notice = mainPanelLeaguesWipedTextBox.get()) notice->SetActive(false);
  if (VerticalLayoutRefresh* layout = mainPanelInfoTextBoxesVerticalLayoutRefresh.get()) layout->SetDirty();
}

void LeaguesManagerScript::OpenLeagueTiersPanel(int game_type_index) {
  // The number is a GamePlayType value. One without a title row opens the panel with an empty
  // title and the previous icon.
  ShowLeagueTiersPanel(static_cast<GamePlayType>(game_type_index), true);
}

void LeaguesManagerScript::OpenNextGameTypeInLeagueTiersPanel(bool next) {
  // Switching type inside the open panel plays no opening sound.
  ShowLeagueTiersPanel(NextLeagueGameType(currentViewingGameTypeInLeagueTiersPanel, next), false);
}

// Leaves the new-league view for the tier list of the same game type; ShowNewLeagueResult stored
// that type beforehand.
void LeaguesManagerScript::SwitchToLeagueMap() { ShowLeagueTiersPanel(currentViewingGameTypeInLeagueTiersPanel, true); }

void LeaguesManagerScript::SetLeagueTiersPanelPointsTexts(const LeagueScoreFacts& entry, LeagueTier current) {
  // The points of an unranked type may be left over from an earlier month, so a fixed text
  // replaces them. The other two labels show their values either way.
  if (eng::ui::Text* text = leagueTiersPanel_CurrentLeaguePointsText.get())
    text->SetText(IsRanked(current) ? std::to_string(entry.league_point) + kLeaguePointsSuffix : kNoLeaguePointsText);
  if (eng::ui::Text* text = leagueTiersPanel_TodayEarnedPointsText.get())
    text->SetText(kTodayEarnedPointsPrefix + std::to_string(entry.earned_league_points_today) + kLeaguePointsSuffix);
  if (eng::ui::Text* text = leagueTiersPanel_HighestReachedPointsText.get())
    text->SetText(std::to_string(entry.highest_league_point_reached) + kLeaguePointsSuffix);
}

// Makes one box per tier from Unranked upward, 26 in all, so box k shows tier k + 1. What is set
// here does not depend on the game type; RefreshLeagueTierBoxes fills in the rest each time the
// panel is shown.
void LeaguesManagerScript::BuildLeagueTierBoxes(const std::string& language) {
  for (eng::Ref<EasyFindInParent>& old : createdLeagueTierBoxesInGrid)
    if (EasyFindInParent* box = old.get()) eng::World::Current().Destroy(box->node());
  createdLeagueTierBoxesInGrid.clear();
  // Remembered so that ShowLeagueTiersPanel can tell when the language has changed and build the
  // boxes again.
  tierBoxesLanguage = language;
  eng::Node* prototype = leagueTiersPanelLeaugeTierBoxPrototype.get();
  if (!prototype) return;
  for (int index = static_cast<int>(LeagueTier::Unranked); index < kLeagueTierCount; ++index) {
    // Reads the ladder without a bounds check, so Awake must have built all 27 rows first.
    const LeagueTierObject& row = leagueTiersList[index];
    eng::Node& clone = eng::Instantiate(*prototype, prototype->parent());
    EasyFindInParent* box = clone.Get<EasyFindInParent>();
    // A clone without its part list cannot be filled in, so it is destroyed instead of being left
    // on screen.
    if (!box) {
      eng::World::Current().Destroy(clone);
      continue;
    }
    const bool ranked = IsRanked(row.leagueTierEnum);
    SetPartText(*box, kBoxAbbreviation, row.abbreviation);
    if (auto* icon = BoxPart<eng::ui::Image>(*box, kBoxIcon)) {
      icon->sprite = row.league_icon;
      icon->color = ranked ? eng::Color::White() : kUnrankedGrey;
    }
    if (const float side = TierBoxIconSide(row); side > 0) SetPartSquare(*box, kBoxIcon, side);
    // A name part with a localized paragraph follows the language; one without gets the English
    // name as plain text.
    if (eng::Node* name = box->Part(kBoxName); name && name->Get<LocalizedTextParagraph>())
      SetParagraph(name->Get<LocalizedTextParagraph>(), row.league_name_localization_key.c_str(),
                   row.league_name_original_english.c_str());
    else
      SetPartText(*box, kBoxName, row.league_name_original_english);
    // The first ranked tier, Iron 1, has value 2 and starts at 0 points, hence the two leagues
    // taken off. Silver 1, value 8, starts at 600 and the master league, value 26, at 2400.
    // Unranked would give -100, so its holder is hidden next.
    SetPartText(*box, kBoxThreshold, std::to_string(index * kPointsPerLeague - 2 * kPointsPerLeague));
    ShowPart(*box, kBoxThresholdHolder, ranked);
    // The names are English to begin with; a second English line only helps other languages.
    const bool english = language == LocalizationManager::kBaseLanguage;
    ShowPart(*box, kBoxEnglishName, !english);
    if (!english) SetPartText(*box, kBoxEnglishName, row.league_name_original_english);
    if (row.leagueTierEnum == LeagueTier::Legendary3)
      if (eng::RectTransform* rect = clone.rect()) rect->SetSizeDelta({rect->sizeDelta().x, 421.03f});
    // The connector leads on to the following box, and nothing follows the master league.
    ShowPart(*box, kBoxConnector, row.leagueTierEnum != LeagueTier::MasterLeague);
    ShowPart(*box, kBoxAwardHolder, ranked);
    // The starting points double as the lookup for the award, so the text is that of the league
    // the table places there.
    if (ranked) SetPartText(*box, kBoxAward, TierBoxAwardText(index * kPointsPerLeague - 2 * kPointsPerLeague));
    clone.SetActive(true);
    createdLeagueTierBoxesInGrid.push_back(box);
  }
}

// Styles one box by comparing three tier numbers: its own, the player's current one and the
// highest ever reached. The steps build on each other: a base look, then changes for the current
// tier, then the star for the highest, then sizes and the connector.
void LeaguesManagerScript::RefreshLeagueTierBox(EasyFindInParent& box, LeagueTier tier, LeagueTier current,
                                                LeagueTier highest) const {
  const int t = static_cast<int>(tier), c = static_cast<int>(current), h = static_cast<int>(highest);
  const bool reached = t <= c;
  auto* marker = BoxPart<eng::ui::Image>(box, kBoxMarker);
  auto* inner = BoxPart<eng::ui::Image>(box, kBoxInnerMarker);
  auto* ring = BoxPart<eng::ui::Image>(box, kBoxRing);
  // Boxes are reused between game types, so whatever the branches below change is first set back
  // here. A new change made below needs its own reset, or it remains when another type is viewed.
  ShowPart(box, kBoxInnerMarker, true);
  ShowPart(box, kBoxRing, false);
  if (eng::Node* text = box.Part(kBoxAbbreviation)) text->transform().SetLocalPosition({0, 0, 0});
  auto* abbreviation = BoxPart<eng::ui::Text>(box, kBoxAbbreviation);
  if (abbreviation) abbreviation->fontSize = t == c ? 52 : 44;
  SetAnchoredAt(box, kBoxMarker, {40, -40});
  const eng::Color tint = reached ? kReachedColor : kUnreachedColor;
  if (marker) marker->sprite = reached ? circle_vector : empty_circle_vector, marker->color = tint;
  if (inner) inner->color = tint;
  if (auto* text = BoxPart<eng::ui::Text>(box, kBoxAbbreviation))
    text->color = {51 / 255.f, 51 / 255.f, 51 / 255.f, reached ? 1.f : 175 / 255.f};
  // An award counts as won once the highest tier has reached this box, even if the current tier
  // has since dropped below it.
  ShowPart(box, kBoxAwardToWin, t > h);
  // Holders fade: an unreached threshold, an award already won.
  if (auto* fade = BoxPart<eng::ui::OpacityGroup>(box, kBoxThresholdHolder)) fade->SetAlpha(reached ? 1 : 0.65f);
  if (auto* fade = BoxPart<eng::ui::OpacityGroup>(box, kBoxAwardHolder)) fade->SetAlpha(t > h ? 1 : 0.4f);
  float side = t == c ? 110 : 80;
  // The current tier's markers go from the reached tint to full white, with a ring behind them;
  // the larger side of 110 was chosen just above.
  if (t == c) {
    if (marker) marker->color = eng::Color::White();
    if (inner) inner->color = eng::Color::White();
    if (ring) ring->sprite = circle_vector;
    ShowPart(box, kBoxRing, true);
  }
  // The highest tier gets a star: an empty one when the player now stands below it, a full one
  // with a ring when it is also the current tier. An unranked highest tier gets no star.
  if (t == h && IsRanked(highest)) {
    const bool above = c < h;
    if (above) SetAnchoredAt(box, kBoxMarker, {40, -45});
    if (marker) marker->sprite = above ? empty_star_vector : star_vector;
    if (marker && !above) marker->color = eng::Color::White();
    // A star replaces the round marker at a larger size: 80 becomes 112 when the highest tier is
    // above the current one, and 110 becomes 143 when both are the same.
    side *= above ? 1.4f : 1.3f;
    if (!above && ring) ring->sprite = star_vector, ShowPart(box, kBoxRing, true);
    ShowPart(box, kBoxInnerMarker, false);
    if (eng::Node* text = box.Part(kBoxAbbreviation)) text->transform().SetLocalPosition({0, -8, 0});
  }
  SetPartSquare(box, kBoxMarker, side);
  // Computed from the final side, after the star's enlargement: the current tier's ring is 132, or
  // about 172 around a star.
  SetPartSquare(box, kBoxRing, side * 1.2f);
  // The ring sits on the marker, wherever the marker was moved.
  if (eng::Node* ringNode = box.Part(kBoxRing); ringNode && ringNode->rect())
    if (eng::Node* markerNode = box.Part(kBoxMarker); markerNode && markerNode->rect())
      ringNode->rect()->SetAnchoredPosition(markerNode->rect()->anchoredPosition());
  if (auto* connector = BoxPart<eng::ui::Image>(box, kBoxConnector)) {
    // The connector leads to the next tier, so on the current tier's own box it is already drawn
    // as unreached, while the marker there counts as reached.
    connector->color = t >= c ? kUnreachedColor : kReachedColor;
    // The gap at the top grows with the marker it has to clear. Below the current tier the
    // connector starts at 65 and reaches 15 past the box's bottom; elsewhere it stops 50 short.
    if (t > c) SetVerticalInsets(connector->node(), 95, 50);
    else if (t == c) SetVerticalInsets(connector->node(), 110, 50);
    else SetVerticalInsets(connector->node(), 65, -15);
  }
}

std::string LeaguesManagerScript::TierBoxAwardText(int64_t threshold) const {
  std::string text = kAwardPrefix;
  const LeagueForPoints found = FindLeagueForPoints(threshold, -1);
  // Without a stored table there is no league, and the text is just the prefix.
  if (!found.league) return text;
  bool first = true;
  for (const GameTypeLeaguesInfo_AllLeaguesInfo_ReachAward& award : found.league->reach_award_currency_array) {
    // Amounts come as decimal text with a point, whatever the device's culture.
    const std::optional<eng::Decimal> amount = eng::Decimal::Parse(award.count);
    // Added before each award but the first, so the line does not end in a separator.
    if (!first) text += kAwardSeparator;
    // An amount that does not parse is shown as a default decimal, so the award itself stays in
    // the list.
    text += MarketManagerScript::FormatCurrencyAmountText(award.name, amount.value_or(eng::Decimal()));
    first = false;
  }
  return text;
}

void LeaguesManagerScript::RefreshLeagueTierBoxes(GamePlayType gameType, LeagueTier current) {
  MainScript* hub = mainscript.get();
  // Points at the optional table, so both a missing hub and a missing table have to be tested
  // before it is read.
  const std::optional<GameTypeLeaguesInfo>* table = hub ? &hub->GetPlayerData().game_type_leagues_info : nullptr;
  const GameTypeLeaguesInfo_GameTypeLimits* limits = nullptr;
  if (table && *table)
    for (const GameTypeLeaguesInfo_GameTypeLimits& entry : (*table)->game_type_limits)
      if (entry.game_type == static_cast<int>(gameType)) limits = &entry;
  for (size_t k = 0; k < createdLeagueTierBoxesInGrid.size(); ++k) {
    EasyFindInParent* box = createdLeagueTierBoxesInGrid[k].get();
    if (!box) continue;
    // Without a stored table or limits for the type there is no least score to show.
    const bool least = k >= 1 && limits && k - 1 < limits->limits.size();
    ShowPart(*box, kBoxLeastScore, least);
    if (least) SetLeastScoreText(*box, limits->limits[k - 1].min_required_score);
    // The highest tier is a member that ShowLeagueTiersPanel sets just before; calling this method
    // on its own would use the last viewed type's value.
    RefreshLeagueTierBox(*box, static_cast<LeagueTier>(k + 1), current, leagueTiersPanelHighestTier);
  }
}

// Stops the fireworks and applause if they were playing. The flag is left set, which is how
// ClosingLeagueTiersPanel knows to bring the sounds back.
void LeaguesManagerScript::FadeCelebrationSounds() {
  MainScript* hub = mainscript.get();
  GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
  AudioPlayerManager* player = hub ? hub->audioPlayerManagerScript.get() : nullptr;
  if (!game || !player || !game->fireworksSoundEffectWasPlaying) return;
  player->StopPooledEffect(game->fireworksSoundEffectHandle, 0.5f);
  player->StopPooledEffect(game->crowdApplauseSoundEffectHandle, 0.5f);
}

void LeaguesManagerScript::OpenLeagueMapFromEndingScreen() {
  MainScript* hub = mainscript.get();
  GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
  if (!game) return;
  ShowLeagueTiersPanel(game->currentGamePlayType, true);
  FadeCelebrationSounds();
}

// Brings the celebration back after the panel has covered the ending screen. Without a celebration
// it does nothing.
void LeaguesManagerScript::ClosingLeagueTiersPanel() {
  MainScript* hub = mainscript.get();
  GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
  AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr;
  if (!game || !game->fireworksSoundEffectWasPlaying) return;
  // Stops what the current handles refer to before they are overwritten below; afterwards those
  // sounds could no longer be reached.
  FadeCelebrationSounds();
  if (!sounds) return;
  // The new handles are stored so that a later fade stops these sounds and not the ones already
  // ended.
  game->fireworksSoundEffectHandle =
      sounds->PlaySoundEffectWithId(GamePlayManagerScript::kFireworksLoopSound, true);
  game->crowdApplauseSoundEffectHandle =
      sounds->PlaySoundEffectWithId(GamePlayManagerScript::kCrowdApplauseLoopSound, true);
}

// Fills the panel for one game type and then shows it. Titles, points, boxes and the highest tier
// all come from the same player data, read after a fresh calculation.
void LeaguesManagerScript::ShowLeagueTiersPanel(GamePlayType gameType, bool playSound) {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  // Comes first because the points text and the boxes below read the tiers this stores. It also
  // redraws the badges and map stones.
  CalculateLeagueTiers(true);
  if (eng::Node* view = leagueTiersPanel_MainView.get()) view->SetActive(true);
  if (eng::Node* view = leagueTiersPanel_NewLeagueView.get()) view->SetActive(false);
  currentViewingGameTypeInLeagueTiersPanel = gameType;
  GamePlayManagerScript* game = hub->gamePlayManagerScript.get();
  SetGameTypeTitle(leagueTiersPanelCurrentViewingGameTypeText.get(), leagueTiersPanel_BackgroundGameTypeIconImage.get(),
                   game, gameType);
  const PlayerData& data = hub->GetPlayerData();
  const std::vector<LeagueScoreFacts> scores = ReadLeagueScoreFacts(data);
  auto entry = std::find_if(scores.begin(), scores.end(),
                            [&](const LeagueScoreFacts& s) { return s.game_type == static_cast<int>(gameType); });
  // Points into the local list of scores, so it is valid only during this call; null means the
  // type has no record yet.
  const LeagueScoreFacts* found = entry != scores.end() ? &*entry : nullptr;
  leagueTiersPanelHighestTier = HighestLeagueTier(leagueTiersList, data.game_type_leagues_info, found);
  // Without an entry the labels keep what they showed.
  if (found) {
    auto current = userCalculatedGameLeagueTiers.find(gameType);
    SetLeagueTiersPanelPointsTexts(
        *found, current != userCalculatedGameLeagueTiers.end() ? current->second : LeagueTier::Unranked);
  }
  const std::string language = data.language.value_or("");
  // The boxes are kept between openings and built again only on the first showing, when some are
  // missing, or when the language has changed.
  if (createdLeagueTierBoxesInGrid.size() != static_cast<size_t>(kLeagueTierCount - 1) ||
      tierBoxesLanguage != language)
    BuildLeagueTierBoxes(language);
  auto calculated = userCalculatedGameLeagueTiers.find(gameType);
  RefreshLeagueTierBoxes(gameType,
                         calculated != userCalculatedGameLeagueTiers.end() ? calculated->second : LeagueTier::Unranked);
  if (eng::Node* panel = leagueTiersPanel.get()) panel->SetActive(true);
  if (VerticalLayoutRefresh* layout = leagueTiersPanelVerticalLayoutRefresh.get()) layout->SetDirty();
  // Each opening and each change of game type puts the list back to the same scroll position.
  if (eng::ui::ScrollView* scroll = leagueTiersPanelScrollRect.get()) scroll->SetVerticalNormalizedPosition(1);
  if (!playSound) return;
  if (AudioCommonSoundEffectsScript* sounds = hub->audioCommonSoundEffectsScript.get())
    sounds->PlaySoundEffect(kLeagueTiersPanelSound);
}

// Fills the new-league view, which shares its panel with the tier list, so one is hidden as the
// other is shown. The caller supplies both tiers; nothing is recalculated here.
void LeaguesManagerScript::ShowNewLeagueResult(GamePlayType gameType, LeagueTier oldTier, LeagueTier newTier,
                                               bool showHighestEverInfo) {
  // Stored so that SwitchToLeagueMap can go on to the tier list of this game type.
  currentViewingGameTypeInLeagueTiersPanel = gameType;
  if (eng::Node* view = leagueTiersPanel_MainView.get()) view->SetActive(false);
  if (eng::Node* view = leagueTiersPanel_NewLeagueView.get()) view->SetActive(true);
  const LeagueTierObject* oldRow = TierRow(oldTier);
  const LeagueTierObject* newRow = TierRow(newTier);
  // A tier without a ladder row leaves the icon as it was; the same holds for the new league's
  // icon, abbreviation and name.
  if (eng::ui::Image* icon = newLeagueBox_OldLeagueIconImage.get(); icon && oldRow) {
    SetIconSquare(*icon, NewLeagueIconSize(*oldRow, false));
    icon->sprite = oldRow->league_icon;
    icon->color = IsRanked(oldTier) ? eng::Color::White() : kUnrankedGrey;
  }
  if (eng::ui::Image* icon = newLeagueBox_NewLeagueIconImage.get(); icon && newRow) {
    SetIconSquare(*icon, NewLeagueIconSize(*newRow, true));
    icon->sprite = newRow->league_icon;
  }
  if (eng::ui::Text* text = newLeagueBox_LeagueAbbreviation.get(); text && newRow) text->SetText(newRow->abbreviation);
  MainScript* hub = mainscript.get();
  SetGameTypeTitle(newLeagueBox_GameTypeText.get(), newLeagueBox_GameTypeIconImage.get(),
                   hub ? hub->gamePlayManagerScript.get() : nullptr, gameType);
  if (newRow)
    SetParagraph(newLeagueBox_newLeagueText.get(), newRow->league_name_localization_key.c_str(),
                 newRow->league_name_original_english.c_str());
  if (eng::Node* info = newLeagueBox_HighestEverInfoText.get()) info->SetActive(showHighestEverInfo);
  if (eng::ui::Text* text = newLeagueBox_LeaguePointsText.get(); text && hub) {
    const std::vector<LeagueScoreFacts> scores = ReadLeagueScoreFacts(hub->GetPlayerData());
    // The points come from the player data as stored at this moment, so new results must be saved
    // before this view opens. A type without a record shows the fixed no-points text.
    auto entry = std::find_if(scores.begin(), scores.end(),
                              [&](const LeagueScoreFacts& s) { return s.game_type == static_cast<int>(gameType); });
    text->SetText(entry != scores.end() ? std::to_string(entry->league_point) + kLeaguePointsSuffix
                                        : kNoLeaguePointsText);
  }
  if (eng::Animator* animator = newLeagueBoxLeagueIconAnimator.get()) animator->SetTrigger(kNewLeagueAnimatorTrigger);
  if (eng::Node* panel = leagueTiersPanel.get()) panel->SetActive(true);
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
    sounds->PlaySoundEffect(kNewLeagueSound);
}

}  // namespace sheep
