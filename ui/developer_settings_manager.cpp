/*
 * Opens a hidden panel after quick alternating corner taps and carries out its server buttons.
 * Update feeds presses to RegisterCornerTap, which opens the panel once enough taps fall within
 * the time window. Start copies the account's server lists, and pinning and restoring later work
 * from those copies, so they must be taken before a pin changes the lists. Each address is also
 * checked against the account's default lists before use.
 */
#include "ui/developer_settings_manager.h"

#include <algorithm>
#include <optional>

#include "core/main_script.h"
#include "core/secure_store_keys_script.h"
#include "core/url_sign_in_script.h"
#include "core/user_base_functions_script.h"
#include "engine/input/input.h"
#include "engine/native/device_info.h"
#include "engine/platform/prefs.h"
#include "engine/runtime/engine.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {
namespace {

// Gives the position of a press only in the frame it begins, so holding counts once. The mouse is
// asked first, then the first touch.
std::optional<eng::Vec2> PressThisFrame() {
  if (eng::Input::GetMouseButtonDown(0)) return eng::Input::mousePosition();
  if (eng::Input::touchCount() > 0 && eng::Input::GetTouch(0).phase == eng::TouchPhase::Began)
    return eng::Input::GetTouch(0).position;
  return std::nullopt;
}

void Show(eng::ui::Text* text, const std::string& line) {
  if (text) text->SetText(line);
}

bool Configured(const std::vector<std::string>& list, const std::string& address) {
  return std::find(list.begin(), list.end(), address) != list.end();
}

// Only configured addresses may be pinned or put back, whatever the public
// lists were changed to since; with none left, the configured list itself.
std::vector<std::string> OnlyConfigured(const std::vector<std::string>& list, const std::vector<std::string>& allowed) {
  // With {A, B} in the list and {B, C} allowed, the result is {B}; a list of only X gives {B, C}.
  std::vector<std::string> out;
  for (const auto& a : list)
    if (Configured(allowed, a)) out.push_back(a);
  return out.empty() ? allowed : out;
}

}  // namespace

void DeveloperSettingsManager::Start() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  // Without an account the copies stay empty: pinning then finds no address, and restoring falls
  // back to the default lists.
  if (!account) return;
  initial_websiteurl_array = account->websiteurl_array;
  initial_appserverurl_array = account->appserverurl_array;
}

void DeveloperSettingsManager::Update() {
  std::optional<eng::Vec2> p = PressThisFrame();
  if (!p) return;
  const eng::DeviceInfo d = eng::Device();
  // Heights count from the bottom, so on a screen 1920 high the top band begins above 1740.
  const bool top = p->y > d.screenHeight - kCornerHeight;
  // The corners must alternate, beginning with the left. A press anywhere else, or in the same
  // corner again, is ignored and does not reset the sequence.
  if (!rightCornerNext_ && p->x < kCornerWidth && top) {
    RegisterCornerTap();
    rightCornerNext_ = true;
  } else if (rightCornerNext_ && p->x > d.screenWidth - kCornerWidth && top) {
    RegisterCornerTap();
    rightCornerNext_ = false;
  }
}

void DeveloperSettingsManager::RegisterCornerTap() {
  const double now = eng::Time::time();
  tapTimes_.push_back(now);
  // Only the newest six times are kept, so the front is the oldest tap that matters.
  if (tapTimes_.size() > static_cast<size_t>(kMaxTaps))
    tapTimes_.erase(tapTimes_.begin(), tapTimes_.end() - kMaxTaps);
  // Six taps from 10.0 to 13.5 open the panel, since 10.0 is not before 9.5. Had the sixth come at
  // 14.5, the limit would be 10.5 and the panel would stay closed.
  if (tapTimes_.size() == static_cast<size_t>(kMaxTaps) && tapTimes_.front() >= now - kTapWindowSeconds) {
    OpenDeveloperPanel();
    // The next opening needs six new taps.
    tapTimes_.clear();
  }
}

bool DeveloperSettingsManager::IsModerator() const {
  MainScript* hub = mainscript.get();
  if (!hub) return false;
  const auto& user = hub->GetPlayerData().user;
  // Level 1 is not enough, and a player without a user record is no moderator.
  return user && user->admin_level > 1;
}

