#include "ui/tolvern_warning_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

using Row = TolvernWarningManager_TextObject;

TolvernWarningManager_TextObject::TolvernWarningManager_TextObject(
    TextType textType_, std::string englishText_, std::string localizationKey_, std::string url_,
    std::function<void()> onClick_, bool closeOnClick_, std::vector<ParagraphInlineVariableObject> inlineVariables_,
    std::shared_ptr<const eng::ui::Sprite> sprite_, bool checkboxValue_, std::function<void(bool)> onToggle_,
    std::vector<std::string> statsTexts_, std::vector<std::string> statsLocalizationKeys_,
    std::vector<std::vector<ParagraphInlineVariableObject>> statsInlineVariables_, float aspectRatio_,
    float height_, eng::Node* sourceObject_, eng::Vec2 objectScale_, eng::Vec2 objectPosition_,
    std::function<void(eng::Node&)> onCreated_, std::string tag_)
    : textType(textType_),
      englishText(std::move(englishText_)),
      localizationKey(std::move(localizationKey_)),
      url(std::move(url_)),
      onClick(std::move(onClick_)),
      closeOnClick(closeOnClick_),
      inlineVariables(std::move(inlineVariables_)),
      sprite(std::move(sprite_)),
      sourceObject(sourceObject_),
      checkboxValue(checkboxValue_),
      onToggle(std::move(onToggle_)),
      statsTexts(std::move(statsTexts_)),
      statsLocalizationKeys(std::move(statsLocalizationKeys_)),
      statsInlineVariables(std::move(statsInlineVariables_)),
      aspectRatio(aspectRatio_),
      height(height_),
      objectScale(objectScale_),
      objectPosition(objectPosition_),
      onCreated(std::move(onCreated_)),
      tag(std::move(tag_)) {}

// Rides on every dialog so that a dialog destroyed by anyone, its caller
// included, leaves the open list; tutorials wait for that list to empty.
// Done on destruction rather than in OnDestroy, which a dialog that was never
// shown (under a hidden holder) would not get.
class TolvernWarningDialogLink : public eng::Component {
 public:
  eng::Ref<TolvernWarningManager> manager;
  ~TolvernWarningDialogLink() override {
    if (TolvernWarningManager* m = manager.get()) m->ForgetWarning(&node());
  }
  void VisitRefs(eng::RefVisitor& v) override { v(manager); }
};

namespace {

constexpr int kRowKindMax = static_cast<int>(TextType::BasicSlider);

eng::Color Rgba(int r, int g, int b, int a) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }

bool IsZero(eng::Vec2 v) { return v.SqrMagnitude() < 1e-10f; }

bool IsPairKind(TextType t) {
  return t == TextType::DoubleButton || t == TextType::DoubleButtonBothGray || t == TextType::DoubleButtonBothWhite;
}

EasyFindInParent* FindOf(eng::Node* n) { return n ? n->Get<EasyFindInParent>() : nullptr; }

eng::Node* PartOf(eng::Node* n, size_t index) {
  EasyFindInParent* f = FindOf(n);
  return f ? f->Part(index) : nullptr;
}

void SetTextColor(eng::Node* textObject, eng::Color c) {
  if (!textObject) return;
  if (auto* t = textObject->Get<eng::ui::Text>()) t->color = c;
}

void SetImageColor(eng::Node* n, eng::Color c) {
  if (!n) return;
  if (auto* img = n->Get<eng::ui::Image>()) img->color = c;
}

void StoreReserved(EasyFindInParent* find, eng::Node* n) {
  if (!find) return;
  if (find->emptyReservedAccess.empty()) find->emptyReservedAccess.resize(1);
  find->emptyReservedAccess[0] = n;
}

float SaneHeight(float h) {
  if (std::isfinite(h) && h >= 0) return h;
  eng::Log::Warn("dialog row height " + std::to_string(h) + " is not usable; the default height is used");
  return Row::kDefaultHeight;
}

// A height the row's list honours: the rect's own and, when the row carries
// a layout element, its preferred height, which the content list reads.
void SetRowHeight(eng::Node& n, float h) {
  if (eng::RectTransform* r = n.rect()) r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, h);
  if (auto* le = n.Get<eng::ui::LayoutElement>()) le->preferredHeight = h;
}

