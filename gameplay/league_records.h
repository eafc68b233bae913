#pragma once
// League records: the fixed tier ladder the client draws and the league table
// the server sends with the general tables. Missing members keep their
// defaults; a missing list reads as an empty one.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/json_fields.h"
#include "engine/ui/sprite.h"

namespace sheep {

// Stored and compared as its number; the row index of the tier table equals it.
enum class LeagueTier {
  Null = 0, Unranked = 1,
  Iron1 = 2, Iron2 = 3, Iron3 = 4,
  Bronze1 = 5, Bronze2 = 6, Bronze3 = 7,
  Silver1 = 8, Silver2 = 9, Silver3 = 10,
  Gold1 = 11, Gold2 = 12, Gold3 = 13,
  Platinum1 = 14, Platinum2 = 15, Platinum3 = 16,
  Diamond1 = 17, Diamond2 = 18, Diamond3 = 19,
  Emerald1 = 20, Emerald2 = 21, Emerald3 = 22,
  Legendary1 = 23, Legendary2 = 24, Legendary3 = 25,
  MasterLeague = 26,
};
inline constexpr int kLeagueTierCount = 27;

// One row of the tier table. display_tier (1 to 3) is how large the icon is drawn.
struct LeagueTierObject {
  LeagueTier leagueTierEnum = LeagueTier::Null;
  int rank_group = 0;
  int inner_tier = 0;
  int display_tier = 1;
  std::shared_ptr<const eng::ui::Sprite> league_icon;
  std::string abbreviation;
  std::string league_name_original_english;
  std::string league_name_localization_key;

  LeagueTierObject() = default;
  LeagueTierObject(LeagueTier leagueTierEnum, int rank_group, int inner_tier,
                   std::shared_ptr<const eng::ui::Sprite> league_icon, std::string abbreviation,
                   std::string league_name_original_english, std::string league_name_localization_key,
                   int display_tier)
      : leagueTierEnum(leagueTierEnum),
        rank_group(rank_group),
        inner_tier(inner_tier),
        display_tier(display_tier),
        league_icon(std::move(league_icon)),
        abbreviation(std::move(abbreviation)),
        league_name_original_english(std::move(league_name_original_english)),
        league_name_localization_key(std::move(league_name_localization_key)) {}
};

// A first-reach award: a currency key and its amount as decimal text.
struct GameTypeLeaguesInfo_AllLeaguesInfo_ReachAward {
  std::string name;
  std::string count;
};
ENG_JSON_FIELDS(GameTypeLeaguesInfo_AllLeaguesInfo_ReachAward, name, count)

// One ranked league; the client shows its own tier texts, not these names.
struct GameTypeLeaguesInfo_AllLeaguesInfo {
  std::string name;
  std::string abbreviation;
  int rank_group = 0;
  int inner_tier = 0;
  std::vector<GameTypeLeaguesInfo_AllLeaguesInfo_ReachAward> reach_award_currency_array;
};
ENG_JSON_FIELDS(GameTypeLeaguesInfo_AllLeaguesInfo, name, abbreviation, rank_group, inner_tier,
                reach_award_currency_array)

// max_score_for_legaue_point is kept as received; the client does not use it.
struct GameTypeLeaguesInfo_GameTypeLimits_LimitEntry {
  int for_rank_group = 0;
  int for_inner_tier = 0;
  int min_required_score = 0;
  int max_score_for_legaue_point = 0;
};
ENG_JSON_FIELDS(GameTypeLeaguesInfo_GameTypeLimits_LimitEntry, for_rank_group, for_inner_tier, min_required_score,
                max_score_for_legaue_point)

// The limits of one game type, one entry per league in league order.
struct GameTypeLeaguesInfo_GameTypeLimits {
  int game_type = 0;
  std::vector<GameTypeLeaguesInfo_GameTypeLimits_LimitEntry> limits;
};
ENG_JSON_FIELDS(GameTypeLeaguesInfo_GameTypeLimits, game_type, limits)

// The leagues in ascending order, one per 100 league points.
struct GameTypeLeaguesInfo {
  int game_type_leagues_info_version_counter = 0;
  std::vector<GameTypeLeaguesInfo_AllLeaguesInfo> all_leagues_info;
  std::vector<GameTypeLeaguesInfo_GameTypeLimits> game_type_limits;
};
ENG_JSON_FIELDS(GameTypeLeaguesInfo, game_type_leagues_info_version_counter, all_leagues_info, game_type_limits)

// The wrapper the table arrives in.
struct GameTypeLeaguesInfo_Call {
  GameTypeLeaguesInfo game_type_leagues_info;
};
ENG_JSON_FIELDS(GameTypeLeaguesInfo_Call, game_type_leagues_info)

}  // namespace sheep
