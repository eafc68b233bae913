#include "server/state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace sheep::server {

namespace {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::filesystem::path AsidePath(const std::filesystem::path& file) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  std::string base = file.string() + ".corrupt-" + std::to_string(seconds);
  std::filesystem::path candidate = base;
  for (int n = 1; std::filesystem::exists(candidate); ++n)
    candidate = base + "-" + std::to_string(n);
  return candidate;
}

}  // namespace

State::State() = default;

State::State(std::filesystem::path file, LogSink log)
    : file_(std::move(file)), log_(std::move(log)) {
  std::error_code error;
  bool present = std::filesystem::exists(file_, error);
  if (error) throw std::runtime_error("cannot look at state file " + file_.string());
  if (!present) return;

  std::ifstream in(file_, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read state file " + file_.string());
  std::stringstream text;
  text << in.rdbuf();
  in.close();

  nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    document_ = std::move(parsed);
    return;
  }
  std::filesystem::path aside = AsidePath(file_);
  std::filesystem::rename(file_, aside, error);
  if (error) {
    throw std::runtime_error("state file " + file_.string() +
                             " is not a JSON object and could not be moved aside");
  }
  keptAside_ = aside;
  Note("state file " + file_.string() + " is not a JSON object; kept as " + aside.string() +
       ", starting empty");
}

nlohmann::json State::Snapshot() const {
  std::lock_guard lock(mutex_);
  return document_;
}

void State::Read(const std::function<void(const nlohmann::json&)>& read) const {
  std::lock_guard lock(mutex_);
  read(document_);
}

bool State::Update(const std::function<void(nlohmann::json&)>& change) {
  std::lock_guard lock(mutex_);
  nlohmann::json copy = document_;
  change(copy);
  document_ = std::move(copy);
  return SaveLocked();
}

bool State::SaveLocked() {
  if (file_.empty()) return true;
  std::string text = document_.dump(2) + "\n";
  std::filesystem::path folder = file_.parent_path();
  // Appended piece by piece: g++ 12 misreads `"." + string&&` at -O3 as an overlapping copy.
  std::string tempName = ".";
  tempName += file_.filename().string();
  tempName += ".tmp-";
  tempName += std::to_string(getpid());
  std::filesystem::path temp = folder / tempName;

  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && WriteAll(fd, text) && fsync(fd) == 0;
  if (fd >= 0 && close(fd) != 0) ok = false;
  std::error_code error;
  if (ok) {
    std::filesystem::rename(temp, file_, error);
    ok = !error;
  }
  if (!ok) {
    std::filesystem::remove(temp, error);
    Note("could not write state file " + file_.string());
  }
  return ok;
}

void State::Note(std::string_view line) const {
  if (log_) log_(line);
}

nlohmann::json& Section(nlohmann::json& doc, const char* root, const char* name) {
  nlohmann::json& top = doc[root];
  if (!top.is_object()) top = nlohmann::json::object();
  nlohmann::json& section = top[name];
  if (!section.is_object()) section = nlohmann::json::object();
  return section;
}

const nlohmann::json* FindSection(const nlohmann::json& doc, const char* root, const char* name) {
  auto top = doc.find(root);
  if (top == doc.end() || !top->is_object()) return nullptr;
  auto section = top->find(name);
  return section != top->end() && section->is_object() ? &*section : nullptr;
}

const nlohmann::json* FindIn(const nlohmann::json& doc, const char* root, const char* name, const std::string& key) {
  const nlohmann::json* section = FindSection(doc, root, name);
  if (!section) return nullptr;
  auto it = section->find(key);
  return it == section->end() ? nullptr : &*it;
}

}  // namespace sheep::server
