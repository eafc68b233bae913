// One decoration object: drawing it from its placed record, edit mode, size
// and flip.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "farm/decoration_move_script.h"
#include "farm/decoration_numbers.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "ui/slider_custom_scaler_script.h"

namespace sheep {
namespace {

// Draws one decoration object from its placed record and puts the player's edits back into that
// record. The object keeps only the record's index and looks the record up through the manager
// whenever it needs it. Size and flip changes therefore go into the record first, and
// RedrawDecoration then shows them. While editing, the object shares the manager's state: the
// edited index, the changes flag, the move panel and the size slider.
float TapAreaScale(float s) { return s < 1 ? 1.f : std::min(s, 2.5f); }
float DragVisualsScale(float s) { return s < 0.9f ? 0.9f : std::min(s, 2.f); }
float DragAreaScale(float s) { return s < 1 ? 1.f : std::min(s, 1.5f); }
eng::Vec3 Uniform(float s) { return {s, s, s}; }

// The record's number, or none for a text that is no finite number.
std::optional<float> ReadFinite(const std::string& text) {
  // The check is repeated after narrowing, because a text such as "1e39" is finite as a double but
  // too large for a float.
  std::optional<double> v = ReadDecorationNumber(text);
  if (!v || !std::isfinite(static_cast<float>(*v))) return std::nullopt;
  return static_cast<float>(*v);
}

// The float's shortest text: 0.8f is written "0.8", not its double expansion.
std::string WriteFloat(float value) {
  // The float's shortest digits are parsed again as a double, so the double's shortest text has
  // the same digits. Widening 0.8f directly would give "0.800000011920929".
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  double wide = value;
  if (ec == std::errc()) std::from_chars(buffer.data(), end, wide);
  return WriteDecorationNumber(wide);
}

// Null when the manager, its slider node or the script on that node is missing; callers then go on
// without a slider.
SliderCustomScalerScript* SizeSlider(DecorationsManagerScript* manager) {
  eng::Node* node = manager ? manager->sizeSlider.get() : nullptr;
  return node ? node->Get<SliderCustomScalerScript>() : nullptr;
}

}  // namespace

void DecorationMoveScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(decorationsManagerScript);
  v(pictureHolder);
  v(picture);
  v(buttonIconsGrid);
  v(tapArea);
  v(dragArea);
  v(animator);
  v(dragVisualObjects);
}

// Only the index is kept, not the reference, since the record list can grow or be replaced while
// this object lives.
void DecorationMoveScript::SetPlacedDecorationInfo(
    const UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject& record) {
  placedDecorationIndex_ = record.decoration_index;
  RedrawDecoration();
}

// The pointer leads into the manager's list, so use it at once and don't keep it over a change of
// that list. It is null before an index has been set and when the record is gone.
UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject* DecorationMoveScript::GetPlacedDecorationInfo() const {
  DecorationsManagerScript* manager = decorationsManagerScript.get();
  if (!manager || !placedDecorationIndex_) return nullptr;
  return manager->FindPlacedDecoration(*placedDecorationIndex_);
}

// A missing, unreadable, zero or negative size counts as 1, so a bad record can't make the
// decoration vanish or turn inside out.
float DecorationMoveScript::RecordSize() const {
  const auto* record = GetPlacedDecorationInfo();
  std::optional<float> s = record ? ReadFinite(record->user_selected_size) : std::nullopt;
  return s && *s > 0 ? *s : 1.f;
}

void DecorationMoveScript::RedrawDecoration() {
  const auto* record = GetPlacedDecorationInfo();
  if (!record) return;
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  BuildingsDatabaseScript* catalogue = farm ? farm->buildingDatabaseScript.get() : nullptr;
  const BuildingDatabaseObject* entry = nullptr;
  if (catalogue) {
    SceneSpriteTargets targets;
    if (picture) targets.push_back(picture.get());
    entry = catalogue->FindBuildingDatabaseObject(GenericType::Decoration, 0, record->decoration_skin_id, {}, targets,
                                                  false);
  }
  // Cleared before the new entry is stored, so a skin that the catalogue lacks doesn't leave the
  // previous skin's entry behind.
  assignedBuildingDatabaseObject.reset();
  if (entry) assignedBuildingDatabaseObject = *entry;
  const BuildingDatabaseObject look = entry ? *entry : BuildingDatabaseObject{};

  // An unreadable coordinate keeps the one the object has.
  eng::Vec3 at = node().transform().localPosition();
  at.x = ReadFinite(record->map_position_x).value_or(at.x);
  at.y = ReadFinite(record->map_position_y).value_or(at.y);
  node().transform().SetLocalPosition(at);

  const float s = RecordSize();
  if (eng::Node* holder = pictureHolder.get()) {
    eng::Transform& t = holder->transform();
    t.SetLocalPosition({look.position_correction.x, look.position_correction.y, t.localPosition().z});
    // The record's size multiplies the skin's own scale: size 1.5 with a skin scale of 2 gives 3.
    // Depth is left as it was.
    t.SetLocalScale({s * look.scale.x, s * look.scale.y, t.localScale().z});
    eng::Vec3 euler = t.localEulerAngles();
    // Mirroring is a half turn about the vertical axis, so the scale stays positive and
    // independent of the flip.
    euler.y = record->is_flipped ? 180.f : 0.f;
    t.SetLocalEulerAngles(euler);
    holder->SetActive(true);
  }
  if (eng::Node* icons = buttonIconsGrid.get()) {
    eng::Vec3 p = icons->transform().localPosition();
    // At size 1 the last term is zero and the icons sit at the base height plus the skin's
    // correction. At size 1.5 that sum is multiplied by 1.5 and then lowered by 50.
    p.y = s * (iconGridBaseHeight + look.topButtonsIconGridHeightCorrection) - 100 * (s - 1);
    icons->transform().SetLocalPosition(p);
  }
  if (tapArea) tapArea->transform().SetLocalScale(Uniform(TapAreaScale(s)));
  if (dragVisualObjects) dragVisualObjects->transform().SetLocalScale(Uniform(DragVisualsScale(s)));
}

