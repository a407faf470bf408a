/*
 * Runs a server program as a child process and ties its life to the owning object. The constructor
 * picks the executable, prepares its arguments, environment and log, and forks; WaitUntilAnswering
 * then polls until the server replies, and the destructor stops it. They share pid_, which is
 * positive until Exited() collects the ended child.
 */
#include "app/store_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/program_dir.h"
#include "platform/cloud/http_transport.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(5);

}  // namespace

fs::path StoreProcess::Program() {
  if (const char* program = std::getenv("SKYHOP_CLOUD_PROGRAM")) return program;
  const fs::path here = ProgramDir::Executable().parent_path();
  // Installed, the game lies in games/ and the server in bin/ beside it.
  const fs::path beside = here / "skyhop-cloud";
  const fs::path installed = here.parent_path() / "bin" / "skyhop-cloud";
  // The installed program wins only if it is executable and the one beside is not. With neither,
  // the path beside is returned, and the constructor's error names it.
  return access(beside.c_str(), X_OK) != 0 && access(installed.c_str(), X_OK) == 0 ? installed : beside;
}

StoreProcess::StoreProcess(const Launch& launch) : log_(launch.log) {
  const fs::path program = Program();
  if (access(program.c_str(), X_OK) != 0) throw std::runtime_error("there is no " + program.string() + " to run");
  const std::vector<std::string> args = {program.string(), "--host", launch.host, "--port",
                                         std::to_string(launch.port), "--db", launch.database.string(),
                                         "--rate", "0"};
  // These pointers lead into the strings of `args`, which must stay unchanged until execve. Both
  // arrays are built before the fork because allocating is not async-signal-safe.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child's environment: this one with the key added (a command line is readable by anyone
  // on the machine, an environment only by its user).
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("SKYHOP_CLOUD_APP_KEY=", 0) != 0) env.emplace_back(*e);
  env.push_back("SKYHOP_CLOUD_APP_KEY=" + launch.applicationKey);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // O_CLOEXEC closes this descriptor at exec; the copies dup2 makes do not inherit the flag, so
  // the server keeps its output.
  const int out = open(launch.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out < 0) throw std::runtime_error("cannot write " + launch.log.string());
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    close(out);
    throw std::runtime_error("cannot start " + program.string());
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec. The signal follows the thread that forks
    // (the transport's worker), which lives as long as the set-up that owns this.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl took effect sends no signal; the changed parent id shows it.
    if (getppid() != parent) _exit(1);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. The parent sees an ended child, so WaitUntilAnswering
    // throws.
    _exit(127);
  }
  close(out);
}

StoreProcess::~StoreProcess() {
  if (pid_ <= 0 || Exited()) return;
  kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + kStopLimit;
  while (!Exited()) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      // Collects the killed child, so that no zombie is left.
      waitpid(pid_, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool StoreProcess::Exited() {
  if (pid_ <= 0) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  // The system may reuse a collected pid, so it is forgotten here and never signalled again.
  pid_ = -1;
  return true;
}

void StoreProcess::WaitUntilAnswering(const std::string& address) {
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  while (!HttpTransport::Answers(address, 200)) {
    if (Exited()) throw std::runtime_error("the store stopped at its start (see " + log_.string() + ")");
    if (std::chrono::steady_clock::now() > until)
      throw std::runtime_error("the store does not answer (see " + log_.string() + ")");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace sky
