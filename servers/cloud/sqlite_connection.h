#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "servers/cloud/sql_connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sky::cloud {

// How far a commit goes before it returns. Full: the log is synced to disk at every commit, so
// a committed transaction survives a kill of the server or of the machine. Normal: the log is
// synced only when it is copied back into the file, so a commit survives a kill of the server
// but the last ones may be lost with the machine's power.
enum class SqliteSync { Full, Normal };
// "full" or "normal"; none for anything else.
std::optional<SqliteSync> ParseSqliteSync(const std::string& text);

// A SQLite file in write-ahead-log mode: a statement that returned has been committed as far
// as `sync` says; one that threw was not, and a disk that fills up answers StoreUnavailable
// until there is room.
class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::filesystem::path& file, SqliteSync sync = SqliteSync::Full);
  ~SqliteConnection() override;

  std::vector<SqlRow> Exec(const std::string& sql, const std::vector<SqlValue>& params) override;
  const char* SerialKey() const override { return "INTEGER PRIMARY KEY"; }
  // The write lock is taken at the start, so the rows read in the transaction stay as read.
  const char* BeginWrite() const override { return "BEGIN IMMEDIATE"; }
  const char* ForUpdate() const override { return ""; }
  // A read transaction keeps the snapshot its first statement took.
  const char* BeginRead() const override { return "BEGIN"; }
  bool Broken() const override { return broken_; }

 private:
  std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params);
  sqlite3_stmt* Prepared(const std::string& sql);
  // A full disk, an unwritable or busy file throw StoreUnavailable.
  [[noreturn]] void Throw(const std::string& what);

  sqlite3* db_ = nullptr;
  bool broken_ = false;
  // This process's writers of the file take turns on this, held from BEGIN IMMEDIATE to the
  // end of the transaction.
  std::shared_ptr<std::mutex> writers_;
  std::unique_lock<std::mutex> writing_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace sky::cloud
