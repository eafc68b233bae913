/*
 * Builds a dialog from a list of row descriptions by cloning a frame and filling it, row by row,
 * with copies of templates chosen by kind. OpenCustomWarning creates the hidden frame, wires the
 * close button, applies the style and lets BuildRows hand the rows to the builders in kRowKinds;
 * only then is the dialog shown. Click handlers share one WarningDialogContext, which leads back
 * to the dialog, its layout and the manager through references that are checked at each use. Open
 * dialogs stay in the manager's list until they are closed or destroyed.
 */
#include "ui/tolvern_warning_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <memory>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/gfx/color.h"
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
    // ForgetWarning compares the address and does not read the node, which is on its way out here.
    // After a Close the entry is already gone, and the call removes nothing.
    if (TolvernWarningManager* m = manager.get()) m->ForgetWarning(&node());
  }
  void VisitRefs(eng::RefVisitor& v) override { v(manager); }
};

namespace {

// A squared length, so anything shorter than 0.00001 counts as zero; object picture rows use zero
// for "leave as it is".
bool IsZero(eng::Vec2 v) { return v.SqrMagnitude() < 1e-10f; }

bool IsPairKind(TextType t) {
  return t == TextType::DoubleButton || t == TextType::DoubleButtonBothGray || t == TextType::DoubleButtonBothWhite;
}

EasyFindInParent* FindOf(eng::Node* n) { return n ? n->Get<EasyFindInParent>() : nullptr; }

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
  // Negated so that a NaN height is caught as well as zero, before the division below.
  if (!(size.y > 0)) {
    eng::Log::Warn("dialog picture " + picture.Path() + " has no height; aspect ratio not applied");
    return;
  }
  // On a square rect r is 1: a ratio of 2 halves the vertical scale and a ratio of 0.5 halves the
  // horizontal one, so the picture shrinks inside its frame and does not grow out of it.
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
  // Run by the frame's close button alone; a row that closes the dialog does not call it.
  std::function<void()> onClose;
  // The handlers on the dialog keep this context alive, and the references back let it notice that
  // the dialog or the manager is gone.
  eng::Ref<TolvernWarningManager> manager;
  eng::Ref<eng::Node> dialog;
  eng::Ref<VerticalLayoutRefresh> layout;

  void RefreshLayout() const {
    if (VerticalLayoutRefresh* l = layout.get()) l->SetDirty();
  }
  void Close() const {
    eng::Node* d = dialog.get();
    if (!d) return;
    // Taken off the list first, so the list is right at once and does not depend on when the
    // node's destruction runs.
    if (TolvernWarningManager* m = manager.get()) m->ForgetWarning(d);
    eng::Destroy(*d);
  }
  void PlaySound(const char* name) const {
    // Goes through the manager and not the dialog, so a sound can still be asked for after an
    // earlier listener of the same click has closed the dialog.
    TolvernWarningManager* m = manager.get();
    MainScript* hub = m ? m->mainscript.get() : nullptr;
    AudioCommonSoundEffectsScript* player = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr;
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
  // Only exceptions derived from std::exception are held back here; anything else passes through.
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
  // Keys and texts are replaced, not added to, because the clone may bring the template's own. An
  // empty key leaves the key list empty, with the English text as the single original.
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
  // Unlike in FillParagraph, an empty key leaves the label's present key in place, which
  // AddGridCell counts on for its default caption.
  if (!key.empty()) lt->LocalizationKey = key;
  // A LocalizedText holds one flat list of variables, so only the first entry's list is used.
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
  // Listeners are added in a different order than below: a link row opens its address, closes and
  // then calls onClick, while the other buttons call onClick before closing. A callback on a link
  // row must therefore not count on the dialog still being open.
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
  // The sound follows the localization key and not the kind, so a button whose key is not in the
  // dismiss list sounds like a normal click even if it closes the dialog.
  const char* sound = TolvernWarningManager::IsDismissKey(row.localizationKey) ? TolvernWarningManager::kDismissClickSound
                                                                               : TolvernWarningManager::kClickSound;
  button->onClick.Add([ctx, sound] { ctx->PlaySound(sound); });
}

// The common steps of every row text the builder fills.
void FillParagraph(eng::Node* textObject, const Row& row, const Ctx& ctx) {
  FillParagraph(textObject, row.englishText, row.localizationKey, row.inlineVariables, ctx);
}

// Draw order of an object shown in a grid cell.
constexpr int kGridObjectDrawOrder = 13008;

// One dialog being built: what every row builder shares.
struct DialogBuild {
  TolvernWarningManager& manager;
  // A reference to the rows that OpenCustomWarning returns, so what the builders write into them
  // reaches the caller.
  WarningRows& rows;
  Ctx ctx;
  eng::Node* content = nullptr;
  EasyFindInParent* templates = nullptr;
  bool gold = false;
  eng::Ref<eng::Node> grid;  // the grid of the current run of grid rows
  MarketManagerScript* market = nullptr;
  bool marketLooked = false;

