#include "app/run_script.h"

#include <sstream>

#include "engine/core/log.h"
#include "engine/input/input_script.h"

namespace sheep::app {

std::optional<std::vector<ScriptStep>> ParseRunScript(const std::string& text, std::string& error) {
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    ScriptStep step;
    if (!(words >> step.at)) {
      if (words.eof() && line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank
      error = "script line " + std::to_string(number) + ": expected a time";
      return std::nullopt;
    }
    if (!(words >> step.action >> step.path) || step.action != "tap" || step.at < 0) {
      error = "script line " + std::to_string(number) + ": expected 'SECONDS tap PATH'";
      return std::nullopt;
    }
    steps.push_back(step);
  }
  return steps;
}

void RunScriptPlayer::Tick(double now) {
  while (next_ < steps_.size() && steps_[next_].at <= now) {
    const ScriptStep& s = steps_[next_++];
    eng::InputScript in;
    if (in.TapNode(s.path))
      eng::Log::Info("script: tapped " + s.path);
    else
      eng::Log::Warn("script: nothing to tap at " + s.path);
  }
}

}  // namespace sheep::app
