#pragma once
// A timed script of taps for a headless run, one step a line:
//   2.5 tap MainUICanvas/SignInPanel/SocialButtonsAndroid/GuestButton
// Times are seconds of real time since start; '#' starts a comment.
#include <optional>
#include <string>
#include <vector>

namespace sheep::app {

struct ScriptStep {
  double at = 0;
  std::string action;  // "tap"
  std::string path;    // object path from a root
};

// None (with `error` set) when a line cannot be read.
std::optional<std::vector<ScriptStep>> ParseRunScript(const std::string& text, std::string& error);

// Plays the steps whose time has come; call once a frame.
class RunScriptPlayer {
 public:
  explicit RunScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}
  void Tick(double now);
  bool done() const { return next_ >= steps_.size(); }

 private:
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
};

}  // namespace sheep::app
