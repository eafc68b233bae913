/*
 * Holds preferences as one JSON object in memory, guarded by a mutex. Open ties the store to a
 * file and fills it, the setters, getters and deletes work on memory alone, and Save writes the
 * object out. Open must come before any value is set, since it replaces the whole object, and Save
 * does nothing while no file is known. A getter gives its fallback when the key is absent or its
 * value has another type.
 */
#include "engine/platform/prefs.h"

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {
struct PrefsState {
  std::mutex m;
  nlohmann::json values = nlohmann::json::object();
  // Empty before Open, and again when an unreadable file could not be moved aside.
  std::filesystem::path file;
};
// A run reads the stored file once, when its engine opens it; what was set
// and not saved is gone with the run.
PrefsState& S() { return RunState<PrefsState>(); }

// <file>.unreadable-<UTC time stamp>, then "-n" when that is taken.
std::filesystem::path UnreadableAside(const std::filesystem::path& file) {
  const DateTime now = Time::DeviceUtcNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  const std::string base = file.string() + std::string(Prefs::kAsideSuffix) + stamp;
  std::filesystem::path aside = base;
  // The first clash gives -2, the next -3: a second file set aside in the same second ends in
  // 20260101-000000-2.
  for (int n = 2; files::Exists(aside); ++n) aside = base + "-" + std::to_string(n);
  return aside;
}
}  // namespace

void Prefs::Open(const std::filesystem::path& dataFolder) {
  auto& s = S();
  std::lock_guard lk(s.m);
  s.file = dataFolder / "prefs.json";
  // Reset before the file is looked at, so that a missing or unreadable one leaves an empty store
  // even when Open is called again.
  s.values = nlohmann::json::object();
  if (!files::Exists(s.file)) return;
  std::string why = "it cannot be read";
  if (auto text = files::ReadAll(s.file)) {
    auto parsed = json::ParseSorted(*text);
    if (parsed.doc && parsed.doc->is_object()) {
      s.values = std::move(*parsed.doc);
      return;
    }
    why = parsed.doc ? "it is not an object" : parsed.error;
  }
  // What it held may still be needed (a wrapped key, say): it is kept, and
  // this run does not write over it.
  std::error_code ec;
  const std::filesystem::path aside = UnreadableAside(s.file);
  std::filesystem::rename(s.file, aside, ec);
  if (ec) {
    Log::Error("stored preferences unreadable (" + why + ") and not movable (" + ec.message() +
               "); this run keeps them in memory only");
    // With no path Save returns early, which keeps the file from being overwritten.
    s.file.clear();
    return;
  }
  Log::Warn("stored preferences unreadable (" + why + "); kept as " + aside.filename().string() + ", starting empty");
}

void Prefs::SetInt(std::string_view key, int value) {
  std::lock_guard lk(S().m);
  S().values[std::string(key)] = value;
}

int Prefs::GetInt(std::string_view key, int fallback) {
  std::lock_guard lk(S().m);
  auto it = S().values.find(std::string(key));
  // A number stored by SetFloat is not an integer here, even 3.0, and yields the fallback;
  // GetFloat does accept what SetInt stored.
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
    // The lock covers only the snapshot; the slower disk write runs after its release, so other
    // threads can use the store meanwhile.
    std::lock_guard lk(S().m);
    if (S().file.empty()) return;  // never opened: in-memory only
    text = S().values.dump(1);
    file = S().file;
  }
  try {
    files::WriteAtomic(file, text);
  } catch (const std::exception& e) {
    // The values stay in memory, so a later Save can try again.
    Log::Error(std::string("stored preferences not saved: ") + e.what());
  }
}

}  // namespace eng