void DecorationMoveScript::SetEditMode(bool on) {
  isInEditMode = on;
  ApplyEditMode();
}

void DecorationMoveScript::ApplyEditMode() {
  DecorationsManagerScript* manager = decorationsManagerScript.get();
  const auto* record = GetPlacedDecorationInfo();
  // Another decoration's edit is ended first, while the manager still holds its index and changes
  // flag; EnterEditMode overwrites both. It also has to precede the panel line below, since ending
  // an edit can hide the shared panel.
  if (manager && isInEditMode && manager->editingAndMovingDecorationIndex != -1 && record &&
      manager->editingAndMovingDecorationIndex != record->decoration_index)
    manager->EndEditingAndMovingDecoration();
  if (tapArea) tapArea->SetActive(!isInEditMode);
  if (dragArea) dragArea->SetActive(isInEditMode);
  if (manager && manager->decorationMovePanel) manager->decorationMovePanel->SetActive(isInEditMode);
  if (!isInEditMode) {
    if (dragVisualObjects) eng::Destroy(*dragVisualObjects);
    dragVisualObjects = nullptr;
    if (picture) picture->sortingOrder = kNormalPictureOrder;
    return;
  }
  EnterEditMode(RecordSize());
}

void DecorationMoveScript::EnterEditMode(float s) {
  DecorationsManagerScript* manager = decorationsManagerScript.get();
  // A second entry (a redraw while editing) replaces the visuals instead of stacking them.
  if (dragVisualObjects) eng::Destroy(*dragVisualObjects);
  dragVisualObjects = nullptr;
  if (manager && manager->dragVisualsPrototype) {
    eng::Node& visuals = eng::Instantiate(*manager->dragVisualsPrototype, &node());
    visuals.transform().SetLocalPosition({0, 0, 0});
    visuals.SetActive(true);
    visuals.transform().SetLocalScale(Uniform(DragVisualsScale(s)));
    dragVisualObjects = &visuals;
  }
  if (dragArea) dragArea->transform().SetLocalScale(Uniform(DragAreaScale(s)));
  if (picture) picture->sortingOrder = kEditPictureOrder;
  if (manager) {
    manager->editedAndMovedgDecoration_hasChanges = false;
    if (const auto* record = GetPlacedDecorationInfo())
      manager->editingAndMovingDecorationIndex = record->decoration_index;
  }
  if (SliderCustomScalerScript* slider = SizeSlider(manager)) {
    // The slider serves whichever decoration is being edited, so earlier listeners go first;
    // otherwise one drag would also resize the decoration edited before.
    slider->onValueChanged.RemoveAll();
    eng::Ref<DecorationMoveScript> self = this;
    slider->onValueChanged.Add([self](float size) {
      if (DecorationMoveScript* d = self.get()) d->OnDecorationSizeChanged(size);
    });
    slider->SetScaledValue(s, false);
  }
  PlaySound(kEditStartSound);
  if (animator) animator->SetTrigger(kEditStartTrigger);
}

void DecorationMoveScript::OnDecorationSizeChanged(float size) {
  auto* record = GetPlacedDecorationInfo();
  if (!record || !std::isfinite(size)) return;
  float lo = kMinSize, hi = kMaxSize;
  // The slider's own range replaces the default one. The upper bound is raised to the lower if
  // needed, because std::clamp requires them in order. With a range of 0.5 to 2, a size of 3 is
  // stored as "2".
  if (const SliderCustomScalerScript* slider = SizeSlider(decorationsManagerScript.get())) {
    lo = slider->minValue;
    hi = std::max(slider->maxValue, lo);
  }
  record->user_selected_size = WriteFloat(std::clamp(size, lo, hi));
  MarkChanged();
  RedrawDecoration();
}

// No redraw follows, as the transform already shows the position. The changes flag is set only
// once both coordinates are stored.
void DecorationMoveScript::StorePositionInRecord() {
  auto* record = GetPlacedDecorationInfo();
  if (!record) return;
  const eng::Vec3 p = node().transform().localPosition();
  // A broken transform must not reach the server; the last good position stays.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    eng::Log::Warn("farm: a decoration position that is no number was not stored");
    return;
  }
  record->map_position_x = WriteFloat(p.x);
  record->map_position_y = WriteFloat(p.y);
  MarkChanged();
}

void DecorationMoveScript::FlipDecoration() {
  auto* record = GetPlacedDecorationInfo();
  if (!record) return;
  record->is_flipped = !record->is_flipped;
  MarkChanged();
  RedrawDecoration();
}

// EndEditingAndMovingDecoration reads this flag to decide whether the record is sent.
void DecorationMoveScript::MarkChanged() {
  if (DecorationsManagerScript* manager = decorationsManagerScript.get())
    manager->editedAndMovedgDecoration_hasChanges = true;
}

// The namespace is spelled out because this method's name hides the free function, and the call
// would otherwise look only at the member.
void DecorationMoveScript::PlaySound(const char* name) { sheep::PlaySound(mainscript.get(), name); }

}  // namespace sheep
