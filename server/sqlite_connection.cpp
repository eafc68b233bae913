/*
 * Opens an SQLite database, tunes it and lends out prepared statements that are compiled once per
 * connection. Connection owns the handle and the statements; a Statement is a thin, copyable view
 * of one of them, used in the order bind, step, read columns, reset. Copies from the same SQL
 * literal share one cursor, so a use must be finished and reset before the next begins. SQLite
 * errors in these calls become DatabaseError through Fail, which takes its text from the
 * connection.
 */
#include "server/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace sheep::server {

namespace {

// How long SQLite retries a locked database before the call fails as busy.
constexpr int kBusyMs = 5000;

[[noreturn]] void Fail(sqlite3* db, const char* step) {
  throw DatabaseError(std::string("database: ") + step + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

}  // namespace

Statement& Statement::Bind(int index, std::string_view text) {
  // An empty view may have no data, which SQLite would bind as NULL.
  const char* data = text.data() ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may die before the step. Parameters
  // count from 1, result columns from 0.
  if (sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    Fail(sqlite3_db_handle(statement_), "bind");
  return *this;
}

Statement& Statement::Bind(int index, int64_t number) {
  if (sqlite3_bind_int64(statement_, index, number) != SQLITE_OK) Fail(sqlite3_db_handle(statement_), "bind");
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  // Bound as NULL, an empty value would break the NOT NULL of a column such as kept_answers.body.
  const char* data = bytes.data() ? bytes.data() : "";
  if (sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(sqlite3_db_handle(statement_), "bind");
  return *this;
}

bool Statement::Step() {
  int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  sqlite3* db = sqlite3_db_handle(statement_);
  // Resetting after a failed step reports that step's error again, so the message Fail reads next
  // still fits.
  sqlite3_reset(statement_);
  Fail(db, "step");
}

void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

std::string Statement::Text(int column) const {
  // The pointer is fetched before the size, as a conversion could change the length. NULL and
  // zero-length values both come back as an empty string, and embedded zeros survive.
  const void* data = sqlite3_column_blob(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

int64_t Statement::Number(int column) const { return sqlite3_column_int64(statement_, column); }

void Statement::Reset() {
  sqlite3_reset(statement_);
  // sqlite3_reset keeps the bindings, so without this the next user of the cached statement would
  // inherit old values.
  sqlite3_clear_bindings(statement_);
}

Connection::Connection(const std::filesystem::path& file, int cacheKib) {
  // An in-memory database belongs to its one connection; a second connection would see a
  // different, empty one.
  std::string name = file.empty() ? ":memory:" : file.string();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open can still leave a handle, and the destructor does not run for a constructor
    // that throws. The message is copied first because closing frees it.
    sqlite3_close(db_);
    throw DatabaseError("database: cannot open " + name + ": " + message);
  }
  sqlite3_busy_timeout(db_, kBusyMs);
  // A negative size is in KiB, a positive one in pages: 4096 gives -4096, a 4 MiB cache.
  std::string cache = "PRAGMA cache_size = -" + std::to_string(cacheKib);
  Exec(cache.c_str());
  Exec("PRAGMA temp_store = MEMORY");
  if (!file.empty()) {
    Exec("PRAGMA journal_mode = WAL");
    // Each commit is on disk before its answer goes out.
    Exec("PRAGMA synchronous = FULL");
  }
}

Connection::~Connection() {
  // sqlite3_close refuses while statements are unfinalized, so they go first.
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

void Connection::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, "exec");
}

Statement Connection::Prepare(const char* sql) {
  // The map compares addresses, not text. SQL built in a reused buffer could find another query's
  // statement.
  auto it = statements_.find(sql);
  if (it != statements_.end()) return Statement(it->second);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    Fail(db_, "prepare");
  statements_.emplace(sql, statement);
  return Statement(statement);
}

bool IsSqliteFile(const std::filesystem::path& file) {
  static constexpr char kMagic[] = "SQLite format 3";  // and its closing zero
  std::ifstream in(file, std::ios::binary);
  char head[sizeof kMagic] = {};
  in.read(head, sizeof head);
  // A missing file or one shorter than 16 bytes fails the count. That includes an empty file,
  // which callers must test for themselves.
  return in.gcount() == static_cast<std::streamsize>(sizeof head) && std::equal(head, head + sizeof head, kMagic);
}

}  // namespace sheep::server
