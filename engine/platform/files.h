#pragma once
// File helpers over std::filesystem. Writes go through a temporary file in the
// same folder, flushed, then renamed over the target, so a crash mid-write
// leaves the old copy whole.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::files {

namespace fs = std::filesystem;

// The persistent data folder of this run: the running engine's
// (EngineConfig::dataFolder), ./data without one.
fs::path PersistentData();

bool Exists(const fs::path& path);
std::optional<std::string> ReadAll(const fs::path& path);        // nullopt when missing/unreadable
// Atomic replace; creates parent folders; throws std::runtime_error on failure.
void WriteAtomic(const fs::path& path, std::string_view bytes);
bool Remove(const fs::path& path);
void MakeDirs(const fs::path& path);
std::vector<fs::path> List(const fs::path& folder);

}  // namespace eng::files
