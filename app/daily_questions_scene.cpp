// The daily-question box: its main view (today's answers, the front icons,
// the 30-day graphs and the scores), the comparison and the analytics tabs,
// the history calendar of one question and the single-date panel, opened
// from the main menu's button.
#include <string>
#include <vector>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {

namespace {

using Box_ = DailyQuestionsBoxScript;
const eng::Color kBoxBackground{0.16f, 0.20f, 0.30f, 1};
const eng::Color kCard{0.22f, 0.27f, 0.38f, 1};
const eng::Color kTrack{0.30f, 0.34f, 0.44f, 1};
const eng::Color kWhite = eng::Color::White();
// The index is the question number used throughout: 0 day, 1 night, 2 energy, 3 sleep start, 4
// duration. The code below tests for q == 2 and q == 3 directly, so reordering these titles would
// put the gauge and the twelve-hour layout on the wrong question.
const char* const kQuestionTitles[] = {"How was your day?", "How did you sleep?", "How much energy do you have?",
                                       "When did you fall asleep?", "How long did you sleep?"};
// These run in the same order as the long titles. They also go into node names, so "Sleep start"
// yields a node called "Sleep startGraphTitle", space included.
const char* const kShortTitles[] = {"Day", "Night", "Energy", "Sleep start", "Duration"};

eng::ui::Text& WhiteLabel(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& text, float size,
                          eng::Vec2 at, eng::Vec2 box) {
  eng::ui::Text& t = Label(b, parent, name, text, size, at, box);
  t.color = kWhite;
  return t;
}

// A button whose parts are 0 its background and 1 its label.
eng::Node& PartedButton(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& label,
                        eng::Vec2 at, eng::Vec2 size, float font = 34) {
  eng::ui::Button& button = TextButton(b, parent, name, label, at, size, {60 / 255.f, 60 / 255.f, 60 / 255.f, 1});
  eng::Node& n = button.node();
  // TextButton is expected to name its caption "Label"; the lookup here and the one for part 1
  // both depend on that.
  eng::ui::Text* text = n.Find("Label")->Get<eng::ui::Text>();
  text->fontSize = font;
  text->color = kWhite;
  // Part 0 is the button node itself, so its background can be reached in the same way as its
  // label.
  b.Add<EasyFindInParent>(n).easyAccess = {&n, n.Find("Label")};
  return n;
}

// A strip of bars made from a hidden prototype: part 0 the bar's fill, 1 its
// track, 2 an optional label.
eng::Node& BarStrip(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 size,
                    bool withLabel = false) {
  // The return value is the hidden bar, not the strip around it. Callers store it as the prototype
  // to copy, and the strip is its parent.
  eng::Node& strip = Box(b, parent, name, at, size, kCard);
  auto& layout = b.Add<eng::ui::LinearLayout>(strip);
  layout.vertical = false;
  layout.spacing = 2;
  // The layout sets the size of the bars and spreads them over the strip. Thirty bars in a strip
  // 860 wide share 860 - 29 * 2 = 802 units, a little under 27 each.
  layout.controlChildWidth = layout.controlChildHeight = true;
  layout.childForceExpandWidth = layout.childForceExpandHeight = true;
  eng::Node& bar = b.Ui("BarPrototype", &strip, false);
  // The track is made before the fill so that the fill lies over it, although the parts list names
  // the fill first. Both have size 0 because Stretch fits them to the bar.
  eng::Node& track = Box(b, bar, "Track", {0, 0}, {0, 0}, kTrack);
  track.rect()->Stretch();
  eng::Node& fill = Box(b, bar, "Fill", {0, 0}, {0, 0}, kWhite);
  fill.rect()->Stretch();
  std::vector<eng::Ref<eng::Node>> parts{&fill, &track};
  // Part 2 exists only when a label was asked for, which here is just the analytics strips. Code
  // that handles bars of the other graphs must not expect it.
  if (withLabel) parts.push_back(&WhiteLabel(b, bar, "Label", "", 18, {0, 0}, {60, 30}).node());
  b.Add<EasyFindInParent>(bar).easyAccess = parts;
  return bar;
}

// With whole numbers from 0 to max, a max of 1 gives a two-way switch and a max of 2 a three-way
// one.
eng::ui::Slider& SwitchSlider(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, float max) {
  eng::Node& n = Box(b, parent, name, at, {220, 60}, kTrack);
  auto& slider = b.Add<eng::ui::Slider>(n);
  slider.minValue = 0;
  slider.maxValue = max;
  slider.wholeNumbers = true;
  return slider;
}

LocalizedTextParagraph& Paragraph(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& english,
                                  float size, eng::Vec2 at, eng::Vec2 box) {
  // The holder is stretched over the parent, so the given position still counts from the same
  // centre as that of a plain label. The paragraph component sits on the inner text node, one
  // level below the holder.
  eng::Node& holder = b.Ui(std::string(name) + "Holder", &parent);
  holder.rect()->Stretch();
  auto& p = b.Add<LocalizedTextParagraph>(WhiteLabel(b, holder, name, english, size, at, box).node());
  p.OriginalEnglishTexts = {english};
  p.LocalizationKeys = {""};
  return p;
}

// One row of answer buttons per question; the sleep start shows six of its twelve at a time.
void BuildAnswerRows(eng::SceneBuilder& b, eng::Node& view, Box_& box, std::vector<DailyQuestionAnswerButton>& list,
                     float top, bool main) {
  // Rows are 140 apart: from a top of 420 they stand at 420, 280, 140, 0 and -140. The title goes
  // 45 above that line and the buttons 20 below it.
  for (int q = 0; q < 5; ++q) {
    const float y = top - static_cast<float>(q) * 140;
    WhiteLabel(b, view, kQuestionTitles[q], kQuestionTitles[q], 34, {0, y + 45}, {1000, 50});
    const int count = daily_questions::AnswerCount(q);
    for (int a = 0; a < count; ++a) {
      // Sleep start answers a and a + 6 share a slot: answers 1 and 7 both land in slot 1, at x =
      // -450 + 150 = -300. Only one half may therefore be visible at a time, which the two switch
      // buttons below select. The other questions give each answer its own slot, 200 apart.
      const int slot = q == 3 ? a % 6 : a;
      const float x = (q == 3 ? -450.f : -400.f) + static_cast<float>(slot) * (q == 3 ? 150.f : 200.f);
      // Sleep start buttons get no caption here, as their hours depend on the clock format; the
      // other questions count from 1.
      const std::string label = q == 3 ? "" : std::to_string(a + 1);
      eng::Node& button = PartedButton(b, view, ("Answer" + std::to_string(q) + "_" + std::to_string(a)).c_str(), label,
                                       {x, y - 20}, {q == 3 ? 130.f : 180.f, 70});
      // Each entry ties a node to its question and answer, both counted from 0, so the caption "1"
      // belongs to answer 0. The caller chooses the list, which keeps the buttons of the main view
      // apart from those of the single date.
      list.push_back({q, a, &button});
    }
  }
  // This repeats the button height of row 3, y - 20, so that the switches line up with the sleep
  // start answers. If the row distance of 140 changes, it must change here too.
  const float y3 = top - 3 * 140 - 20;
  // Both switches have the same place and size, so only one of them should be shown at a time. The
  // first asks for the day half with false, the second for the night half with true.
  eng::Node& toDay = PartedButton(b, view, "SwitchToDayHours", "Evening", {470, y3}, {110, 70}, 24);
  eng::Node& toNight = PartedButton(b, view, "SwitchToNightHours", "Night", {470, y3}, {110, 70}, 24);
  toDay.Get<eng::ui::Button>()->onClick.AddPersistent(box, [](Box_& x) { x.SaveShowNightHoursOnSleepStartTimeButtonState(false); });
  toNight.Get<eng::ui::Button>()->onClick.AddPersistent(box, [](Box_& x) { x.SaveShowNightHoursOnSleepStartTimeButtonState(true); });
  (main ? box.sleepStartTimeOtherButtonSwitchToDay_MainView : box.sleepStartTimeOtherButtonSwitchToDay_SingleView) = &toDay;
  (main ? box.sleepStartTimeOtherButtonSwitchToNight_MainView : box.sleepStartTimeOtherButtonSwitchToNight_SingleView) =
      &toNight;
}

std::shared_ptr<const eng::ui::Sprite> Flat(const std::string& name, FlatShape shape) {
  return FlatSprite(name, shape, kWhite);
}

// The loops take their counts from the box's own arrays, so a longer array is filled without a
// change here. The index in the name keeps the sprites of a set apart.
void BuildSprites(Box_& box) {
  for (size_t i = 0; i < box.happinessSprite.size(); ++i)
    box.happinessSprite[i] = Flat("happiness" + std::to_string(i), FlatShape::Disc);
  for (size_t i = 0; i < box.energySprite.size(); ++i)
    box.energySprite[i] = Flat("energy" + std::to_string(i), FlatShape::Diamond);
  box.energyUnknown = Flat("energyUnknown", FlatShape::DiamondOutline);
}

// Returns the image that Box puts on the node, so that the box can later swap its sprite.
eng::ui::Image& Icon(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, float size = 110) {
  return *Box(b, parent, name, at, {size, size}, kWhite).Get<eng::ui::Image>();
}

// The front: the player's three icons, and the same three of all players or the country.
void BuildFront(eng::SceneBuilder& b, eng::Node& view, Box_& box) {
  // Each group's icons are 130 apart, and its heading is centred over the middle one: the player's
  // at -340, the others' at 270.
  eng::Node& front = Box(b, view, "Front", {0, 610}, {1040, 200}, kCard);
  WhiteLabel(b, front, "You", "You", 30, {-340, 75}, {220, 40});
  box.frontPanelUserDayHappinessImage = &Icon(b, front, "UserDay", {-470, -10});
  box.frontPanelUserNightHappinessImage = &Icon(b, front, "UserNight", {-340, -10});
  box.frontPanelUserEnergyImage = &Icon(b, front, "UserEnergy", {-210, -10});
  box.globalLocalHeaderTextInFrontPanel = &Paragraph(b, front, "FrontHeader", "All players", 28, {270, 75}, {520, 40});
  box.frontPanelGlobalDayHappinessImage = &Icon(b, front, "GlobalDay", {140, -10});
  box.frontPanelGlobalNightHappinessImage = &Icon(b, front, "GlobalNight", {270, -10});
  box.frontPanelGlobalEnergyImage = &Icon(b, front, "GlobalEnergy", {400, -10});
  auto& slider = SwitchSlider(b, front, "FrontSwitch", {-40, -10}, 1);
  // The listener needs the slider itself, not the float it is handed, so it keeps a reference to
  // the slider and tests it before use.
  eng::Ref<eng::ui::Slider> s(&slider);
  slider.onValueChanged.AddPersistent(box, [s](Box_& x, float) {
    if (s) x.ConfigurationSliderGlobalLocalFriendsInFrontPanel(*s);
  });
  box.switchGlobalLocalFriendsSliderInFrontMenu = &slider;
}

// The 30-day graphs, the hour sliders and the scores.
void BuildTodayGraphs(eng::SceneBuilder& b, eng::Node& view, Box_& box) {
  // The five rows start at -230 and go down by 58 to -462. Strips 50 high leave a gap of 8 between
  // them.
  for (int q = 0; q < 5; ++q) {
    const float y = -230 - static_cast<float>(q) * 58;
    WhiteLabel(b, view, (std::string(kShortTitles[q]) + "GraphTitle").c_str(), kShortTitles[q], 26, {-440, y}, {180, 60});
    box.historyGraphBarPrototypes[static_cast<size_t>(q)] =
        &BarStrip(b, view, (std::string("HistoryGraph") + std::to_string(q)).c_str(), {90, y}, {860, 50});
  }
  // There are two clock switches, one on either side of the note. Each listener captures its own
  // slider, so SwitchTo12HourState is given the one that was moved.
  for (int i = 0; i < 2; ++i) {
    auto& slider = SwitchSlider(b, view, i == 0 ? "Switch12Hour" : "Switch12Hour2", {i == 0 ? -380.f : 380.f, -520}, 1);
    eng::Ref<eng::ui::Slider> s(&slider);
    slider.onValueChanged.AddPersistent(box, [s](Box_& x, float) {
      if (s) x.SwitchTo12HourState(*s);
    });
    (i == 0 ? box.switch12HourSlider : box.switch12HourSlider_2) = &slider;
  }
  box.am_pm_info = {&WhiteLabel(b, view, "AmPmInfo", "12-hour clock", 26, {0, -520}, {400, 50}).node()};
  const char* names[] = {"Overall", "Day", "Sleep"};
  // The three arrays run in parallel: index 0 is overall, 1 day, 2 sleep. They hold the addresses
  // of the box's fields so that the loop can assign to them, which means a new entry must go into
  // all of them at the same position.
  eng::Ref<eng::ui::Text>* texts[] = {&box.overallScoreNumberText, &box.dayScoreNumberText, &box.sleepScoreNumberText};
  eng::Ref<eng::ui::Image>* fills[] = {&box.overallScoreFillImage, &box.dayScoreFillImage, &box.sleepScoreFillImage};
  for (int i = 0; i < 3; ++i) {
    const float x = -340 + static_cast<float>(i) * 340;
    WhiteLabel(b, view, names[i], std::string(names[i]) + " score", 28, {x, -570}, {320, 44});
    // The track and the fill are siblings with the same place and size. The track is made first
    // and stays visible where the fill does not cover it.
    Box(b, view, (std::string(names[i]) + "Track").c_str(), {x, -615}, {300, 36}, kTrack);
    *fills[i] = Box(b, view, (std::string(names[i]) + "Fill").c_str(), {x, -615}, {300, 36}, kWhite).Get<eng::ui::Image>();
    *texts[i] = &WhiteLabel(b, view, (std::string(names[i]) + "Number").c_str(), "-", 40, {x, -668}, {300, 56});
  }
  // Two strips 500 wide, centred at -260 and 260, leave 20 units between them in the middle.
  box.mainPanelDayQualityHistoryGraph_AnswerPrototype = &BarStrip(b, view, "DayQualityGraph", {-260, -750}, {500, 64});
  box.mainPanelSleepQualityHistoryGraph_AnswerPrototype = &BarStrip(b, view, "SleepQualityGraph", {260, -750}, {500, 64});
}

void BuildComparisonGraphs(eng::SceneBuilder& b, eng::Node& area, Box_& box) {
  // The graphs have a panel of their own, so they can be hidden as a whole when the friends are
  // shown.
  eng::Node& graphs = Panel(b, area, "GlobalAverageGraphs", true);
  box.globalAverageGraphsPanel = &graphs;
  for (int q = 0; q < 5; ++q) {
    const int n = daily_questions::AnswerCount(q);
    const float y = 420 - static_cast<float>(q) * 190;
    WhiteLabel(b, graphs, (std::string(kShortTitles[q]) + "ShareTitle").c_str(), kShortTitles[q], 28, {-400, y}, {240, 50});
    // Neither the graph node nor its bar nodes are given a position. The parts inside carry the
    // full x and y instead, so moving a row means changing y and not the node.
    eng::Node& graph = b.Ui(std::string("ShareGraph") + std::to_string(q), &graphs);
    std::vector<eng::Ref<eng::Node>> parts;
    for (int a = 0; a < n; ++a) {
      // Sleep start packs its answers 58 apart so that twelve fit: the last one stands at -230 +
      // 11 * 58 = 408. The other questions use 140.
      const float x = -230 + static_cast<float>(a) * (q == 3 ? 58.f : 140.f);
      eng::Node& bar = b.Ui("Bar" + std::to_string(a), &graph);
      Box(b, bar, "Track", {x, y}, {q == 3 ? 50.f : 120.f, 60}, kTrack);
      eng::Node& fill = Box(b, bar, "Fill", {x, y}, {q == 3 ? 50.f : 120.f, 60}, kWhite);
      eng::Node& label = WhiteLabel(b, bar, "Percent", "", 24, {x, y - 55}, {130, 40}).node();
      b.Add<EasyFindInParent>(bar).easyAccess = {&fill, &label};
      // The bars go in first, so part a is the bar of answer a.
      parts.push_back(&bar);
    }
    // Only energy has a gauge. Its two parts follow the bars, so with n answers the gauge is part
    // n and its icon part n + 1. The gauge's track is left out of the parts.
    if (q == 2) {
      Box(b, graph, "GaugeTrack", {-100, y - 100}, {500, 26}, kTrack);
      parts.push_back(&Box(b, graph, "Gauge", {-100, y - 100}, {500, 26}, kWhite));
      parts.push_back(&Box(b, graph, "GaugeIcon", {220, y - 100}, {60, 60}, kWhite));
    }
    b.Add<EasyFindInParent>(graph).easyAccess = parts;
    box.globalAverageGraphs[static_cast<size_t>(q)] = &graph;
  }
  // The block is a sibling of the graphs, made after them, so it covers them and can be switched
  // on and off without touching them.
  eng::Node& block = Box(b, area, "PremiumBlock", {0, 50}, {1000, 1000}, {0.1f, 0.1f, 0.15f, 0.92f});
  WhiteLabel(b, block, "Text", "Premium players see how everyone answered", 40, {0, 0}, {900, 200});
  box.globalAnswersPremiumBlock = &block;
}

void BuildFriends(eng::SceneBuilder& b, eng::Node& area, Box_& box) {
  eng::Node& panel = Panel(b, area, "FriendAnswers", false);
  box.friendAnswersPanel = &panel;
  eng::Node& list = b.Ui("List", &panel);
  list.rect()->SetSizeDelta({1000, 1000});
  list.rect()->SetAnchoredPosition({0, 0});
  // The layout keeps its default vertical direction, which BarStrip has to turn off for its bars.
  auto& layout = b.Add<eng::ui::LinearLayout>(list);
  layout.spacing = 12;
  layout.padding.top = 10;
  box.friendAnswersLayoutRefresh = &b.Add<VerticalLayoutRefresh>(list);
  // The size given here is for one row; the list's layout decides where the copies go. The button
  // has no listener yet, so a copy needs its own.
  eng::Node& row = Box(b, list, "FriendRowPrototype", {0, 0}, {1000, 130}, kCard, false);
  b.Add<eng::ui::Button>(row);
  eng::Node& picture = b.Ui("Picture", &row);
  picture.rect()->SetSizeDelta({100, 100});
  picture.rect()->SetAnchoredPosition({-430, 0});
  b.Add<eng::ui::RawImage>(picture);
  eng::Node& name = WhiteLabel(b, row, "Name", "", 32, {-220, 0}, {300, 60}).node();
  eng::Node& day = Box(b, row, "Day", {20, 0}, {80, 80}, kWhite);
  eng::Node& night = Box(b, row, "Night", {120, 0}, {80, 80}, kWhite);
  eng::Node& energy = Box(b, row, "Energy", {220, 0}, {80, 80}, kWhite);
  eng::Node& start = WhiteLabel(b, row, "SleepStart", "", 28, {330, 0}, {120, 60}).node();
  eng::Node& duration = WhiteLabel(b, row, "Duration", "", 28, {440, 0}, {120, 60}).node();
  // Part 0 is the picture and part 1 the name. The answers follow in question order, so question q
  // is part q + 2: energy, question 2, is part 4.
  b.Add<EasyFindInParent>(row).easyAccess = {&picture, &name, &day, &night, &energy, &start, &duration};
  box.friendAnswerPrototype = &row;
  // The note hangs on the panel and not on the list, so that the layout does not move it like a
  // row.
  box.noCurrentFriendResultsText = &WhiteLabel(b, panel, "NoFriends", "No answers from friends today", 36, {0, 0}, {900, 80}).node();
}

// The comparison tab: the in-panel switch, its header and notes, the share graphs and the friends.
void BuildComparison(eng::SceneBuilder& b, eng::Node& view, Box_& box, eng::Node& area) {
  (void)view;
  box.globalLocalFriendsGraphHeaderText = &Paragraph(b, area, "CompareHeader", "All players", 40, {0, 620}, {900, 60});
  // This note and the local one share the same place, so only one of them should be visible at a
  // time.
  box.showingGlobalAverageText = &Paragraph(b, area, "GlobalNote", "Shares of all players' answers today", 26, {0, 570}, {900, 40});
  box.showingLocalResultsText = &Paragraph(b, area, "LocalNote", "Shares in {country} today", 26, {0, 570}, {900, 40});
  // The slider has three positions: 0 for all players, 1 for the country and 2 for friends. The
  // tab buttons below use the same numbers.
  auto& slider = SwitchSlider(b, area, "CompareSwitch", {0, 510}, 2);
  eng::Ref<eng::ui::Slider> s(&slider);
  slider.onValueChanged.AddPersistent(box, [s](Box_& x, float) {
    if (s) x.ConfigurationSliderGlobalLocalFriendsInPanel(*s);
  });
  box.switchGlobalLocalFriendsSliderInPanel = &slider;
  // The tabs call nothing on the box. They only set the slider, which stays the single record of
  // the chosen view however it was picked.
  TextButton(b, area, "AllPlayersTab", "All", {-300, 440}, {180, 60}).onClick.AddPersistent(slider, [](eng::ui::Slider& x) { x.SetValue(0); });
  TextButton(b, area, "CountryTab", "Country", {0, 440}, {180, 60}).onClick.AddPersistent(slider, [](eng::ui::Slider& x) { x.SetValue(1); });
  TextButton(b, area, "FriendsTab", "Friends", {300, 440}, {180, 60}).onClick.AddPersistent(slider, [](eng::ui::Slider& x) { x.SetValue(2); });
  // The graphs and the friends list count their positions from this node's centre, 150 below the
  // middle of the tab. Its upper edge is at -150 + 500 = 350, clear of the tab buttons.
  eng::Node& body = b.Ui("Body", &area);
  body.rect()->SetSizeDelta({1080, 1000});
  body.rect()->SetAnchoredPosition({0, -150});
  BuildComparisonGraphs(b, body, box);
  BuildFriends(b, body, box);
}

// The analytics tab: four variable buttons per question and the month and year markers.
void BuildAnalytics(eng::SceneBuilder& b, eng::Node& area, Box_& box) {
  // The tab has one refresh component, and the entries of all five questions point to it.
  auto& refresh = b.Add<VerticalLayoutRefresh>(area);
  for (int q = 0; q < 5; ++q) {
    const float y = 560 - static_cast<float>(q) * 280;
    WhiteLabel(b, area, (std::string(kShortTitles[q]) + "AnalyticsTitle").c_str(), kShortTitles[q], 30, {-400, y}, {240, 50});
    Box_::ExtraAnalytics& e = box.extraAnalytics[static_cast<size_t>(q)];
    // v counts the buttons made, while other counts questions, and they drift apart once the
    // question itself is skipped. For q = 1 the buttons 0, 1, 2 and 3 stand for questions 0, 2, 3
    // and 4. To get from a button to its question, add 1 when v >= q.
    int v = 0;
    for (int other = 0; other < 5; ++other) {
      if (other == q) continue;
      e.VariableButtons.push_back(&PartedButton(b, area, ("Variable" + std::to_string(q) + "_" + std::to_string(v)).c_str(),
                                                kShortTitles[other], {-120 + static_cast<float>(v) * 180, y}, {170, 56}, 24));
      ++v;
    }
    e.monthVariableText = &WhiteLabel(b, area, ("MonthBy" + std::to_string(q)).c_str(), "", 22, {-420, y - 70}, {200, 40});
    e.yearVariableText = &WhiteLabel(b, area, ("YearBy" + std::to_string(q)).c_str(), "", 22, {-420, y - 160}, {200, 40});
    // The analytics strips ask for labels, so their bars have a part 2.
    e.monthAverageAnswerPrototype = &BarStrip(b, area, ("MonthAverages" + std::to_string(q)).c_str(), {90, y - 80}, {800, 80}, true);
    e.yearAverageAnswerPrototype = &BarStrip(b, area, ("YearAverages" + std::to_string(q)).c_str(), {90, y - 170}, {800, 80}, true);
    e.GraphGridLayoutRefresh = &refresh;
  }
}

// A calendar cell: part 0 the day number, 1 the answer picture, 2 the answer text.
void BuildCalendar(eng::SceneBuilder& b, eng::Node& view, Box_& box) {
  // The weekday names start empty. Their columns are 150 apart, which matches the grid's cell
  // width of 146 plus its spacing of 4, so the two must be changed together.
  for (size_t i = 0; i < 7; ++i)
    box.day_of_the_Week_texts[i] = &WhiteLabel(b, view, ("Weekday" + std::to_string(i)).c_str(), "", 28,
                                               {-450 + static_cast<float>(i) * 150, 560}, {140, 50});
  eng::Node& grid = b.Ui("CalendarGrid", &view);
  // Seven cells need 7 * 146 + 6 * 4 = 1046 units, so a width of 1050 fits a week in a row and has
  // no room for an eighth cell. Six weeks need 6 * 98 + 5 * 4 = 608 of the 620 in height.
  grid.rect()->SetSizeDelta({1050, 620});
  grid.rect()->SetAnchoredPosition({0, 220});
  auto& layout = b.Add<eng::ui::GridLayout>(grid);
  layout.cellSize = {146, 98};
  layout.spacing = {4, 4};
  box.calendarViewPart = &grid;
  eng::Node& cell = Box(b, grid, "DayCellPrototype", {0, 0}, {146, 98}, kCard, false);
  b.Add<eng::ui::Button>(cell);
  b.Add<eng::ui::OpacityGroup>(cell);
  eng::Node& day = WhiteLabel(b, cell, "Day", "", 24, {-45, 28}, {50, 36}).node();
  // The picture and the text overlap in the cell, so a day should show one or the other, depending
  // on the kind of answer.
  eng::Node& image = Box(b, cell, "Answer", {10, -10}, {60, 60}, kWhite);
  eng::Node& text = WhiteLabel(b, cell, "AnswerText", "", 24, {10, -14}, {130, 40}).node();
  b.Add<EasyFindInParent>(cell).easyAccess = {&day, &image, &text};
  box.calendarSingleButtonPrototype = &cell;
}

void BuildHistoryGraphs(eng::SceneBuilder& b, eng::Node& view, Box_& box) {
  eng::Node& holder = b.Ui("HistoryGraphs", &view);
  holder.rect()->SetSizeDelta({1080, 500});
  holder.rect()->SetAnchoredPosition({0, -340});
  box.calendarPanelMoodGraphsVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(holder);
  // Each question gets two hidden graphs, one of bars over the period and one of answer shares.
  // Both are stored under the question's index.
  for (int q = 0; q < 5; ++q) {
    eng::Node& graph = b.Ui("PeriodGraph" + std::to_string(q), &holder, false);
    auto& title = Paragraph(b, graph, "Title", "{period}", 30, {0, 200}, {900, 44});
    eng::Node& bar = BarStrip(b, graph, "Bars", {0, 120}, {1000, 110});
    // Part 1 is the hidden bar prototype that BarStrip returns, not the strip.
    b.Add<EasyFindInParent>(graph).easyAccess = {&title.node(), &bar};
    box.calendarPanelGraphs[static_cast<size_t>(q)] = &graph;
    eng::Node& average = b.Ui("AverageGraph" + std::to_string(q), &holder, false);
    auto& avgTitle = Paragraph(b, average, "Title", "Shares in {period}", 28, {0, 20}, {900, 40});
    // The title takes part 0, so answer r is part r + 1, which is also the number in its node
    // name. The share graphs of the comparison tab have no title among their parts and start with
    // answer 0 at part 0.
    std::vector<eng::Ref<eng::Node>> parts{&avgTitle.node()};
    const int rows = daily_questions::AnswerCount(q);
    for (int r = 0; r < rows; ++r) {
      // Twelve sleep start answers are 80 apart and the others 180. The 50 added below moves the
      // first centre to -400.
      const float x = -450 + static_cast<float>(r) * (q == 3 ? 80.f : 180.f);
      eng::Node& row = b.Ui("Row" + std::to_string(r + 1), &average);
      Box(b, row, "Track", {x + 50, -60}, {q == 3 ? 70.f : 160.f, 50}, kTrack);
      eng::Node& fill = Box(b, row, "Fill", {x + 50, -60}, {q == 3 ? 70.f : 160.f, 50}, kWhite);
      eng::Node& pct = WhiteLabel(b, row, "Percent", "", 24, {x + 50, -110}, {150, 40}).node();
      b.Add<EasyFindInParent>(row).easyAccess = {&fill, &pct};
      parts.push_back(&row);
    }
    // The gauge and its icon come after the title and the rows, so with n answers they are parts n
    // + 1 and n + 2.
    if (q == 2) {
      parts.push_back(&Box(b, average, "Gauge", {-100, -170}, {600, 26}, kWhite));
      parts.push_back(&Box(b, average, "GaugeIcon", {260, -170}, {60, 60}, kWhite));
    }
    b.Add<EasyFindInParent>(average).easyAccess = parts;
    box.calendarPanelAverageGraphs[static_cast<size_t>(q)] = &average;
  }
}

void BuildHistoryView(eng::SceneBuilder& b, eng::Node& panel, Box_& box) {
  eng::Node& view = Panel(b, panel, "HistoryView", false);
  box.dailyQuestionsHistoryViewPanel = &view;
  box.calendar_panel_header_localizedTextComp = &Paragraph(b, view, "HistoryHeader", "", 44, {0, 760}, {900, 70});
  box.calendar_month_year_text = &WhiteLabel(b, view, "MonthYear", "", 38, {0, 660}, {600, 60});
  // The flag is the direction: false goes back a month, true goes forward.
  TextButton(b, view, "PreviousMonth", "<", {-440, 660}, {120, 80}).onClick.AddPersistent(box, [](Box_& x) { x.NextMonthButton(false); });
  TextButton(b, view, "NextMonth", ">", {440, 660}, {120, 80}).onClick.AddPersistent(box, [](Box_& x) { x.NextMonthButton(true); });
  box.monthlyViewButton = &PartedButton(b, view, "MonthlyView", "Month", {-130, -820}, {240, 70});
  box.yearlyViewButton = &PartedButton(b, view, "YearlyView", "Year", {130, -820}, {240, 70});
  // The buttons must be stored before these lines, which read them back through the box. False
  // selects the month view and true the year view.
  box.monthlyViewButton->Get<eng::ui::Button>()->onClick.AddPersistent(box, [](Box_& x) { x.SetYearlyViewOnCalendar(false); });
  box.yearlyViewButton->Get<eng::ui::Button>()->onClick.AddPersistent(box, [](Box_& x) { x.SetYearlyViewOnCalendar(true); });
  BuildCalendar(b, view, box);
  BuildHistoryGraphs(b, view, box);
  // The single date is a sibling of the history view, not a child, so it can be shown while the
  // history is hidden.
  eng::Node& single = Panel(b, panel, "SingleDatePanel", false);
  box.dailyQuestionsOlderQuestionPanel = &single;
  box.singleDatePanelDateText = &WhiteLabel(b, single, "Date", "", 44, {0, 760}, {800, 70});
  // The last argument sends the hour switches to the single view's fields. Passing true would
  // overwrite the main view's pointers. The rows start at 560 instead of 420, as no front panel
  // stands above them.
  BuildAnswerRows(b, single, box, box.oldDateQuestionsButtonsList, 560, false);
}

// The main view with its three tabs: today, comparison, analytics.
void BuildMainView(eng::SceneBuilder& b, eng::Node& panel, Box_& box) {
  eng::Node& view = Panel(b, panel, "MainView", true);
  box.dailyQuestionsMainViewPanel = &view;
  // Only the today tab starts active, in line with the tab buttons, which leave one tab shown.
  eng::Node& today = Panel(b, view, "TodayTab", true);
  eng::Node& compare = Panel(b, view, "CompareTab", false);
  eng::Node& analytics = Panel(b, view, "AnalyticsTab", false);
  const std::pair<const char*, eng::Node*> tabs[] = {{"Today", &today}, {"Compare", &compare}, {"Analytics", &analytics}};
  for (int i = 0; i < 3; ++i) {
    eng::ui::Button& tab = TextButton(b, view, (std::string(tabs[i].first) + "TabButton").c_str(), tabs[i].first,
                                      {-340 + static_cast<float>(i) * 340, 760}, {300, 70});
    // The listener outlives this function, so it captures its own references by value and not the
    // local tabs array.
    eng::Ref<eng::Node> shown(tabs[i].second);
    std::vector<eng::Ref<eng::Node>> all{&today, &compare, &analytics};
    // The box is only the listener's target and is not told of the change; a tab that needs fresh
    // data on opening would need a call here.
    tab.onClick.AddPersistent(box, [shown, all](Box_&) {
      for (const eng::Ref<eng::Node>& n : all)
        if (n) n->SetActive(n.get() == shown.get());
    });
  }
  BuildFront(b, today, box);
  BuildAnswerRows(b, today, box, box.dailyQuestionButtonsList, 420, true);
  BuildTodayGraphs(b, today, box);
  // The five buttons run from x = -440 to 440 in steps of 220, under the graphs. The question
  // number is captured by value, so each button opens its own history.
  for (int q = 0; q < 5; ++q)
    TextButton(b, today, (std::string("History") + std::to_string(q)).c_str(), "History", {-440 + 220.f * static_cast<float>(q), -850}, {200, 70})
        .onClick.AddPersistent(box, [q](Box_& x) { x.OpenDailyQuestionsHistoryView(q); });
  BuildComparison(b, view, box, compare);
  BuildAnalytics(b, analytics, box);
}

// The close buttons lead back: the single date to its history, the history to the main view.
void BuildCloseButtons(eng::SceneBuilder& b, eng::Node& panel, Box_& box) {
  // The three buttons overlap in the upper right corner, and the two Back buttons have the very
  // same place. The box gets all three nodes so that it can show the one that suits the open view.
  eng::ui::Button& all = TextButton(b, panel, "CloseButtonForAll", "X", {470, 860}, {100, 80});
  all.onClick.AddPersistent(box, [](Box_& x) { x.CloseDailyQuestionsBox(); });
  box.closeButtonForAll = &all.node();
  eng::ui::Button& history = TextButton(b, panel, "CloseButtonForHistoryView", "Back", {440, 860}, {160, 80});
  // Going back sets the box up again, which is a different call from the menu button's
  // OpenDailyQuestionsBox.
  history.onClick.AddPersistent(box, [](Box_& x) { x.SetUpDailyQuestionsBox(); });
  box.closeButtonForHistoryView = &history.node();
  eng::ui::Button& single = TextButton(b, panel, "CloseButtonForSingleDate", "Back", {440, 860}, {160, 80});
  single.onClick.AddPersistent(box, [](Box_& x) { x.FastRefreshHistoryPanel(); });
  box.closeButtonForSingleDate = &single.node();
  TextButton(b, panel, "SettingsButton", "Privacy", {-430, 860}, {200, 80}).onClick.AddPersistent(box, [](Box_& x) {
    x.OpenDailyQuestionSettings();
  });
  TextButton(b, panel, "RefreshButton", "Refresh", {-220, 860}, {200, 80}).onClick.AddPersistent(box, [](Box_& x) {
    x.RefreshDailyQuestionsPanel(nullptr);
  });
}

}  // namespace