// Keeps a picture's shape by its width over height, on a picture rect
// designed square.
void FitPicture(eng::Node& picture, float aspectRatio) {
  if (aspectRatio == 0) return;
  if (!std::isfinite(aspectRatio)) {
    eng::Log::Warn("dialog picture aspect ratio is not a number; picture left as designed");
    return;
  }
  eng::RectTransform* rect = picture.rect();
  if (!rect) return;
  eng::Vec2 size = rect->size();
  if (!(size.y > 0)) {
    eng::Log::Warn("dialog picture " + picture.Path() + " has no height; aspect ratio not applied");
    return;
  }
  float r = size.x / size.y;
  eng::Vec3 s = picture.transform().localScale();
  if (aspectRatio > r)
    s.y *= 1 / aspectRatio;
  else
    s.x *= aspectRatio;
  s.z = 0;
  picture.transform().SetLocalScale(s);
}

}  // namespace

// One per dialog: what the dialog's handlers share.
struct WarningDialogContext {
  std::function<void()> onClose;
  eng::Ref<TolvernWarningManager> manager;
  eng::Ref<eng::Node> dialog;
  eng::Ref<VerticalLayoutRefresh> layout;

  void RefreshLayout() const {
    if (VerticalLayoutRefresh* l = layout.get()) l->SetDirty();
  }
  void Close() const {
    eng::Node* d = dialog.get();
    if (!d) return;
    if (TolvernWarningManager* m = manager.get()) m->ForgetWarning(d);
    eng::Destroy(*d);
  }
  void PlaySound(const char* name) const {
    TolvernWarningManager* m = manager.get();
    MainScript* hub = m ? m->mainscript.get() : nullptr;
    auto* player = hub ? dynamic_cast<AudioCommonSoundEffectsScript*>(hub->audioCommonSoundEffectsScript.get()) : nullptr;
    if (!player) {
      eng::Log::Warn(std::string("dialog: no sound effects player; '") + name + "' not played");
      return;
    }
    player->PlaySoundEffect(name);
  }
  void PlayClick() const { PlaySound(TolvernWarningManager::kClickSound); }
  void OpenUrl(const std::string& url) const {
    TolvernWarningManager* m = manager.get();
    MainScript* hub = m ? m->mainscript.get() : nullptr;
    if (!hub) {
      eng::Log::Error("dialog: no hub to open the link " + url);
      return;
    }
    hub->ButtonOpenURL(url, false);
  }
};

namespace {

using Ctx = std::shared_ptr<WarningDialogContext>;

// Row events behave like the scene's events: a failing listener is logged and
// the build or click goes on.
template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    eng::Log::Error(std::string("dialog: ") + what + " failed: " + e.what());
  }
}

// The common steps of every text the builder fills from a row.
void FillParagraph(eng::Node* textObject, const std::string& englishText, const std::string& key,
                   const std::vector<ParagraphInlineVariableObject>& inlineVariables, const Ctx& ctx) {
  if (!textObject) {
    eng::Log::Error("dialog: a row template has no text object at index 0");
    return;
  }
  if (auto* t = textObject->Get<eng::ui::Text>()) t->SetText(englishText);
  auto* p = textObject->Get<LocalizedTextParagraph>();
  if (!p) {
    eng::Log::Error("dialog: text object " + textObject->Path() + " has no localized paragraph");
    return;
  }
  p->LocalizationKeys.clear();
  if (!key.empty()) p->LocalizationKeys.push_back(key);
  p->OriginalEnglishTexts.clear();
  p->OriginalEnglishTexts.push_back(englishText);
  p->inline_variables = inlineVariables;
  p->RefreshLocalization();
  // Lays the dialog out again whenever the text changes, a later language
  // change included.
  p->onLocalize.Add([ctx] { ctx->RefreshLayout(); });
}

void FillLocalizedText(eng::Node* textObject, const std::string& englishText, const std::string& key,
                       const std::vector<ParagraphInlineVariableObject>& inlineVariables) {
  if (!textObject) {
    eng::Log::Error("dialog: a row template lacks its localized text");
    return;
  }
  if (auto* t = textObject->Get<eng::ui::Text>()) t->SetText(englishText);
  auto* lt = textObject->Get<LocalizedText>();
  if (!lt) {
    eng::Log::Error("dialog: text object " + textObject->Path() + " has no localized text");
    return;
  }
  if (!key.empty()) lt->LocalizationKey = key;
  lt->inline_variables =
      inlineVariables.empty() ? std::vector<InlineVariableObject>{} : inlineVariables.front().inline_variable_list;
  lt->RefreshLocalization();
}

