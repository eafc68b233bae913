#include "engine/platform/prefs.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {
struct PrefsState {
  std::mutex m;
  nlohmann::json values = nlohmann::json::object();
  std::filesystem::path file;
};
// A run reads the stored file once, when its engine opens it; what was set
// and not saved is gone with the run.
PrefsState& S() { return RunState<PrefsState>(); }
}  // namespace

void Prefs::Open(const std::filesystem::path& dataFolder) {
  auto& s = S();
  std::lock_guard lk(s.m);
  s.file = dataFolder / "prefs.json";
  s.values = nlohmann::json::object();
  auto text = files::ReadAll(s.file);
  if (!text) return;
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    Log::Warn("stored preferences unreadable; starting empty");
    return;
  }
  s.values = std::move(parsed);
}

void Prefs::SetInt(std::string_view key, int value) {
  std::lock_guard lk(S().m);
  S().values[std::string(key)] = value;
}

int Prefs::GetInt(std::string_view key, int fallback) {
  std::lock_guard lk(S().m);
  auto it = S().values.find(std::string(key));
  return (it != S().values.end() && it->is_number_integer()) ? it->get<int>() : fallback;
}

void Prefs::SetFloat(std::string_view key, float value) {
  std::lock_guard lk(S().m);
  S().values[std::string(key)] = static_cast<double>(value);
}

float Prefs::GetFloat(std::string_view key, float fallback) {
  std::lock_guard lk(S().m);
  auto it = S().values.find(std::string(key));
  return (it != S().values.end() && it->is_number()) ? it->get<float>() : fallback;
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lk(S().m);
  S().values[std::string(key)] = std::string(value);
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
  std::lock_guard lk(S().m);
  auto it = S().values.find(std::string(key));
  return (it != S().values.end() && it->is_string()) ? it->get<std::string>() : std::string(fallback);
}

bool Prefs::Has(std::string_view key) {
  std::lock_guard lk(S().m);
  return S().values.contains(std::string(key));
}

void Prefs::Delete(std::string_view key) {
  std::lock_guard lk(S().m);
  S().values.erase(std::string(key));
}

void Prefs::DeleteAll() {
  std::lock_guard lk(S().m);
  S().values = nlohmann::json::object();
}

void Prefs::Save() {
  std::string text;
  std::filesystem::path file;
  {
    std::lock_guard lk(S().m);
    if (S().file.empty()) return;  // never opened: in-memory only
    text = S().values.dump(1);
    file = S().file;
  }
  try {
    files::WriteAtomic(file, text);
  } catch (const std::exception& e) {
    Log::Error(std::string("stored preferences not saved: ") + e.what());
  }
}

}  // namespace eng