  // A shown copy of a row template at the end of the content.
  eng::Node* Clone(size_t index) const {
    eng::Node* t = templates ? templates->Part(index) : nullptr;
    if (!t || !content) {
      // A missing content part is reported once by OpenCustomWarning, so only a missing template
      // is logged here.
      if (!t) eng::Log::Error("dialog builder: row template " + std::to_string(index) + " is missing");
      return nullptr;
    }
    eng::Node& c = eng::Instantiate(*t, content);
    c.SetActive(true);
    return &c;
  }
  eng::Node* CloneRow(size_t index, Row& row) const {
    eng::Node* c = Clone(index);
    // Written only after a successful clone, so a row that could not be built keeps the value it
    // came with.
    if (c) row.createdObject = c;
    return c;
  }
  // The row after row i, when there is one and its kind passes.
  template <class Pred>
  Row* Next(size_t i, Pred pred) const {
    // Only the direct neighbour counts: an empty entry between two rows ends a pair or a grid run.
    if (i + 1 >= rows.size() || !rows[i + 1] || !pred(rows[i + 1]->textType)) return nullptr;
    return &*rows[i + 1];
  }
  // Looked up once per dialog, on the first row that needs it.
  MarketManagerScript* Market() {
    if (!marketLooked) {
      // Marked before the lookup, so that a missing market is remembered too and not searched for
      // again with each cell.
      marketLooked = true;
      MainScript* hub = manager.mainscript.get();
      market = hub ? hub->marketManagerScript.get() : nullptr;
    }
    return market;
  }
};

// Builds row i from the template of its kind; returns how many rows it used.
using RowBuilder = size_t (*)(DialogBuild& d, Row& row, size_t i, size_t templ);

size_t BuildText(DialogBuild& d, Row& row, size_t, size_t templ) {
  eng::Node* c = d.CloneRow(templ, row);
  if (!c) return 1;
  eng::Node* text = PartOf(c, 0);
  FillParagraph(text, row, d.ctx);
  // The red kind uses the normal text template and differs only by this colour; lower text is
  // darkened only in the gold style.
  if (row.textType == TextType::NormalTextRed) SetTextColor(text, eng::Color::FromBytes(255, 106, 105));
  if (row.textType == TextType::LowerText && d.gold) SetTextColor(text, eng::Color::FromBytes(63, 63, 63));
  return 1;
}

size_t BuildButton(DialogBuild& d, Row& row, size_t, size_t templ) {
  eng::Node* c = d.CloneRow(templ, row);
  if (!c) return 1;
  FillParagraph(PartOf(c, 0), row, d.ctx);
  AddButtonActions(c, row, d.ctx);
  return 1;
}

// One half of a button pair; returns its label.
eng::Node* FillPairHalf(eng::Node& button, Row& row, const Ctx& ctx) {
  row.createdObject = &button;
  eng::Node* text = PartOf(&button, 0);
  FillParagraph(text, row, ctx);
  AddButtonActions(&button, row, ctx);
  return text;
}

// The pair takes the next row too when that row is a pair kind.
size_t BuildButtonPair(DialogBuild& d, Row& row, size_t i, size_t templ) {
  eng::Node* pair = d.Clone(templ);
  if (!pair) return 1;
  eng::Node* left = PartOf(pair, 0);
  eng::Node* right = PartOf(pair, 1);
  if (!left) {
    eng::Log::Error("dialog builder: the button pair template has no left button");
    return 1;
  }
  eng::Node* leftText = FillPairHalf(*left, row, d.ctx);
  // Left and right are recoloured by their own row's kind: only BothWhite changes the left half
  // and only BothGray the right. A row of either kind in the other position keeps the template's
  // colours.
  if (row.textType == TextType::DoubleButtonBothWhite) {
    SetImageColor(left, eng::Color::FromBytes(241, 241, 241));
    SetTextColor(leftText, eng::Color::FromBytes(0, 0, 0));
  }
  Row* second = right ? d.Next(i, IsPairKind) : nullptr;
  // With pair kinds in rows 4 and 5, building row 4 returns 2 and the loop goes on at 6. Without a
  // right half in the template, row 5 is left to start a pair of its own.
  if (!second) return 1;
  eng::Node* rightText = FillPairHalf(*right, *second, d.ctx);
  if (second->textType == TextType::DoubleButtonBothGray) {
    SetImageColor(right, eng::Color::FromBytes(58, 58, 58));
    SetTextColor(rightText, eng::Color::FromBytes(188, 188, 188));
  }
  return 2;
}

// A grid cell showing a copy of the row's object through the market's item preview.
void ShowGridObject(DialogBuild& d, Row& row, eng::Node& source, eng::Node& picture, EasyFindInParent* gridFind) {
  // The preview takes the picture's place, so the image is switched off before the market is
  // looked up; without a market the cell is left with its caption.
  if (auto* img = picture.Get<eng::ui::Image>()) img->SetEnabled(false);
  MarketManagerScript* market = d.Market();
  if (!market) {
    eng::Log::Error("dialog builder: no market manager to show a grid cell's object");
    return;
  }
  float h = SaneHeight(row.height);
  // The width follows from the height: a height of 200 with a ratio of 1.5 gives a size of 300 by
  // 200.
  eng::Node* wrapper = market->InstantiateItemPreview(source, picture, row.objectScale, {h * row.aspectRatio, h},
                                                      row.objectPosition, kGridObjectDrawOrder, true, 1.f);
  // The grid has one such slot for all its cells, so it ends up holding the wrapper of the last
  // object cell.
  StoreReserved(gridFind, wrapper);
  if (!wrapper || !row.onCreated) return;
  // onCreated gets the copy stored in slot 0 of the wrapper, not the wrapper itself; with nothing
  // in that slot the callback is left out.
  EasyFindInParent* wf = FindOf(wrapper);
  eng::Node* copy = wf && !wf->emptyReservedAccess.empty() ? wf->emptyReservedAccess[0].get() : nullptr;
  if (copy) Guarded("onCreated", [&] { row.onCreated(*copy); });
}

void AddGridCell(DialogBuild& d, Row& row, eng::Node& grid) {
  EasyFindInParent* gridFind = FindOf(&grid);
  eng::Node* cellTemplate = gridFind ? gridFind->Part(0) : nullptr;
  if (!cellTemplate) {
    eng::Log::Error("dialog builder: the grid template has no cell template");
    return;
  }
  // New cells become siblings of the template in this grid. The template is hidden once the copy
  // is taken, and each copy is shown explicitly, whatever state it was copied in.
  eng::Node& cell = eng::Instantiate(*cellTemplate, cellTemplate->parent());
  cellTemplate->SetActive(false);
  cell.SetActive(true);
  eng::Node* label = PartOf(&cell, 0);
  // The default key's sheet text would replace every caption, so it only
  // labels cells that bring no caption of their own.
  if (label)
    if (auto* lt = label->Get<LocalizedText>())
      lt->LocalizationKey = row.englishText.empty() ? TolvernWarningManager::kGridCellDefaultKey : "";
  FillLocalizedText(label, row.englishText, row.localizationKey, row.inlineVariables);
  eng::Node* picture = PartOf(&cell, 1);
  if (!picture) {
    eng::Log::Error("dialog builder: the grid cell template has no picture");
  } else if (eng::Node* source = row.sourceObject.get()) {
    ShowGridObject(d, row, *source, *picture, gridFind);
  } else {
    if (auto* img = picture->Get<eng::ui::Image>()) img->sprite = row.sprite;
    FitPicture(*picture, row.aspectRatio);
  }
}

size_t BuildGridCell(DialogBuild& d, Row& row, size_t i, size_t templ) {
  // The first row of a run clones the grid and later ones find it here; if the clone failed, the
  // next row tries again.
  if (!d.grid) d.grid = d.Clone(templ);
  eng::Node* g = d.grid.get();
  if (!g) return 1;
  // Rows of one run report the same grid, so a caller cannot tell their cells apart by
  // createdObject.
  row.createdObject = g;
  g->SetActive(true);
  AddGridCell(d, row, *g);
  // A run of grid rows shares one grid; anything else ends the run.
  if (!d.Next(i, [](TextType t) { return t == TextType::GridItemImages; })) d.grid = nullptr;
  return 1;
}

size_t BuildPicture(DialogBuild& d, Row& row, size_t, size_t templ) {
  eng::Node* c = d.CloneRow(templ, row);
  if (!c) return 1;
  eng::Node* picture = PartOf(c, 0);
  if (picture)
    if (auto* img = picture->Get<eng::ui::Image>()) img->sprite = row.sprite;
  // Set before FitPicture, which measures the picture rect: a rect that stretches with its row
  // must have its final height by then.
  SetRowHeight(*c, SaneHeight(row.height));
  if (picture) FitPicture(*picture, row.aspectRatio);
  return 1;
}

// The copy of an object picture row's source, placed as the row asks.
void PlaceObjectCopy(eng::Node& copy, Row& row) {
  // The row gives x and y only; depth stays as the copied object had it. A zero pair keeps all
  // three.
  if (!IsZero(row.objectScale)) {
    eng::Vec3 s = copy.transform().localScale();
    copy.transform().SetLocalScale({row.objectScale.x, row.objectScale.y, s.z});
  }
  if (!IsZero(row.objectPosition)) {
    eng::Vec3 p = copy.transform().localPosition();
    copy.transform().SetLocalPosition({row.objectPosition.x, row.objectPosition.y, p.z});
  }
  // The copy draws in the dialog's order.
  if (auto* group = copy.Get<eng::ui::DrawOrderGroup>()) group->SetEnabled(false);
  if (row.onCreated) Guarded("onCreated", [&] { row.onCreated(copy); });
}

size_t BuildObjectPicture(DialogBuild& d, Row& row, size_t, size_t templ) {
  eng::Node* c = d.CloneRow(templ, row);
  if (!c) return 1;
  eng::Node* pictureHolder = PartOf(c, 0);
  float h = SaneHeight(row.height);
  SetRowHeight(*c, h);
  if (!pictureHolder) {
    eng::Log::Error("dialog builder: the object picture template has no picture holder");
    return 1;
  }
  if (auto* img = pictureHolder->Get<eng::ui::Image>()) img->SetEnabled(false);
  // The row and the holder both get the height, and the holder moves to 0, 0 in its parent, so
  // objectPosition counts from there.
  if (eng::RectTransform* r = pictureHolder->rect()) r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, h);
  eng::Vec3 p = pictureHolder->transform().localPosition();
  pictureHolder->transform().SetLocalPosition({0, 0, p.z});
  eng::Node* source = row.sourceObject.get();
  if (!source) {
    eng::Log::Warn("dialog builder: an object picture row has no source object; shown empty");
    return 1;
  }
  eng::Node& copy = eng::Instantiate(*source, pictureHolder);
  // Stored before placing, so that an onCreated callback can also find the copy through the row's
  // object.
  StoreReserved(FindOf(c), &copy);
  PlaceObjectCopy(copy, row);
  return 1;
}

