#include "servers/cloud/sql_store.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "servers/cloud/base64.h"
#include "servers/cloud/postgres_connection.h"
#include "servers/cloud/sqlite_connection.h"

namespace sky::cloud {

namespace {

std::string Quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

// How often an index that fell behind the database (saves through another server) may be
// made again; in between, ranks are counted in the database.
constexpr std::chrono::seconds kRebuildEvery{10};
// The most writes one transaction takes: a bound on what one commit keeps waiting.
constexpr size_t kGroupMost = 256;
// How long a rank waits for the indexes to carry a commit that has landed (they do so at once:
// this only bounds a wait that something went wrong in).
constexpr std::chrono::milliseconds kLandingWait{500};

std::string Columns(const ClassSpec& cls) {
  std::string s = "\"objectId\", \"createdAt\", \"updatedAt\"";
  for (const FieldSpec& f : cls.fields) s += ", " + Quoted(SqlStore::ColumnName(f));
  return s;
}

StoredObject FromRow(const ClassSpec& cls, const SqlRow& row) {
  StoredObject o{row[0], std::stoll(row[1]), std::stoll(row[2]), {}};
  for (size_t i = 0; i < cls.fields.size(); ++i) {
    const FieldSpec& f = cls.fields[i];
    const std::string& v = row[3 + i];
    if (f.kind == FieldKind::Integer)
      o.fields.emplace_back(&f, FieldValue(std::in_place_index<0>, v.empty() ? 0 : std::stoll(v)));
    else
      o.fields.emplace_back(&f, FieldValue(std::in_place_index<1>, v));
  }
  return o;
}

SqlValue ToSql(const FieldValue& v) {
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  return std::get<std::string>(v);
}

// A write transaction that is rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(SqlConnection& db) : db_(db) { db_.Exec(db_.BeginWrite(), {}); }
  ~Transaction() {
    if (done_) return;
    try {
      db_.Exec("ROLLBACK", {});
    } catch (const std::exception&) {
      // The connection reports the failure that brought us here; nothing more to do.
    }
  }
  void Commit() {
    db_.Exec("COMMIT", {});
    done_ = true;
  }

 private:
  SqlConnection& db_;
  bool done_ = false;
};

}  // namespace

// A connection taken from the pool for one call, and given back after it.
class SqlStore::Lease {
 public:
  explicit Lease(SqlStore& store) : store_(store) {
    {
      std::lock_guard<std::mutex> lock(store_.poolMutex_);
      if (!store_.idle_.empty()) {
        conn_ = std::move(store_.idle_.back());
        store_.idle_.pop_back();
      }
    }
    if (!conn_) conn_ = store_.open_();
  }
  ~Lease() {
    if (conn_->Broken()) return;  // the next lease opens a new one
    std::lock_guard<std::mutex> lock(store_.poolMutex_);
    store_.idle_.push_back(std::move(conn_));
  }
  SqlConnection* operator->() { return conn_.get(); }
  SqlConnection& operator*() { return *conn_; }

 private:
  SqlStore& store_;
  std::unique_ptr<SqlConnection> conn_;
};

SqlStore::SqlStore(const CloudConfig& config, Opener open, bool groupCommit)
    : config_(config), open_(std::move(open)) {
  if (groupCommit)
    group_ = std::make_unique<GroupCommit<Pending>>([this](const std::vector<Pending*>& g) { CommitGroup(g); },
                                                    kGroupMost);
  Lease db(*this);
  CreateTables(*db);
}

std::unique_ptr<SqlStore> SqlStore::Open(const std::string& database, const CloudConfig& config, SqliteSync sync) {
  if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
    return std::make_unique<SqlStore>(config, [database] { return std::make_unique<PostgresConnection>(database); });
  return std::make_unique<SqlStore>(
      config, [database, sync] { return std::make_unique<SqliteConnection>(database, sync); }, true);
}

