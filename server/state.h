#pragma once
// The stand-in's whole data set: one JSON document in memory, optionally
// kept in a file that is rewritten atomically after every change.
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "server/log.h"

namespace sheep::server {

class State {
 public:
  State();  // in memory only, starts as {}
  // Loads `file` when it exists. A file that is not a JSON object is renamed
  // aside (see keptAside()) and the state starts empty. Throws
  // std::runtime_error when the file can be neither read nor moved aside.
  explicit State(std::filesystem::path file, LogSink log = {});

  nlohmann::json Snapshot() const;
  void Read(const std::function<void(const nlohmann::json&)>& read) const;
  // Applies `change` to a copy, keeps it, then writes the file. A change that
  // throws leaves the state as it was. Returns false when the file could not be
  // written (the change is kept in memory).
  bool Update(const std::function<void(nlohmann::json&)>& change);

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& keptAside() const { return keptAside_; }

 private:
  bool SaveLocked();
  void Note(std::string_view line) const;

  std::filesystem::path file_;
  std::filesystem::path keptAside_;
  LogSink log_;
  mutable std::mutex mutex_;
  nlohmann::json document_ = nlohmann::json::object();
};

// Each feature keeps its records in sections of the document:
// doc[root][name][key]. Section makes both levels objects where they are not.
nlohmann::json& Section(nlohmann::json& doc, const char* root, const char* name);
// Read only: the section, or its entry under `key`; none where absent.
const nlohmann::json* FindSection(const nlohmann::json& doc, const char* root, const char* name);
const nlohmann::json* FindIn(const nlohmann::json& doc, const char* root, const char* name, const std::string& key);

}  // namespace sheep::server