void WireCheckbox(eng::Node* box, eng::Node* mark, const Row& row, const Ctx& ctx) {
  auto* button = box ? box->Get<eng::ui::Button>() : nullptr;
  if (!button) {
    eng::Log::Error("dialog builder: the checkbox template's box is no button");
    return;
  }
  button->onClick.Clear();
  // The event keeps copies of its listeners, so the state lives outside the handler.
  auto state = std::make_shared<bool>(row.checkboxValue);
  // Both are read again after onToggle, which may have closed the dialog; a plain pointer could be
  // dangling by then.
  eng::Ref<eng::Node> boxRef(box), markRef(mark);
  std::function<void(bool)> onToggle = row.onToggle;
  // Starting from true, the first click turns the state to false, plays the uncheck sound, calls
  // onToggle(false), darkens the box and hides the mark. If the listener throws a std::exception
  // it is logged, and the box still changes.
  button->onClick.Add([ctx, state, boxRef, markRef, onToggle] {
    *state = !*state;
    ctx->PlaySound(*state ? TolvernWarningManager::kClickSound : TolvernWarningManager::kUncheckSound);
    Guarded("onToggle", [&] { onToggle(*state); });
    SetImageColor(boxRef.get(), *state ? eng::Color::FromBytes(110, 110, 110) : eng::Color::FromBytes(70, 70, 70));
    if (eng::Node* m = markRef.get()) m->SetActive(*state);
  });
}

