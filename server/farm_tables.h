#pragma once
// The general tables the farm reads with the building level table: the
// certificate star levels and the game-type leagues. The general-tables answer
// carries each under its own key, as these functions give them.
#include "engine/base/json_fields.h"

namespace sheep::server {

// The versions the tables below carry; the app-user record names the same
// ones, so a client that holds them fetches no more.
inline constexpr int kFarmCertStarsTableVersion = 1;
inline constexpr int kGameTypeLeaguesTableVersion = 1;

// The six certificates, each with its star levels (what a level needs and what
// its star costs), and the awards along the star map.
eng::json::Json FarmCertStarsTable();
// The leagues of each game type.
eng::json::Json GameTypeLeaguesTable();

}  // namespace sheep::server
