#pragma once
// One SQLite connection and its prepared statements, used by one thread at a
// time. Every failure throws DatabaseError naming the step, never the
// values bound to it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace sheep::server {

// SQLite failed: the disk is full, the file went away, the database is locked.
struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Statement {
 public:
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, int64_t number);
  Statement& BindBlob(int index, std::string_view bytes);
  // True while there is a row to read.
  bool Step();
  // Runs to the end.
  void Run();
  std::string Text(int column) const;
  int64_t Number(int column) const;
  void Reset();

 private:
  sqlite3_stmt* statement_;
};

class Connection {
 public:
  // In memory when `file` is empty. `cacheKib` bounds the page cache.
  Connection(const std::filesystem::path& file, int cacheKib);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(const char* sql);
  // A statement kept for the connection's life, reset and unbound; `sql` is a
  // literal, known by its address.
  Statement Prepare(const char* sql);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// True when `file` starts as an SQLite database does.
bool IsSqliteFile(const std::filesystem::path& file);

// A statement that is reset however its scope ends, so no read stays open.
class Scoped {
 public:
  explicit Scoped(Statement statement) : statement_(statement) {}
  ~Scoped() { statement_.Reset(); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Statement* operator->() { return &statement_; }

 private:
  Statement statement_;
};

}  // namespace sheep::server