size_t BuildCheckbox(DialogBuild& d, Row& row, size_t, size_t templ) {
  eng::Node* c = d.CloneRow(templ, row);
  if (!c) return 1;
  FillParagraph(PartOf(c, 0), row, d.ctx);
  eng::Node* box = PartOf(c, 1);
  eng::Node* mark = PartOf(c, 2);
  // Only the ticked look is set; an unticked box relies on the template being designed that way.
  if (row.checkboxValue) {
    SetImageColor(box, eng::Color::FromBytes(110, 110, 110));
    if (mark) mark->SetActive(true);
  }
  // Without onToggle no click handler is added here, so this code leaves the shown state fixed.
  if (row.onToggle) WireCheckbox(box, mark, row, d.ctx);
  return 1;
}

size_t BuildTwoColumns(DialogBuild& d, Row& row, size_t, size_t templ) {
  eng::Node* c = d.CloneRow(templ, row);
  if (!c) return 1;
  // The stats lists run in parallel by column, and the keys and variables may be shorter than the
  // texts: with two texts and one key, column 1 is built with an empty key. Texts past the second
  // are not used.
  for (size_t col = 0; col < 2 && col < row.statsTexts.size(); ++col) {
    std::string key = col < row.statsLocalizationKeys.size() ? row.statsLocalizationKeys[col] : std::string();
    std::vector<ParagraphInlineVariableObject> vars = col < row.statsInlineVariables.size()
                                                          ? row.statsInlineVariables[col]
                                                          : std::vector<ParagraphInlineVariableObject>{};
    FillParagraph(PartOf(c, col), row.statsTexts[col], key, vars, d.ctx);
  }
  return 1;
}

