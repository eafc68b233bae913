/*
 * Loads the music catalogue for the audio player and builds the controls that steer it. The first
 * half turns a JSON list of loops into entries with shared clips, drops unusable rows and keeps a
 * message about what went wrong, and BuildMusic puts the result in a storage component beside the
 * player. The second half builds the settings panel, mostly from a table that pairs each slider
 * with a field and a handler of the player. The panel builder needs the player on the hub, so
 * BuildMusic has to come first. Controls reach the player through persistent listeners, and the
 * player reaches them through the references stored here.
 */
#include "app/music_scene.h"

#include <map>
#include <memory>
#include <utility>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "barn_audio/audio_player_manager.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/assets.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace sheep::app {
namespace {
using Json = eng::json::Json;

// Looks the row's text up in a table of names, matching exactly and with case. A missing key reads
// as "None", so it passes where the table has that entry and fails where it does not. On failure
// the output keeps its earlier value and the caller must go by the result.
template <class E, size_t N>
bool ByName(const Json& row, const char* key, const std::pair<const char*, E> (&names)[N], E& out) {
  const std::string name = row.value(key, std::string("None"));
  for (const auto& [text, value] : names)
    if (name == text) {
      out = value;
      return true;
    }
  return false;
}

constexpr std::pair<const char*, AudioCategoryFeeling> kFeelings[] = {{"None", AudioCategoryFeeling::None},
                                                                      {"Happy", AudioCategoryFeeling::Happy},
                                                                      {"Neutral", AudioCategoryFeeling::Neutral},
                                                                      {"Sad", AudioCategoryFeeling::Sad}};
constexpr std::pair<const char*, AudioCategoryEnergy> kEnergies[] = {{"None", AudioCategoryEnergy::None},
                                                                     {"Chill", AudioCategoryEnergy::Chill},
                                                                     {"Neutral", AudioCategoryEnergy::Neutral},
                                                                     {"Energetic", AudioCategoryEnergy::Energetic}};
// This table has no "None" entry, so a row without a level is rejected, while a missing feeling,
// energy or instrument is accepted as None.
constexpr std::pair<const char*, AudioCategoryLevel> kLevels[] = {{"Base", AudioCategoryLevel::Base},
                                                                  {"Primary", AudioCategoryLevel::Primary},
                                                                  {"Secondary", AudioCategoryLevel::Secondary},
                                                                  {"Environment", AudioCategoryLevel::Environment}};
using I = AudioCategoryInstrument;
constexpr std::pair<const char*, I> kInstruments[] = {
    {"None", I::None},    {"Guitar", I::Guitar}, {"String", I::String}, {"Pad", I::Pad},
    {"Piano", I::Piano},  {"Maracas", I::Maracas}, {"Beat", I::Beat}, {"Horn", I::Horn},
    {"Noise", I::Noise},  {"Bass", I::Bass},     {"Rain", I::Rain},     {"Storm", I::Storm},
    {"Forest", I::Forest}, {"Water", I::Water},  {"Beach", I::Beach},   {"NatureBirds", I::NatureBirds},
    {"Wind", I::Wind}};

// Each clip is read once; entries and companion lists share it, as they
// share one asset in an editor.
class ClipShelf {
 public:
  ClipShelf(std::filesystem::path folder, bool withSamples) : folder_(std::move(folder)), withSamples_(withSamples) {}
  // Returns the clip already on the shelf or loads name + ".flac" from the folder; "rain_a" would
  // be read from rain_a.flac. On failure it returns null and overwrites the error with the latest
  // reason. Failures are not remembered, so a second mention of a broken clip tries the file
  // again.
  std::shared_ptr<const eng::AudioClip> Get(const std::string& name, std::string& error) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    std::string why;
    std::shared_ptr<eng::AudioClip> clip = eng::LoadAudioClip(folder_ / (name + ".flac"), &why, withSamples_);
    if (!clip) {
      error = why;
      return nullptr;
    }
    // The name is set while the clip can still be changed, because the shelf holds it and hands it
    // out as const.
    clip->name = name;
    return clips_[name] = std::move(clip);
  }

