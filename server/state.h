#pragma once
// The stand-in's whole data set: one JSON document in memory, optionally
// kept in a file that is rewritten atomically (temporary file, fsync, rename).
//
// Writes go in groups: the changes that arrive while one write runs are
// written together by the next, with one fsync for them all. A change costs a
// share of one write instead of a whole write of its own, and the groups grow
// when writes take longer. A change is seen by readers, and its Update
// returns, only once the write that holds it is done.
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/log.h"

namespace sheep::server {

class State {
 public:
  State();  // in memory only, starts as {}
  // Loads `file` when it exists. A file that is not a JSON object is renamed
  // aside (see keptAside()) and the state starts empty. Throws
  // std::runtime_error when the file can be neither read nor moved aside.
  explicit State(std::filesystem::path file, LogSink log = {});
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  nlohmann::json Snapshot() const;
  void Read(const std::function<void(const nlohmann::json&)>& read) const;
  // All or nothing: the change is kept only when it returns and, when there
  // is a file, the document still serializes and the file was written. A
  // change that throws rethrows here; false when the result could not be
  // serialized or written. Either way the state is as it was.
  //
  // `change` may run more than once (again on a second copy of the document,
  // and once more alone when another change of its group failed). Each run
  // must depend only on the document it is given and on its inputs, and set
  // what it captures rather than add to it.
  bool Update(const std::function<void(nlohmann::json&)>& change);

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& keptAside() const { return keptAside_; }

 private:
  struct Writer {
    const std::function<void(nlohmann::json&)>* change = nullptr;
    bool done = false;
    bool ok = false;
    std::exception_ptr error;
  };
  enum class GroupEnd { Kept, NotWritten, ChangeFailed };

  void WriteGroup(const std::vector<Writer*>& group);
  GroupEnd TryGroup(const std::vector<Writer*>& group);
  bool RunChanges(const std::vector<Writer*>& group, bool keepErrors);
  std::optional<std::string> Serialize() const;
  bool SaveText(const std::string& text);
  void Note(std::string_view line) const;

  std::filesystem::path file_;
  std::filesystem::path keptAside_;
  LogSink log_;

  // committed_ is what readers see. working_ is the group leader's alone and
  // equals committed_ between groups; only a leader changes either.
  mutable std::shared_mutex documentMutex_;
  nlohmann::json committed_ = nlohmann::json::object();
  nlohmann::json working_ = nlohmann::json::object();

  // Updates wait here in arrival order; the first one leads a group.
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<Writer*> queue_;
};

// Each feature keeps its records in sections of the document:
// doc[root][name][key]. Section makes both levels objects where they are not.
nlohmann::json& Section(nlohmann::json& doc, const char* root, const char* name);
// Read only: the section, or its entry under `key`; none where absent.
const nlohmann::json* FindSection(const nlohmann::json& doc, const char* root, const char* name);
const nlohmann::json* FindIn(const nlohmann::json& doc, const char* root, const char* name, const std::string& key);

}  // namespace sheep::server
