// The dialog builder on a headless engine: opening a 50-row dialog and laying
// it out in the next frame, and the relayout of a long list, unchanged (1,000
// against 100 rows) and at a new width. Prints the figures against their
// targets at the end: under 2 ms to open, under 1.5 ms for a list relayout.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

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
constexpr double kListTargetMs = 1.5;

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

// A list of wrapping text rows with a button every tenth row; returns the
// list's content node.
eng::Node* OpenList(Fixture& f, int count) {
  WarningRows rows;
  for (int i = 0; i < count; ++i)
    rows.emplace_back(Row(i % 10 == 0 ? TextType::WhiteButton : TextType::NormalText,
                          "Line " + std::to_string(i) + " of the sheep list, long enough to wrap twice or so."));
  f.manager->OpenCustomWarning(std::move(rows));
  f.engine->Step();
  return f.manager->allCreatedCurrentWarnings.back()->Get<sheep::EasyFindInParent>()->Part(0);
}

// A relayout request when nothing changed: the pass should end early, so the
// cost hardly grows with the rows.
void RelayoutUnchanged(benchmark::State& state, int count) {
  auto& f = F();
  auto* refresh = OpenList(f, count)->Get<sheep::VerticalLayoutRefresh>();
  for (auto _ : state) {
    refresh->SetDirty();
    f.engine->Step();
  }
  f.CloseAll();
}

void BM_Relayout1000RowList(benchmark::State& state) { RelayoutUnchanged(state, 1000); }
void BM_Relayout100RowList(benchmark::State& state) { RelayoutUnchanged(state, 100); }

// The list's width changes every time, to one of eight widths, so every row
// wraps again (a text keeps the measure of its last width only).
void BM_Rewrap1000RowList(benchmark::State& state) {
  auto& f = F();
  eng::RectTransform* rect = OpenList(f, 1000)->rect();
  const float width = rect->size().x;
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 8;
    rect->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, width - 10.f * static_cast<float>(step));
    f.engine->Step();
  }
  f.CloseAll();
}

BENCHMARK(BM_OpenAndLayOutDialog50Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relayout1000RowList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relayout100RowList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rewrap1000RowList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchmarks(&argc, argv)) return 1;
  Fixture fixture;
  g_fixture = &fixture;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (auto it = reporter.times.find("BM_OpenAndLayOutDialog50Rows"); it != reporter.times.end())
    std::printf("50-row dialog, open and lay out: %.3f ms (target: under %.0f ms) %s\n", it->second, kTargetMs,
                it->second < kTargetMs ? "OK" : "OVER");
  auto time = [&](const char* name) {
    auto it = reporter.times.find(name);
    return it == reporter.times.end() ? -1.0 : it->second;
  };
  auto verdict = [](double ms) { return ms < kListTargetMs ? "OK" : "OVER"; };
  double unchanged = time("BM_Relayout1000RowList"), unchanged100 = time("BM_Relayout100RowList");
  if (unchanged >= 0)
    std::printf("1,000-row list, relayout with nothing changed: %.2f us (target: under %.1f ms) %s\n",
                unchanged * 1000, kListTargetMs, verdict(unchanged));
  if (unchanged >= 0 && unchanged100 > 0)
    std::printf("the same at 1,000 rows against 100 rows: %.2f times, %.2f us against %.2f us (target: near 1)\n",
                unchanged / unchanged100, unchanged * 1000, unchanged100 * 1000);
  if (double rewrap = time("BM_Rewrap1000RowList"); rewrap >= 0)
    std::printf("1,000-row list, relayout at a new width (every row wraps again): %.3f ms (target: under %.1f ms) %s\n",
                rewrap, kListTargetMs, verdict(rewrap));
  g_fixture = nullptr;
  benchmark::Shutdown();
  return 0;
}
