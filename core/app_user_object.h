#pragma once
// The application server's app-user record. Field names are the record's JSON
// keys. Texts marked "server time" hold the server's date-time text; a null
// text reads as empty, and empty means "none" for all of them.
#include <string>
#include <vector>

#include "engine/base/json_fields.h"
#include "farm/farm_records.h"

namespace sheep {

// The per-feature counters and times. Each ..._save_counter is the server's
// counter of that feature; a feature re-fetches its data when its local
// counter differs.
struct AppUserObject_user {
  std::string user_id;
  std::string time_started;                  // server time
  std::string time_last_login;               // server time
  std::string last_light_bulb_change_time;   // server time
  std::string last_time_premium_benefits_claimed;
  std::string last_time_periodic_purchase_offer_used;
  std::string last_time_special_day_gift_claimed;
  std::string last_time_birthday_gift_claimed;
  std::string last_date_market_offer_items_updated;
  int daily_question_answers_save_counter = 0;
  int buildings_state_save_counter = 0;
  int sheeps_state_save_counter = 0;
  int buildings_inventory_save_counter = 0;
  int sheeps_inventory_save_counter = 0;
  int times_market_offers_updated_today = 0;
  int decorations_state_save_counter = 0;
  int decorations_inventory_save_counter = 0;
  int game_scores_state_save_counter = 0;
  int daily_objectives_state_save_counter = 0;
  bool keep_answers_out_of_global_daily_questions_data = false;
  bool hide_daily_question_answers_from_friends = false;
  std::vector<bool> social_account_visit_gifts_blob;
  std::vector<int> jumping_area_auto_prop_levels_blob;
  std::string last_time_gem_mine_collected;          // server time
  std::string last_time_toll_booth_money_collected;  // server time
  std::string last_time_hotel_money_collected;       // server time
  std::string last_time_trash_spawn_checked;         // server time
  std::string temporary_advanced_music_until;        // server time; empty = never unlocked
  std::string last_time_monthly_leagues_wiped;       // server time
  std::string last_time_daily_objectives_refreshed;  // server time
  std::string last_time_all_daily_objectives_done_rewarded;  // server time
  int current_trash_count = 0;
};
ENG_JSON_FIELDS(AppUserObject_user, user_id, time_started, time_last_login, last_light_bulb_change_time,
                last_time_premium_benefits_claimed, last_time_periodic_purchase_offer_used,
                last_time_special_day_gift_claimed, last_time_birthday_gift_claimed,
                last_date_market_offer_items_updated, daily_question_answers_save_counter,
                buildings_state_save_counter, sheeps_state_save_counter, buildings_inventory_save_counter,
                sheeps_inventory_save_counter, times_market_offers_updated_today, decorations_state_save_counter,
                decorations_inventory_save_counter, game_scores_state_save_counter,
                daily_objectives_state_save_counter, keep_answers_out_of_global_daily_questions_data,
                hide_daily_question_answers_from_friends, social_account_visit_gifts_blob,
                jumping_area_auto_prop_levels_blob, last_time_gem_mine_collected,
                last_time_toll_booth_money_collected, last_time_hotel_money_collected,
                last_time_trash_spawn_checked, temporary_advanced_music_until, last_time_monthly_leagues_wiped,
                last_time_daily_objectives_refreshed, last_time_all_daily_objectives_done_rewarded,
                current_trash_count)

// Currency amounts as decimal texts. The field names are the currency keys;
// code that writes an amount back finds the field by key (eng::json::FindField).
struct AppUserObject_currencyInfo {
  std::string cash;
  std::string gem;
  std::string simple_screw;
  std::string light_bulb;
  std::string wooden_plank;
};
ENG_JSON_FIELDS(AppUserObject_currencyInfo, cash, gem, simple_screw, light_bulb, wooden_plank)

struct AppUserObject {
  AppUserObject_user pellowvarne_user;
  AppUserObject_currencyInfo user_currency_info;
  int top_vip_tier = 0;
  int last_supporters_total_times_showable = 0;
  int last_supporters_total_times_shown = 0;
  int general_building_level_info_version_counter = 0;
  int farm_cert_stars_info_version_counter = 0;
  int game_type_leagues_info_version_counter = 0;
  std::string top_vip_tier_info_start_time;        // server time
  std::string top_vip_tier_info_end_time;          // server time
  std::string last_ended_subscription_vip_tier;
  std::string last_ended_subscription_end_time;    // server time
  std::string last_ended_subscription_start_time;  // server time
  std::string last_supporters_last_show_time;      // server time
  bool top_vip_tier_info_prepaid = false;
  bool allow_in_app_purchases_for_user = false;
  UserCertStarsInfoResult user_cert_stars_info;  // no stars and no roads in a new record
};
ENG_JSON_FIELDS(AppUserObject, pellowvarne_user, user_currency_info, top_vip_tier,
                last_supporters_total_times_showable, last_supporters_total_times_shown,
                general_building_level_info_version_counter, farm_cert_stars_info_version_counter,
                game_type_leagues_info_version_counter, top_vip_tier_info_start_time, top_vip_tier_info_end_time,
                last_ended_subscription_vip_tier, last_ended_subscription_end_time,
                last_ended_subscription_start_time, last_supporters_last_show_time, top_vip_tier_info_prepaid,
                allow_in_app_purchases_for_user, user_cert_stars_info)

}  // namespace sheep
