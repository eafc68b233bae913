// The dialog builder on a headless engine: opening a 50-row dialog and laying
// it out in the next frame, and the relayout of a 1,000-row list. Prints the
// open figure at the end; the target is under 2 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "ui/dialog_templates.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/vertical_layout_refresh.h"
#include "run_times_reporter.h"

namespace {

namespace fs = std::filesystem;
using Row = sheep::TolvernWarningManager_TextObject;
using sheep::TextType;
using sheep::TolvernWarningManager;
using sheep::WarningRows;

constexpr double kTargetMs = 2.0;

struct Fixture {
  Fixture() {
    folder = fs::temp_directory_path() / ("sheep-ui-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "localization");
    std::ofstream(folder / "localization" / sheep::LocalizationSettings::kFileName)
        << R"({"Sheets": [{"Name": "Bench", "Id": 1, "File": "bench.csv"}]})";
    std::ofstream sheet(folder / "localization" / "bench.csv");
    sheet << "Key,English\n";
    for (int i = 0; i < 50; ++i) sheet << "bench_row_" << i << ",Row " << i << " says {n} sheep jumped the fence\n";
    sheet.close();
    sheep::LocalizationManager::SetAssetsFolder(folder);

    engine = std::make_unique<eng::Engine>();
    auto& w = engine->world();
    eng::Node& canvas = w.CreateUiObject("Canvas");
    canvas.Add<eng::ui::Canvas>();
    manager = &w.CreateObject("Dialogs").Add<TolvernWarningManager>();
    sheep::BuildDialogTemplates(canvas, *manager);
    engine->Step();
  }
  ~Fixture() {
    engine.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Texts, buttons, pairs, checkboxes and pictures, as real prompts mix them.
  static WarningRows FiftyRows() {
    WarningRows rows;
    rows.emplace_back(Row(TextType::HeaderText, "Title", "bench_row_0"));
    for (int i = 1; i < 50; ++i) {
      std::string key = "bench_row_" + std::to_string(i);
      std::vector<sheep::ParagraphInlineVariableObject> vars{{0, {{"{n}", std::to_string(i)}}}};
      switch (i % 6) {
        case 0: rows.emplace_back(Row(TextType::WhiteButton, "Go", key, "", [] {}, true)); break;
        case 1: rows.emplace_back(Row(TextType::DoubleButton, "Yes", key)); break;
        case 2: rows.emplace_back(Row(TextType::DoubleButtonBothGray, "No", key)); break;
        case 3: rows.emplace_back(Row(TextType::CheckboxRightNormal, "Flag", key, "", {}, false, vars, nullptr, true,
                                      [](bool) {}));
          break;
        case 4: rows.emplace_back(Row(TextType::NormalImage)); break;
        default: rows.emplace_back(Row(TextType::NormalText, "Text", key, "", {}, false, vars)); break;
      }
    }
    return rows;
  }

  void CloseAll() {
    for (auto& d : manager->allCreatedCurrentWarnings)
      if (eng::Node* n = d.get()) eng::Destroy(*n);
    engine->Step();
  }

  fs::path folder;
  std::unique_ptr<eng::Engine> engine;
  TolvernWarningManager* manager = nullptr;
};

// Made in main and gone before the process's statics are.
Fixture* g_fixture = nullptr;
Fixture& F() { return *g_fixture; }

void BM_OpenAndLayOutDialog50Rows(benchmark::State& state) {
  auto& f = F();
  const WarningRows rows = Fixture::FiftyRows();
  for (auto _ : state) {
    WarningRows built = f.manager->OpenCustomWarning(rows);
    f.engine->Step();  // the late relayout and the layout phase
    benchmark::DoNotOptimize(built);
    state.PauseTiming();
    f.CloseAll();
    state.ResumeTiming();
  }
}

void BM_Relayout1000RowList(benchmark::State& state) {
  auto& f = F();
  WarningRows rows;
  for (int i = 0; i < 1000; ++i)
    rows.emplace_back(Row(i % 10 == 0 ? TextType::WhiteButton : TextType::NormalText,
                          "Line " + std::to_string(i) + " of the sheep list, long enough to wrap twice or so."));
  f.manager->OpenCustomWarning(std::move(rows));
  f.engine->Step();
  eng::Node* content = f.manager->allCreatedCurrentWarnings.back()->Get<sheep::EasyFindInParent>()->Part(0);
  auto* refresh = content->Get<sheep::VerticalLayoutRefresh>();
  for (auto _ : state) {
    refresh->SetDirty();
    f.engine->Step();
  }
  f.CloseAll();
}

BENCHMARK(BM_OpenAndLayOutDialog50Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relayout1000RowList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  eng::Log::SetEnabled(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture fixture;
  g_fixture = &fixture;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (auto it = reporter.times.find("BM_OpenAndLayOutDialog50Rows"); it != reporter.times.end())
    std::printf("50-row dialog, open and lay out: %.3f ms (target: under %.0f ms) %s\n", it->second, kTargetMs,
                it->second < kTargetMs ? "OK" : "OVER");
  if (auto it = reporter.times.find("BM_Relayout1000RowList"); it != reporter.times.end())
    std::printf("1,000-row list, relayout: %.3f ms\n", it->second);
  g_fixture = nullptr;
  benchmark::Shutdown();
  return 0;
}
