#pragma once
// Server tests that run against each database the server can use: a SQLite file, and a
// throwaway PostgreSQL (skipped, saying why, where PostgreSQL is not installed).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
#include "harness/cloud_process.h"
#include "harness/pg_cluster.h"
#include "servers/cloud/postgres_connection.h"
#include "servers/cloud/sqlite_connection.h"

namespace sky::test {

class BackendTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      pg_ = std::make_unique<PgCluster>();
      if (!pg_->Available()) GTEST_SKIP() << "no PostgreSQL here: " << pg_->Why();
    }
    WriteClasses({{"pageSize", 4}, {"maxLimit", 6}});
  }

  // The test's classes: the two boards, and paging and rate limits the test chooses.
  void WriteClasses(nlohmann::json settings) {
    const nlohmann::json board = {{"Score", {{"kind", "integer"}, {"min", 0}}},
                                  {"Name", {{"kind", "string"}, {"maxLength", 10}}}};
    settings["classes"] = {{"TAScore", board}, {"ELScore", board}};
    settings.emplace("ratePerSecond", 0);
    std::ofstream(classes_) << settings.dump();
  }

  std::string Database() const {
    return pg_ ? pg_->Address() : (dir_.Path() / "cloud.sqlite").string();
  }
  std::unique_ptr<cloud::SqlConnection> Direct() const {
    if (pg_) return std::make_unique<cloud::PostgresConnection>(Database());
    return std::make_unique<cloud::SqliteConnection>(Database());
  }
  // What a server on the test's database and classes is started with.
  std::vector<std::string> ServerArgs() const {
    return {"--db", Database(), "--classes", classes_.string(), "--settings", (dir_.Path() / "none.json").string()};
  }
  void StartServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = ServerArgs();
    args.insert(args.end(), extra.begin(), extra.end());
    server_.Start(args);
    client_ = std::make_unique<CloudClient>(server_.Port());
  }
  void RestartServer() {
    server_.Stop();
    StartServer();
  }

  CloudProcess& Server() { return server_; }
  PgCluster* Pg() { return pg_.get(); }  // none on SQLite
  CloudClient& Client() { return *client_; }
  const std::filesystem::path& Dir() const { return dir_.Path(); }

 private:
  TempDir dir_{"cloud"};
  std::filesystem::path classes_ = dir_.Path() / "classes.json";
  std::unique_ptr<PgCluster> pg_;
  CloudProcess server_;
  std::unique_ptr<CloudClient> client_;
};

inline std::string BackendName(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace sky::test
