/*
 * Stores JSON records in SQLite, with one writer connection and a pool of readers. A change finds
 * or makes its thread's Unit, which takes the write lock and begins the transaction at the first
 * change, then runs the step inside a savepoint and flushes its Records; the outermost AsOne
 * commits or rolls back. Reads take a pooled connection, unless the thread has a change begun or
 * the state is in memory, when they use the writer. Opening a file that is not a database first
 * moves it aside and, if it holds a JSON object, imports it.
 */
#include "server/state.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/sqlite_connection.h"

namespace sheep::server {

namespace {

using nlohmann::json;

constexpr int kWriterCacheKib = 4096;
// With eight readers the page caches come to at most 8 MiB, beside the writer's 4 MiB.
constexpr int kReaderCacheKib = 1024;
// Readers open at most this many connections; more wait for one.
constexpr size_t kMaxReaders = 8;

// Run at each opening, so the statements must tolerate existing tables. A record without a key is
// stored with an empty key, as the columns refuse NULL.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS records ("
    "  root TEXT NOT NULL, section TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
    "  PRIMARY KEY (root, section, key)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS kept_answers ("
    "  id INTEGER PRIMARY KEY, kind TEXT NOT NULL, path TEXT NOT NULL, user TEXT NOT NULL,"
    "  request_id TEXT NOT NULL, fields TEXT NOT NULL, status INTEGER NOT NULL, body BLOB NOT NULL,"
    "  content_type TEXT NOT NULL, headers TEXT NOT NULL, created_s INTEGER NOT NULL,"
    "  UNIQUE (kind, path, user, request_id));"
    "CREATE INDEX IF NOT EXISTS kept_answers_by_user ON kept_answers (user, id);"
    "CREATE INDEX IF NOT EXISTS kept_answers_by_age ON kept_answers (created_s);"
    "CREATE TABLE IF NOT EXISTS kept_answer_users (user TEXT PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID;";

std::filesystem::path AsidePath(const std::filesystem::path& file, const char* why) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  std::string base = file.string() + "." + why + "-" + std::to_string(seconds);
  std::filesystem::path candidate = base;
  // Renaming onto an existing file would replace it, so a second copy within the same second gets
  // "-1", then "-2".
  for (int n = 1; std::filesystem::exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

std::optional<std::string> ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The copies the former JSON form wrote beside its file, which a kill left behind.
void RemoveLeftCopies(const std::filesystem::path& file) {
  std::string prefix = "." + file.filename().string() + ".tmp-";
  std::error_code error;
  // A bare file name has no parent path and means the current folder. A folder that cannot be
  // opened gives an empty loop, and a failed removal is passed over.
  std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with(prefix)) std::filesystem::remove(entry.path(), error);
  }
}

int64_t SystemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The transaction a thread has open on a state: begun at its first change.
struct State::Unit {
  // Tells apart the units of different states that one thread has open together.
  const State* state = nullptr;
  // Taken by Begin and held until the unit is destroyed, thus past COMMIT or ROLLBACK.
  std::unique_lock<std::recursive_mutex> lock;
  bool begun = false;
  // The current nesting depth, which also names the savepoints.
  int savepoints = 0;
};

namespace {
// Held as void* because Unit is private to State and cannot be named here.
thread_local std::vector<void*> tUnits;  // State::Unit*, innermost last
}

State::State(StateOptions options) : options_(std::move(options)) { Open(); }

State::State(std::filesystem::path file, LogSink log, StateOptions options)
    : file_(std::move(file)), log_(std::move(log)), options_(std::move(options)) {
  std::error_code error;
  bool present = std::filesystem::exists(file_, error);
  if (error) throw std::runtime_error("cannot look at state file " + file_.string());
  // SQLite takes an empty file as a new database, but it lacks the header IsSqliteFile looks for,
  // so its size is tested separately.
  if (!present || IsSqliteFile(file_) || std::filesystem::file_size(file_, error) == 0) {
    Open();
    return;
  }
  std::optional<std::string> text = ReadText(file_);
  if (!text) throw std::runtime_error("cannot read state file " + file_.string());
  json former = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // Valid JSON is not enough: a top-level array such as [] has no roots to import and is set aside
  // as corrupt.
  bool importable = !former.is_discarded() && former.is_object();
  keptAside_ = AsidePath(file_, importable ? "json" : "corrupt");
  // Moved before Open, which makes the new database under this same name.
  std::filesystem::rename(file_, keptAside_, error);
  if (error) throw std::runtime_error("state file " + file_.string() + " could not be moved aside");
  RemoveLeftCopies(file_);
  Open();
  if (!importable) {
    Note("state file " + file_.string() + " is neither a database nor a JSON object; kept as " +
         keptAside_.string() + ", starting empty");
    return;
  }
  Import(former);
  Note("state file " + file_.string() + " was in the JSON form; imported, and kept as " + keptAside_.string());
}

// Defined here, where Connection is a complete type, as its unique_ptr members need.
State::~State() = default;

void State::Open() {
  if (!options_.nowMs) options_.nowMs = SystemNowMs;
  if (!file_.empty()) {
    // The state holds token digests and kept answers: for its owner only. Made
    // so before SQLite opens it, whose log and index take the file's mode.
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot make state file " + file_.string());
    // The mode given to open applies just to a file it creates; this also narrows one that was
    // already there. Without O_TRUNC its contents stay.
    fchmod(fd, 0600);
    close(fd);
  }
  writer_ = std::make_unique<Connection>(file_, kWriterCacheKib);
  writer_->Exec(kSchema);
}

void State::Import(const json& doc) {
  // One Update makes the import all or nothing. {"website":{"users":{"u1":{}}}} becomes the record
  // ("website", "users", "u1"), while a section holding a plain value, as in {"a":{"b":3}},
  // becomes ("a", "b") with an empty key. Roots that are not objects are skipped.
  bool kept = Update([&](Records& records) {
    for (const auto& [root, sections] : doc.items()) {
      if (!sections.is_object()) continue;
      for (const auto& [section, value] : sections.items()) {
        if (!value.is_object()) {
          records.At(root, section) = value;
          continue;
        }
        for (const auto& [key, record] : value.items()) records.At(root, section, key) = record;
      }
    }
  });
  if (!kept) throw std::runtime_error("the JSON state could not be imported into " + file_.string());
}

KeptAnswerBounds State::Bounds() const {
  return {options_.nowMs() / 1000, options_.keptAnswerDays, options_.keptAnswersPerUser};
}

// ---- reading ------------------------------------------------------------------

State::Unit* State::OpenUnit() const {
  for (auto it = tUnits.rbegin(); it != tUnits.rend(); ++it) {
    auto* unit = static_cast<Unit*>(*it);
    if (unit->state == this) return unit;
  }
  return nullptr;
}

std::unique_ptr<Connection> State::TakeReader() const {
  std::unique_lock lock(readersMutex_);
  for (;;) {
    if (!readers_.empty()) {
      auto reader = std::move(readers_.back());
      readers_.pop_back();
      return reader;
    }
    if (readersOpen_ < kMaxReaders) {
      // The slot is counted before the lock is released, so other threads cannot overshoot the
      // limit while this one opens its file. A failed open hands the slot back through LoseReader.
      ++readersOpen_;
      lock.unlock();
      try {
        return std::make_unique<Connection>(file_, kReaderCacheKib);
      } catch (...) {
        LoseReader();
        throw;
      }
    }
    // After waking, the loop looks again: another thread may have taken the reader, or a slot may
    // be free in place of a connection.
    readerFreed_.wait(lock);
  }
}

void State::GiveBack(std::unique_ptr<Connection> reader) const {
  {
    std::lock_guard lock(readersMutex_);
    readers_.push_back(std::move(reader));
  }
  readerFreed_.notify_one();
}

void State::LoseReader() const {
  {
    std::lock_guard lock(readersMutex_);
    --readersOpen_;
  }
  readerFreed_.notify_one();
}

void State::WithConnection(const std::function<void(Connection&)>& use) const {
  Unit* unit = OpenUnit();
  if (file_.empty() || (unit && unit->begun)) {
    // In memory there is one connection; in a begun change, its own.
    std::unique_lock lock(writeMutex_);
    // The writer shows this thread's uncommitted rows, which a pooled reader would miss. Records
    // an enclosing step has changed but not yet flushed do not show. The mutex is recursive, so a
    // thread already inside its change can lock it again.
    use(*writer_);
    return;
  }
  std::unique_ptr<Connection> reader = TakeReader();
  bool healthy = false;
  try {
    reader->Exec("BEGIN");  // one view for the whole read
    use(*reader);
    reader->Exec("COMMIT");
    healthy = true;
  } catch (...) {
    // The connection may still be inside its transaction, so it is closed on unwinding and its
    // slot freed, not returned to the pool.
    LoseReader();
    throw;
  }
  if (healthy) GiveBack(std::move(reader));
}

void State::Read(const std::function<void(const Records&)>& read) const {
  WithConnection([&](Connection& connection) {
    Records records(connection);
    read(records);
  });
}

json State::Snapshot() const {
  json doc = json::object();
  WithConnection([&](Connection& connection) {
    Scoped rows(connection.Prepare("SELECT root, section, key, value FROM records ORDER BY root, section, key"));
    while (rows->Step()) {
      json value = json::parse(rows->Text(3), nullptr, /*allow_exceptions=*/false);
      std::string key = rows->Text(2);
      json& section = doc[rows->Text(0)][rows->Text(1)];
      // An empty key marks the section's single value, so it replaces the section itself.
      if (key.empty())
        section = std::move(value);
      else
        section[key] = std::move(value);
    }
  });
  return doc;
}

// ---- changing -----------------------------------------------------------------

bool State::Begin(Unit& unit) {
  unit.lock = std::unique_lock(writeMutex_);
  try {
    // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take it at the first write,
    // where a step that had already read could fail as busy.
    writer_->Exec("BEGIN IMMEDIATE");
  } catch (const DatabaseError& error) {
    unit.lock.unlock();
    Note(error.what());
    return false;
  }
  unit.begun = true;
  return true;
}

bool State::Update(const std::function<void(Records&)>& change) {
  return Change([&](Records& records) {
    change(records);
    return true;
  });
}

bool State::Change(const std::function<bool(Records&)>& step) {
  // Inside an open unit the step joins its transaction, and the outermost AsOne decides whether it
  // lasts.
  if (Unit* unit = OpenUnit()) {
    if (!unit->begun && !Begin(*unit)) return false;
    return RunChange(*unit, step);
  }
  bool written = true;
  bool ended = AsOne([&] {
    Unit& unit = *OpenUnit();
    written = Begin(unit) && RunChange(unit, step);
    return written;
  });
  // If Begin failed, AsOne had nothing to end and returned true, so `written` carries that
  // failure; a failed COMMIT shows in `ended`.
  return ended && written;
}

// Within a begun unit: the step's changes as one savepoint. False when they
// were to be kept and could not be written.
bool State::RunChange(Unit& unit, const std::function<bool(Records&)>& step) {
  std::string name = "change" + std::to_string(++unit.savepoints);
  writer_->Exec(("SAVEPOINT " + name).c_str());
  auto end = [&](bool keep) {
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so RELEASE must follow
    // in both cases. It also undoes nested changes already released into this one.
    if (!keep) writer_->Exec(("ROLLBACK TO " + name).c_str());
    writer_->Exec(("RELEASE " + name).c_str());
    --unit.savepoints;
  };
  bool keep = false;
  try {
    Records records(*writer_);
    keep = step(records);
    // Flushed inside the try, so a failed write rolls back to the savepoint. A declined step skips
    // it.
    if (keep) records.Flush();
  } catch (const nlohmann::json::exception&) {
    // JSON and database exceptions thrown by the step itself are caught here and below as well,
    // and turn into false; others are rethrown after the rollback.
    end(false);
    Note("a change of the state was refused: a record would not serialize");
    return false;
  } catch (const DatabaseError& error) {
    end(false);
    Note(error.what());
    return false;
  } catch (...) {
    end(false);
    throw;
  }
  end(keep);
  // True also when the step declined, so a caller that must know has to note it inside the step.
  return true;
}

bool State::AsOne(const std::function<bool()>& work) {
  if (Unit* open = OpenUnit()) {
    // Within another: its changes as one savepoint of that transaction.
    if (!open->begun && !Begin(*open)) return false;
    // The Records passed here goes unused; changes made by `work` open their own savepoints within
    // this one.
    return RunChange(*open, [&](Records&) { return work(); });
  }
  Unit unit{this};
  tUnits.push_back(&unit);
  struct Pop {
    // Destroyed before `unit`, so the thread forgets the unit before the write lock is released,
    // also when `work` throws.
    ~Pop() { tUnits.pop_back(); }
  } pop;
  bool keep = false;
  try {
    keep = work();
  } catch (...) {
    if (unit.begun) writer_->Exec("ROLLBACK");
    throw;
  }
  // Without a change there is no transaction to end, and the result is true even if `work`
  // returned false.
  if (!unit.begun) return true;
  try {
    writer_->Exec(keep ? "COMMIT" : "ROLLBACK");
  } catch (const DatabaseError& error) {
    Note(error.what());
    // Some errors make SQLite roll back by itself. Autocommit is then on again, and another
    // ROLLBACK would fail.
    if (!sqlite3_get_autocommit(writer_->handle())) writer_->Exec("ROLLBACK");
    return false;
  }
  return true;
}

void State::Note(std::string_view line) const {
  if (log_) log_(line);
}

}  // namespace sheep::server
