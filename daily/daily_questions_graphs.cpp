// The bar-graph drawer the main view, the history and the analytics share:
// bars kept in pools by graph key, made from a prototype and trimmed to the data.
#include "daily/daily_questions_box_script.h"
#include "engine/scene/world.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_flex_child_size.h"

namespace sheep {

namespace {

// Equals the end point of the blend in SleepDurationAverage; changing one without the other makes
// the colour jump at the halfway mark.
eng::Color Neutral() { return {212 / 255.f, 212 / 255.f, 212 / 255.f, 1}; }

// The colour a scheme gives bar i; none leaves the bar's colour as it is.
std::optional<eng::Color> SchemeColour(BarColourScheme scheme, const std::vector<int>* answers, size_t i, float v,
                                       float max_value) {
  using namespace daily_questions;
  // Mood and SleepDuration read the answer, so they give no colour when the caller passes values
  // without answers.
  const int a = answers && i < answers->size() ? (*answers)[i] : -1;
  // A non-positive maximum yields -1, which lies outside both gradients. A value of -1 for no data
  // also falls below 0 and gets no colour.
  const float x = max_value > 0 ? v / max_value : -1;
  switch (scheme) {
    case BarColourScheme::Mood:
      if (a >= 0 && a <= 4) return AnswerColour(a);
      return std::nullopt;
    case BarColourScheme::SleepDuration:
      if (a == 0 || a == 1) return AnswerColour(a);
      if (a >= 2 && a <= 4) return Neutral();
      return std::nullopt;
    case BarColourScheme::Score:
      if (x >= 0 && x <= 1) return ScoreGradient(x);
      return std::nullopt;
    case BarColourScheme::SleepDurationAverage:
      if (x >= 0 && x < 0.25f) return ScoreGradient(x);
      if (x >= 0.25f && x < 0.5f) {
        // Blends from (229, 143, 85) to neutral grey. At x = 0.375, t is 0.5 and the truncated
        // channels are 220, 177 and 148.
        const float t = std::min(1.f, 4 * (x - 0.25f));
        return eng::Color{static_cast<float>(static_cast<int>(229 - 17 * t)) / 255.f,
                          static_cast<float>(static_cast<int>(143 + 69 * t)) / 255.f,
                          static_cast<float>(static_cast<int>(85 + 127 * t)) / 255.f, 1};
      }
      if (x >= 0.5f && x <= 1) return Neutral();
      return std::nullopt;
    case BarColourScheme::None:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Values take precedence over answers for the bar count and heights; with neither, the pool is
// emptied. Bars stay under the parent they were created in, so a key must always be used with the
// same parent.
void DailyQuestionsBoxScript::DrawAnswerBarGraph(const std::string& key, eng::Node& parent, const eng::Node& prototype,
                                                 const std::vector<int>* answers, float max_value,
                                                 BarColourScheme scheme, bool dot_mode, const std::vector<float>* values,
                                                 const std::vector<std::string>* labels, int label_child) {
  std::vector<eng::Ref<eng::Node>>& pool = graphBarPools[key];
  // Drops bars destroyed elsewhere, since the loop below dereferences pool entries without a test.
  std::erase_if(pool, [](const eng::Ref<eng::Node>& bar) { return !bar; });
  const size_t n = values ? values->size() : answers ? answers->size() : 0;
  while (pool.size() < n) {
    eng::Node& bar = eng::Instantiate(prototype, &parent);
    bar.SetActive(true);
    pool.emplace_back(&bar);
  }
  // Trimmed from the back, so the remaining bars keep their order: going from 31 days to 30
  // removes the last one.
  while (pool.size() > n) {
    if (eng::Node* bar = pool.back().get()) {
      bar->SetActive(false);  // gone from the graph now; the object goes at the end of the phase
      eng::Destroy(*bar);
    }
    pool.pop_back();
  }
  for (size_t i = 0; i < n; ++i) {
    EasyFindInParent* parts = pool[i]->Get<EasyFindInParent>();
    eng::Node* imageNode = parts ? parts->Part(0) : nullptr;
    eng::ui::Image* image = imageNode ? imageNode->Get<eng::ui::Image>() : nullptr;
    if (!image) continue;
    const float v = values ? (*values)[i] : static_cast<float>((*answers)[i]);
    if (dot_mode) {
      // Hides the dot but not the bar, so a day without an answer keeps its column.
      imageNode->SetActive(v >= 0);
      eng::Node* track = parts->Part(1);
      if (v >= 0 && track && track->rect() && imageNode->rect()) {
        const eng::Rect own = imageNode->rect()->rect();
        const float h = track->rect()->rect().height - std::min(own.height, own.width);
        eng::Vec3 p = imageNode->transform().localPosition();
        // Centres the travel on 0. With h = 110 and a maximum of 11, value 0 sits at -55, 4 at -15
        // and 11 at 55.
        p.y = v * (h / max_value) - h / 2;
        imageNode->transform().SetLocalPosition(p);
      }
    } else {
      // Shifted by one so that answer 0 stays visible: with a maximum of 4, -1 fills nothing, 0
      // fills a fifth and 4 fills the bar.
      image->SetFillAmount((v + 1) / (max_value + 1));
    }
    if (std::optional<eng::Color> c = SchemeColour(scheme, answers, i, v, max_value)) image->color = *c;
    if (label_child >= 0) {
      eng::Node* label = parts->Part(static_cast<size_t>(label_child));
      if (!label) continue;
      // Bars beyond the end of the label list have their label hidden.
      const bool shown = labels && i < labels->size();
      label->SetActive(shown);
      if (eng::ui::Text* text = shown ? label->Get<eng::ui::Text>() : nullptr) text->SetText((*labels)[i]);
    }
  }
  // Done last, when the number of bars is final.
  if (GridLayoutFlexChildSize* grid = parent.Get<GridLayoutFlexChildSize>()) grid->SetNewChildSizeToFit();
}

}  // namespace sheep