void SqlStore::CreateTables(SqlConnection& db) {
  const std::string key = db.SerialKey();
  db.Exec("CREATE TABLE IF NOT EXISTS \"installations\" (\"rid\" " + key +
              ", \"publicId\" TEXT UNIQUE NOT NULL, \"tokenHash\" TEXT UNIQUE NOT NULL, \"createdAt\" BIGINT NOT NULL)",
          {});
  db.Exec(std::string("CREATE TABLE IF NOT EXISTS ") + Quoted(kSavesTable) +
              " (\"class\" TEXT PRIMARY KEY, \"n\" BIGINT NOT NULL)",
          {});
  db.Exec("CREATE TABLE IF NOT EXISTS \"tickets\" (\"nonce\" TEXT PRIMARY KEY, \"class\" TEXT NOT NULL"
          ", \"owner\" BIGINT NOT NULL, \"seed\" BIGINT NOT NULL, \"random\" TEXT NOT NULL, \"time\" BIGINT NOT NULL"
          ", \"frame\" BIGINT NOT NULL, \"nextObjectId\" BIGINT NOT NULL, \"bestScore\" BIGINT NOT NULL"
          ", \"issuedAt\" BIGINT NOT NULL, \"used\" BIGINT NOT NULL DEFAULT 0)",
          {});
  db.Exec("CREATE INDEX IF NOT EXISTS \"tickets_by_owner\" ON \"tickets\" (\"owner\", \"class\", \"used\", \"issuedAt\")", {});
  // The runs to play again and how each ended. The replay is kept as base64 text, which every
  // database stores alike.
  db.Exec("CREATE TABLE IF NOT EXISTS \"replay_jobs\" (\"rid\" " + key +
              ", \"class\" TEXT NOT NULL, \"objectId\" TEXT NOT NULL, \"owner\" BIGINT NOT NULL"
              ", \"score\" BIGINT NOT NULL, \"replay\" TEXT NOT NULL, \"state\" TEXT NOT NULL, \"reason\" TEXT NOT NULL"
              ", \"worker\" TEXT NOT NULL, \"claimedAt\" BIGINT NOT NULL, \"attempts\" BIGINT NOT NULL"
              ", \"createdAt\" BIGINT NOT NULL)",
          {});
  db.Exec("CREATE INDEX IF NOT EXISTS \"replay_jobs_by_state\" ON \"replay_jobs\" (\"state\", \"rid\")", {});
  db.Exec("CREATE INDEX IF NOT EXISTS \"replay_jobs_by_record\" ON \"replay_jobs\" (\"class\", \"objectId\", \"rid\")", {});
  for (const ClassSpec& cls : config_.classes) {
    db.Exec(std::string("INSERT INTO ") + Quoted(kSavesTable) +
                " (\"class\", \"n\") VALUES (?, 0) ON CONFLICT (\"class\") DO NOTHING",
            {cls.name});
    const std::string table = Quoted(TableName(cls));
    std::string ddl = "CREATE TABLE IF NOT EXISTS " + table + " (\"rid\" " + key +
                      ", \"objectId\" TEXT UNIQUE NOT NULL, \"owner\" BIGINT NOT NULL"
                      ", \"createdAt\" BIGINT NOT NULL, \"updatedAt\" BIGINT NOT NULL";
    for (const FieldSpec& f : cls.fields)
      ddl += ", " + Quoted(ColumnName(f)) + (f.kind == FieldKind::Integer ? " BIGINT NOT NULL DEFAULT 0" : " TEXT NOT NULL DEFAULT ''");
    db.Exec(ddl + ")", {});
    db.Exec("CREATE INDEX IF NOT EXISTS " + Quoted(TableName(cls) + "_by_owner") + " ON " + table + " (\"owner\")", {});
    for (const FieldSpec& f : cls.fields) {
      if (f.kind != FieldKind::Integer) continue;
      db.Exec("CREATE INDEX IF NOT EXISTS " + Quoted(TableName(cls) + "_by_" + f.name) + " ON " + table + " (" +
                  Quoted(ColumnName(f)) + " DESC, \"updatedAt\", \"rid\")",
              {});
      db.Exec("CREATE TABLE IF NOT EXISTS " + Quoted(CountsName(cls, f)) +
                  " (\"value\" BIGINT PRIMARY KEY, \"n\" BIGINT NOT NULL)",
              {});
      ReconcileCounts(db, cls, f);
      Rebuild(db, cls, f);
    }
  }
}