void DeveloperSettingsManager::OpenDeveloperPanel() {
  // Worked out at each opening, so a changed level takes effect the next time. The panel itself
  // opens for everyone; only the listed items depend on this.
  const bool moderator = developmentBuild || IsModerator();
  for (auto& item : onlyForModerators)
    if (eng::Node* n = item.get()) n->SetActive(moderator);
  ShowKeyStoreInfo();
  if (auto* layout = panelVerticalLayoutRefreshScript.get()) layout->SetDirty();
  if (eng::Node* panel = developerSettingsPanel.get()) panel->SetActive(true);
}

void DeveloperSettingsManager::ShowKeyStoreInfo() {
  MainScript* hub = mainscript.get();
  SecureStoreKeysScript* keys = hub ? hub->secureStoreKeysScript.get() : nullptr;
  if (!keys) return;
  if (!keys->initialized) {
    Show(infoText_saveSystemKeystore.get(), "Key store: not initialized");
    return;
  }
  // Only the two platform stores go on to the key lines below; the other cases return and leave
  // those texts untouched.
  switch (keys->currentStoreType) {
    case secureKeyStoreType::AndroidKeystore:
    case secureKeyStoreType::iOSKeychain:
      break;
    case secureKeyStoreType::deviceUniqueIdentifierUsed:
      Show(infoText_saveSystemKeystore.get(), "Key store: device identifier");
      return;
    case secureKeyStoreType::saveSystemFallback:
      Show(infoText_saveSystemKeystore.get(), "Key store: save system fallback");
      return;
    default:
      Show(infoText_saveSystemKeystore.get(), "Key store: none");
      return;
  }
  Show(infoText_saveSystemKeystore.get(), "Key store: platform key store");
  // Lengths only: no character of a key is ever shown.
  const std::string wrapped = eng::Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref);
  Show(infoText_saveEncodedKey.get(), wrapped.empty() ? "Stored key: none"
                                                      : "Stored key: present, " + std::to_string(wrapped.size()) +
                                                            " characters");
  const std::string& key = keys->saveDataCustomEncryptionKey;
  Show(infoText_saveDecodedKey.get(), key.empty() ? "Key in memory: none"
                                                  : "Key in memory: loaded, " + std::to_string(key.size()) +
                                                        " characters");
}

// Maps a button's identifier to an action: "website2" pins the second website address, index 1. An
// unknown identifier changes nothing.
void DeveloperSettingsManager::ForceServers(const std::string& force_type) {
  if (force_type == kWebsite1 || force_type == kWebsite2) return PinWebsite(force_type == kWebsite1 ? 0 : 1);
  if (force_type == kAppServer1 || force_type == kAppServer2) return PinAppServer(force_type == kAppServer1 ? 0 : 1);
  if (force_type != kRestoreServers) return;
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) return;
  account->websiteurl_array = OnlyConfigured(initial_websiteurl_array, account->websiteurl_array_default);
  account->appserverurl_array = OnlyConfigured(initial_appserverurl_array, account->appserverurl_array_default);
  // The sign-in script holds its own website list, which has to match the account's.
  if (UrlSignInScript* urlSignIn = account->urlsigninscript.get())
    urlSignIn->websiteurl_array = account->websiteurl_array;
}

void DeveloperSettingsManager::PinWebsite(size_t n) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  // The index refers to the list copied at start, not the current one, which an earlier pin may
  // have cut to a single entry.
  if (!account || n >= initial_websiteurl_array.size()) return;
  const std::string address = initial_websiteurl_array[n];
  if (!Configured(account->websiteurl_array_default, address)) return;
  // Both the list and the address in use are replaced, here and in the sign-in script, so the two
  // scripts agree.
  account->websiteurl_array = {address};
  account->websiteurl = address;
  if (UrlSignInScript* urlSignIn = account->urlsigninscript.get()) {
    urlSignIn->websiteurl_array = {address};
    urlSignIn->websiteurl = address;
  }
}

// Same steps as PinWebsite, but the sign-in script has no app server address to update here.
void DeveloperSettingsManager::PinAppServer(size_t n) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account || n >= initial_appserverurl_array.size()) return;
  const std::string address = initial_appserverurl_array[n];
  if (!Configured(account->appserverurl_array_default, address)) return;
  account->appserverurl_array = {address};
  account->appserverurl = address;
}

}  // namespace sheep