 private:
  std::filesystem::path folder_;
  bool withSamples_;
  std::map<std::string, std::shared_ptr<const eng::AudioClip>> clips_;
};

// A missing key or a value that is not an array gives an empty list. Entries that are not strings
// are passed over, and a clip that fails to load is left out with its reason in error, so the
// result can be shorter than the array and its positions need not match.
std::vector<std::shared_ptr<const eng::AudioClip>> ClipList(const Json& row, const char* key, ClipShelf& shelf,
                                                            std::string& error) {
  std::vector<std::shared_ptr<const eng::AudioClip>> out;
  if (!row.contains(key) || !row[key].is_array()) return out;
  for (const Json& name : row[key])
    if (name.is_string())
      if (auto clip = shelf.Get(name.get<std::string>(), error)) out.push_back(std::move(clip));
  return out;
}
}  // namespace

// Always returns a catalogue. An unreadable document gives no loops and an error, but an error can
// also come with usable loops when only some rows or clips failed, so callers should not treat a
// non-empty error as an empty catalogue.
MusicCatalogue LoadMusicCatalogue(const std::filesystem::path& folder, bool withSamples) {
  MusicCatalogue out;
  auto text = eng::files::ReadAll(folder / "music_catalogue.json");
  // Parsing runs with exceptions off, so broken JSON gives a discarded value and a missing file
  // gives a null one. Neither is an object, and the check below catches both.
  Json doc = text ? Json::parse(*text, nullptr, false) : Json();
  if (!doc.is_object() || !doc.contains("loops") || !doc["loops"].is_array()) {
    out.error = "no readable music catalogue in " + folder.string();
    return out;
  }
  out.bpm = doc.value("bpm", 130.f);
  // The shelf lives only for this call. The clips outlast it because the entries hold shared
  // pointers to them.
  ClipShelf shelf(folder, withSamples);
  for (const Json& row : doc["loops"]) {
    // An element that is not an object is skipped without setting an error.
    if (!row.is_object()) continue;
    AudioCategorizedObject e;
    // The chain stops at the first label that is not found and leaves the later categories at
    // their defaults. That does no harm, since such a row is dropped below.
    const bool labelled = ByName(row, "feeling", kFeelings, e.categoryFeeling) &&
                          ByName(row, "energy", kEnergies, e.categoryEnergy) &&
                          ByName(row, "level", kLevels, e.categoryLevel) &&
                          ByName(row, "instrument", kInstruments, e.categoryInstrument);
    // A missing bar count reads as 0 and fails the check below, so an accepted loop has at least
    // one bar.
    e.loopBars = row.value("bars", 0);
    e.audioClip = shelf.Get(row.value("clip", std::string()), out.error);
    if (!labelled || e.loopBars <= 0 || !e.audioClip) {
      // A message already present is kept, since it may be the clip failure that spoiled this very
      // row. The error therefore holds one message and not a list: with two malformed rows and no
      // clip failure, the first row is the one reported.
      if (out.error.empty()) out.error = "malformed catalogue row " + row.dump();
      continue;
    }
    // Companion clips are read only once the row is accepted, so a dropped row loads none of them.
    // A companion that fails to load shortens its list but does not drop the row.
    e.switchableAudioClips = ClipList(row, "switchable", shelf, out.error);
    e.secondaryAudioClips = ClipList(row, "secondary", shelf, out.error);
    out.loops.push_back(std::move(e));
  }
  return out;
}

// The music player and its catalogue on one object, as the hub reaches them.
void BuildMusic(SceneContext& ctx) {
  auto& music = ctx.Manager("AudioPlayerManager", &MainScript::audioPlayerManagerScript);
  // Only the offline mix hears the music; other runs keep the timing alone.
  MusicCatalogue catalogue = LoadMusicCatalogue(eng::assets::Folder() / "audio", !ctx.options.mixMusic.empty());
  // Problems with the catalogue end in a warning, and the loops that did load are still used. With
  // none at all the storage is simply empty.
  if (!catalogue.error.empty()) eng::Log::Warn("music: " + catalogue.error);
  // The storage sits on the player's own node, but the player reads it through its list of
  // storages, so it also has to be added there.
  auto& storage = ctx.b.Add<AudioStorageScript>(music.node());
  storage.audioCategorizedObjects = std::move(catalogue.loops);
  music.audioStorageScripts.emplace_back(storage);
}

}  // namespace sheep::app