// The counts are made again from the objects when they do not add up (a database from before
// they were kept, or rows written by hand).
void SqlStore::ReconcileCounts(SqlConnection& db, const ClassSpec& cls, const FieldSpec& f) {
  const std::string table = Quoted(TableName(cls));
  const std::string counts = Quoted(CountsName(cls, f));
  Transaction t(db);
  const auto sum = db.Exec("SELECT COALESCE(SUM(\"n\"), 0) FROM " + counts, {});
  const auto all = db.Exec("SELECT COUNT(*) FROM " + table, {});
  if (sum.at(0).at(0) != all.at(0).at(0)) {
    db.Exec("DELETE FROM " + counts, {});
    db.Exec("INSERT INTO " + counts + " (\"value\", \"n\") SELECT " + Quoted(ColumnName(f)) + ", COUNT(*) FROM " +
                table + " GROUP BY " + Quoted(ColumnName(f)),
            {});
  }
  t.Commit();
}

void SqlStore::Count(SqlConnection& db, const ClassSpec& cls, const FieldSpec& f, int64_t value, int delta) {
  const std::string counts = Quoted(CountsName(cls, f));
  if (delta > 0)
    db.Exec("INSERT INTO " + counts + " (\"value\", \"n\") VALUES (?, 1) ON CONFLICT (\"value\") DO UPDATE SET \"n\" = " +
                counts + ".\"n\" + 1",
            {value});
  else
    db.Exec("UPDATE " + counts + " SET \"n\" = \"n\" - 1 WHERE \"value\" = ?", {value});
}

int64_t SqlStore::Saved(SqlConnection& db, const ClassSpec& cls) {
  const auto rows = db.Exec(std::string("UPDATE ") + Quoted(kSavesTable) +
                                " SET \"n\" = \"n\" + 1 WHERE \"class\" = ? RETURNING \"n\"",
                            {cls.name});
  return std::stoll(rows.at(0).at(0));
}

int64_t SqlStore::Write(const Work& work) {
  if (group_) {
    Pending p{&work, std::nullopt, 0, nullptr};
    group_->Submit(p);
    if (p.error) std::rethrow_exception(p.error);
    return p.firstPlace;
  }
  Lease db(*this);
  Transaction t(*db);
  const std::optional<Written> w = work(*db);
  if (!w) return std::numeric_limits<int64_t>::max();  // rolled back: it wrote nothing
  if (!w->cls) {
    t.Commit();
    return std::numeric_limits<int64_t>::max();
  }
  return CommitIndexed([&t] { t.Commit(); }, *w->cls, w->version, w->moved);
}

// One transaction for the group. A write that fails on its own (a statement the database
// refused) is undone to its savepoint and fails alone; one the database could not carry out
// just now (a full disk), or a failed commit, fails the whole transaction and so every write
// in it. The indexes carry the saves once the commit has landed, in the order the database
// numbered them.
void SqlStore::CommitGroup(const std::vector<Pending*>& group) {
  Lease db(*this);
  Transaction t(*db);
  for (Pending* p : group) {
    db->Exec("SAVEPOINT \"write\"", {});
    try {
      p->written = (*p->work)(*db);
    } catch (const StoreUnavailable&) {
      throw;
    } catch (...) {
      p->error = std::current_exception();
      p->written.reset();
    }
    if (!p->written) db->Exec("ROLLBACK TO \"write\"", {});
    db->Exec("RELEASE \"write\"", {});
  }
  {
    std::lock_guard<std::shared_mutex> lock(rankMutex_);
    landing_ = true;
  }
  try {
    t.Commit();
  } catch (...) {
    std::lock_guard<std::shared_mutex> lock(rankMutex_);
    // Whether a commit that failed reached the file is not known.
    for (const Pending* p : group)
      if (p->written && p->written->cls)
        for (const Moved& m : p->written->moved) ranks_[IndexName(*p->written->cls, *m.field)].Invalidate();
    landing_ = false;
    landed_.notify_all();
    throw;
  }
  std::lock_guard<std::shared_mutex> lock(rankMutex_);
  for (Pending* p : group)
    p->firstPlace = p->written && p->written->cls ? Apply(*p->written) : std::numeric_limits<int64_t>::max();
  landing_ = false;
  landed_.notify_all();
}

