// Opening the daily-question box with a year of answers: the five 30-day
// graphs, the scores and a month calendar, in the app's own scene.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/player_data.h"
#include "daily/daily_questions_box_script.h"
#include "engine/runtime/engine.h"
#include "main_scene_fixture.h"
#include "run_times_reporter.h"

namespace {

// Decides only the word OK or OVER in the printed line; the exit code is 0 either way.
constexpr double kTargetMs = 3;
MainSceneBenchFixture* g_fixture = nullptr;

// Gives each of the five questions one answer a day, going back from today: 1825 in all.
void FillYear(sheep::PlayerData& data) {
  data.user = sheep::GetUserResultObject{};
  data.user->user_id = "u1";
  data.appUser = sheep::AppUserObject{};
  data.appUser->top_vip_tier = 1;
  const eng::DateTime today =
      eng::DateTime::FromUnixMs(eng::Time::DeviceUtcMs()).Date().WithKind(eng::DateTime::Kind::Unspecified);
  for (int q = 0; q < 5; ++q) {
    auto& list = data.dailyQuestionAnswers[q];
    // The library may call the benchmark function several times while it settles the number of
    // passes; without this the lists would grow by a year each time.
    list.clear();
    // Answers stay below 12 for question 3 and below 5 for the others: question 0 on day 4 gets 4
    // * 3 % 5 = 2.
    for (int day = 0; day < 365; ++day)
      list.emplace_back(std::nullopt, today.AddDays(-day), q, (day * (q + 3)) % (q == 3 ? 12 : 5));
  }
}

void BM_OpenBoxWithAYearOfAnswers(benchmark::State& state) {
  MainSceneBenchFixture& f = *g_fixture;
  sheep::DailyQuestionsBoxScript& box = *f.hub->dailyQuestionsBoxScript;
  FillYear(f.hub->GetPlayerData());
  for (auto _ : state) {
    box.OpenDailyQuestionsBox();
    box.OpenDailyQuestionsHistoryView(0);
    // Closing the box and the frame after it are untimed, and they let each pass open a closed
    // box.
    state.PauseTiming();
    box.CloseDailyQuestionsBox();
    f.engine->Step();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_OpenBoxWithAYearOfAnswers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchmarks(&argc, argv)) return 1;
  MainSceneBenchFixture fixture("daily_bench", 1);
  // Benchmark functions receive only their state, so the fixture reaches them through this
  // pointer, set before the run.
  g_fixture = &fixture;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (auto it = reporter.times.find("BM_OpenBoxWithAYearOfAnswers"); it != reporter.times.end())
    std::printf("daily-question box with 365 days of answers, open (graphs, scores, month calendar): %.3f ms "
                "(target: under %.0f ms) %s\n",
                it->second, kTargetMs, it->second < kTargetMs ? "OK" : "OVER");
  g_fixture = nullptr;
  benchmark::Shutdown();
  return 0;
}