void AddButtonActions(eng::Node* buttonNode, const Row& row, const Ctx& ctx) {
  auto* button = buttonNode ? buttonNode->Get<eng::ui::Button>() : nullptr;
  if (!button) {
    eng::Log::Error("dialog: a button row template has no button");
    return;
  }
  std::string url = row.url;
  auto openUrl = [ctx, url] { ctx->OpenUrl(url); };
  auto close = [ctx] { ctx->Close(); };
  if (row.textType == TextType::URL_Button) {
    if (!url.empty()) button->onClick.Add(openUrl);
    if (row.closeOnClick) button->onClick.Add(close);
    if (row.onClick) button->onClick.Add(row.onClick);
    button->onClick.Add([ctx] { ctx->PlayClick(); });
    return;
  }
  if (!url.empty()) button->onClick.Add(openUrl);
  if (row.onClick) button->onClick.Add(row.onClick);
  if (row.closeOnClick) button->onClick.Add(close);
  const char* sound = TolvernWarningManager::IsDismissKey(row.localizationKey) ? TolvernWarningManager::kDismissClickSound
                                                                               : TolvernWarningManager::kClickSound;
  button->onClick.Add([ctx, sound] { ctx->PlaySound(sound); });
}

}  // namespace

bool TolvernWarningManager::IsDismissKey(std::string_view key) {
  return std::find(kDismissKeys.begin(), kDismissKeys.end(), key) != kDismissKeys.end();
}

void TolvernWarningManager::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(warningsHolder);
  v(warningPrototype);
  v(warningOriginal);
  v(warningOriginal_FindInParent);
  v(allCreatedCurrentWarnings);
}

void TolvernWarningManager::Start() {
  if (eng::Node* n = warningOriginal.get()) n->SetActive(false);
  if (eng::Node* n = warningPrototype.get()) n->SetActive(false);
  if (EasyFindInParent* f = warningOriginal_FindInParent.get())
    for (auto& t : f->easyAccess)
      if (eng::Node* n = t.get()) n->SetActive(false);
}

void TolvernWarningManager::ForgetWarning(const eng::Node* dialog) {
  std::erase_if(allCreatedCurrentWarnings, [dialog](const eng::Ref<eng::Node>& r) {
    eng::Node* n = r.get();
    return !n || n == dialog;
  });
}

