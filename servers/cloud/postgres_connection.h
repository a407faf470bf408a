#pragma once
#include <map>
#include <string>

#include "servers/cloud/sql_connection.h"

struct pg_conn;

namespace sky::cloud {

// A PostgreSQL connection named by a postgresql:// address. Statements are prepared once per
// connection; '?' placeholders become $1, $2, ...
class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& address);
  ~PostgresConnection() override;

  std::vector<SqlRow> Exec(const std::string& sql, const std::vector<SqlValue>& params) override;
  const char* SerialKey() const override { return "BIGSERIAL PRIMARY KEY"; }
  const char* BeginWrite() const override { return "BEGIN"; }
  const char* ForUpdate() const override { return " FOR UPDATE"; }
  const char* BeginRead() const override { return "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"; }

 private:
  const std::string& Prepared(const std::string& sql, size_t paramCount);

  pg_conn* conn_ = nullptr;
  std::map<std::string, std::string> statements_;  // sql -> prepared name
};

}  // namespace sky::cloud
