#include "engine/native/consent_client.h"

#include <thread>
#include <utility>

#include "engine/async/main_thread.h"
#include "engine/native/natives.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {

struct FallbackConsent {
  std::shared_ptr<ScriptedConsentClient> client = std::make_shared<ScriptedConsentClient>();
};

}  // namespace

void DeliverNativeCallback(bool onWorkerThread, std::function<void()> callback) {
  if (!onWorkerThread) {
    MainThread::Post(std::move(callback));
    return;
  }
  std::thread worker(std::move(callback));
  worker.join();
}

ConsentStatus ScriptedConsentClient::Status() const { return status_; }

void ScriptedConsentClient::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                                     ConsentCallback done) {
  updates_.push_back(parameters);
  if (!updateError.empty()) {
    Deliver(std::move(done), updateError);
    return;
  }
  bool required = consentRequiredInRegion;
  if (parameters.debugSettings) {
    const DebugGeography g = parameters.debugSettings->geography;
    if (g == DebugGeography::EEA || g == DebugGeography::RegulatedUSState) required = true;
    if (g == DebugGeography::NotEEA || g == DebugGeography::Other) required = false;
  }
  status_ = !required ? ConsentStatus::NotRequired : consented_ ? ConsentStatus::Obtained : ConsentStatus::Required;
  Deliver(std::move(done), std::nullopt);
}

void ScriptedConsentClient::LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) {
  if (status_ == ConsentStatus::Required) {
    ++consentFormsShown_;
    if (formError.empty() && playerConsents) {
      consented_ = true;
      status_ = ConsentStatus::Obtained;
    }
  }
  Deliver(std::move(dismissed), formError.empty() ? ConsentFormError{} : ConsentFormError{formError});
}

void ScriptedConsentClient::ShowPrivacyOptionsForm(ConsentCallback dismissed) {
  ++privacyFormsShown_;
  Deliver(std::move(dismissed), formError.empty() ? ConsentFormError{} : ConsentFormError{formError});
}

bool ScriptedConsentClient::CanRequestAds() const {
  return status_ == ConsentStatus::NotRequired || status_ == ConsentStatus::Obtained;
}

void ScriptedConsentClient::Reset() {
  ++resets_;
  status_ = ConsentStatus::Unknown;
  consented_ = false;
}

void ScriptedConsentClient::Deliver(ConsentCallback callback, ConsentFormError error) {
  if (!callback) return;
  DeliverNativeCallback(callbacksOnWorkerThread,
                        [self = weak_from_this(), callback = std::move(callback), error = std::move(error)] {
                          if (self.lock()) callback(error);
                        });
}

std::shared_ptr<ConsentClient> SystemConsentClient() {
  if (auto c = Natives::Get<ConsentClient>()) return c;
  return RunState<FallbackConsent>().client;
}

}  // namespace eng
