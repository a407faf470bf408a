/*
 * Runs the backup subcommand: reads the options, turns away a PostgreSQL address, and leaves the
 * copying to BackUpSqlite. The exit code is 0 once copied, 1 when the copy fails and 2 for a
 * PostgreSQL store.
 */
#include "servers/cloud/backup_command.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/prefs/prefs.h"
#include "servers/cloud/sqlite_backup.h"

namespace sky::cloud {

int BackupCommand(int argc, char** argv) {
  CLI::App app{"skyhop-cloud backup: a consistent copy of a live SQLite store"};
  app.name("skyhop-cloud backup");
  std::string database = (Prefs::DefaultDir() / "cloud.sqlite").string();
  std::string out;
  app.add_option("--db", database, "the SQLite file the server serves from")->capture_default_str();
  app.add_option("out", out, "the copy to write (replaced once whole)")->required();
  // On a bad option or --help this macro itself returns from the function, with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);
  if (database.rfind("postgres", 0) == 0) {
    std::fprintf(stderr, "skyhop-cloud backup: a PostgreSQL store is backed up with pg_dump (docs/cloud.md)\n");
    return 2;
  }
  try {
    BackUpSqlite(database, out);
    std::printf("skyhop-cloud backup: %s copied to %s (%ju bytes)\n", database.c_str(), out.c_str(),
                static_cast<uintmax_t>(std::filesystem::file_size(out)));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-cloud backup: %s\n", e.what());
    return 1;
  }
}

}  // namespace sky::cloud
