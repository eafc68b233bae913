/*
 * Turns script text into a list of steps and plays them against the live scene. Parsing is all or
 * nothing: the first unreadable line ends it with an error. Each tick then plays the steps that
 * are due, strictly in list order. A step's true or false result feeds the failure count and the
 * mark that holds back a screenshot, and the tick's time becomes the base for relative steps. Taps
 * by path and by label end in the same checks for shown and uncovered before input is sent.
 */
#include "app/run_script.h"

#include <charconv>
#include <sstream>
#include <string_view>

#include "engine/core/log.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/text/rich_text.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace sheep::app {
namespace {

using Action = ScriptStep::Action;

std::string Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t\r") - first + 1));
}

// The whole word must match, case included, so "Tap" names no action.
std::optional<Action> ActionNamed(const std::string& word) {
  static const std::pair<const char*, Action> names[] = {{"tap", Action::Tap},     {"tap-text", Action::TapText},
                                                         {"drag", Action::Drag},   {"pinch", Action::Pinch},
                                                         {"wait", Action::Wait},   {"shot", Action::Shot}};
  for (const auto& [name, action] : names)
    if (word == name) return action;
  return std::nullopt;
}

// What follows the action word: one word, the rest of the line, or numbers.
bool ReadArguments(std::istringstream& words, ScriptStep& step) {
  // The caller has set step.action already; it decides how the rest of the line is read.
  switch (step.action) {
    case Action::Tap:
    case Action::Wait:
    case Action::Shot: {
      std::string extra;
      // Exactly one word: a second one fails the line, so a path or file name holding a space
      // cannot be given here.
      return static_cast<bool>(words >> step.path) && !(words >> extra);
    }
    case Action::TapText: {
      std::string rest;
      std::getline(words, rest);
      step.text = Trim(rest);
      return !step.text.empty();
    }
    case Action::Drag:
    case Action::Pinch: {
      float a = 0, b = 0, c = 0, d = 0;
      if (!(words >> a >> b >> c >> d)) return false;
      step.from = {a, b};
      step.to = {c, d};
      // When the line ends after four numbers this read fails at its end and the default count
      // stays. A failure before the end means a word such as "fast" stands where the count
      // belongs.
      if (int frames = 0; words >> frames) {
        if (frames < 1) return false;
        step.frames = frames;
      } else if (!words.eof()) {
        return false;
      }
      std::string extra;
      return !(words >> extra);
    }
  }
  return false;
}

