#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sky {

// A program's command line: its options with their help, `--help`, and values read by
// OptionValues. A program builds one, adds its options (each bound to where its value goes),
// and parses:
//   CommandLine line("skyhop-sim", "usage: skyhop-sim [options]\nRuns a scene headless.");
//   line.Text("--scene", "NAME", "the first scene", o.scene);
//   line.Value("--seed", "N", "the run's random seed",
//              [&](const std::string& t) { o.seed = OptionValues::Seed("--seed", t); });
//   if (!line.Parse(args)) { print line.Help(); exit 0 }
// Every problem, from an unknown option to a value out of range, is a std::invalid_argument
// whose message names the option and ends with the usage line.
class CommandLine {
 public:
  using Read = std::function<void(const std::string&)>;
  using ReadAll = std::function<void(const std::vector<std::string>&)>;

  // `usage`: the lines that open the help, before the list of options.
  CommandLine(std::string program, std::string usage);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // An option with one value (given twice, the last counts), handed to `read`, which throws
  // std::invalid_argument for a value it cannot use.
  void Value(const std::string& name, const std::string& placeholder, const std::string& help,
             Read read);
  // An option that may be given again; each time takes `count` values. `read` receives all of
  // them in order once parsing is done.
  void Repeated(const std::string& name, const std::string& placeholder, const std::string& help,
                size_t count, ReadAll read);
  void Flag(const std::string& name, const std::string& help, bool& into);
  void Text(const std::string& name, const std::string& placeholder, const std::string& help,
            std::string& into);
  // A folder that must exist.
  void Folder(const std::string& name, const std::string& help, std::string& into);

  // Reads `args` (the words after the program's name). False when `--help` was asked for.
  bool Parse(const std::vector<std::string>& args);
  std::string Help() const;

 private:
  std::string program_;
  std::string usage_;
  std::unique_ptr<CLI::App> app_;
};

}  // namespace sky
