#pragma once
// Where the stand-in server writes its lines: stderr, a file, or a test's sink.
#include <filesystem>
#include <functional>
#include <string_view>

namespace sheep::server {

using LogSink = std::function<void(std::string_view line)>;

LogSink StderrLog();
// Appends to `file`; returns an empty sink when the file cannot be opened.
LogSink FileLog(const std::filesystem::path& file);

}  // namespace sheep::server
