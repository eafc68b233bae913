#pragma once
// Process-wide log. Output can be switched off (the game does so at start);
// capture sinks still see every line, so tests can assert on what was said.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warn(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  static void SetEnabled(bool enabled);  // console output (stderr)
  static bool Enabled();
  // Also append every line there, whether console output is on or not ("" stops).
  static void SetFile(const std::string& path);

  // Sees every line, also while output is off. Returns an id for RemoveSink.
  static int AddSink(std::function<void(const LogLine&)> sink);
  static void RemoveSink(int id);
};

// Collects every line while alive (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<LogLine> Lines() const;
  std::string All() const;  // every line, joined by '\n'
  int Count(LogLevel level) const;
  bool Contains(std::string_view text) const;

 private:
  int id_;
  struct State;
  std::shared_ptr<State> state_;  // shared with the sink, which may still run on another thread
};

}  // namespace eng