WarningRows TolvernWarningManager::OpenCustomWarning(WarningRows rows, const std::string& style,
                                                     bool showCloseButton, std::function<void()> onClose) {
  eng::Node* holder = warningsHolder.get();
  eng::Node* prototype = warningPrototype.get();
  if (!holder || !prototype) {
    eng::Log::Error("dialog builder: no dialog frame or holder in the scene; dialog not shown");
    return rows;
  }

  // 1. The dialog and its context.
  auto ctx = std::make_shared<WarningDialogContext>();
  ctx->onClose = std::move(onClose);
  ctx->manager = this;
  eng::Node& dialog = eng::Instantiate(*prototype, holder);
  dialog.SetActive(false);
  dialog.Add<TolvernWarningDialogLink>().manager = this;
  ctx->dialog = &dialog;
  allCreatedCurrentWarnings.emplace_back(&dialog);
  EasyFindInParent* frame = dialog.Get<EasyFindInParent>();
  if (!frame) eng::Log::Error("dialog builder: the dialog frame lists no parts");
  auto part = [frame](size_t i) { return frame ? frame->Part(i) : nullptr; };
  eng::Node* content = part(kContentPart);
  if (content) ctx->layout = content->Get<VerticalLayoutRefresh>();
  if (!content) eng::Log::Error("dialog builder: the dialog frame has no content part; rows not built");

  // 2. Close button.
  if (eng::Node* closeButton = part(kCloseButtonPart)) {
    closeButton->SetActive(showCloseButton);
    if (showCloseButton) {
      if (auto* b = closeButton->Get<eng::ui::Button>()) {
        b->onClick.Clear();
        if (ctx->onClose) b->onClick.Add(ctx->onClose);
        b->onClick.Add([ctx] { ctx->Close(); });
      }
    }
  }

  // 3. Templates that are not hidden by design in every scene.
  EasyFindInParent* templates = warningOriginal_FindInParent.get();
  auto templ = [templates](size_t i) { return templates ? templates->Part(i) : nullptr; };
  for (size_t i : {size_t{kTwoColumnTextTemplate}, size_t{kTextInputTemplate}, size_t{kObjectPictureTemplate}})
    if (eng::Node* t = templ(i)) t->SetActive(false);

  // 4. Style.
  const bool gold = style == kStyleGold;
  if (style == kStylePlain) {
    if (eng::Node* n = part(kOrnamentPart)) n->SetActive(false);
  } else if (gold) {
    if (eng::Node* n = part(kOrnamentPart)) n->SetActive(true);
    SetImageColor(part(kPanelImagePart), Rgba(214, 206, 177, 22));
    SetImageColor(part(kHeaderStripPart), Rgba(192, 135, 34, 255));
  } else if (style == kStyleGreen) {
    if (eng::Node* n = part(kOrnamentPart)) n->SetActive(false);
    SetImageColor(part(kPanelImagePart), Rgba(214, 206, 177, 22));
    SetImageColor(part(kHeaderStripPart), Rgba(77, 150, 43, 255));
  }

  // 5. Rows.
  auto clone = [&](size_t index) -> eng::Node* {
    eng::Node* t = templ(index);
    if (!t || !content) {
      if (!t) eng::Log::Error("dialog builder: row template " + std::to_string(index) + " is missing");
      return nullptr;
    }
    eng::Node& c = eng::Instantiate(*t, content);
    c.SetActive(true);
    return &c;
  };
  auto cloneRow = [&](size_t index, Row& row) -> eng::Node* {
    eng::Node* c = clone(index);
    if (c) row.createdObject = c;
    return c;
  };
  auto nextIs = [&rows](size_t i, auto pred) {
    return i + 1 < rows.size() && rows[i + 1].has_value() && pred(rows[i + 1]->textType);
  };

  eng::Ref<eng::Node> grid;  // the grid of the current run of grid rows
  MarketManagerScript* market = nullptr;
  bool marketLooked = false;

  for (size_t i = 0; i < rows.size();) {
    if (!rows[i]) {
      ++i;
      continue;
    }
    Row& row = *rows[i];
    int kind = static_cast<int>(row.textType);
    if (kind < 0 || kind > kRowKindMax) {
      eng::Log::Warn("dialog builder: row " + std::to_string(i) + " has the unknown kind " + std::to_string(kind) +
                     "; skipped");
      ++i;
      continue;
    }
    row.dialogObject = &dialog;
    size_t step = 1;

    switch (row.textType) {
      case TextType::HeaderText:
      case TextType::NormalText:
      case TextType::NormalTextRed:
      case TextType::LowerText: {
        size_t index = row.textType == TextType::HeaderText  ? kHeaderTextTemplate
                       : row.textType == TextType::LowerText ? kLowerTextTemplate
                                                              : kNormalTextTemplate;
        eng::Node* c = cloneRow(index, row);
        if (!c) break;
        eng::Node* text = PartOf(c, 0);
        FillParagraph(text, row.englishText, row.localizationKey, row.inlineVariables, ctx);
        if (row.textType == TextType::NormalTextRed) SetTextColor(text, Rgba(255, 106, 105, 255));
        if (row.textType == TextType::LowerText && gold) SetTextColor(text, Rgba(63, 63, 63, 255));
        break;
      }

      case TextType::URL_Button:
      case TextType::WhiteButton:
      case TextType::GrayButton:
      case TextType::LightRedButton: {
        size_t index = row.textType == TextType::URL_Button    ? kLinkButtonTemplate
                       : row.textType == TextType::WhiteButton ? kWhiteButtonTemplate
                       : row.textType == TextType::GrayButton  ? kGrayButtonTemplate
                                                               : kLightRedButtonTemplate;
        eng::Node* c = cloneRow(index, row);
        if (!c) break;
        FillParagraph(PartOf(c, 0), row.englishText, row.localizationKey, row.inlineVariables, ctx);
        AddButtonActions(c, row, ctx);
        break;
      }

      case TextType::DoubleButton:
      case TextType::DoubleButtonBothGray:
      case TextType::DoubleButtonBothWhite: {
        eng::Node* pair = clone(kButtonPairTemplate);
        if (!pair) break;
        eng::Node* left = PartOf(pair, 0);
        eng::Node* right = PartOf(pair, 1);
        if (!left) {
          eng::Log::Error("dialog builder: the button pair template has no left button");
          break;
        }
        row.createdObject = left;
        eng::Node* leftText = PartOf(left, 0);
        FillParagraph(leftText, row.englishText, row.localizationKey, row.inlineVariables, ctx);
        AddButtonActions(left, row, ctx);
        if (row.textType == TextType::DoubleButtonBothWhite) {
          SetImageColor(left, Rgba(241, 241, 241, 255));
          SetTextColor(leftText, Rgba(0, 0, 0, 255));
        }
        if (right && nextIs(i, IsPairKind)) {
          Row& second = *rows[i + 1];
          second.createdObject = right;
          eng::Node* rightText = PartOf(right, 0);
          FillParagraph(rightText, second.englishText, second.localizationKey, second.inlineVariables, ctx);
          AddButtonActions(right, second, ctx);
          if (second.textType == TextType::DoubleButtonBothGray) {
            SetImageColor(right, Rgba(58, 58, 58, 255));
            SetTextColor(rightText, Rgba(188, 188, 188, 255));
          }
          step = 2;
        }
        break;
      }

      case TextType::GridItemImages: {
        if (!grid) grid = clone(kGridTemplate);
        eng::Node* g = grid.get();
        if (!g) break;
        row.createdObject = g;
        g->SetActive(true);
        EasyFindInParent* gridFind = FindOf(g);
        eng::Node* cellTemplate = gridFind ? gridFind->Part(0) : nullptr;
        if (!cellTemplate) {
          eng::Log::Error("dialog builder: the grid template has no cell template");
        } else {
          eng::Node& cell = eng::Instantiate(*cellTemplate, cellTemplate->parent());
          cellTemplate->SetActive(false);
          cell.SetActive(true);
          eng::Node* label = PartOf(&cell, 0);
          if (label)
            if (auto* lt = label->Get<LocalizedText>()) lt->LocalizationKey = kGridCellDefaultKey;
          FillLocalizedText(label, row.englishText, row.localizationKey, row.inlineVariables);
          eng::Node* picture = PartOf(&cell, 1);
          if (!picture) {
            eng::Log::Error("dialog builder: the grid cell template has no picture");
          } else if (eng::Node* source = row.sourceObject.get()) {
            if (auto* img = picture->Get<eng::ui::Image>()) img->SetEnabled(false);
            if (!marketLooked) {
              marketLooked = true;
              MainScript* hub = mainscript.get();
              market = hub ? dynamic_cast<MarketManagerScript*>(hub->marketManagerScript.get()) : nullptr;
            }
            if (!market) {
              eng::Log::Error("dialog builder: no market manager to show a grid cell's object");
            } else {
              float h = SaneHeight(row.height);
              eng::Node* wrapper = market->InstantiateItemPreview(*source, *picture, row.objectScale,
                                                                  {h * row.aspectRatio, h}, row.objectPosition,
                                                                  13008, true, 1.f);
              StoreReserved(gridFind, wrapper);
              if (wrapper && row.onCreated) {
                EasyFindInParent* wf = FindOf(wrapper);
                eng::Node* copy = wf && !wf->emptyReservedAccess.empty() ? wf->emptyReservedAccess[0].get() : nullptr;
                if (copy) Guarded("onCreated", [&] { row.onCreated(*copy); });
              }
            }
          } else {
            if (auto* img = picture->Get<eng::ui::Image>()) img->sprite = row.sprite;
            FitPicture(*picture, row.aspectRatio);
          }
        }
        // A run of grid rows shares one grid; anything else ends the run.
        if (!nextIs(i, [](TextType t) { return t == TextType::GridItemImages; })) grid = nullptr;
        break;
      }

      case TextType::NormalImage: {
        eng::Node* c = cloneRow(kPictureTemplate, row);
        if (!c) break;
        eng::Node* picture = PartOf(c, 0);
        if (picture)
          if (auto* img = picture->Get<eng::ui::Image>()) img->sprite = row.sprite;
        SetRowHeight(*c, SaneHeight(row.height));
        if (picture) FitPicture(*picture, row.aspectRatio);
        break;
      }

      case TextType::ObjectAsNormalImage: {
        eng::Node* c = cloneRow(kObjectPictureTemplate, row);
        if (!c) break;
        eng::Node* pictureHolder = PartOf(c, 0);
        float h = SaneHeight(row.height);
        SetRowHeight(*c, h);
        if (!pictureHolder) {
          eng::Log::Error("dialog builder: the object picture template has no picture holder");
          break;
        }
        if (auto* img = pictureHolder->Get<eng::ui::Image>()) img->SetEnabled(false);
        if (eng::RectTransform* r = pictureHolder->rect()) r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, h);
        eng::Vec3 p = pictureHolder->transform().localPosition();
        pictureHolder->transform().SetLocalPosition({0, 0, p.z});
        eng::Node* source = row.sourceObject.get();
        if (!source) {
          eng::Log::Warn("dialog builder: an object picture row has no source object; shown empty");
          break;
        }
        eng::Node& copy = eng::Instantiate(*source, pictureHolder);
        StoreReserved(FindOf(c), &copy);
        if (!IsZero(row.objectScale)) {
          eng::Vec3 s = copy.transform().localScale();
          copy.transform().SetLocalScale({row.objectScale.x, row.objectScale.y, s.z});
        }
        if (!IsZero(row.objectPosition)) {
          eng::Vec3 cp = copy.transform().localPosition();
          copy.transform().SetLocalPosition({row.objectPosition.x, row.objectPosition.y, cp.z});
        }
        // The copy draws in the dialog's order.
        if (auto* group = copy.Get<eng::ui::DrawOrderGroup>()) group->SetEnabled(false);
        if (row.onCreated) Guarded("onCreated", [&] { row.onCreated(copy); });
        break;
      }

      case TextType::CheckboxRightNormal: {
        eng::Node* c = cloneRow(kCheckboxTemplate, row);
        if (!c) break;
        FillParagraph(PartOf(c, 0), row.englishText, row.localizationKey, row.inlineVariables, ctx);
        eng::Node* box = PartOf(c, 1);
        eng::Node* mark = PartOf(c, 2);
        if (row.checkboxValue) {
          SetImageColor(box, Rgba(110, 110, 110, 255));
          if (mark) mark->SetActive(true);
        }
        auto* button = box ? box->Get<eng::ui::Button>() : nullptr;
        if (row.onToggle) {
          if (!button) {
            eng::Log::Error("dialog builder: the checkbox template's box is no button");
            break;
          }
          button->onClick.Clear();
          // The event keeps copies of its listeners, so the state lives outside the handler.
          auto state = std::make_shared<bool>(row.checkboxValue);
          eng::Ref<eng::Node> boxRef(box), markRef(mark);
          std::function<void(bool)> onToggle = row.onToggle;
          button->onClick.Add([ctx, state, boxRef, markRef, onToggle] {
            *state = !*state;
            ctx->PlaySound(*state ? kClickSound : kUncheckSound);
            Guarded("onToggle", [&] { onToggle(*state); });
            SetImageColor(boxRef.get(), *state ? Rgba(110, 110, 110, 255) : Rgba(70, 70, 70, 255));
            if (eng::Node* m = markRef.get()) m->SetActive(*state);
          });
        }
        break;
      }

      case TextType::StatsSpreadText: {
        eng::Node* c = cloneRow(kTwoColumnTextTemplate, row);
        if (!c) break;
        for (size_t col = 0; col < 2 && col < row.statsTexts.size(); ++col) {
          std::string key = col < row.statsLocalizationKeys.size() ? row.statsLocalizationKeys[col] : std::string();
          std::vector<ParagraphInlineVariableObject> vars =
              col < row.statsInlineVariables.size() ? row.statsInlineVariables[col]
                                                    : std::vector<ParagraphInlineVariableObject>{};
          FillParagraph(PartOf(c, col), row.statsTexts[col], key, vars, ctx);
        }
        break;
      }

      case TextType::TextInputSingleLine: {
        eng::Node* c = cloneRow(kTextInputTemplate, row);
        if (!c) break;
        FillLocalizedText(PartOf(c, 1), row.englishText, row.localizationKey, row.inlineVariables);
        break;
      }

      case TextType::NumberSlider:
        cloneRow(kNumberSliderTemplate, row);
        break;
      case TextType::BasicSlider:
        cloneRow(kBasicSliderTemplate, row);
        break;
    }
    i += step;
  }

  // 6. Lay out and show.
  ctx->RefreshLayout();
  dialog.SetActive(true);
  return rows;
}

}  // namespace sheep
