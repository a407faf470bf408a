#include "servers/cloud/postgres_connection.h"

#include <memory>
#include <stdexcept>

#include <libpq-fe.h>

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

}  // namespace

PostgresConnection::PostgresConnection(const std::string& address) {
  conn_ = PQconnectdb(address.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    // The message may quote the address, which can hold a password: say only what failed.
    std::string why = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    const auto cut = why.find('\n');
    if (cut != std::string::npos) why.erase(cut);
    throw std::runtime_error("cannot connect to PostgreSQL: " + why);
  }
  Result r(PQexec(conn_, "SET client_min_messages TO WARNING"));
}

PostgresConnection::~PostgresConnection() { PQfinish(conn_); }

const std::string& PostgresConnection::Prepared(const std::string& sql, size_t paramCount) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  const std::string name = "s" + std::to_string(statements_.size() + 1);
  Result r(PQprepare(conn_, name.c_str(), Numbered(sql).c_str(), static_cast<int>(paramCount), nullptr));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
    throw std::runtime_error(std::string("postgresql: prepare: ") + PQerrorMessage(conn_));
  return statements_.emplace(sql, name).first->second;
}

std::vector<SqlRow> PostgresConnection::Exec(const std::string& sql, const std::vector<SqlValue>& params) {
  std::vector<std::string> texts;
  texts.reserve(params.size());
  for (const SqlValue& v : params)
    texts.push_back(std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v)) : std::get<std::string>(v));
  std::vector<const char*> values;
  for (const std::string& t : texts) values.push_back(t.c_str());
  // Statements without values (tables, transactions) need no preparing.
  const bool plain = params.empty();
  Result r(plain ? PQexec(conn_, sql.c_str())
                 : PQexecPrepared(conn_, Prepared(sql, params.size()).c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0));
  const ExecStatusType status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw std::runtime_error(std::string("postgresql: ") + PQerrorMessage(conn_));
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

}  // namespace sky::cloud
