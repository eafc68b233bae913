#include "app/music_scene.h"

#include <map>
#include <memory>
#include <utility>

#include "app/scene_parts_list.h"
#include "barn_audio/audio_player_manager.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/assets.h"

namespace sheep::app {
namespace {
using Json = eng::json::Json;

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
  std::shared_ptr<const eng::AudioClip> Get(const std::string& name, std::string& error) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    std::string why;
    std::shared_ptr<eng::AudioClip> clip = eng::LoadAudioClip(folder_ / (name + ".flac"), &why, withSamples_);
    if (!clip) {
      error = why;
      return nullptr;
    }
    clip->name = name;
    return clips_[name] = std::move(clip);
  }

 private:
  std::filesystem::path folder_;
  bool withSamples_;
  std::map<std::string, std::shared_ptr<const eng::AudioClip>> clips_;
};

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

MusicCatalogue LoadMusicCatalogue(const std::filesystem::path& folder, bool withSamples) {
  MusicCatalogue out;
  auto text = eng::files::ReadAll(folder / "music_catalogue.json");
  Json doc = text ? Json::parse(*text, nullptr, false) : Json();
  if (!doc.is_object() || !doc.contains("loops") || !doc["loops"].is_array()) {
    out.error = "no readable music catalogue in " + folder.string();
    return out;
  }
  out.bpm = doc.value("bpm", 130.f);
  ClipShelf shelf(folder, withSamples);
  for (const Json& row : doc["loops"]) {
    if (!row.is_object()) continue;
    AudioCategorizedObject e;
    const bool labelled = ByName(row, "feeling", kFeelings, e.categoryFeeling) &&
                          ByName(row, "energy", kEnergies, e.categoryEnergy) &&
                          ByName(row, "level", kLevels, e.categoryLevel) &&
                          ByName(row, "instrument", kInstruments, e.categoryInstrument);
    e.loopBars = row.value("bars", 0);
    e.audioClip = shelf.Get(row.value("clip", std::string()), out.error);
    if (!labelled || e.loopBars <= 0 || !e.audioClip) {
      if (out.error.empty()) out.error = "malformed catalogue row " + row.dump();
      continue;
    }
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
  if (!catalogue.error.empty()) eng::Log::Warn("music: " + catalogue.error);
  auto& storage = ctx.b.Add<AudioStorageScript>(music.node());
  storage.audioCategorizedObjects = std::move(catalogue.loops);
  music.audioStorageScripts.emplace_back(storage);
}

}  // namespace sheep::app
