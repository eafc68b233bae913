#pragma once
// A timed script of steps for a headless run, one step a line:
//   2.5 tap MainUICanvas/ParentSafeArea/CanvasInnerHolder/SignInPanel/SocialButtonsAndroid/GuestButton
//   +1 tap MainUICanvas/.../NumberGrid/NumberButtonTemplate[2]
//   +1 tap-text Skip tutorial
//   +1 drag 540 960 240 960 8
//   +1 pinch 540 960 200 600 8
//   +0 wait MainUICanvas/ParentSafeArea/CanvasInnerHolder/MainPanel
//   +0.5 shot run/screens/main-menu.png
// A time is seconds of real time since start, or with '+' seconds after the
// step before was played; '#' starts a comment.
//   tap PATH        taps the middle of the object at PATH, an object path from
//                   a root; "Name[i]" is the i-th (from 0) of the siblings
//                   called Name. The object must be shown and not covered.
//   tap-text TEXT   taps the shown button whose label reads TEXT (the rest of
//                   the line); of several, the one a tap at its middle reaches.
//   drag X Y X Y [FRAMES]        one finger from the first screen point (pixels,
//                                origin bottom-left) to the second.
//   pinch X Y FROM TO [FRAMES]   two fingers on a level line through X Y,
//                                moving from FROM pixels apart to TO apart.
//   wait PATH       holds the steps after it until the object at PATH is shown,
//                   at most kWaitLimitSeconds; later '+' times count from then.
//   shot FILE       writes a PNG of the screen, unless a step since the last
//                   shot, or since the last wait that saw its object, found
//                   nothing to act on: then only a line says so. Steps that
//                   may find nothing (closing what may not be open) go before
//                   a wait, so they spoil no shot.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace sheep::app {

struct ScriptStep {
  enum class Action { Tap, TapText, Drag, Pinch, Wait, Shot };
  double at = 0;
  bool relative = false;  // `at` counts from the step before
  Action action = Action::Tap;
  std::string path;  // tap and wait: an object path; shot: the file
  std::string text;  // tap-text: the label
  eng::Vec2 from, to;  // drag: the two points; pinch: the middle (from) and the gaps (to.x, to.y)
  int frames = 8;
};

// None (with `error` set) when a line cannot be read.
std::optional<std::vector<ScriptStep>> ParseRunScript(const std::string& text, std::string& error);

// Plays the steps whose time has come; call once a frame.
class RunScriptPlayer {
 public:
  static constexpr double kWaitLimitSeconds = 30;

  explicit RunScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}
  void Tick(double now);
  bool done() const { return next_ >= steps_.size(); }
  // Steps that found nothing to act on, over the whole run.
  int failedSteps() const { return failedSteps_; }

 private:
  // False when the step found nothing to act on.
  bool Play(const ScriptStep& step);
  void Finish(bool ok, double now);

  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  double lastPlayed_ = 0;
  std::optional<double> waitingSince_;
  bool failedSinceShot_ = false;
  int failedSteps_ = 0;
};

}  // namespace sheep::app
