#pragma once
// The platform's user-consent client: the consent status of the player's
// region, the information update (with the under-age tag and debug settings),
// the consent form when one is required, the privacy-options form and a
// reset. Callbacks may arrive off the main thread, as the platform's do; the
// app hands their follow-up work to the main thread itself.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2, RegulatedUSState = 3, Other = 4 };

struct ConsentDebugSettings {
  DebugGeography geography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  std::optional<ConsentDebugSettings> debugSettings;
};

// None on success, else the form's or the update's error text.
using ConsentFormError = std::optional<std::string>;
using ConsentCallback = std::function<void(ConsentFormError)>;

class ConsentClient {
 public:
  virtual ~ConsentClient() = default;
  virtual ConsentStatus Status() const = 0;
  virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCallback done) = 0;
  virtual void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) = 0;
  virtual void ShowPrivacyOptionsForm(ConsentCallback dismissed) = 0;
  virtual bool CanRequestAds() const = 0;
  virtual void Reset() = 0;
};

// The stand-in the app runs with and tests script. The region decides what an
// update finds: consent required (the form then obtains it) or not required.
// Callbacks go through `deliver`: by default posted to the main thread (next
// frame); with `callbacksOnWorkerThread` they run on a thread of their own.
// Made with std::make_shared: a pending callback holds the client weakly.
class ScriptedConsentClient : public ConsentClient, public std::enable_shared_from_this<ScriptedConsentClient> {
 public:
  ConsentStatus Status() const override;
  void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCallback done) override;
  void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) override;
  void ShowPrivacyOptionsForm(ConsentCallback dismissed) override;
  bool CanRequestAds() const override;
  void Reset() override;

  // The status kept from an earlier run on this device.
  void Remember(ConsentStatus status) { status_ = status; }

  // Script.
  bool consentRequiredInRegion = true;  // without debug geography
  std::string updateError;              // when set, updates fail with it
  std::string formError;                // when set, the forms' dismissals carry it
  bool playerConsents = true;           // the form's answer
  bool callbacksOnWorkerThread = false;

  // Record.
  const std::vector<ConsentRequestParameters>& updates() const { return updates_; }
  int consentFormsShown() const { return consentFormsShown_; }
  int privacyFormsShown() const { return privacyFormsShown_; }
  int resets() const { return resets_; }

 private:
  void Deliver(ConsentCallback callback, ConsentFormError error);

  ConsentStatus status_ = ConsentStatus::Unknown;
  bool consented_ = false;
  std::vector<ConsentRequestParameters> updates_;
  int consentFormsShown_ = 0, privacyFormsShown_ = 0, resets_ = 0;
};

// How the ads and consent stand-ins answer: posted to the main thread (next
// frame), or, with `onWorkerThread`, run at once on a thread of their own as a
// platform SDK's callbacks are.
void DeliverNativeCallback(bool onWorkerThread, std::function<void()> callback);

// The registered consent client, or a scripted one of the running engine.
std::shared_ptr<ConsentClient> SystemConsentClient();

}  // namespace eng