size_t BuildTextInput(DialogBuild& d, Row& row, size_t, size_t templ) {
  eng::Node* c = d.CloneRow(templ, row);
  // The caption is part 1 of this template, not part 0 as in the text and button rows.
  if (c) FillLocalizedText(PartOf(c, 1), row.englishText, row.localizationKey, row.inlineVariables);
  return 1;
}

// Sliders are shown as designed; callers set them up through createdObject.
size_t BuildPlain(DialogBuild& d, Row& row, size_t, size_t templ) {
  d.CloneRow(templ, row);
  return 1;
}

// Ties a kind to its builder and template, so kinds can share a builder and differ by template, or
// share both and differ inside the builder.
struct RowKind {
  TextType kind;
  RowBuilder build;
  size_t templ;
};

using M = TolvernWarningManager;
// By kind value.
constexpr RowKind kRowKinds[] = {
    {TextType::NormalText, BuildText, M::kNormalTextTemplate},
    {TextType::HeaderText, BuildText, M::kHeaderTextTemplate},
    {TextType::URL_Button, BuildButton, M::kLinkButtonTemplate},
    {TextType::LowerText, BuildText, M::kLowerTextTemplate},
    {TextType::WhiteButton, BuildButton, M::kWhiteButtonTemplate},
    {TextType::GrayButton, BuildButton, M::kGrayButtonTemplate},
    {TextType::NormalImage, BuildPicture, M::kPictureTemplate},
    {TextType::GridItemImages, BuildGridCell, M::kGridTemplate},
    {TextType::LightRedButton, BuildButton, M::kLightRedButtonTemplate},
    {TextType::NumberSlider, BuildPlain, M::kNumberSliderTemplate},
    {TextType::DoubleButton, BuildButtonPair, M::kButtonPairTemplate},
    {TextType::CheckboxRightNormal, BuildCheckbox, M::kCheckboxTemplate},
    {TextType::DoubleButtonBothGray, BuildButtonPair, M::kButtonPairTemplate},
    {TextType::StatsSpreadText, BuildTwoColumns, M::kTwoColumnTextTemplate},
    {TextType::TextInputSingleLine, BuildTextInput, M::kTextInputTemplate},
    {TextType::ObjectAsNormalImage, BuildObjectPicture, M::kObjectPictureTemplate},
    {TextType::NormalTextRed, BuildText, M::kNormalTextTemplate},
    {TextType::DoubleButtonBothWhite, BuildButtonPair, M::kButtonPairTemplate},
    {TextType::BasicSlider, BuildPlain, M::kBasicSliderTemplate},
};

