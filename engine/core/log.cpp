/*
 * Sends each line to stderr, to an optional file and to the registered sinks, all kept in one
 * state behind one mutex. Write does its output under the lock but calls the sinks after releasing
 * it. LogCapture is such a sink, gathering lines from construction to destruction.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace eng {
namespace {
// The mutex m guards all the other fields; enabled affects only stderr.
struct LogState {
  std::mutex m;
  bool enabled = true;
  std::ofstream file;
  std::map<int, std::function<void(const LogLine&)>> sinks;
  int nextId = 0;
};
// Process-wide: lines come from every thread, also before an engine exists
// and after it is gone.
LogState& S() {
  // Built on first use, which C++ makes thread-safe, so logging works even during static
  // initialisation.
  static LogState s;
  return s;
}
const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warn(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = S();
  std::map<int, std::function<void(const LogLine&)>> sinks;
  {
    std::lock_guard lk(s.m);
    // The precision argument is needed because a string_view need not end in NUL.
    if (s.enabled) std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    // The developer's log file records also while console output is off.
    if (s.file.is_open()) {
      s.file << '[' << Prefix(level) << "] " << text << '\n';
      // Flushed per line so that the last lines are not left in the stream buffer if the process
      // dies.
      s.file.flush();
    }
    // Sinks run from a copy, outside the lock: a sink that logs or removes itself would otherwise
    // deadlock on the mutex. A sink removed meanwhile may therefore still get this line.
    sinks = s.sinks;
  }
  LogLine line{level, std::string(text)};
  for (auto& [id, sink] : sinks) sink(line);
}

void Log::SetEnabled(bool enabled) {
  std::lock_guard lk(S().m);
  S().enabled = enabled;
}

bool Log::Enabled() {
  std::lock_guard lk(S().m);
  return S().enabled;
}

void Log::SetFile(const std::string& path) {
  std::lock_guard lk(S().m);
  // Opening a stream that is already open fails, so the old file is closed first.
  if (S().file.is_open()) S().file.close();
  if (!path.empty()) S().file.open(path, std::ios::app);
}

int Log::AddSink(std::function<void(const LogLine&)> sink) {
  std::lock_guard lk(S().m);
  // Ids start at 1 and are not reused after removal; the map's order thus calls sinks in the order
  // they were added.
  int id = ++S().nextId;
  S().sinks[id] = std::move(sink);
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lk(S().m);
  S().sinks.erase(id);
}

struct LogCapture::State {
  mutable std::mutex m;
  std::vector<LogLine> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  // Captures the shared state and not this, so a late call still has valid memory after the
  // capture is gone.
  id_ = Log::AddSink([st = state_](const LogLine& l) {
    std::lock_guard lk(st->m);
    st->lines.push_back(l);
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(id_); }

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lk(state_->m);
  return state_->lines;
}

std::string LogCapture::All() const {
  std::string out;
  for (auto& l : Lines()) {
    out += l.text;
    out += '\n';
  }
  return out;
}

int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (auto& l : Lines()) n += l.level == level;
  return n;
}

// Searches the joined text, so a match may span several lines if the text contains '\n'.
bool LogCapture::Contains(std::string_view text) const { return All().find(text) != std::string::npos; }

}  // namespace eng