// The index lock is held from before the commit until the indexes carry the save, so the saves
// reach them in the order the database numbered them; a rank that finds it held is counted in
// the database instead.
int64_t SqlStore::CommitIndexed(const std::function<void()>& commit, const ClassSpec& cls, int64_t version,
                                const std::vector<Moved>& moved) {
  std::lock_guard<std::shared_mutex> lock(rankMutex_);
  try {
    commit();
  } catch (const std::exception&) {
    for (const Moved& m : moved) ranks_[IndexName(cls, *m.field)].Invalidate();
    throw;
  }
  return Apply({&cls, version, moved});
}

int64_t SqlStore::Apply(const Written& w) {
  int64_t first = std::numeric_limits<int64_t>::max();
  for (const Moved& m : w.moved) {
    const std::optional<int64_t> place =
        ranks_[IndexName(*w.cls, *m.field)].Apply(w.version, m.before ? &*m.before : nullptr, m.after);
    first = std::min(first, place.value_or(1));
  }
  return first;
}

// Every object's place and the number of saves, read as of one moment; the tree is made
// outside the lock and swapped in.
void SqlStore::Rebuild(SqlConnection& db, const ClassSpec& cls, const FieldSpec& f) {
  const std::string name = IndexName(cls, f);
  {
    std::lock_guard<std::shared_mutex> lock(rankMutex_);
    rebuiltAt_[name] = std::chrono::steady_clock::now();
  }
  db.Exec(db.BeginRead(), {});
  std::vector<SqlRow> version, rows;
  try {
    version = db.Exec(std::string("SELECT \"n\" FROM ") + Quoted(kSavesTable) + " WHERE \"class\" = ?", {cls.name});
    rows = db.Exec("SELECT " + Quoted(ColumnName(f)) + ", \"updatedAt\", \"rid\" FROM " + Quoted(TableName(cls)), {});
    db.Exec("COMMIT", {});
  } catch (const std::exception&) {
    db.Exec("ROLLBACK", {});
    throw;
  }
  std::vector<RankIndex::Key> keys;
  keys.reserve(rows.size());
  for (const SqlRow& r : rows) keys.push_back({std::stoll(r[0]), std::stoll(r[1]), std::stoll(r[2])});
  rows.clear();
  RankIndex fresh;
  fresh.Reset(std::stoll(version.at(0).at(0)), keys);
  std::lock_guard<std::shared_mutex> lock(rankMutex_);
  ranks_[name].Swap(fresh);
}

// Microseconds since the epoch, strictly increasing within this process, so that two updates
// keep the order they were made in.
int64_t SqlStore::Stamp() {
  const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  int64_t last = lastStamp_.load();
  int64_t next = 0;
  do {
    next = std::max(now, last + 1);
  } while (!lastStamp_.compare_exchange_weak(last, next));
  return next;
}

int64_t SqlStore::AddInstallation(const std::string& publicId, const std::string& tokenHash) {
  const std::string insert =
      "INSERT INTO \"installations\" (\"publicId\", \"tokenHash\", \"createdAt\") VALUES (?, ?, ?) RETURNING \"rid\"";
  if (!group_) {
    // A statement of its own, committed as it runs.
    Lease db(*this);
    return std::stoll(db->Exec(insert, {publicId, tokenHash, Stamp()}).at(0).at(0));
  }
  int64_t rid = 0;
  Write([&](SqlConnection& db) -> std::optional<Written> {
    rid = std::stoll(db.Exec(insert, {publicId, tokenHash, Stamp()}).at(0).at(0));
    return Written{};
  });
  return rid;
}

std::optional<int64_t> SqlStore::FindInstallation(const std::string& tokenHash) {
  Lease db(*this);
  const auto rows = db->Exec("SELECT \"rid\" FROM \"installations\" WHERE \"tokenHash\" = ?", {tokenHash});
  if (rows.empty()) return std::nullopt;
  return std::stoll(rows[0][0]);
}

std::optional<std::string> SqlStore::OwnedObject(const ClassSpec& cls, int64_t owner) {
  Lease db(*this);
  const auto rows = db->Exec("SELECT \"objectId\" FROM " + Quoted(TableName(cls)) +
                                 " WHERE \"owner\" = ? ORDER BY \"rid\" LIMIT 1",
                             {owner});
  if (rows.empty()) return std::nullopt;
  return rows[0][0];
}

