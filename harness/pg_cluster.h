#pragma once
// A throwaway PostgreSQL of the test's own: initdb into a temporary folder, a server on a free
// loopback port with its socket in that folder, removed at the end. Where the PostgreSQL
// programs are not installed, Available() is false and Why() says so.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "harness/free_port.h"
#include "harness/temp_dir.h"

namespace sky::test {

class PgCluster {
 public:
  PgCluster() : dir_("pg") {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
      if (fs::exists(e.path() / "bin" / "initdb")) bin_ = e.path() / "bin";
    if (bin_.empty()) {
      why_ = "PostgreSQL's programs (initdb, pg_ctl) are not installed";
      return;
    }
    // PostgreSQL refuses to run as root: then its own account runs it.
    if (geteuid() == 0) {
      const passwd* pg = getpwnam("postgres");
      if (!pg) {
        why_ = "running as root and there is no postgres account to run PostgreSQL as";
        return;
      }
      if (chown(dir_.Path().c_str(), pg->pw_uid, pg->pw_gid) != 0) {
        why_ = "cannot hand the temporary folder to the postgres account";
        return;
      }
      as_ = "runuser -u postgres -- ";
    }
    port_ = FreePort();
    const std::string data = (dir_.Path() / "data").string();
    if (Run("'" + (bin_ / "initdb").string() + "' -D '" + data + "' -U skyhop --auth=trust -E UTF8 >/dev/null") != 0) {
      why_ = "initdb failed";
      return;
    }
    if (!Resume()) {
      why_ = "pg_ctl could not start the server";
      return;
    }
    running_ = true;
  }
  ~PgCluster() {
    if (running_) Pause("immediate");
  }

  // Stops the server as an administrator would (its clients' connections are ended), and
  // starts it again on the same port.
  bool Pause(const std::string& mode = "fast") {
    return Run("'" + (bin_ / "pg_ctl").string() + "' -D '" + (dir_.Path() / "data").string() + "' -m " + mode +
               " -w stop >/dev/null") == 0;
  }
  bool Resume() {
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k '" +
                                dir_.Path().string() + "' -c fsync=on -c synchronous_commit=on";
    return Run("'" + (bin_ / "pg_ctl").string() + "' -D '" + (dir_.Path() / "data").string() + "' -l '" +
               (dir_.Path() / "log").string() + "' -w -o \"" + options + "\" start >/dev/null") == 0;
  }

  bool Available() const { return running_; }
  const std::string& Why() const { return why_; }
  std::string Address() const { return "postgresql://skyhop@127.0.0.1:" + std::to_string(port_) + "/postgres"; }

 private:
  int Run(const std::string& command) const { return std::system((as_ + command).c_str()); }

  TempDir dir_;
  std::filesystem::path bin_;
  std::string as_;
  std::string why_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace sky::test
