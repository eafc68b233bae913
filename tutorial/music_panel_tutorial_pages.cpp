// The pages of the music settings panel's info tutorial: one text, then the
// panel's info boxes until the player closes them (or the panel).
#include <memory>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "tutorial/feature_tutorial_page.h"
#include "tutorial/tutorial_manager_script.h"
#include "tutorial/tutorial_view_parts.h"

namespace sheep {
namespace {

using Page = std::shared_ptr<FeatureTutorialPageClosure>;
using tutorial_labels::kOk;

constexpr TextPair kMusicPanelInfo{"Here you set the music as you like it. The info boxes show what each control does.",
                                   "tutorial_music_panel_info"};

void PlayTutorialSound(const Page& p) {
  MainScript* hub = p->hub();
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
    sounds->PlaySoundEffect(TutorialManagerScript::kTutorialPageSound);
}

eng::Node* InfoBoxGroup(const Page& p) {
  MainScript* hub = p->hub();
  AudioPlayerManager* music = hub ? hub->audioPlayerManagerScript.get() : nullptr;
  return music ? music->musicPanelInfoBoxGroup1.get() : nullptr;
}

}  // namespace

eng::Task<> MusicPanelInfoBoxesPages(Page p) {
  if (p->page == 0) {
    p->FreeClicks();
    p->Text(kMusicPanelInfo, kOk);
    p->GoToNextOnButton();
  } else if (p->page == 1) {
    p->FreeClicks();
    // Finished at the server already, so closing the panel early does not repeat it.
    if (TutorialManagerScript* m = p->manager.get()) m->SetUserFinishedTutorialStateRequestToServer(p->name, true);
    eng::Node* group = InfoBoxGroup(p);
    if (group) group->SetActive(true);
    PlayTutorialSound(p);
    eng::Ref<eng::Node> watched = group;
    p->WaitThenReplace([watched] { return !watched || !watched->activeInHierarchy(); }, 2);
  } else if (p->page == 2) {
    p->FreeClicks();
    p->MarkEnded(0, false);
    if (TutorialManagerScript* m = p->manager.get()) tutorial_view::SetShown(m->tutorialViewPanelTransform, false);
    PlayTutorialSound(p);
  }
  co_return;
}

}  // namespace sheep
