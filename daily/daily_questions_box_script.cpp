/*
 * Works out the rules of the daily questions as plain functions of their arguments, and gives the
 * component its access to player data, the local clock and the click sound. The comparison rules
 * build on each other: Share reads one percentage from the server's list, MostCommonAnswer and
 * EnergyLevel combine shares, and the resulting level picks a colour and a sprite. The three
 * scores run through one formula and differ only in their weights. The accessors give null or
 * false while the hub or its data is missing, so callers test the pointers before use.
 */
#include "daily/daily_questions_box_script.h"

#include <algorithm>
#include <cmath>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/base/uri.h"
#include "engine/runtime/engine.h"
#include "ui/localization_manager.h"

namespace sheep {

namespace daily_questions {

// Question 3, the sleep start, has the answers 0..11; the others have 0..4.
int AnswerCount(int question) { return question == 3 ? 12 : 5; }

// The time of day is kept: 06:59 on the 2nd gives 06:59 on the 1st, so callers that need the day
// alone take Date() of the result.
eng::DateTime QuestionDay(const eng::DateTime& now) { return now.Hour() < kDayStartHour ? now.AddDays(-1) : now; }

namespace {

eng::Color Rgb(float r, float g, float b, float a = 255) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }

// A component worked out from a formula: its integer part modulo 256.
float Component(float v) { return static_cast<float>(static_cast<int>(v) % 256); }

}  // namespace

eng::Color AnswerColour(int answer) {
  switch (answer) {
    case 0: return Rgb(229, 85, 85);
    case 1: return Rgb(229, 143, 85);
    case 2: return Rgb(229, 199, 85);
    case 3: return Rgb(192, 229, 85);
    case 4: return Rgb(124, 212, 77);
    default: return Rgb(202, 202, 202, 163);
  }
}

// Each quarter of x blends two neighbouring answer colours, with t running from 0 to 1 inside it.
// At x = 0.125 t is 0.5 and green is 85 + 29 = 114. At x = 1 the result is 124, 212, 77, which is
// answer colour 4, and a larger x stays there because t is capped.
eng::Color ScoreGradient(float x) {
  auto t = [&](float start) { return std::min(1.f, 4 * (x - start)); };
  if (x < 0.25f) return Rgb(229, Component(85 + 58 * t(0)), 85);
  if (x < 0.5f) return Rgb(229, Component(143 + 56 * t(0.25f)), 85);
  if (x < 0.75f) return Rgb(Component(229 - 37 * t(0.5f)), Component(199 + 30 * t(0.5f)), 85);
  return Rgb(Component(192 - 68 * t(0.75f)), Component(229 - 17 * t(0.75f)), Component(85 - 8 * t(0.75f)));
}

// Levels 0, 2, 4 and 6 are the answer colours 0 to 3, with blends between them; levels 7 and 8
// both show answer colour 4.
eng::Color EnergyLevelColour(int level) {
  static const eng::Color kLevels[] = {Rgb(229, 85, 85),  Rgb(229, 114, 85), Rgb(229, 143, 85),
                                       Rgb(229, 171, 85), Rgb(229, 199, 85), Rgb(210, 214, 85),
                                       Rgb(192, 229, 85), Rgb(124, 212, 77), Rgb(124, 212, 77)};
  return kLevels[std::clamp(level, 0, 8)];
}

// There are nine levels but eight sprites, so level 8 shares sprite 7.
int EnergyLevelSprite(int level) { return std::clamp(level, 0, 7); }

const std::string& SleepStartLabel(int answer, bool twelve_hour) {
  static const std::string k12[] = {"6 PM", "7 PM", "8 PM", "9 PM", "10 PM", "11 PM",
                                    "12 AM", "1 AM", "2 AM", "3 AM", "4 AM", "5 AM+"};
  static const std::string k24[] = {"18", "19", "20", "21", "22", "23", "0", "1", "2", "3", "4", "5+"};
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNone;
  if (answer < 0 || answer > 11) return kNone;
  return twelve_hour ? k12[answer] : k24[answer];
}

// A missing or empty localized text falls back to English: answer 2 looks up
// "daily_question_duration_2" and otherwise gives "6-7 h".
std::string SleepDurationLabel(int answer) {
  static const char* const kEnglish[] = {"under 5 h", "5-6 h", "6-7 h", "7-8 h", "8 h +"};
  if (answer < 0 || answer > 4) return DailyQuestionsBoxScript::kNoAnswerText;
  std::optional<std::string> localized = LocalizationManager::Localize("daily_question_duration_" + std::to_string(answer));
  return localized && !localized->empty() ? *localized : kEnglish[answer];
}

namespace {

// Each weight is followed by the value used when that answer is missing. The weight sets below are
// filled by position, so the order of the fields must not change.
struct ScoreWeights {
  float moodDay, noneDay, moodNight, noneNight, energy, noneEnergy, startBonus, noneStart, duration, noneDuration;
};

// Summed in 32-bit floats in the fixed order A + B + C + D + E.
float Score(const ScoreWeights& w, int a, int b, int c, int d, int e) {
  // An answer of 0..4 is scaled to 0..1 before weighting. A negative answer means none and adds
  // its fixed value instead of 0.
  const float A = a >= 0 ? static_cast<float>(a) * 0.25f * w.moodDay : w.noneDay;
  const float B = b >= 0 ? static_cast<float>(b) * 0.25f * w.moodNight : w.noneNight;
  const float C = c >= 0 ? static_cast<float>(c) * 0.25f * w.energy : w.noneEnergy;
  const float D = d < 0 ? w.noneStart : (d >= 7 && d <= 9 ? w.startBonus : 0.f);
  // Answers from 2 upwards count in full: with a weight of 1.1, answer 1 adds 0.55 and answers 2,
  // 3 and 4 each add 1.1.
  const float E = e >= 0 ? static_cast<float>(std::min(e, 2)) * 0.5f * w.duration : w.noneDuration;
  return (((A + B) + C) + D) + E;
}

}  // namespace

// For example a = 4, b = 2, c = 3, no d and e = 1 give 1.5 + 0.75 + 1.125 + 0.1 + 0.55 = 4.025.
float ComputeOverallScore(int a, int b, int c, int d, int e) {
  return Score({1.5f, 0.65f, 1.5f, 0.65f, 1.5f, 0.65f, 0.6f, 0.1f, 1.1f, 0.45f}, a, b, c, d, e);
}
// Day mood and energy lead with 2.1 each, while night mood adds at most 0.5.
float ComputeDayScore(int a, int b, int c, int d, int e) {
  return Score({2.1f, 0.95f, 0.5f, 0.2f, 2.1f, 0.95f, 0.5f, 0.15f, 0.7f, 0.3f}, a, b, c, d, e);
}
// Night mood (1.8) and sleep duration (1.4) weigh most here.
float ComputeSleepScore(int a, int b, int c, int d, int e) {
  return Score({0.8f, 0.35f, 1.8f, 0.8f, 1.3f, 0.55f, 0.8f, 0.25f, 1.4f, 0.6f}, a, b, c, d, e);
}

// nearbyint follows the current rounding mode, which is half to even by default: 12.5 gives 12 and
// 13.5 gives 14.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

eng::DateTime CalendarGridStart(const eng::DateTime& month_start, int first_day_of_week) {
  // Adding 7 keeps the remainder from going negative: weekday 0 with first weekday 1 gives 6 days
  // back, and weekday 3 gives 2.
  return month_start.AddDays(-((month_start.DayOfWeek() - first_day_of_week + 7) % 7));
}

int WholeDaysBetween(const eng::DateTime& now, const eng::DateTime& date) {
  return static_cast<int>((date.ticks() - now.ticks()) / eng::DateTime::kTicksPerDay);
}

// Without premium, days -2 to 2 open, earlier ones ask for premium and later ones are out of
// reach. With premium every past day opens, and coming days up to 18.
OlderDateAccess OlderDateAccessFor(int d, bool premium) {
  if (!premium && d <= -3) return OlderDateAccess::NeedsPremium;
  if ((premium || d < 3) && d < 19) return OlderDateAccess::Opens;
  return OlderDateAccess::OutOfReach;
}

float Share(const std::vector<GlobalDailyAnswerObject>& list, int question, int answer) {
  for (const GlobalDailyAnswerObject& o : list)
    if (o.question_index == question && o.answer_index == answer) return o.percentage / 100.f;
  return 0;  // a missing pair counts as no share
}

int MostCommonAnswer(const std::vector<GlobalDailyAnswerObject>& list, int question) {
  int best = 0;
  // The strict comparison keeps the lower answer on a tie, and an empty list gives 0.
  for (int a = 1; a < AnswerCount(question); ++a)
    if (Share(list, question, a) > Share(list, question, best)) best = a;
  return best;
}

int EnergyLevel(const std::vector<GlobalDailyAnswerObject>& list) {
  // Answer 0 would add nothing to the mean, so it is left out. Half the players on answer 2 and
  // half on 4 give (1 + 2) / 4 = 0.75, which is level 6.
  const float g = (Share(list, 2, 1) + 2 * Share(list, 2, 2) + 3 * Share(list, 2, 3) + 4 * Share(list, 2, 4)) / 4;
  return static_cast<int>(std::floor(8 * g));
}

std::optional<std::string> FriendProfileAddress(const std::string& public_profile_url) {
  std::string path = public_profile_url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  if (path.empty()) return std::nullopt;
  // One path segment: a slash, "..", "?" or "#" in it cannot lead elsewhere.
  const std::string address = std::string(DailyQuestionsBoxScript::kProfileSite) + "/" + eng::UrlEncodeComponent(path);
  // The finished address is parsed again, so the check rests on the scheme and host the parser
  // reads, not on how the text was put together.
  std::optional<eng::Uri> parsed = eng::Uri::Parse(address);
  if (!parsed || parsed->scheme != "https" || parsed->host != DailyQuestionsBoxScript::kProfileSiteHost)
    return std::nullopt;
  return address;
}

}  // namespace daily_questions

void DailyQuestionsBoxScript::VisitRefs(eng::RefVisitor& v) { v(mainscript); }

void DailyQuestionsBoxScript::Start() { SetUpDailyQuestionsBox(); }

PlayerData* DailyQuestionsBoxScript::Data() const {
  MainScript* hub = mainscript.get();
  return hub ? &hub->GetPlayerData() : nullptr;
}

AppUserObject_user* DailyQuestionsBoxScript::ServerUser() const {
  PlayerData* data = Data();
  return data && data->appUser ? &data->appUser->pellowvarne_user : nullptr;
}

bool DailyQuestionsBoxScript::IsPremium() const {
  PlayerData* data = Data();
  return data && data->appUser && data->appUser->top_vip_tier > 0;
}

// If the conversion to the device's zone fails, the UTC reading is used as local time, and the
// 07:00 day boundary then follows UTC.
eng::DateTime DailyQuestionsBoxScript::LocalNow() const {
  const eng::DateTime utc = eng::Time::DeviceUtcNow();
  return eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc.WithKind(eng::DateTime::Kind::Local));
}

void DailyQuestionsBoxScript::PlayClick() {
  MainScript* hub = mainscript.get();
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
    sounds->PlaySoundEffect(kClickSound);
}

}  // namespace sheep
