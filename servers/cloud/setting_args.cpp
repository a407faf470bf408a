/*
 * Turns entries of the settings file into command-line arguments, so that one option parser can
 * serve both sources. SettingsFileOf finds the file's name in argv; SettingArgs then walks the
 * option table and emits what the loaded settings hold and argv does not.
 */
#include "servers/cloud/setting_args.h"

#include <cstring>

#include "platform/base/settings.h"

namespace sky::cloud {

namespace {

struct SettingOption {
  const char* key;
  const char* option;
  bool flag;
};

constexpr SettingOption kOptions[] = {
    {"cloud.host", "--host", false},          {"cloud.port", "--port", false},
    {"cloud.db", "--db", false},              {"cloud.classes", "--classes", false},
    {"cloud.ads", "--ads", false},            {"cloud.rate", "--rate", false},
    {"cloud.perAddress", "--per-address", false}, {"cloud.workers", "--workers", false},
    {"cloud.idleSeconds", "--idle-seconds", false}, {"cloud.requestSeconds", "--request-seconds", false},
    {"cloud.logFormat", "--log-format", false}, {"cloud.logFile", "--log-file", false},
    {"cloud.sqliteSync", "--sqlite-sync", false},
    {"cloud.unverified", "--unverified", true}, {"cloud.proxyProtocol", "--proxy-protocol", true},
};

// The character after the name must end it or be '=', so "--host=x" counts as "--host" but
// "--hostname" does not.
bool Given(const char* option, int argc, char** argv) {
  const size_t n = std::strlen(option);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], option, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '=')) return true;
  return false;
}

}  // namespace

std::vector<std::string> SettingArgs(const Settings& settings, int argc, char** argv) {
  std::vector<std::string> args;
  for (const SettingOption& o : kOptions) {
    const std::string* value = settings.Find(o.key);
    if (!value || Given(o.option, argc, argv)) continue;
    // A flag keeps its value in the same argument, as in "--unverified=VALUE"; other options
    // become two arguments.
    if (o.flag) {
      args.push_back(std::string(o.option) + "=" + *value);
    } else {
      args.push_back(o.option);
      args.push_back(*value);
    }
  }
  return args;
}

// The last match wins. A name at the very end of argv has no value and is passed over; with no
// match the result is empty.
std::string SettingsFileOf(int argc, char** argv) {
  std::string file;
  for (int i = 1; i < argc; ++i) {
    for (const char* name : {"--settings", "--check-config"}) {
      const size_t n = std::strlen(name);
      if (std::strcmp(argv[i], name) == 0 && i + 1 < argc) file = argv[i + 1];
      else if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') file = argv[i] + n + 1;
    }
  }
  return file;
}

}  // namespace sky::cloud
