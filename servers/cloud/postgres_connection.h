#pragma once
#include <map>
#include <string>

#include "servers/cloud/sql_connection.h"

struct pg_conn;
struct pg_result;

namespace sky::cloud {

// A PostgreSQL connection named by a postgresql:// address. Statements are prepared once per
// connection; '?' placeholders become $1, $2, ... A connection the server closed while it
// waited is opened again before the next statement; one lost during a statement throws
// StoreUnavailable and is Broken() from then on.
class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& address);
  ~PostgresConnection() override;

  std::vector<SqlRow> Exec(const std::string& sql, const std::vector<SqlValue>& params) override;
  const char* SerialKey() const override { return "BIGSERIAL PRIMARY KEY"; }
  const char* BeginWrite() const override { return "BEGIN"; }
  const char* ForUpdate() const override { return " FOR UPDATE"; }
  const char* BeginRead() const override { return "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"; }
  bool Broken() const override;

 private:
  void Open();
  void Reopen();
  const std::string& Prepared(const std::string& sql, size_t paramCount);
  [[noreturn]] void Fail(const pg_result* result, const char* what);

  std::string address_;
  pg_conn* conn_ = nullptr;
  std::map<std::string, std::string> statements_;  // sql -> prepared name
};

}  // namespace sky::cloud