void BuildDailyQuestions(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  // The box script and its panel must already be registered in the hub, because this function only
  // fills them.
  Box_& box = ctx.Need(ctx.hub.dailyQuestionsBoxScript, "dailyQuestionsBoxScript");
  eng::Node& panel = ctx.Need(ctx.hub.DailyQuestionsPanelTransform, "DailyQuestionsPanelTransform");
  b.Add<eng::ui::Image>(panel).color = kBoxBackground;
  // The three backgrounds are made before the views, so they stay behind them. Only the main one
  // starts active, to match the main view.
  box.mainPanelParallaxBackground = &Panel(b, panel, "MainBackground", true);
  box.calendarPanelParallaxBackground = &Panel(b, panel, "CalendarBackground", false);
  box.singleDateParallaxBackground = &Panel(b, panel, "SingleDateBackground", false);
  BuildSprites(box);
  BuildMainView(b, panel, box);
  BuildHistoryView(b, panel, box);
  // The close buttons come last because later siblings lie on top; built earlier, they would be
  // covered by the views.
  BuildCloseButtons(b, panel, box);
  // The opening button belongs to the main menu, since it has to be reachable while the box's own
  // panel is closed.
  eng::Node& menu = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  TextButton(b, menu, "DailyQuestionsButton", "Daily questions", {300, 700}, {420, 120})
      .onClick.AddPersistent(box, [](Box_& x) { x.OpenDailyQuestionsBox(); });
}

}  // namespace sheep::app