// Checked at compile time. Entry i must carry kind value i, because BuildRows indexes the table
// with the kind; a swapped, missing or doubled entry stops the build. A kind added after
// BasicSlider also needs the size test to name the new last kind.
constexpr bool InKindOrder() {
  for (size_t i = 0; i < std::size(kRowKinds); ++i)
    if (static_cast<size_t>(kRowKinds[i].kind) != i) return false;
  return std::size(kRowKinds) == static_cast<size_t>(TextType::BasicSlider) + 1;
}
static_assert(InKindOrder(), "kRowKinds lists every row kind once, by value");

void BuildRows(DialogBuild& d) {
  // The step is taken in the body: a builder returns the number of rows it used, and that must be
  // at least 1, or the loop would stay on the same row.
  for (size_t i = 0; i < d.rows.size();) {
    if (!d.rows[i]) {
      ++i;
      continue;
    }
    Row& row = *d.rows[i];
    int kind = static_cast<int>(row.textType);
    if (kind < 0 || static_cast<size_t>(kind) >= std::size(kRowKinds)) {
      eng::Log::Warn("dialog builder: row " + std::to_string(i) + " has the unknown kind " + std::to_string(kind) +
                     "; skipped");
      ++i;
      continue;
    }
    // Set before the builder runs, so an onCreated callback can already reach the dialog through
    // its row.
    row.dialogObject = d.ctx->dialog;
    const RowKind& k = kRowKinds[kind];
    i += k.build(d, row, i, k.templ);
  }
}

// ---- the frame ---------------------------------------------------------------

void WireCloseButton(eng::Node* closeButton, bool show, const Ctx& ctx) {
  if (!closeButton) return;
  closeButton->SetActive(show);
  // A hidden button is not wired, so onClose then has no way to run.
  if (!show) return;
  auto* b = closeButton->Get<eng::ui::Button>();
  if (!b) return;
  b->onClick.Clear();
  // onClose runs while the dialog still exists, because closing is added after it.
  if (ctx->onClose) b->onClick.Add(ctx->onClose);
  b->onClick.Add([ctx] { ctx->Close(); });
}

// Templates that are not hidden by design in every scene.
void HideUndesignedTemplates(EasyFindInParent* templates) {
  if (!templates) return;
  // These three are hidden at every open. Clone shows each copy itself, so hiding the template
  // does not hide the rows made from it.
  for (size_t i : {size_t{M::kTwoColumnTextTemplate}, size_t{M::kTextInputTemplate}, size_t{M::kObjectPictureTemplate}})
    if (eng::Node* t = templates->Part(i)) t->SetActive(false);
}

struct DialogStyle {
  std::string_view name;
  bool ornament;
  bool recolour;  // the panel and the header strip below
  eng::Color header;
};

