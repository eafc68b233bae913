#pragma once
// Shared pieces of the account layer's tests.
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/net/transport.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/canvas.h"
#include "ui/dialog_templates.h"
#include "ui/easy_find_in_parent.h"
#include "ui/display_notification_manager.h"
#include "ui/tolvern_warning_manager.h"

namespace testing_support {

// The account start-up launches every routine at once; tests launch each on its own.
class ManualAccount : public sheep::UserBaseFunctionsScript {
 public:
  void Start() override {}
};

// The first value of a form field, or "<absent>".
inline std::string FieldOf(const eng::NameValues& form, const std::string& name) {
  for (const auto& [k, v] : form)
    if (k == name) return v;
  return "<absent>";
}

// Hub, account layer, banner manager with its loading box, and the sign-in,
// main and top panels, on the given servers.
inline void BuildSignInScene(eng::SceneBuilder& b, std::vector<std::string> websites, std::vector<std::string> apps) {
  auto& hub = b.Add<sheep::MainScript>(b.Object("Hub"));
  sheep::AddManager(b.Object("Account"), hub, &sheep::MainScript::userBaseScript);
  auto& banners = sheep::AddManager(b.Object("Banners"), hub, &sheep::MainScript::displaynotificationmanager);
  auto& canvas = b.Ui("Canvas");
  banners.loadingBox = &b.Ui("LoadingBox", &canvas, false);
  hub.SignInPanelTransform = &b.Ui("SignIn", &canvas, false);
  hub.MainPanelTransform = &b.Ui("Main", &canvas, false);
  hub.TopPanelTransform = &b.Ui("Top", &canvas, false);
  hub.websiteserverurl_array_predifined_live = std::move(websites);
  hub.appserverurl_array_predifined_live = std::move(apps);
}

// Hub, a ManualAccount, the banner manager with its loading box and the
// dialog builder on a canvas, on the given servers.
inline void BuildManualAccountScene(eng::SceneBuilder& b, std::vector<std::string> websites,
                                    std::vector<std::string> apps) {
  auto& hub = b.Add<sheep::MainScript>(b.Object("Hub"));
  sheep::AddManager<ManualAccount>(b.Object("Account"), hub, &sheep::MainScript::userBaseScript);
  auto& banners = sheep::AddManager(b.Object("Banners"), hub, &sheep::MainScript::displaynotificationmanager);
  eng::Node& canvas = b.Ui("Canvas");
  canvas.Add<eng::ui::Canvas>();
  banners.loadingBox = &b.Ui("LoadingBox", &canvas, false);
  auto& dialogs = sheep::AddManager(b.Object("Dialogs"), hub, &sheep::MainScript::tolvernWarningManager);
  sheep::BuildDialogTemplates(canvas, dialogs);
  hub.websiteserverurl_array_predifined_live = std::move(websites);
  hub.appserverurl_array_predifined_live = std::move(apps);
}

// A guest sign-in with an access token renewed just now (refresh and access
// token texts the log scans look for).
inline void SignInGuestWithFreshToken(sheep::PlayerData& data, sheep::UserBaseFunctionsScript& account) {
  data.was_signed_in = true;
  data.was_signed_in_as_guest = true;
  data.guestRefreshToken = "refresh-secret-1";
  account.guest_signed_in = true;
  account.guestAccessToken = "guest-token-secret-1";
  account.guestAccessToken_ready = true;
  account.last_time_guest_token_renewed = eng::Time::DeviceUtcNow();
  account.lastTokenChangeTime = account.last_time_guest_token_renewed;
}

// The user record the website gives for that uid and user id.
inline sheep::GetUserResultObject UserRecord(const std::string& uid, const std::string& userId) {
  sheep::GetUserResultObject user;
  user.uid = uid;
  user.user_id = userId;
  return user;
}

// The saved player of a guest who signed in before: the refresh token, the
// user record and an empty app-user record, as a restart finds them.
inline void RestoreSignedInGuest(sheep::PlayerData& data, const std::string& refreshToken, const std::string& uid,
                                 const std::string& userId) {
  data.was_signed_in = data.was_signed_in_as_guest = true;
  data.guestRefreshToken = refreshToken;
  data.user = UserRecord(uid, userId);
  data.appUser = sheep::AppUserObject{};
}

// Every text under a node, one a line, in tree order.
inline std::string TextsUnder(const eng::Node* node) {
  if (!node) return {};
  std::string all;
  if (auto* text = node->Get<eng::ui::Text>()) all += text->text() + "\n";
  for (eng::Node* child : node->Children()) all += TextsUnder(child);
  return all;
}

// The button whose label reads exactly `label`.
inline eng::ui::Button* ButtonWithText(eng::Node* node, const std::string& label) {
  if (!node) return nullptr;
  if (auto* text = node->Get<eng::ui::Text>(); text && text->text() == label)
    if (auto* button = node->GetInParent<eng::ui::Button>()) return button;
  for (eng::Node* child : node->Children())
    if (auto* found = ButtonWithText(child, label)) return found;
  return nullptr;
}

// The dialog's tick-box row whose sentence reads `sentence`: its parts are the text, the box and the mark.
inline sheep::EasyFindInParent* CheckboxRow(eng::Node* node, const std::string& sentence) {
  if (!node) return nullptr;
  if (auto* parts = node->Get<sheep::EasyFindInParent>(); parts && parts->Part(0) && parts->Part(2))
    if (auto* text = parts->Part(0)->Get<eng::ui::Text>(); text && text->text() == sentence) return parts;
  for (eng::Node* child : node->Children())
    if (auto* found = CheckboxRow(child, sentence)) return found;
  return nullptr;
}

}  // namespace testing_support