StoredObject SqlStore::Create(const ClassSpec& cls, int64_t owner, const std::string& objectId,
                              const FieldValues& fields, bool* existed, int64_t* firstPlace) {
  StoredObject o;
  bool found = false;
  // Stamped as it is written, so that the times keep the order of the writes.
  const int64_t first = Write([&](SqlConnection& db) -> std::optional<Written> {
    const int64_t now = Stamp();
    o = StoredObject{objectId, now, now, {}};
    std::string names = "\"objectId\", \"owner\", \"createdAt\", \"updatedAt\"";
    std::string marks = "?, ?, ?, ?";
    std::vector<SqlValue> params{objectId, owner, now, now};
    for (const FieldSpec& f : cls.fields) {
      FieldValue v = f.kind == FieldKind::Integer ? FieldValue{int64_t{0}} : FieldValue{std::string()};
      for (const auto& [spec, given] : fields)
        if (spec == &f) v = given;
      names += ", " + Quoted(ColumnName(f));
      marks += ", ?";
      params.push_back(ToSql(v));
      o.fields.emplace_back(&f, std::move(v));
    }
    // The installation's row is locked first, so two creations of one installation at once
    // make one object (SQLite's write transactions take turns anyway).
    db.Exec("SELECT \"rid\" FROM \"installations\" WHERE \"rid\" = ?" + std::string(db.ForUpdate()), {owner});
    const auto own = db.Exec("SELECT " + Columns(cls) + " FROM " + Quoted(TableName(cls)) +
                                 " WHERE \"owner\" = ? ORDER BY \"rid\" LIMIT 1",
                             {owner});
    found = !own.empty();
    if (found) {
      o = FromRow(cls, own[0]);
      return std::nullopt;
    }
    const auto made = db.Exec(
        "INSERT INTO " + Quoted(TableName(cls)) + " (" + names + ") VALUES (" + marks + ") RETURNING \"rid\"", params);
    const int64_t rid = std::stoll(made.at(0).at(0));
    Written w{&cls, 0, {}};
    for (const auto& [spec, value] : o.fields) {
      if (spec->kind != FieldKind::Integer) continue;
      Count(db, cls, *spec, std::get<int64_t>(value), +1);
      w.moved.push_back({spec, std::nullopt, {std::get<int64_t>(value), now, rid}});
    }
    w.version = Saved(db, cls);
    return w;
  });
  if (existed) *existed = found;
  if (firstPlace) *firstPlace = first;
  return o;
}

SqlStore::UpdateOutcome SqlStore::Update(const ClassSpec& cls, const std::string& objectId, int64_t owner,
                                         const FieldValues& fields, int64_t& updatedAt, int64_t* firstPlace) {
  const std::string table = Quoted(TableName(cls));
  // The owner, the place and the old values, read under the transaction's lock.
  std::string read = "SELECT \"owner\", \"updatedAt\", \"rid\"";
  std::vector<const FieldSpec*> integers;
  for (const FieldSpec& f : cls.fields) {
    if (f.kind != FieldKind::Integer) continue;
    read += ", " + Quoted(ColumnName(f));
    integers.push_back(&f);
  }
  std::string sets = "\"updatedAt\" = ?";
  for (const auto& [spec, value] : fields) sets += ", " + Quoted(ColumnName(*spec)) + " = ?";
  UpdateOutcome outcome = UpdateOutcome::Updated;
  const int64_t first = Write([&](SqlConnection& db) -> std::optional<Written> {
    const auto found = db.Exec(read + " FROM " + table + " WHERE \"objectId\" = ?" + db.ForUpdate(), {objectId});
    if (found.empty() || std::stoll(found[0][0]) != owner) {
      outcome = found.empty() ? UpdateOutcome::NotFound : UpdateOutcome::NotOwner;
      return std::nullopt;
    }
    outcome = UpdateOutcome::Updated;
    // Stamped as it is written, so that the times keep the order of the writes.
    updatedAt = Stamp();
    std::vector<SqlValue> params{updatedAt};
    for (const auto& [spec, value] : fields) params.push_back(ToSql(value));
    params.push_back(objectId);
    const int64_t wasUpdated = std::stoll(found[0][1]), rid = std::stoll(found[0][2]);
    db.Exec("UPDATE " + table + " SET " + sets + " WHERE \"objectId\" = ?", params);
    // Every order moves, if only to the end of its value's ties.
    Written w{&cls, 0, {}};
    for (size_t i = 0; i < integers.size(); ++i) {
      const int64_t before = std::stoll(found[0][3 + i]);
      int64_t after = before;
      for (const auto& [spec, value] : fields)
        if (spec == integers[i]) after = std::get<int64_t>(value);
      w.moved.push_back({integers[i], RankIndex::Key{before, wasUpdated, rid}, {after, updatedAt, rid}});
      if (after == before) continue;
      Count(db, cls, *integers[i], before, -1);
      Count(db, cls, *integers[i], after, +1);
    }
    w.version = Saved(db, cls);
    return w;
  });
  if (firstPlace) *firstPlace = first;
  return outcome;
}

