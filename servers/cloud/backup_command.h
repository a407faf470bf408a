#pragma once

namespace sky::cloud {

// `skyhop-cloud backup [--db FILE] OUT`: a consistent copy of the SQLite store, taken while a
// server may be serving from it. A PostgreSQL store is backed up with its own tools
// (pg_dump; docs/cloud.md). Returns the program's exit code.
int BackupCommand(int argc, char** argv);

}  // namespace sky::cloud
