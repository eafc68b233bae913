/*
 * Shows short notification banners in a stack of slots, and also switches the loading box and a
 * reusable warning paper. A request, delayed or not, ends in ShowNotificationNow, which clones and
 * fills a banner; PlaceNotificationInStack then gives it a slot, a sliding move and a dismiss
 * timer. Closing slides the banner to slot 0, where it is destroyed, and moves the later ones one
 * slot on. Entry k of bannerStack and of dismissTimers belong to the same banner, so both are
 * shifted together. The three moving lists let overlapping moves of one banner notice each other.
 */
#include "ui/display_notification_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <sstream>

#include "engine/async/scheduler.h"
#include "engine/base/random.h"
#include "engine/core/log.h"
#include "engine/gfx/image.h"
#include "engine/input/input.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "ui/localization_manager.h"
#include "ui/localized_text.h"
#include "ui/notification_object_script.h"
#include "ui/set_shown.h"

namespace sheep {
namespace {

namespace fs = std::filesystem;

// A null n matches entries whose node is gone.
bool Holds(const std::vector<eng::Ref<eng::Node>>& list, const eng::Node* n) {
  return std::any_of(list.begin(), list.end(), [n](const eng::Ref<eng::Node>& r) { return r.get() == n; });
}

// Removes one entry for the banner, and entries whose banner is gone.
void RemoveOnce(std::vector<eng::Ref<eng::Node>>& list, const eng::Node* n) {
  auto it = std::find_if(list.begin(), list.end(), [n](const eng::Ref<eng::Node>& r) { return r.get() == n; });
  // Takes out a single entry, because several moves of the same banner may each have added their
  // own.
  if (n && it != list.end()) list.erase(it);
  std::erase_if(list, [](const eng::Ref<eng::Node>& r) { return !r; });
}

// A picture from the app's own resources. Paths may leave out the ".png".
std::shared_ptr<const eng::ui::Sprite> LoadPicture(const std::string& path) {
  fs::path base = LocalizationManager::AssetsFolder() / path;
  fs::path file;
  // With an error code the file checks return false on failure instead of throwing.
  std::error_code ec;
  if (fs::is_regular_file(base, ec)) {
    file = base;
  } else if (fs::path png = fs::path(base.string() + ".png"); fs::is_regular_file(png, ec)) {
    // The ending is appended, not swapped: "icons/bell" is tried as it stands and then as
    // "icons/bell.png", and "a.b" becomes "a.b.png".
    file = png;
  } else {
    return nullptr;
  }
  std::optional<eng::Image> image = eng::LoadImageFile(file);
  if (!image || !image->Valid()) return nullptr;
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->name = fs::path(path).stem().string();
  sprite->path = path;
  sprite->width = image->width;
  sprite->height = image->height;
  // Comes last because it moves the pixels out of the loaded image.
  sprite->image = std::make_shared<const eng::Image>(std::move(*image));
  return sprite;
}

void RefreshLocalizedText(LocalizedText& lt) {
  // A text that fails to localize is only logged, so the banner or paper still appears.
  try {
    lt.RefreshLocalization();
  } catch (const std::exception& e) {
    eng::Log::Error("localizing " + lt.node().Path() + " failed: " + e.what());
  }
}

// Shows a text of the banner, localized when a key is given.
void FillText(eng::Node* n, const std::string& text, const std::string& key,
              const std::vector<InlineVariableObject>& variables) {
  if (!n) return;
  // The plain text goes in first and stays if there is no key or no LocalizedText to resolve it.
  if (auto* t = n->Get<eng::ui::Text>()) t->SetText(text);
  if (key.empty()) return;
  auto* lt = n->Get<LocalizedText>();
  if (!lt) {
    eng::Log::Warn("notification text " + n->Path() + " has no LocalizedText for key " + key);
    return;
  }
  lt->LocalizationKey = key;
  // Without variables in the request, those set on the template remain.
  if (!variables.empty()) lt->inline_variables = variables;
  lt->SetEnabled(true);
  RefreshLocalizedText(*lt);
}

}  // namespace

// set_color counts only when the name is kCustom; an unknown or empty name gives grey.
eng::Color DisplayNotificationManager::BannerColor(const std::string& c, eng::Color set_color) {
  if (c == kGreen) return {0.06803671f, 0.7735849f, 0.04743683f, 1};
  if (c == kRed) return {0.7830189f, 0.09972411f, 0.1056293f, 1};
  if (c == kOrange) return {0.7843137f, 0.5029399f, 0.09803922f, 1};
  if (c == kYellow) return {0.83f, 0.74f, 0.18f, 1};
  if (c == kCustom) return set_color;
  return {0.4528302f, 0.4528302f, 0.4528302f, 1};
}

// Slot 0 is the hidden place where banners start and end, moved by the safe area's y. Slots 1 to 4
// go down from 0 in steps of kSlotSpacing, so slot 3 lies at -2 * kSlotSpacing.
float DisplayNotificationManager::SlotY(int slot) {
  switch (slot) {
    case 0:
      return eng::Device().safeArea.y + kHiddenOffset;
    case 1:
    case 2:
    case 3:
    case 4:
      return -kSlotSpacing * static_cast<float>(slot - 1);
    default:
      return kHiddenOffset;
  }
}

// Moves current towards target like a critically damped spring and returns the new value; velocity
// carries over between calls and must start at 0. From 0 to 100 with smoothTime 0.5, dt 0.02 and
// no speed limit in reach, w is 4 and e about 0.923, so the first step returns about 0.29 and
// leaves a velocity of about 29.5.
float DisplayNotificationManager::SmoothStep(float current, float target, float& velocity, float smoothTime,
                                             float maxSpeed, float dt) {
  // Keeps the division below from running into zero.
  smoothTime = std::max(0.0001f, smoothTime);
  float w = 2 / smoothTime;
  float x = w * dt;
  // A cheap approximation of exp(-x), the share of the motion that remains after this step.
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float limit = maxSpeed * smoothTime;
  float d = std::clamp(current - target, -limit, limit);
  float t2 = current - d;
  float u = (velocity + w * d) * dt;
  velocity = (velocity - w * u) * e;
  float r = t2 + (d + u) * e;
  // On reaching or passing the target from either side, it lands exactly there and stops, so there
  // is no swinging back.
  if ((target > current && r > target) || (target <= current && r <= target)) {
    r = target;
    velocity = 0;
  }
  return r;
}

void DisplayNotificationManager::OpenNewNotification(NotificationArgs args) {
  if (args.delay_seconds > 0) {
    // 1.5 seconds become 1500 ms. The cap at INT_MAX comes before the cast, so a huge delay cannot
    // overflow the int.
    double ms = std::floor(std::min(static_cast<double>(args.delay_seconds) * 1000.0, static_cast<double>(INT_MAX)));
    // The time is worked out first because args is moved into the task, which has to own it while
    // it waits.
    eng::Spawn(DelayedOpen(eng::Ref<DisplayNotificationManager>(this), std::move(args), static_cast<int>(ms)),
               "notification delay");
    return;
  }
  ShowNotificationNow(args);
}

void DisplayNotificationManager::OpenNewNotification(std::string image_path, std::string header_text,
                                                     std::string normal_text, std::string header_text_localization_key,
                                                     std::string normal_text_localization_key,
                                                     std::string color_string) {
  // Fields not named here keep their defaults.
  NotificationArgs a;
  a.image_path = std::move(image_path);
  a.header_text = std::move(header_text);
  a.normal_text = std::move(normal_text);
  a.header_text_localization_key = std::move(header_text_localization_key);
  a.normal_text_localization_key = std::move(normal_text_localization_key);
  a.color_string = std::move(color_string);
  OpenNewNotification(std::move(a));
}

eng::Task<> DisplayNotificationManager::DelayedOpen(eng::Ref<DisplayNotificationManager> self, NotificationArgs args,
                                                    int ms) {
  co_await eng::DelayMs{ms};
  // The manager may be destroyed during the wait; the Ref then yields null and the request is
  // dropped.
  if (DisplayNotificationManager* m = self.get()) m->ShowNotificationNow(args);
}

void DisplayNotificationManager::ShowNotificationNow(const NotificationArgs& a) {
  eng::Node* proto = notificationprototype.get();
  eng::Node* parent = notificationparent.get();
  if (!proto || !parent) return;  // no template to clone: no banner

  eng::Node& banner = eng::World::Current().Instantiate(*proto, parent);
  // The number only tells banners apart in the log and may repeat; the stack compares nodes, not
  // names.
  banner.name += std::to_string(eng::GameRandom().Range(0, 10000));
  eng::Vec3 p = banner.transform().localPosition();
  p.y = SlotY(0);
  // Put at the hidden place before it is activated, so it slides in from there.
  banner.transform().SetLocalPosition(p);

  if (eng::Node* body = banner.Find(kBodyName)) {
    eng::Node* twoHeader = body->Find(kTwoLineHeaderName);
    eng::Node* twoText = body->Find(kTwoLineTextName);
    eng::Node* singleHeader = body->Find(kSingleHeaderName);
    eng::Node* singleText = body->Find(kSingleTextName);
    // The choice goes by the plain texts, not by the keys: with an empty header and the text "Hi"
    // only the single text shows, even if a header key was given. Two empty texts also count as
    // text only.
    bool both = !a.header_text.empty() && !a.normal_text.empty();
    bool onlyText = !both && a.header_text.empty();
    bool onlyHeader = !both && !onlyText;
    SetShown(twoHeader, both);
    SetShown(twoText, both);
    SetShown(singleText, onlyText);
    SetShown(singleHeader, onlyHeader);
    if (both) {
      FillText(twoHeader, a.header_text, a.header_text_localization_key, a.inline_variables_for_header_text);
      FillText(twoText, a.normal_text, a.normal_text_localization_key, a.inline_variables_for_normal_text);
    } else if (onlyText) {
      FillText(singleText, a.normal_text, a.normal_text_localization_key, a.inline_variables_for_normal_text);
    } else {
      FillText(singleHeader, a.header_text, a.header_text_localization_key, a.inline_variables_for_header_text);
    }

    eng::Node* iconNode = body->Find(kIconName);
    eng::ui::Image* icon = iconNode ? iconNode->Get<eng::ui::Image>() : nullptr;
    if (!a.image_path.empty()) {
      if (auto sprite = LoadPicture(a.image_path)) {
        if (icon) icon->sprite = std::move(sprite);
      } else {
        eng::Log::Warn("notification picture not found: " + a.image_path);
      }
    }
    // A sprite passed directly wins over a picture loaded from a path.
    if (a.image_sprite && icon) icon->sprite = a.image_sprite;

    if (auto* background = body->Get<eng::ui::Image>()) background->color = BannerColor(a.color_string, a.set_color);

    if (auto* script = body->Get<NotificationObjectScript>()) {
      // At most one of the three handlers is used, in this order.
      if (a.onClick) {
        script->doOnClick.Add(a.onClick);
      } else if (a.onClickWithString) {
        // Copied into the lambda, because a is only a reference and the click comes long after
        // this call.
        auto fn = a.onClickWithString;
        auto param = a.onClickWithString_parameter;
        script->doOnClick.Add([fn, param] { fn(param); });
      } else if (a.onClickWithInt) {
        auto fn = a.onClickWithInt;
        int param = a.onClickWithInt_parameter;
        script->doOnClick.Add([fn, param] { fn(param); });
      }
    }
  } else {
    eng::Log::Warn("notification banner " + banner.Path() + " has no part named " + kBodyName);
  }

  banner.SetAsFirstSibling();
  // Has to be active before it gets a slot, as MoveRoutine breaks off for an inactive banner.
  banner.SetActive(true);
  PlaceNotificationInStack(banner);
}

void DisplayNotificationManager::DropGoneBanners() {
  // A banner destroyed from outside must not keep its slot; its timer goes with it.
  for (size_t k = 0; k < bannerStack.size();) {
    if (bannerStack[k]) {
      ++k;
      continue;
    }
    // k stays where it is, since the next banner has moved into this place.
    bannerStack.erase(bannerStack.begin() + static_cast<std::ptrdiff_t>(k));
    if (k < dismissTimers.size()) StopRoutine(dismissTimers[k]);
    // Closes the same gap among the timers: if entry 1 is gone, the timer of entry 2 moves to 1,
    // and the freed last handle is cleared.
    for (size_t j = k; j + 1 < dismissTimers.size(); ++j) dismissTimers[j] = dismissTimers[j + 1];
    dismissTimers.back().Reset();
  }
}

void DisplayNotificationManager::PlaceNotificationInStack(eng::Node& banner) {
  if (!node().activeInHierarchy()) return;
  DropGoneBanners();
  if (Holds(bannerStack, &banner)) {
    eng::Log::Warn("notification " + banner.name + " is already in the stack");
    return;
  }
  if (bannerStack.size() >= static_cast<size_t>(kMaxBanners)) {
    // Must come before the close, which shifts the timers and would put another banner's timer at
    // index 0.
    StopRoutine(dismissTimers[0]);
    if (eng::Node* oldest = bannerStack[0].get()) CloseNotification(*oldest);
  }
  size_t n = bannerStack.size();
  if (n >= static_cast<size_t>(kMaxBanners)) return;  // cannot happen once the oldest left; kept as a bound
  bannerStack.emplace_back(&banner);
  // Index n goes to slot n + 1 because slot 0 is the hidden place: the third banner has index 2
  // and slot 3.
  StartMove(banner, static_cast<int>(n) + 1);
  dismissTimers[n] = StartRoutine(DismissTimer(eng::Ref<eng::Node>(&banner)), "notification dismiss");
}

void DisplayNotificationManager::CloseNotification(eng::Node& banner) {
  DropGoneBanners();
  size_t k = 0;
  while (k < bannerStack.size() && bannerStack[k].get() != &banner) ++k;
  // Makes a second close of the same banner harmless, as when its timer runs out after it was
  // closed by hand.
  if (k == bannerStack.size()) return;  // not in the stack
  StartMove(banner, 0);
  // Runs before the erase, so j is still the old index. The banner at j stood in slot j + 1 and
  // moves to slot j.
  for (size_t j = k + 1; j < bannerStack.size(); ++j)
    if (eng::Node* later = bannerStack[j].get()) StartMove(*later, static_cast<int>(j));
  bannerStack.erase(bannerStack.begin() + static_cast<std::ptrdiff_t>(k));
  // The closed banner's own timer stays running: it finds the banner gone later.
  for (size_t j = k; j + 1 < dismissTimers.size(); ++j) dismissTimers[j] = dismissTimers[j + 1];
  dismissTimers.back().Reset();
}

void DisplayNotificationManager::StartMove(eng::Node& banner, int slot) {
  // Does not stop an earlier move of the same banner; MoveRoutine settles which one goes on.
  eng::RoutineHandle h = StartRoutine(MoveRoutine(eng::Ref<eng::Node>(&banner), slot), "notification move");
  // Without a routine a closed banner would stay forever; it goes at once.
  if (!h && slot == 0) eng::World::Current().Destroy(banner);
}

eng::Task<> DisplayNotificationManager::DismissTimer(eng::Ref<eng::Node> banner) {
  co_await eng::Seconds{kDismissSeconds};
  if (eng::Node* b = banner.get()) CloseNotification(*b);
}

eng::Task<> DisplayNotificationManager::MoveRoutine(eng::Ref<eng::Node> banner, int slot) {
  eng::Node* b = banner.get();
  if (!b) co_return;
  const float target = SlotY(slot);
  // Direction and target are fixed here for the whole move, even if the slots change meanwhile.
  const bool up = b->transform().localPosition().y < target;
  bool tookOver = false;
  if (up) {
    // Each move records itself: upward ones in movingUp, a first downward one in movingDown, and a
    // downward one that starts while another runs in movingDownAgain, which tells the older to
    // give way.
    movingUp.push_back(banner);
  } else if (Holds(movingDown, b)) {
    movingDownAgain.push_back(banner);
    tookOver = true;
  } else {
    movingDown.push_back(banner);
  }

  float velocity = 0;
  bool superseded = false;  // a newer downward move took this banner over
  while (true) {
    b = banner.get();
    if (!b || !b->activeInHierarchy()) break;
    eng::Vec3 p = b->transform().localPosition();
    if (up) {
      // Within 0.1 of the target counts as arrived, since the spring only creeps at the end. The
      // negated test also ends the loop if the position is not a number.
      if (!(p.y <= target - 0.1f)) break;
    } else {
      if (!(p.y >= target + 0.1f)) break;
      // An upward move has priority, so this one leaves without touching the position.
      if (Holds(movingUp, b)) break;
      if (Holds(movingDownAgain, b) && !tookOver) {
        superseded = true;
        break;
      }
    }
    // The step length matches the FixedStep wait below, so the speed does not depend on the frame
    // rate.
    p.y = SmoothStep(p.y, target, velocity, kSmoothTime, kMaxSpeed, static_cast<float>(eng::Time::fixedDeltaTime()));
    b->transform().SetLocalPosition(p);
    co_await eng::FixedStep{};
  }

  b = banner.get();
  // A superseded move leaves the banner to the newer one instead of snapping
  // it to its own, older target.
  if (b && (up || (!Holds(movingUp, b) && !superseded))) {
    eng::Vec3 p = b->transform().localPosition();
    p.y = target;
    b->transform().SetLocalPosition(p);
  }
  // When two downward moves overlap, the older leaves first and takes the movingDownAgain entry,
  // though the newer one added it; the newer then takes the one in movingDown. Both entries name
  // the same banner, so the lists come out even.
  if (up)
    RemoveOnce(movingUp, b);
  else if (Holds(movingDownAgain, b))
    RemoveOnce(movingDownAgain, b);
  else
    RemoveOnce(movingDown, b);
  // A move to slot 0 destroys the banner however its loop ended.
  if (slot == 0 && b) eng::World::Current().Destroy(*b);
}

void DisplayNotificationManager::OpenLoadingBox(bool open) {
  if (eng::Node* box = loadingBox.get())
    box->SetActive(open);
  else
    eng::Log::Warn("loading box is not set in the scene");
}

void DisplayNotificationManager::ShowGeneralWarningPaper(const std::string& text, const std::string& key,
                                                         const std::string& extraCode) {
  eng::Node* paper = GeneralWarningPaper.get();
  if (!paper) {
    eng::Log::Warn("general warning paper is not set in the scene");
    return;
  }
  if (eng::Node* t = GeneralWarningPaper_Text.get())
    if (auto* label = t->Get<eng::ui::Text>()) label->SetText(text);
  if (LocalizedText* lt = GeneralWarningPaper_LocalizedText.get()) {
    // The paper is reused: the fallback and the key must be this call's, not
    // those of an earlier paper.
    lt->OriginalEnglishText = text;
    lt->LocalizationKey = key;
    // Without a key the plain text set above stays.
    if (!key.empty()) {
      lt->SetEnabled(true);
      RefreshLocalizedText(*lt);
    }
  }
  if (extraCode.empty()) {
    // The part is hidden explicitly, as an earlier call may have left it showing.
    SetShown(GeneralWarningPaper_ExtraCodePart.get(), false);
  } else {
    if (eng::Node* c = GeneralWarningPaper_ExtraCodeText.get())
      if (auto* label = c->Get<eng::ui::Text>()) label->SetText(extraCode);
    SetShown(GeneralWarningPaper_ExtraCodePart.get(), true);
  }
  paper->SetActive(true);
  // Leaves the component off between calls; the next call with a key switches it on again for its
  // refresh.
  if (LocalizedText* lt = GeneralWarningPaper_LocalizedText.get()) lt->SetEnabled(false);
}

void DisplayNotificationManager::Update() {
  // The first two keys must be held while the third goes down, so holding all three opens one
  // banner, not one per frame.
  if (eng::Input::GetKey(kTestShiftKey) && eng::Input::GetKey(kTestControlKey) && eng::Input::GetKeyDown(kTestKey)) {
    eng::Log::Info("notification test banner");
    std::ostringstream text;
    text << kTestText << eng::Time::time();
    OpenNewNotification(kTestIconPath, kTestHeader, text.str());
  }
}

void DisplayNotificationManager::VisitRefs(eng::RefVisitor& v) {
  v(notificationprototype);
  v(notificationparent);
  v(loadingBox);
  v(GeneralWarningPaper);
  v(GeneralWarningPaper_Text);
  v(GeneralWarningPaper_ExtraCodePart);
  v(GeneralWarningPaper_ExtraCodeText);
  v(GeneralWarningPaper_LocalizedText);
  // The stack and the move lists hold references to banners, so they are visited along with the
  // scene's own.
  v(bannerStack);
  v(movingDown);
  v(movingDownAgain);
  v(movingUp);
}

}  // namespace sheep
