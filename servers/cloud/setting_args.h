#pragma once
#include <string>
#include <vector>

namespace sky {
class Settings;
}

namespace sky::cloud {

// The server's options as the settings file's "cloud" section gives them ("cloud.workers":
// "16" is --workers 16), to be read before the command line's own, which therefore win. Every
// option can be set there but --settings itself, --check-config and --build-id; the application
// key is a setting of its own (cloud.applicationKey) and never goes on a command line. Options
// the command line (`argv`) gives itself are left out, so its values win.
std::vector<std::string> SettingArgs(const Settings& settings, int argc, char** argv);

// The value of `--settings FILE` or `--settings=FILE` (or of --check-config) in argv, if any.
std::string SettingsFileOf(int argc, char** argv);

}  // namespace sky::cloud
