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
    committed_ = std::move(parsed);
    working_ = committed_;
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
  std::shared_lock lock(documentMutex_);
  return committed_;
}

void State::Read(const std::function<void(const nlohmann::json&)>& read) const {
  std::shared_lock lock(documentMutex_);
  read(committed_);
}

bool State::Update(const std::function<void(nlohmann::json&)>& change) {
  Writer self{.change = &change};
  std::unique_lock lock(queueMutex_);
  queue_.push_back(&self);
  queueChanged_.wait(lock, [&] { return self.done || queue_.front() == &self; });
  if (!self.done) {
    // This update leads: it writes its own change and every one queued behind it.
    std::vector<Writer*> group(queue_.begin(), queue_.end());
    lock.unlock();
    try {
      WriteGroup(group);
    } catch (...) {
      // Out of memory, say: nothing of the group is kept, and the queue goes on.
      for (Writer* writer : group) writer->ok = false;
      working_ = committed_;
    }
    lock.lock();
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(group.size()));
    for (Writer* writer : group) writer->done = true;
    queueChanged_.notify_all();
  }
  if (self.error) std::rethrow_exception(self.error);
  return self.ok;
}

void State::WriteGroup(const std::vector<Writer*>& group) {
  GroupEnd end = TryGroup(group);
  if (end == GroupEnd::ChangeFailed && group.size() > 1) {
    // One change spoilt the group: each goes again alone, so it fails alone.
    for (Writer* writer : group) {
      writer->error = nullptr;
      end = TryGroup({writer});
      writer->ok = end == GroupEnd::Kept;
    }
    return;
  }
  for (Writer* writer : group) writer->ok = end == GroupEnd::Kept;
}

State::GroupEnd State::TryGroup(const std::vector<Writer*>& group) {
  // Only a leader touches working_ and changes committed_, so it reads
  // committed_ without the lock.
  auto reset = [this] { working_ = committed_; };
  if (!RunChanges(group, /*keepErrors=*/true)) {
    reset();
    return GroupEnd::ChangeFailed;
  }
  if (!file_.empty()) {
    std::optional<std::string> text = Serialize();
    if (!text) {
      reset();
      Note("a change of the state was refused: the document would not serialize");
      return GroupEnd::ChangeFailed;
    }
    if (!SaveText(*text)) {
      reset();
      return GroupEnd::NotWritten;
    }
  }
  {
    std::unique_lock lock(documentMutex_);
    committed_.swap(working_);
  }
  // The old copy catches up by the same changes, cheaper than copying it all.
  // They ran on this very document before, so they cannot fail now unless
  // one breaks its contract; then the copy is made after all.
  if (!RunChanges(group, /*keepErrors=*/false)) reset();
  return GroupEnd::Kept;
}

bool State::RunChanges(const std::vector<Writer*>& group, bool keepErrors) {
  for (Writer* writer : group) {
    try {
      (*writer->change)(working_);
    } catch (...) {
      if (keepErrors) writer->error = std::current_exception();
      return false;
    }
  }
  return true;
}

std::optional<std::string> State::Serialize() const {
  try {
    return working_.dump(2) + "\n";
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // text that is not UTF-8
  }
}

bool State::SaveText(const std::string& text) {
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
  if (ok) {
    // The rename is durable only once the folder's entry is.
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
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