constexpr eng::Color kStyledPanel = eng::Color::FromBytes(214, 206, 177, 22);
constexpr DialogStyle kStyles[] = {
    {M::kStylePlain, false, false, {}},
    {M::kStyleGold, true, true, eng::Color::FromBytes(192, 135, 34)},
    {M::kStyleGreen, false, true, eng::Color::FromBytes(77, 150, 43)},
};

// An unknown style leaves the frame as designed.
void ApplyStyle(EasyFindInParent* frame, std::string_view name) {
  auto part = [frame](size_t i) { return frame ? frame->Part(i) : nullptr; };
  for (const DialogStyle& s : kStyles) {
    if (s.name != name) continue;
    // Plain sets the ornament too, hiding it, and so differs from an unknown name.
    if (eng::Node* n = part(M::kOrnamentPart)) n->SetActive(s.ornament);
    if (s.recolour) {
      SetImageColor(part(M::kPanelImagePart), kStyledPanel);
      SetImageColor(part(M::kHeaderStripPart), s.header);
    }
    return;
  }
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
  // The originals only serve as sources for copies and must not be seen themselves; the copies are
  // shown as they are made or, for the frame, once it is filled.
  if (eng::Node* n = warningOriginal.get()) n->SetActive(false);
  if (eng::Node* n = warningPrototype.get()) n->SetActive(false);
  if (EasyFindInParent* f = warningOriginal_FindInParent.get())
    for (auto& t : f->easyAccess)
      if (eng::Node* n = t.get()) n->SetActive(false);
}

void TolvernWarningManager::ForgetWarning(const eng::Node* dialog) {
  // Also drops entries whose dialog is already gone, so a stale entry does not keep the list from
  // emptying.
  std::erase_if(allCreatedCurrentWarnings, [dialog](const eng::Ref<eng::Node>& r) {
    eng::Node* n = r.get();
    return !n || n == dialog;
  });
}

WarningRows TolvernWarningManager::OpenCustomWarning(WarningRows rows, const std::string& style,
                                                     bool showCloseButton, std::function<void()> onClose) {
  eng::Node* holder = warningsHolder.get();
  eng::Node* prototype = warningPrototype.get();
  // On this path the rows come back as given, with no object built for them, and onClose is
  // dropped uncalled.
  if (!holder || !prototype) {
    eng::Log::Error("dialog builder: no dialog frame or holder in the scene; dialog not shown");
    return rows;
  }

  auto ctx = std::make_shared<WarningDialogContext>();
  ctx->onClose = std::move(onClose);
  ctx->manager = this;
  eng::Node& dialog = eng::Instantiate(*prototype, holder);
  // Hidden while it is filled and shown only at the end, with its rows in place and the layout
  // marked for a refresh.
  dialog.SetActive(false);
  dialog.Add<TolvernWarningDialogLink>().manager = this;
  ctx->dialog = &dialog;
  // Listed before the rows are built, so a callback during the build already finds the dialog
  // among the open ones.
  allCreatedCurrentWarnings.emplace_back(&dialog);
  EasyFindInParent* frame = dialog.Get<EasyFindInParent>();
  if (!frame) eng::Log::Error("dialog builder: the dialog frame lists no parts");
  eng::Node* content = frame ? frame->Part(kContentPart) : nullptr;
  if (content) ctx->layout = content->Get<VerticalLayoutRefresh>();
  // Without content the dialog still opens, with its frame and close button but no rows, as Clone
  // then returns null.
  if (!content) eng::Log::Error("dialog builder: the dialog frame has no content part; rows not built");

  WireCloseButton(frame ? frame->Part(kCloseButtonPart) : nullptr, showCloseButton, ctx);
  EasyFindInParent* templates = warningOriginal_FindInParent.get();
  HideUndesignedTemplates(templates);
  ApplyStyle(frame, style);
  DialogBuild build{.manager = *this,
                    .rows = rows,
                    .ctx = ctx,
                    .content = content,
                    .templates = templates,
                    .gold = style == kStyleGold};
  BuildRows(build);

  ctx->RefreshLayout();
  dialog.SetActive(true);
  // The same rows go back with createdObject filled in where a row was built, so callers can go on
  // to set up sliders or read inputs.
  return rows;
}

}  // namespace sheep