std::vector<StoredObject> SqlStore::Query(const ClassSpec& cls, const FieldSpec& order, int limit, int skip) {
  Lease db(*this);
  const auto rows = db->Exec("SELECT " + Columns(cls) + " FROM " + Quoted(TableName(cls)) + " ORDER BY " +
                                 Quoted(ColumnName(order)) + " DESC, \"updatedAt\", \"rid\" LIMIT ? OFFSET ?",
                             {int64_t{limit}, int64_t{skip}});
  std::vector<StoredObject> out;
  out.reserve(rows.size());
  for (const SqlRow& row : rows) out.push_back(FromRow(cls, row));
  return out;
}

// One row read by identifier: the owner and the field's value as stored.
std::optional<std::pair<int64_t, int64_t>> SqlStore::OwnerAndValue(const ClassSpec& cls, const std::string& objectId,
                                                                  const FieldSpec& field) {
  Lease db(*this);
  const auto rows = db->Exec("SELECT \"owner\", " + Quoted(ColumnName(field)) + " FROM " + Quoted(TableName(cls)) +
                                 " WHERE \"objectId\" = ?",
                             {objectId});
  if (rows.empty()) return std::nullopt;
  return std::make_pair(std::stoll(rows[0][0]), std::stoll(rows[0][1]));
}

// From the index when it is as of the database's number of saves, read in the same statement as
// the object's place.
std::optional<int64_t> SqlStore::Rank(const ClassSpec& cls, const std::string& objectId, const FieldSpec& by) {
  const std::string table = Quoted(TableName(cls));
  const std::string column = Quoted(ColumnName(by));
  const std::string name = IndexName(cls, by);
  Lease db(*this);
  const auto place = db->Exec("SELECT r." + column + ", r.\"updatedAt\", r.\"rid\", (SELECT \"n\" FROM " +
                                  Quoted(kSavesTable) + " WHERE \"class\" = ?) FROM " + table +
                                  " AS r WHERE r.\"objectId\" = ?",
                              {cls.name, objectId});
  if (place.empty()) return std::nullopt;
  const RankIndex::Key key{std::stoll(place[0][0]), std::stoll(place[0][1]), std::stoll(place[0][2])};
  const int64_t version = std::stoll(place[0][3]);
  bool remake = false;
  {
    // Ranks share the lock among themselves. On PostgreSQL a save holds it while it commits, and
    // its index is not to be read until it is through. A group's commit holds it only to carry
    // the saves in: a rank that read the database as of a commit that has landed and is not
    // carried yet waits for it.
    std::shared_lock<std::shared_mutex> lock(rankMutex_, std::defer_lock);
    if (group_) lock.lock();
    else lock.try_lock();
    if (lock.owns_lock()) {
      const RankIndex& index = ranks_.at(name);  // made with the tables
      if (group_ && landing_ && index.Valid() && index.Behind(version))
        landed_.wait_for(lock, kLandingWait, [&] { return !landing_ || !index.Behind(version); });
      if (index.Matches(version)) return index.Rank(key);
      remake = index.Behind(version) && std::chrono::steady_clock::now() - rebuiltAt_.at(name) > kRebuildEvery;
    }
  }
  if (remake) Rebuild(*db, cls, by);
  return CountedRank(*db, cls, objectId, by);
}

