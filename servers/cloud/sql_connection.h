#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace sky::cloud {

using SqlValue = std::variant<int64_t, std::string>;
// A result row; every value as text (a NULL reads "").
using SqlRow = std::vector<std::string>;

// The database cannot be reached or written just now (a lost connection, a server restarting,
// a full disk): the request may succeed later, and nothing it asked for was acknowledged.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One connection to a database. Statements use '?' placeholders and are always sent with
// their values apart, so no value can change what a statement does. One thread at a time.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // Runs one statement; throws std::runtime_error with the database's message, StoreUnavailable
  // when the database could not be reached or written.
  virtual std::vector<SqlRow> Exec(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
  // The column type of an automatically numbered primary key.
  virtual const char* SerialKey() const = 0;
  // Starts a transaction that will write; and what locks a row read for a later write.
  virtual const char* BeginWrite() const = 0;
  // Starts a transaction whose statements all read the database as of one moment.
  virtual const char* BeginRead() const = 0;
  virtual const char* ForUpdate() const = 0;
  // The connection is lost for good and must not go back to a pool.
  virtual bool Broken() const { return false; }
};

}  // namespace sky::cloud
