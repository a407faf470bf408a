#include "servers/cloud/postgres_connection.h"

#include <memory>
#include <stdexcept>

#include <libpq-fe.h>
#include <poll.h>

namespace sky::cloud {

namespace {

std::string Numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  for (char c : sql) {
    if (c == '?') out += "$" + std::to_string(++n);
    else out += c;
  }
  return out;
}

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// How long opening a connection may take before the database counts as unreachable.
constexpr const char* kConnectSeconds = "3";

std::string FirstLine(std::string text) {
  const auto cut = text.find('\n');
  if (cut != std::string::npos) text.erase(cut);
  return text;
}

// Errors of the connection itself, and of a server shutting down or starting up.
bool OutageState(const char* state) {
  if (!state) return false;
  const std::string s = state;
  return s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0 || s == "53300";  // too many connections
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& address) : address_(address) { Open(); }

void PostgresConnection::Open() {
  if (conn_) PQfinish(conn_);
  statements_.clear();  // prepared statements belong to the connection they were made on
  // The address comes last, so a connect_timeout it names wins over ours.
  const char* keys[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {kConnectSeconds, address_.c_str(), nullptr};
  conn_ = PQconnectdbParams(keys, values, 1);
  if (PQstatus(conn_) != CONNECTION_OK) {
    // The message may quote the address, which can hold a password: say only what failed.
    const std::string why = FirstLine(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw StoreUnavailable("cannot connect to PostgreSQL: " + why);
  }
  Result r(PQexec(conn_, "SET client_min_messages TO WARNING"));
}

bool PostgresConnection::Broken() const { return !conn_ || PQstatus(conn_) == CONNECTION_BAD; }

// A connection that waited in the pool may have been closed by the server (a restart, an
// administrator): that shows as something to read while no statement is under way. It is
// opened again before a statement is sent on it, so the first request after the database is
// back succeeds; within a transaction a lost connection fails the transaction instead.
void PostgresConnection::Reopen() {
  if (!conn_) return Open();
  if (PQtransactionStatus(conn_) == PQTRANS_IDLE) {
    pollfd p{PQsocket(conn_), POLLIN, 0};
    if (p.fd >= 0 && poll(&p, 1, 0) > 0) PQconsumeInput(conn_);
  }
  if (PQstatus(conn_) == CONNECTION_BAD) Open();
}

PostgresConnection::~PostgresConnection() { PQfinish(conn_); }

const std::string& PostgresConnection::Prepared(const std::string& sql, size_t paramCount) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  const std::string name = "s" + std::to_string(statements_.size() + 1);
  Result r(PQprepare(conn_, name.c_str(), Numbered(sql).c_str(), static_cast<int>(paramCount), nullptr));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail(r.get(), "prepare: ");
  return statements_.emplace(sql, name).first->second;
}

std::vector<SqlRow> PostgresConnection::Exec(const std::string& sql, const std::vector<SqlValue>& params) {
  std::vector<std::string> texts;
  texts.reserve(params.size());
  for (const SqlValue& v : params)
    texts.push_back(std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v)) : std::get<std::string>(v));
  std::vector<const char*> values;
  for (const std::string& t : texts) values.push_back(t.c_str());
  // A transaction whose connection was lost has nothing left to roll back.
  if (!conn_ && sql == "ROLLBACK") return {};
  Reopen();
  // Statements without values (tables, transactions) need no preparing.
  const bool plain = params.empty();
  Result r(plain ? PQexec(conn_, sql.c_str())
                 : PQexecPrepared(conn_, Prepared(sql, params.size()).c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0));
  const ExecStatusType status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(r.get(), "");
  std::vector<SqlRow> rows;
  const int n = PQntuples(r.get()), cols = PQnfields(r.get());
  rows.reserve(n);
  for (int i = 0; i < n; ++i) {
    SqlRow row;
    for (int c = 0; c < cols; ++c) row.emplace_back(PQgetvalue(r.get(), i, c), PQgetlength(r.get(), i, c));
    rows.push_back(std::move(row));
  }
  return rows;
}

void PostgresConnection::Fail(const pg_result* result, const char* what) {
  const std::string why = std::string("postgresql: ") + what + FirstLine(PQerrorMessage(conn_));
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (PQstatus(conn_) == CONNECTION_BAD || OutageState(state)) {
    // The server is going away: this connection is not to be used again.
    PQfinish(conn_);
    conn_ = nullptr;
    statements_.clear();
    throw StoreUnavailable(why);
  }
  throw std::runtime_error(why);
}

}  // namespace sky::cloud