// The objects ahead of this one: those of a higher value (from the counts), and those of the
// same value updated earlier (or in the same microsecond, in an earlier row).
std::optional<int64_t> SqlStore::CountedRank(SqlConnection& db, const ClassSpec& cls, const std::string& objectId,
                              const FieldSpec& by) {
  const std::string table = Quoted(TableName(cls));
  const std::string column = Quoted(ColumnName(by));
  const std::string counts = Quoted(CountsName(cls, by));
  const auto rows = db.Exec(
      "SELECT 1 + COALESCE((SELECT SUM(\"n\") FROM " + counts + " WHERE \"value\" > r." + column +
          "), 0) + (SELECT COUNT(*) FROM " +
          table + " WHERE " + column + " = r." + column + " AND (\"updatedAt\", \"rid\") < (r.\"updatedAt\", r.\"rid\"))" +
          " FROM " + table + " AS r WHERE r.\"objectId\" = ?",
      {objectId});
  if (rows.empty()) return std::nullopt;
  return std::stoll(rows[0][0]);
}

// ---- run tickets ----

void SqlStore::AddTicket(const Ticket& t, size_t keep) {
  Write([&](SqlConnection& db) -> std::optional<Written> {
    db.Exec("INSERT INTO \"tickets\" (\"nonce\", \"class\", \"owner\", \"seed\", \"random\", \"time\", \"frame\","
            " \"nextObjectId\", \"bestScore\", \"issuedAt\", \"used\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
            {t.nonce, t.className, t.owner, t.seed, t.random, t.time, t.frame, t.nextObjectId, t.bestScore, t.issuedAt});
    // Unused tickets beyond the newest few, and used ones, have nothing left to rank.
    db.Exec("DELETE FROM \"tickets\" WHERE \"owner\" = ? AND \"class\" = ? AND (\"used\" = 1 OR \"nonce\" NOT IN "
            "(SELECT \"nonce\" FROM \"tickets\" WHERE \"owner\" = ? AND \"class\" = ? AND \"used\" = 0"
            " ORDER BY \"issuedAt\" DESC LIMIT ?)) AND \"nonce\" <> ?",
            {t.owner, t.className, t.owner, t.className, static_cast<int64_t>(keep), t.nonce});
    return Written{};
  });
}

std::optional<SqlStore::Ticket> SqlStore::FindTicket(const std::string& nonce) {
  Lease db(*this);
  const auto rows = db->Exec("SELECT \"nonce\", \"class\", \"owner\", \"seed\", \"random\", \"time\", \"frame\","
                             " \"nextObjectId\", \"bestScore\", \"issuedAt\", \"used\" FROM \"tickets\" WHERE \"nonce\" = ?",
                             {nonce});
  if (rows.empty()) return std::nullopt;
  const SqlRow& r = rows[0];
  return Ticket{r[0], r[1], std::stoll(r[2]), std::stoll(r[3]), r[4], std::stoll(r[5]), std::stoll(r[6]),
                std::stoll(r[7]), std::stoll(r[8]), std::stoll(r[9]), r[10] == "1"};
}

// ---- runs to verify ----

SqlStore::Enqueued SqlStore::Enqueue(const Job& job, const std::string& ticket, size_t queueLimit,
                                     size_t perInstallation) {
  Enqueued outcome = Enqueued::Queued;
  Write([&](SqlConnection& db) -> std::optional<Written> {
    const auto used = db.Exec("SELECT \"used\" FROM \"tickets\" WHERE \"nonce\" = ?" + std::string(db.ForUpdate()), {ticket});
    if (used.empty() || used[0][0] != "0") {
      outcome = Enqueued::TicketUsed;
      return std::nullopt;
    }
    const auto waiting = db.Exec("SELECT COUNT(*), COALESCE(SUM(CASE WHEN \"owner\" = ? THEN 1 ELSE 0 END), 0) FROM "
                                 "\"replay_jobs\" WHERE \"state\" IN ('queued', 'playing')",
                                 {job.owner});
    if (static_cast<size_t>(std::stoll(waiting.at(0).at(1))) >= perInstallation) {
      outcome = Enqueued::InstallationFull;
      return std::nullopt;
    }
    if (static_cast<size_t>(std::stoll(waiting.at(0).at(0))) >= queueLimit) {
      outcome = Enqueued::QueueFull;
      return std::nullopt;
    }
    outcome = Enqueued::Queued;
    db.Exec("UPDATE \"tickets\" SET \"used\" = 1 WHERE \"nonce\" = ?", {ticket});
    db.Exec("INSERT INTO \"replay_jobs\" (\"class\", \"objectId\", \"owner\", \"score\", \"replay\", \"state\","
            " \"reason\", \"worker\", \"claimedAt\", \"attempts\", \"createdAt\") VALUES (?, ?, ?, ?, ?, 'queued', '', '', 0, 0, ?)",
            {job.className, job.objectId, job.owner, job.score, Base64Encode(job.replay), Stamp()});
    return Written{};
  });
  return outcome;
}

