#include "servers/cloud/sqlite_connection.h"

#include <map>
#include <stdexcept>

#include <sqlite3.h>

namespace sky::cloud {

namespace {

// One lock per database file for this process's writers: they queue on it and each gets the
// file's write lock the moment the last one is done, where SQLite's own wait for a busy file
// polls with growing sleeps. Writers in other processes still meet the busy timeout.
std::shared_ptr<std::mutex> WriterLock(const std::filesystem::path& file) {
  static std::mutex registry;
  static std::map<std::string, std::shared_ptr<std::mutex>> locks;
  std::error_code ec;
  const std::string key = std::filesystem::weakly_canonical(file, ec).string();
  std::lock_guard<std::mutex> lock(registry);
  auto& m = locks[ec ? file.string() : key];
  if (!m) m = std::make_shared<std::mutex>();
  return m;
}

}  // namespace

std::optional<SqliteSync> ParseSqliteSync(const std::string& text) {
  if (text == "full") return SqliteSync::Full;
  if (text == "normal") return SqliteSync::Normal;
  return std::nullopt;
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file, SqliteSync sync) : writers_(WriterLock(file)) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + file.string() + ": " + why);
  }
  sqlite3_busy_timeout(db_, 5000);
  Exec("PRAGMA journal_mode=WAL", {});
  Exec(sync == SqliteSync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", {});
}

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void SqliteConnection::Throw(const std::string& what) {
  const std::string why = "sqlite: " + what + ": " + sqlite3_errmsg(db_);
  switch (sqlite3_errcode(db_) & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      // What the file looked like to this connection can no longer be trusted: a new one
      // reads it afresh.
      broken_ = true;
      [[fallthrough]];
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
      // The disk is full or cannot be written, or another process holds the file: the
      // statement did nothing, and a later one may succeed.
      throw StoreUnavailable(why);
    default: throw std::runtime_error(why);
  }
}

sqlite3_stmt* SqliteConnection::Prepared(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    Throw("prepare");
  statements_.emplace(sql, stmt);
  return stmt;
}

std::vector<SqlRow> SqliteConnection::Exec(const std::string& sql, const std::vector<SqlValue>& params) {
  if (sql == BeginWrite()) {
    writing_ = std::unique_lock<std::mutex>(*writers_);
    try {
      return Run(sql, params);
    } catch (...) {
      writing_ = {};
      throw;
    }
  }
  if (writing_ && (sql == "COMMIT" || sql == "ROLLBACK")) {
    // The transaction is over whether or not the statement succeeded: a failed commit is
    // rolled back by the next statement.
    struct Release {
      std::unique_lock<std::mutex>& lock;
      ~Release() {
        if (lock) lock.unlock();
      }
    } release{writing_};
    return Run(sql, params);
  }
  return Run(sql, params);
}

std::vector<SqlRow> SqliteConnection::Run(const std::string& sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* stmt = Prepared(sql);
  // A write outside a transaction is a transaction of its own, and takes its turn as one.
  std::unique_lock<std::mutex> single;
  if (!writing_ && sqlite3_get_autocommit(db_) && !sqlite3_stmt_readonly(stmt))
    single = std::unique_lock<std::mutex>(*writers_);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  for (size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    const int rc = std::holds_alternative<int64_t>(params[i])
                       ? sqlite3_bind_int64(stmt, at, std::get<int64_t>(params[i]))
                       : sqlite3_bind_text(stmt, at, std::get<std::string>(params[i]).data(),
                                           static_cast<int>(std::get<std::string>(params[i]).size()),
                                           SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Throw("bind");
  }
  std::vector<SqlRow> rows;
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      sqlite3_reset(stmt);
      Throw("step");
    }
    SqlRow row;
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      row.emplace_back(text ? std::string(text, sqlite3_column_bytes(stmt, c)) : std::string());
    }
    rows.push_back(std::move(row));
  }
  sqlite3_reset(stmt);
  return rows;
}

}  // namespace sky::cloud
