/*
 * Copies a SQLite database into a sibling file ending in .partial, then syncs that file and
 * renames it over the target. Both connections live in an inner block, so they are closed before
 * the sync and the rename. A failure to open, copy or sync throws before the rename, which leaves
 * whatever stood at the target as it was.
 */
#include "servers/cloud/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace sky::cloud {

namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

Db Open(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // SQLite can hand back a handle even when opening fails, so it is owned before the check and
  // closed on the throw. It is null when memory ran out, and then the code alone gives the reason.
  Db db(raw);
  if (rc != SQLITE_OK)
    throw std::runtime_error("cannot open " + file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_busy_timeout(raw, 5000);
  return db;
}

void SyncFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot sync " + file.string());
  }
  ::close(fd);
}

}  // namespace

void BackUpSqlite(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!std::filesystem::is_regular_file(from)) throw std::runtime_error("no store at " + from.string());
  const std::filesystem::path partial = to.string() + ".partial";
  // Without this, a leftover of an interrupted run would be opened as an existing database.
  std::filesystem::remove(partial);
  {
    Db source = Open(from, SQLITE_OPEN_READONLY);
    Db copy = Open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!backup) throw std::runtime_error(std::string("cannot back up: ") + sqlite3_errmsg(copy.get()));
    int rc = SQLITE_OK;
    // All pages in one step: a writer that commits meanwhile waits for the copy (the busy timeout).
    do {
      // With -1 a complete copy answers SQLITE_DONE. Busy and locked are tried again after 50 ms;
      // other errors end the loop.
      rc = sqlite3_backup_step(backup, -1);
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
      std::filesystem::remove(partial);
      throw std::runtime_error(std::string("the backup failed: ") + sqlite3_errstr(rc));
    }
    // The copy is an ordinary file of its own: no log beside it.
    sqlite3_exec(copy.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  }
  SyncFile(partial);
  std::filesystem::rename(partial, to);
}

}  // namespace sky::cloud
