/*
 * Both sinks write a whole line under a mutex that copies of the sink share, so lines from several
 * threads do not mix.
 */
#include "server/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

namespace sheep::server {

LogSink StderrLog() {
  auto mutex = std::make_shared<std::mutex>();
  return [mutex](std::string_view line) {
    std::lock_guard lock(*mutex);
    std::cerr << line << '\n';
  };
}

LogSink FileLog(const std::filesystem::path& file) {
  auto out = std::make_shared<std::ofstream>(file, std::ios::app);
  if (!*out) return {};
  auto mutex = std::make_shared<std::mutex>();
  return [out, mutex](std::string_view line) {
    std::lock_guard lock(*mutex);
    *out << line << '\n';
    // Flushed after each line, so the file is current while the server runs.
    out->flush();
  };
}

}  // namespace sheep::server
