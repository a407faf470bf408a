#pragma once
// Starts one of our server programs as a child process with its standard output on a pipe, so
// that a test can read what it says and stop it by its pid.
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace sky::test {

struct SpawnedServer {
  pid_t pid = -1;
  int output = -1;  // the read end of the child's standard output
};

inline SpawnedServer SpawnServer(std::vector<std::string> args) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  return {pid, out[0]};
}

}  // namespace sky::test
