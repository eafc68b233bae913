#pragma once
// Start-up steps of the client that can fail, or tidy up, before the game runs.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sheep::app {

// Makes the data folder and proves that it takes writes; the one-line reason
// when it does not. Nothing already in it is touched.
std::optional<std::string> PrepareDataFolder(const std::filesystem::path& folder);

// Removes what interrupted writes of earlier runs left in the folders the game
// writes to, under the running engine's data folder; returns how many went.
size_t SweepInterruptedWrites();

// Loads a registered scene now; the builder's failure, in one line, when it
// threw. Later loads of the scene build as before.
std::optional<std::string> LoadSceneReportingFailure(std::string_view name);

}  // namespace sheep::app