// "Name[i]": the name and the index among siblings of that name (0 without one).
bool SplitIndex(std::string_view part, std::string_view& name, size_t& index) {
  name = part;
  index = 0;
  if (part.empty() || part.back() != ']') return true;
  const size_t open = part.rfind('[');
  if (open == std::string_view::npos) return false;
  name = part.substr(0, open);
  // For "Row[12]" the bracket is at 3 and the size is 7, so the digits are the 7 - 3 - 2 = 2
  // characters "12".
  std::string_view digits = part.substr(open + 1, part.size() - open - 2);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The number must fill the brackets: "[]", "[2x]" and "[-1]" are all refused.
  return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

// The index drops only on a node that matches and is not being destroyed, since && stops at the
// first false test. With index 2 the third such node is returned. Hidden nodes count too, so an
// index does not shift when a sibling is hidden.
eng::Node* NthNamed(const std::vector<eng::Node*>& nodes, std::string_view name, size_t index) {
  for (eng::Node* n : nodes)
    if (n->name == name && !n->destroyPending() && index-- == 0) return n;
  return nullptr;
}

// An object by path from the roots, with an index wherever names repeat.
eng::Node* FindIndexedPath(std::string_view path) {
  // Null stands for "above the roots" on the first round. An empty path never enters the loop and
  // gives null, and a slash at the very end is ignored.
  eng::Node* at = nullptr;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string_view name;
    size_t index = 0;
    if (!SplitIndex(path.substr(0, slash), name, index)) return nullptr;
    at = NthNamed(at ? at->Children() : eng::World::Current().Roots(), name, index);
    if (!at) return nullptr;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

// Both directions count: a hit may land on a label inside the wanted button, or on the button
// around a wanted label.
bool Related(const eng::Node& a, const eng::Node& b) { return &a == &b || a.IsChildOf(b) || b.IsChildOf(a); }

// What a tap at the object's middle would reach instead of it, or none when it reaches it.
std::optional<std::string> CoveredBy(const eng::Node& node) {
  eng::Node* hit = eng::ui::EventSystem::Raycast(eng::ui::ScreenCentre(node));
  // A tap that would hit no object counts as covered as well, so the caller gets a text for its
  // warning and does not tap.
  if (!hit) return std::string("nothing");
  if (Related(*hit, node)) return std::nullopt;
  return hit->Path();
}

bool TapShown(eng::Node& node, const std::string& what) {
  if (!node.activeInHierarchy()) {
    eng::Log::Warn("script: " + what + " is not shown");
    return false;
  }
  if (auto cover = CoveredBy(node)) {
    eng::Log::Warn("script: " + what + " is covered by " + *cover);
    return false;
  }
  eng::InputScript().TapNode(node);
  eng::Log::Info("script: tapped " + what);
  return true;
}

// The search starts at the node itself and climbs, so the nearest button wins.
eng::Node* ButtonOf(eng::Node& node) {
  for (eng::Node* n = &node; n; n = n->parent())
    if (n->Get<eng::ui::Button>()) return n;
  return nullptr;
}

// The button a label names: the one it sits in, else the one beside it (a
// checkbox row's box beside its text).
eng::Node* LabelledButton(eng::Node& label) {
  if (eng::Node* button = ButtonOf(label)) return button;
  if (eng::Node* row = label.parent())
    for (eng::Node* sibling : row->Children())
      if (sibling != &label && sibling->activeInHierarchy() && sibling->Get<eng::ui::Button>()) return sibling;
  return nullptr;
}

// Shown buttons with a label that reads `text`, in the order of the tree.
void CollectLabelled(eng::Node& node, const std::string& text, std::vector<eng::Node*>& out) {
  // A hidden node cuts off its whole branch, so labels below it are never looked at.
  if (!node.activeInHierarchy() || node.destroyPending()) return;
  // The script's text was trimmed when it was read, so the label is trimmed too, after its tags
  // are gone; spaces inside must match exactly.
  if (const auto* label = node.Get<eng::ui::Text>(); label && Trim(eng::StripTags(label->text())) == text)
    if (eng::Node* button = LabelledButton(node)) out.push_back(button);
  for (eng::Node* child : node.Children()) CollectLabelled(*child, text, out);
}

bool TapText(const std::string& text) {
  std::vector<eng::Node*> buttons;
  for (eng::Node* root : eng::World::Current().Roots()) CollectLabelled(*root, text, buttons);
  // Cover is tested at the button's middle, not the label's, because the button is what gets
  // tapped.
  for (eng::Node* button : buttons)
    if (!CoveredBy(*button)) return TapShown(*button, "\"" + text + "\"");
  eng::Log::Warn(buttons.empty() ? "script: no shown button reads \"" + text + "\""
                                 : "script: every button reading \"" + text + "\" is covered, the first by " +
                                       CoveredBy(*buttons.front()).value_or(""));
  return false;
}

// The gap changes in even steps. From 200 to 600 over 8 frames, the first move gives 250 and the
// last exactly 600; with the middle at x 540 the fingers start at 440 and 640. A wait stands
// before each move and before the release, so the final gap is held before the fingers lift.
void Pinch(eng::Vec2 middle, float fromGap, float toGap, int frames) {
  eng::InputScript in;
  auto fingers = [&](float gap, bool press) {
    const eng::Vec2 left{middle.x - gap / 2, middle.y}, right{middle.x + gap / 2, middle.y};
    press ? in.Press(left, 0) : in.Move(left, 0);
    press ? in.Press(right, 1) : in.Move(right, 1);
  };
  fingers(fromGap, true);
  for (int i = 1; i <= frames; ++i) {
    in.Wait();
    fingers(fromGap + (toGap - fromGap) * static_cast<float>(i) / static_cast<float>(frames), false);
  }
  in.Wait();
  in.Release(0);
  in.Release(1);
}

}  // namespace

std::optional<std::vector<ScriptStep>> ParseRunScript(const std::string& text, std::string& error) {
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in an error is the line's place in the
  // text.
  for (int number = 1; std::getline(in, line); ++number) {
    // The cut is made at the first '#' wherever it stands, so no path, label or file name can
    // contain one.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (Trim(line).empty()) continue;
    std::istringstream words(line);
    ScriptStep step;
    // peek does not skip spaces, so leading ones must go before the test for '+'.
    words >> std::ws;
    step.relative = words.peek() == '+';
    if (step.relative) words.get();
    if (!(words >> step.at) || step.at < 0) {
      error = "script line " + std::to_string(number) + ": expected a time";
      return std::nullopt;
    }
    std::string word;
    auto action = words >> word ? ActionNamed(word) : std::nullopt;
    if (action) step.action = *action;
    if (!action || !ReadArguments(words, step)) {
      error = "script line " + std::to_string(number) +
              ": expected SECONDS and one of tap PATH, tap-text TEXT, drag X Y X Y [FRAMES], "
              "pinch X Y FROM TO [FRAMES], wait PATH, shot FILE";
      return std::nullopt;
    }
    steps.push_back(step);
  }
  return steps;
}

// True lets the run go on without a mark; false is counted as a failed step. Waits are handled in
// Tick, which never passes them here.
bool RunScriptPlayer::Play(const ScriptStep& s) {
  switch (s.action) {
    case Action::Tap: {
      eng::Node* node = FindIndexedPath(s.path);
      if (!node) eng::Log::Warn("script: nothing to tap at " + s.path);
      return node && TapShown(*node, s.path);
    }
    case Action::TapText:
      return TapText(s.text);
    case Action::Drag:
      eng::InputScript().Drag(s.from, s.to, s.frames);
      return true;
    case Action::Pinch:
      Pinch(s.from, s.to.x, s.to.y, s.frames);
      return true;
    case Action::Shot:
      // The step that failed was counted already, so the withheld shot returns true and is not
      // counted again.
      if (failedSinceShot_) {
        eng::Log::Warn("script: not written " + s.path + ": a step on the way found nothing to act on");
        return true;
      }
      if (!eng::WriteScreenshot(s.path)) return false;
      eng::Log::Info("script: screenshot written: " + s.path);
      return true;
    case Action::Wait:
      break;
  }
  return false;
}

void RunScriptPlayer::Finish(bool ok, double now) {
  const Action action = steps_[next_].action;
  if (!ok) ++failedSteps_;
  // A shot, or an awaited object that showed, starts the next way afresh; a
  // shot that could not be written spoils no other.
  const bool fresh = action == Action::Shot || (action == Action::Wait && ok);
  // A failure sticks through later good steps: a failed tap followed by a good drag still holds
  // back the next shot. That shot then clears the mark.
  failedSinceShot_ = !fresh && (failedSinceShot_ || !ok);
  // This is the time the step was really played, not the time it was due, so a late step pushes
  // back the '+' steps after it.
  lastPlayed_ = now;
  // Without this the next wait would inherit the old start and lose part of its limit.
  waitingSince_.reset();
  ++next_;
}

void RunScriptPlayer::Tick(double now) {
  while (next_ < steps_.size()) {
    const ScriptStep& s = steps_[next_];
    // A step not yet due blocks all behind it, even those with an earlier time. For a first step
    // with '+', lastPlayed_ is still 0.
    if ((s.relative ? lastPlayed_ + s.at : s.at) > now) return;
    if (s.action != Action::Wait) {
      Finish(Play(s), now);
      continue;
    }
    eng::Node* node = FindIndexedPath(s.path);
    if (node && node->activeInHierarchy()) {
      Finish(true, now);
      continue;
    }
    // The limit runs from the first tick that finds the step due and its object not shown. When it
    // runs out, the wait is marked failed and the script goes on.
    if (!waitingSince_) waitingSince_ = now;
    if (now - *waitingSince_ < kWaitLimitSeconds) return;
    eng::Log::Warn("script: not shown within " + std::to_string(static_cast<int>(kWaitLimitSeconds)) + " s: " + s.path);
    Finish(false, now);
  }
}

}  // namespace sheep::app
