#pragma once
// The stand-in's data, kept in SQLite (WAL, or in memory). Routes see records,
// not SQL: a record is one JSON document under (root, section, key), e.g.
// ("website", "users", userId); a record without a key stands for a single
// value of its section. Answers kept for the at-most-once rule are rows of
// their own.
//
// Each change runs in one transaction. A change made while another is open on
// the same thread joins it (as a savepoint), so a route whose handler runs
// inside a gate's transaction commits or rolls back as one.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/log.h"

namespace sheep::server {

class Connection;

// What identifies a kept answer: the server kind and path, the verified user
// ("" for routes anyone may call) and the request id.
struct KeptAnswerKey {
  std::string kind;
  std::string path;
  std::string user;
  std::string requestId;
};

struct KeptAnswer {
  std::string fields;  // digest of the request's fields
  int status = 200;
  std::string body;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct KeptAnswerBounds {
  int64_t nowS = 0;
  int64_t days = 120;
  int64_t perUser = 10000;
};

// The records one read or change sees. Records read are cached for the
// change; those asked for by At are written back when the change ends.
class Records {
 public:
  explicit Records(Connection& connection) : connection_(connection) {}
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // The record, or none.
  const nlohmann::json* Find(std::string_view root, std::string_view section, std::string_view key = {}) const;
  // The record to change; null when there is none. A record left null is removed.
  nlohmann::json& At(std::string_view root, std::string_view section, std::string_view key = {});
  void Erase(std::string_view root, std::string_view section, std::string_view key = {});
  size_t Count(std::string_view root, std::string_view section) const;
  // Each record of a section, in key order.
  void Each(std::string_view root, std::string_view section,
            const std::function<void(const std::string& key, const nlohmann::json& value)>& visit) const;
  // Removes the records of a section whose whole-number member `member` is at most `limit`.
  void EraseAtMost(std::string_view root, std::string_view section, const char* member, int64_t limit);

  std::optional<KeptAnswer> FindKept(const KeptAnswerKey& key) const;
  // Keeps the answer from `bounds.nowS` on; the user's oldest go beyond the
  // bound, and answers of every user go once they are `bounds.days` old.
  void Keep(const KeptAnswerKey& key, const KeptAnswer& answer, const KeptAnswerBounds& bounds);

  // Writes what changed. Throws nlohmann::json::exception for a record that
  // will not serialize, DatabaseError when SQLite fails.
  void Flush();

 private:
  struct Entry {
    std::string root, section, key;
    nlohmann::json value;
    std::string stored;  // the text read, "" when there was none
    bool changing = false;
  };
  Entry& Load(std::string_view root, std::string_view section, std::string_view key) const;
  void DropExpired(int64_t beforeS);

  Connection& connection_;
  mutable std::map<std::string, Entry, std::less<>> cache_;
};

struct StateOptions {
  std::function<int64_t()> nowMs;  // for kept answers' ages; default: the system clock
  int64_t keptAnswerDays = 120;    // as long as the client keeps a stored request
  int64_t keptAnswersPerUser = 10000;
};

class State {
 public:
  explicit State(StateOptions options = {});  // in memory only
  // Opens or makes the database `file`. A file in the former JSON form is
  // imported once and moved aside (see keptAside()); one that is neither is
  // moved aside and the state starts empty. Throws std::runtime_error when
  // the file can be neither opened nor moved aside.
  explicit State(std::filesystem::path file, LogSink log = {}, StateOptions options = {});
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Every record as doc[root][section][key] (a record without a key as
  // doc[root][section]): for tests and looks, not for routes.
  nlohmann::json Snapshot() const;
  void Read(const std::function<void(const Records&)>& read) const;
  // All or nothing: kept when `change` returns and its records were written.
  // A change that throws rethrows here; false when the records could not be
  // written. Either way the state is as it was.
  bool Update(const std::function<void(Records&)>& change);
  // As Update, but the step says whether its changes stay: false rolls them
  // back. False when a change to keep could not be written.
  bool Change(const std::function<bool(Records&)>& step);
  // Runs `work` so that every change it makes is one transaction, begun at its
  // first change (within an open one: a savepoint of it): kept when `work`
  // returns true, rolled back otherwise. False when the changes could not be
  // written.
  bool AsOne(const std::function<bool()>& work);

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& keptAside() const { return keptAside_; }
  const StateOptions& options() const { return options_; }

  // The bounds kept answers are written with, as of now.
  KeptAnswerBounds Bounds() const;

 private:
  struct Unit;
  void Open();
  void Import(const nlohmann::json& doc);
  Unit* OpenUnit() const;
  bool Begin(Unit& unit);
  bool RunChange(Unit& unit, const std::function<bool(Records&)>& step);
  void WithConnection(const std::function<void(Connection&)>& use) const;
  std::unique_ptr<Connection> TakeReader() const;
  void GiveBack(std::unique_ptr<Connection> reader) const;
  void LoseReader() const;
  void Note(std::string_view line) const;

  std::filesystem::path file_;
  std::filesystem::path keptAside_;
  LogSink log_;
  StateOptions options_;

  // One writer at a time; readers take a connection of their own, or the
  // writer's when the state is in memory.
  mutable std::recursive_mutex writeMutex_;
  std::unique_ptr<Connection> writer_;
  mutable std::mutex readersMutex_;
  mutable std::condition_variable readerFreed_;
  mutable std::vector<std::unique_ptr<Connection>> readers_;
  mutable size_t readersOpen_ = 0;
};

}  // namespace sheep::server
