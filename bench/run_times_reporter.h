#pragma once
// The console report of a benchmark run that also keeps each benchmark's
// adjusted time per iteration (in its own unit), so a program can print its
// closing figures against their targets.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"

class RunTimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// The start of every bench program: the game's log off, so it does not mix
// with the report, and the arguments read; false when one is unknown.
inline bool StartBenchmarks(int* argc, char** argv) {
  eng::Log::SetEnabled(false);
  benchmark::Initialize(argc, argv);
  return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}