namespace sheep::app {
namespace {

using Music = AudioPlayerManager;
using SliderSlot = eng::Ref<eng::ui::Slider> Music::*;
using SliderHandler = void (Music::*)(eng::ui::Slider&);

const eng::Color kPanelBackground{0.20f, 0.16f, 0.18f, 0.97f};
const eng::Color kTrack{0.45f, 0.38f, 0.40f, 1};
const eng::Color kFill{0.51f, 0.12f, 0.17f, 1};
const eng::Color kLockRed{0.85f, 0.20f, 0.20f, 1};

// One slider of the panel as data. The slot and the handler are pointers to members of the player,
// which lets a single builder serve every row: slot says which field receives the slider, and
// handler is called with that slider when it moves.
struct SliderRow {
  const char* name;
  const char* label;
  SliderSlot slot;
  SliderHandler handler;
  // Also decides the kind of slider: a maximum above 1 makes it move in whole steps. A maximum of
  // 2 gives the positions 0, 1 and 2, while a maximum of 1 gives a continuous volume.
  float max;
  bool advanced;  // shows a lock marker without advanced music
};

// Volumes 0..1; categories by whole positions of their tables.
constexpr SliderRow kSliderRows[] = {
    {"MasterVolume", "Music", &Music::masterVolumeSlider, &Music::ConfigurationMasterVolume, 1, false},
    {"BaseVolume", "Base", &Music::baseVolumeSlider, &Music::ConfigurationBaseVolume, 1, false},
    {"PrimaryVolume", "Melody", &Music::primaryVolumeSlider, &Music::ConfigurationPrimaryVolume, 1, false},
    {"EnvironmentVolume", "Nature", &Music::environmentVolumeSlider, &Music::ConfigurationEnvironmentVolume, 1, false},
    {"GameEffectsVolume", "Effects", &Music::gameEffectsVolumeSlider, &Music::ConfigurationGameEffectsVolume, 1, false},
    {"BaseEnergy", "Base energy", &Music::baseEnergySlider, &Music::ConfigurationBaseEnergySlider, 2, true},
    {"BaseFeeling", "Base feeling", &Music::baseFeelingSlider, &Music::ConfigurationBaseFeelingSlider, 2, true},
    {"PrimaryEnergy", "Melody energy", &Music::primaryEnergySlider, &Music::ConfigurationPrimaryEnergySlider, 2, true},
    {"PrimaryFeeling", "Melody feeling", &Music::primaryFeelingSlider, &Music::ConfigurationPrimaryFeelingSlider, 2,
     true},
    {"PrimaryInstrument", "Instrument", &Music::primaryInstrumentSlider, &Music::ConfigurationPrimaryInstrumentSlider,
     7, true},
    {"EnvironmentInstrument", "Nature sound", &Music::environmentInstrumentSlider,
     &Music::ConfigurationEnvironmentInstrumentSlider, 7, true},
    {"IncludeSecondaryLevel", "Layers", &Music::includeSecondaryLevelSlider, &Music::ConfigurationIncludeSecondaryLevel,
     3, true},
};

// Builds the row around y, stores the slider in the player's field and connects it to its handler.
// The limits come before the value so that the value is set within the right range.
void BuildSliderRow(eng::SceneBuilder& b, eng::Node& panel, Music& music, const SliderRow& row, float y) {
  eng::Node& holder = Box(b, panel, row.name, {0, y}, {960, 100}, eng::Color::Clear());
  Label(b, holder, "Label", row.label, 34, {-300, 0}, {340, 90}).color = eng::Color::White();
  eng::Node& track = Box(b, holder, "Slider", {170, 0}, {520, 50}, kTrack);
  eng::Node& fill = Box(b, track, "Fill", {0, 0}, {0, 0}, kFill);
  fill.rect()->Stretch();
  auto& slider = b.Add<eng::ui::Slider>(track);
  slider.minValue = 0;
  slider.maxValue = row.max;
  slider.wholeNumbers = row.max > 1;
  slider.fillRect = &fill;
  // Volumes start at their maximum of 1 and categories at position 1, the second one. Setting the
  // value without notifying keeps the build from counting as a player's change.
  slider.SetValueWithoutNotify(row.max > 1 ? 1 : row.max);
  music.*row.slot = &slider;
  // The slot and handler are captured by value, so the listener does not depend on the row
  // reference. The new value is ignored because the handler takes the slider itself, fetched from
  // the field at the time of the change; if the field is empty by then, nothing is called.
  slider.onValueChanged.AddPersistent(music, [slot = row.slot, handler = row.handler](Music& m, float) {
    if (eng::ui::Slider* s = (m.*slot).get()) (m.*handler)(*s);
  });
  // The player keeps the lock markers of all advanced rows in one list, together with the one on
  // the loop button.
  if (row.advanced) music.premiumLockIcons.emplace_back(&Box(b, holder, "Lock", {460, 0}, {40, 40}, kLockRed));
}

// A round mute button: the background and its speaker icon.
void MuteButton(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, Music& music,
                eng::Ref<eng::ui::Image>& icon, eng::Ref<eng::ui::Image>& background, void (Music::*press)()) {
  // The icon and background parameters are references to fields of the player, so the assignments
  // below are what give the player access to this button's images.
  eng::Node& button = Box(b, parent, name, at, {110, 110}, {0.13f, 0.13f, 0.13f, 1});
  background = button.Get<eng::ui::Image>();
  eng::Node& i = Box(b, button, "Icon", {0, 0}, {70, 70}, eng::Color::White());
  icon = i.Get<eng::ui::Image>();
  // Copies the sprite as it is now, so the player's volume sprites have to be made before any mute
  // button is built.
  icon->sprite = music.volumeOnIconSprite;
  b.Add<eng::ui::Button>(button).onClick.AddPersistent(music, [press](Music& m) { (m.*press)(); });
}

void BuildToggles(eng::SceneBuilder& b, eng::Node& panel, Music& music) {
  eng::ui::Button& shuffle = TextButton(b, panel, "ShuffleButton", "", {-250, -560}, {200, 120});
  music.shuffleImageBackground = shuffle.node().Get<eng::ui::Image>();
  // The button has an empty caption because the icon and the countdown share its centre. The icon
  // is visible at first and the countdown is switched off below.
  music.shuffleButtonIcon = &Box(b, shuffle.node(), "ShuffleIcon", {0, 0}, {60, 60}, eng::Color::White());
  eng::ui::Text& countdown = Label(b, shuffle.node(), "Countdown", "", 48, {0, 0}, {120, 100});
  countdown.color = eng::Color::White();
  countdown.node().SetActive(false);
  music.shuffleButtonCountdownText = &countdown;
  // The shuffle button always asks for shuffle to be on, whereas the loop button beside it toggles
  // its state.
  shuffle.onClick.AddPersistent(music, [](Music& m) { m.SetMusicShuffleState(true); });
  eng::ui::Button& loop = TextButton(b, panel, "LoopTheSameButton", "Loop", {0, -560}, {200, 120});
  music.loopTheSameImageBackground = loop.node().Get<eng::ui::Image>();
  loop.onClick.AddPersistent(music, [](Music& m) { m.ToggleMusicLoopTheSame(); });
  // The button reaches 100 by 60 from its centre, so a 40-wide lock at {90, 50} hangs 10 over its
  // upper right corner.
  music.premiumLockIcons.emplace_back(&Box(b, loop.node(), "Lock", {90, 50}, {40, 40}, kLockRed));
}

// The info boxes the panel's first-time tutorial opens; closing them ends it.
void BuildInfoBoxes(eng::SceneBuilder& b, eng::Node& panel, Music& music) {
  // One box holds both info texts and the OK button, so hiding the group closes them together. The
  // OK handler looks the group up through the player's field when clicked, which is why the field
  // may be set after the handler is added.
  eng::Node& group = Box(b, panel, "InfoBoxGroup1", {0, 0}, {900, 700}, {0.10f, 0.10f, 0.12f, 0.95f}, false);
  Label(b, group, "VolumesInfo", "The upper sliders set how loud each part of the music plays.", 34, {0, 180},
        {820, 200})
      .color = eng::Color::White();
  Label(b, group, "CategoriesInfo", "The lower sliders choose the music itself: feeling, energy and sounds.", 34,
        {0, -40}, {820, 200})
      .color = eng::Color::White();
  TextButton(b, group, "CloseInfoButton", "OK", {0, -260}, {240, 110})
      .onClick.AddPersistent(music, [](Music& m) {
        if (eng::Node* g = m.musicPanelInfoBoxGroup1.get()) g->SetActive(false);
      });
  music.musicPanelInfoBoxGroup1 = &group;
}

}  // namespace

// The music settings panel, its button on the main menu and the sign-in
// panel's mute button.
void BuildMusicSettingsPanel(SceneContext& ctx) {
  // The player and the music, main menu and sign-in panels must already be on the hub. The steps
  // below fill the player's fields as they go, and some of them read fields set earlier.
  eng::SceneBuilder& b = ctx.b;
  Music& music = ctx.Need(ctx.hub.audioPlayerManagerScript, "audioPlayerManagerScript");
  eng::Node& panel = ctx.Need(ctx.hub.MusicPanelTransform, "MusicPanelTransform");
  music.musicSettingsPanel = &panel;
  // Both sprites come before the MuteButton calls, which copy the "on" sprite into their icons.
  music.volumeOnIconSprite = FlatSprite("volume_on", FlatShape::Disc, eng::Color::White());
  music.volumeOffIconSprite = FlatSprite("volume_off", FlatShape::Ring, eng::Color::White());
  eng::Node& back = Box(b, panel, "Background", {0, 0}, {1000, 1640}, kPanelBackground);
  Label(b, back, "Title", "Music", 60, {0, 740}, {600, 100}).color = eng::Color::White();
  // Twelve rows at steps of 95 run from 620 down to 620 - 11 * 95 = -425. The last row ends at
  // -475 and the buttons at -560 begin at -500, so a thirteenth row would run into them.
  float y = 620;
  for (const SliderRow& row : kSliderRows) {
    BuildSliderRow(b, back, music, row, y);
    y -= 95;
  }
  // The heights are fixed numbers that match rows of the table: 620 is the first row, the master
  // volume, and 620 - 4 * 95 = 240 is the fifth, the effects volume. Reordering the table or
  // changing the step means moving these buttons too.
  MuteButton(b, back, "MasterMuteButton", {430, 620}, music, music.masterVolumeMuteImageIcon,
             music.masterVolumeMuteImageBackground, &Music::MuteMasterVolume);
  MuteButton(b, back, "GameEffectsMuteButton", {430, 240}, music, music.gameEffectsVolumeMuteImageIcon,
             music.gameEffectsVolumeMuteImageBackground, &Music::MuteGameEffectsVolume);
  BuildToggles(b, back, music);
  BuildInfoBoxes(b, back, music);
  // Closing here and opening from the main menu call the same toggle, so neither button holds any
  // state of its own.
  TextButton(b, back, "CloseButton", "Close", {250, -560}, {220, 120})
      .onClick.AddPersistent(music, [](Music& m) { m.ToggleMusicSettingsPanel(); });

  eng::Node& menu = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  eng::ui::Button& open = TextButton(b, menu, "MusicButton", "Music", {-180, 700}, {200, 120});
  open.onClick.AddPersistent(music, [](Music& m) { m.ToggleMusicSettingsPanel(); });
  music.musicSettingsPanelIconPointer = &Box(b, open.node(), "Pointer", {0, -75}, {40, 20}, kFill, false);

  eng::Node& signIn = ctx.Need(ctx.hub.SignInPanelTransform, "SignInPanelTransform");
  // This button calls the same MuteMasterVolume as the one in the settings panel but has its own
  // icon and background fields, so the player can update the look of both.
  MuteButton(b, signIn, "MuteButton", {420, 780}, music, music.signInPanelMuteImageIcon,
             music.signInPanelMuteImageBackground, &Music::MuteMasterVolume);
}

}  // namespace sheep::app
