#pragma once
// File helpers over std::filesystem. Writes go through a temporary file in the
// same folder, flushed, then renamed over the target, so a crash mid-write
// leaves the old copy whole.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace eng::files {

namespace fs = std::filesystem;

// The persistent data folder of this run: the running engine's
// (EngineConfig::dataFolder), ./data without one.
fs::path PersistentData();

bool Exists(const fs::path& path);
std::optional<std::string> ReadAll(const fs::path& path);        // nullopt when missing/unreadable
// Atomic replace; creates parent folders; throws std::runtime_error on failure.
// The folder is synced after the rename, so the new name survives a power cut.
void WriteAtomic(const fs::path& path, std::string_view bytes);
bool Remove(const fs::path& path);
void MakeDirs(const fs::path& path);
std::vector<fs::path> List(const fs::path& folder);

// Creates the folder if needed and proves that it takes a new file (made and
// removed again); the error when it does not. Nothing already there is touched.
std::error_code PrepareWritableFolder(const fs::path& folder);
// Removes the temporary files that writes of WriteAtomic left in the folder
// when their process died before the rename. Only files of that naming whose
// writer is gone; returns how many went.
size_t RemoveStaleTemporaries(const fs::path& folder);

}  // namespace eng::files
