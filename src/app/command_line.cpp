/*
 * Wraps a CLI11 app so that a program's options end up in its own variables and callbacks, and
 * each parsing problem comes out as std::invalid_argument with a usage hint. Options are added
 * first; Parse then writes through the references and callbacks they were given, so these must
 * still be alive at that point.
 */
#include "app/command_line.h"

#include <filesystem>
#include <stdexcept>

#include <CLI/CLI.hpp>

namespace sky {

namespace {

// The library's help, with our own usage lines in place of its generated one.
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) {}
  std::string make_usage(const CLI::App*, std::string) const override { return usage_ + "\n"; }
  // The placeholder alone: "--shot T FILE.png", not the library's "T FILE.png x 2".
  std::string make_option_opts(const CLI::Option* option) const override {
    // An option without a type name gets no placeholder; one with "DIR" shows " DIR" after its
    // name.
    const std::string& value = option->get_type_name();
    return value.empty() ? "" : " " + value;
  }

 private:
  std::string usage_;
};

}  // namespace

// The parameters have been moved from by the time app_ is made, so it reads the member program_.
CommandLine::CommandLine(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)),
      app_(std::make_unique<CLI::App>("", program_)) {
  app_->formatter(std::make_shared<UsageFormatter>(usage_));
  // The width belongs to the formatter, so it is set after the new one is in place.
  app_->get_formatter()->column_width(26);
}

// Defined here because the header only declares CLI::App, and deleting it needs the full type.
CommandLine::~CommandLine() = default;

void CommandLine::Value(const std::string& name, const std::string& placeholder,
                        const std::string& help, Read read) {
  // CLI11 refuses a repeated single-value option by default; with TakeLast, "--seed 1 --seed 2"
  // hands over "2".
  app_->add_option_function<std::string>(name, std::move(read), help)
      ->type_name(placeholder)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void CommandLine::Repeated(const std::string& name, const std::string& placeholder,
                           const std::string& help, size_t count, ReadAll read) {
  // Repeats arrive as one flat list: with a count of 2, two uses give four values and three values
  // are refused. The count must not be zero, as the check divides by it.
  auto check = [name, count, read = std::move(read)](const std::vector<std::string>& values) {
    if (values.size() % count != 0)
      throw std::invalid_argument(name + " needs " + std::to_string(count) + " values");
    read(values);
  };
  app_->add_option_function<std::vector<std::string>>(name, check, help)
      ->type_name(placeholder)
      ->expected(static_cast<int>(count))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void CommandLine::Flag(const std::string& name, const std::string& help, bool& into) {
  app_->add_flag(name, into, help);
}

void CommandLine::Text(const std::string& name, const std::string& placeholder,
                       const std::string& help, std::string& into) {
  app_->add_option(name, into, help)
      ->type_name(placeholder)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void CommandLine::Folder(const std::string& name, const std::string& help, std::string& into) {
  Value(name, "DIR", help, [name, &into](const std::string& dir) {
    // With an error code, a path that cannot be examined counts as no folder instead of throwing a
    // filesystem error.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
      throw std::invalid_argument(name + ": there is no folder " + dir);
    into = dir;
  });
}

bool CommandLine::Parse(const std::vector<std::string>& args) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // the order CLI11 reads
  // A failure says what is wrong, then how the program is called.
  const std::string hint = "\n" + usage_.substr(0, usage_.find('\n')) + "\n(" + program_ +
                           " --help lists every option)";
  try {
    app_->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so it must be caught first or asking for help would be
    // reported as a mistake.
    return false;
  } catch (const CLI::ParseError& e) {
    throw std::invalid_argument(e.what() + hint);
  } catch (const std::invalid_argument& e) {
    // Thrown by the callbacks themselves; it is no ParseError, so it needs its own catch to get
    // the hint.
    throw std::invalid_argument(e.what() + hint);
  }
  return true;
}

std::string CommandLine::Help() const { return app_->help(); }

}  // namespace sky
