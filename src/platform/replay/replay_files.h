#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/replay/replay.h"

namespace sky {

// The replays in the data folder's replays/: the last few runs (last-1 the newest), the best
// run of each mode, and the runs the player chose to keep. Every file is written whole and
// durably before it takes its name.
class ReplayFiles {
 public:
  static constexpr int kLastRuns = 5;

  explicit ReplayFiles(std::filesystem::path dataDir);

  // Keeps a finished run: it becomes last-1 and, when it beats the mode's best replay, that
  // one. Failures come back as a line for the log ("" on success).
  std::string Add(const Replay& run);
  // Copies the newest run to a kept file of its own; its path, or nothing when there is none.
  std::optional<std::filesystem::path> KeepLast();

  // A dealt run whose post the store could not take yet (it was busy or out of reach), kept
  // until it is posted again: one per board.
  std::string KeepPending(const std::string& board, const std::string& bytes);
  std::optional<std::string> Pending(const std::string& board) const;
  void DropPending(const std::string& board);

  std::filesystem::path Last() const { return dir_ / "last-1.replay"; }
  std::filesystem::path Best(const std::string& scene) const { return dir_ / ("best-" + scene + ".replay"); }
  const std::filesystem::path& Dir() const { return dir_; }

  // A replay file as the game reads it; throws std::runtime_error naming the file and what is
  // wrong with it (including a build other than this one).
  static Replay Read(const std::filesystem::path& file);

 private:
  std::string Write(const std::filesystem::path& file, const std::string& bytes);
  std::filesystem::path dir_;
};

}  // namespace sky