int64_t SqlStore::WaitingJobs() {
  Lease db(*this);
  const auto rows = db->Exec("SELECT COUNT(*) FROM \"replay_jobs\" WHERE \"state\" IN ('queued', 'playing')", {});
  return std::stoll(rows.at(0).at(0));
}

// Statements that commit as they run: the store's own writes may go on between them.
std::optional<SqlStore::Job> SqlStore::Claim(const std::string& worker, int64_t staleBefore) {
  Lease db(*this);
  // Runs claimed too often are ones no server gets through: they end refused.
  db->Exec("UPDATE \"replay_jobs\" SET \"state\" = 'refused', \"reason\" = 'the run could not be played to its end'"
           " WHERE \"state\" = 'playing' AND \"claimedAt\" < ? AND \"attempts\" >= ?",
           {staleBefore, int64_t{kMaxAttempts}});
  // The condition is checked again on the row itself, so two servers that pick the same run at
  // once cannot both take it: one of them updates nothing and looks again.
  const std::string open = "(\"state\" = 'queued' OR (\"state\" = 'playing' AND \"claimedAt\" < ?))";
  for (int tries = 0; tries < 8; ++tries) {
    const auto rows = db->Exec(
        "UPDATE \"replay_jobs\" SET \"state\" = 'playing', \"worker\" = ?, \"claimedAt\" = ?, \"attempts\" = \"attempts\" + 1"
        " WHERE \"rid\" = (SELECT \"rid\" FROM \"replay_jobs\" WHERE " + open + " ORDER BY \"rid\" LIMIT 1) AND " + open +
            " RETURNING \"rid\", \"class\", \"objectId\", \"owner\", \"score\", \"replay\"",
        {worker, Stamp(), staleBefore, staleBefore});
    if (!rows.empty()) {
      const SqlRow& r = rows[0];
      return Job{std::stoll(r[0]), r[1], r[2], std::stoll(r[3]), std::stoll(r[4]), Base64Decode(r[5])};
    }
    const auto left = db->Exec("SELECT COUNT(*) FROM \"replay_jobs\" WHERE " + open, {staleBefore});
    if (left.at(0).at(0) == "0") return std::nullopt;
  }
  return std::nullopt;
}

void SqlStore::Finish(const Job& job, const std::string& state, int64_t score, const std::string& reason) {
  Write([&](SqlConnection& db) -> std::optional<Written> {
    db.Exec("UPDATE \"replay_jobs\" SET \"state\" = ?, \"score\" = ?, \"reason\" = ?, \"replay\" = '' WHERE \"rid\" = ?",
            {state, score, reason, job.id});
    db.Exec("DELETE FROM \"replay_jobs\" WHERE \"class\" = ? AND \"objectId\" = ? AND \"rid\" < ?"
            " AND \"state\" IN ('verified', 'refused')",
            {job.className, job.objectId, job.id});
    return Written{};
  });
}

void SqlStore::Release(const std::string& worker) {
  Lease db(*this);
  db->Exec("UPDATE \"replay_jobs\" SET \"state\" = 'queued', \"worker\" = '', \"attempts\" = \"attempts\" - 1"
           " WHERE \"state\" = 'playing' AND \"worker\" = ?",
           {worker});
}

std::optional<SqlStore::JobState> SqlStore::LatestJob(const std::string& className, const std::string& objectId) {
  Lease db(*this);
  const auto rows = db->Exec("SELECT \"state\", \"score\", \"reason\" FROM \"replay_jobs\" WHERE \"class\" = ? AND"
                             " \"objectId\" = ? ORDER BY \"rid\" DESC LIMIT 1",
                             {className, objectId});
  if (rows.empty()) return std::nullopt;
  return JobState{rows[0][0], std::stoll(rows[0][1]), rows[0][2]};
}

}  // namespace sky::cloud
