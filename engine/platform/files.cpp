#include "engine/platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/runtime/engine.h"

namespace eng::files {
namespace {
// Process-wide: temporary names must not repeat between engines either.
std::atomic<uint64_t> g_tempSeq{0};
constexpr std::string_view kTempMark = ".tmp";

// <target name>.tmp<pid>-<sequence>: the pid lets a later run tell whether the
// writer is still alive.
fs::path TemporaryFor(const fs::path& target) {
  fs::path tmp = target;
  tmp += std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(++g_tempSeq);
  return tmp;
}

// Digits as std::to_string writes them: no sign, no leading zero.
std::optional<uint64_t> Whole(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

// The writer's pid when the name is one that TemporaryFor makes.
std::optional<pid_t> TemporaryWriter(std::string_view name) {
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view tail = name.substr(mark + kTempMark.size());
  const size_t dash = tail.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = Whole(tail.substr(0, dash));
  const auto seq = Whole(tail.substr(dash + 1));
  if (!pid || !seq || *pid == 0 || *pid > static_cast<uint64_t>(INT_MAX) || *seq == 0) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

// EPERM: alive, under another user.
bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Owns a descriptor, so that no way out of a write leaks it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; false (errno set) when the close reported an error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Unlinks the temporary file unless the rename has taken it.
struct TemporaryGuard {
  fs::path path;
  bool taken = false;
  ~TemporaryGuard() {
    if (!taken) ::unlink(path.c_str());
  }
};

[[noreturn]] void Fail(const char* what, const fs::path& path, int err) {
  throw std::runtime_error(std::string(what) + " " + path.filename().string() + ": " + std::strerror(err));
}

// False with errno set on failure.
bool WriteFully(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A rename is only durable once its folder is synced. EINVAL: the file system
// cannot sync folders, and there is nothing more to do.
int SyncFolder(const fs::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) return errno;
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}
}  // namespace

fs::path PersistentData() {
  if (Engine* e = Engine::Current()) return e->dataFolder();
  return fs::current_path() / "data";
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::optional<std::string> ReadAll(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return ss.str();
}

void WriteAtomic(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (path.has_parent_path()) fs::create_directories(folder, ec);
  TemporaryGuard tmp{TemporaryFor(path)};
  Descriptor fd(::open(tmp.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.ok()) {
    tmp.taken = true;  // nothing was made
    Fail("cannot write", path, errno);
  }
  if (!WriteFully(fd.get(), bytes)) Fail("cannot write", path, errno);
  if (::fdatasync(fd.get()) != 0 || !fd.Close()) Fail("cannot flush", path, errno);
  if (::rename(tmp.path.c_str(), path.c_str()) != 0) Fail("cannot replace", path, errno);
  tmp.taken = true;
  if (int err = SyncFolder(folder)) Fail("cannot sync the folder of", path, err);
}

bool Remove(const fs::path& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

void MakeDirs(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
}

std::vector<fs::path> List(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

std::error_code PrepareWritableFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec;
  if (!fs::is_directory(folder, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  // The probe has the temporary naming, so a run killed right here leaves
  // nothing that the next one keeps.
  const fs::path probe = TemporaryFor(folder / ".write-check");
  Descriptor fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.ok()) return {errno, std::system_category()};
  int err = 0;
  if (!WriteFully(fd.get(), "x") || !fd.Close()) err = errno;
  if (::unlink(probe.c_str()) != 0 && err == 0) err = errno;
  return {err, std::system_category()};
}

size_t RemoveStaleTemporaries(const fs::path& folder) {
  size_t removed = 0;
  for (const fs::path& file : List(folder)) {
    const auto writer = TemporaryWriter(file.filename().string());
    if (!writer || ProcessAlive(*writer)) continue;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
    if (fs::remove(file, ec)) ++removed;
  }
  return removed;
}

}  // namespace eng::files
