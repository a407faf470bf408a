/*
 * Keeps encoded replays as files in one folder. New content goes through Write, which fills a
 * temporary file, renames it to its final name and then syncs the folder. Add shifts the numbered
 * runs before it writes the newest one, then reads the best file back to decide whether this run
 * replaces it. Failed writes come back as text, while Read throws.
 */
#include "platform/replay/replay_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/prefs/durable_file.h"
#include "platform/replay/build_id.h"
#include "platform/replay/replay_codec.h"

namespace sky {

namespace fs = std::filesystem;

ReplayFiles::ReplayFiles(fs::path dataDir) : dir_(std::move(dataDir) / "replays") {}

std::string ReplayFiles::Write(const fs::path& file, const std::string& bytes) {
  if (!DurableFile::MakeDirs(dir_)) return "cannot make " + dir_.string() + ": " + DurableFile::ErrorText(errno);
  const fs::path tmp = DurableFile::TmpPath(file);
  if (std::string error = DurableFile::WriteNew(tmp, bytes); !error.empty()) return error;
  // rename replaces an existing file in one step, so the final name keeps its old content until
  // the new file is complete.
  if (::rename(tmp.c_str(), file.c_str()) != 0) return "cannot write " + file.string() + ": " + DurableFile::ErrorText(errno);
  return DurableFile::SyncDir(dir_);
}

std::string ReplayFiles::KeepPending(const std::string& board, const std::string& bytes) {
  return Write(dir_ / ("pending-" + board + ".replay"), bytes);
}

std::optional<std::string> ReplayFiles::Pending(const std::string& board) const {
  std::ifstream in(dir_ / ("pending-" + board + ".replay"), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file counts as no pending run.
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

void ReplayFiles::DropPending(const std::string& board) {
  std::error_code ec;
  fs::remove(dir_ / ("pending-" + board + ".replay"), ec);
}

std::string ReplayFiles::Add(const Replay& run) {
  std::string bytes;
  try {
    bytes = ReplayCodec::Encode(run);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  std::error_code ec;
  // Counts down so that each run moves to a slot already vacated: 4 to 5, then 3 to 4, down to 1
  // to 2. Counting up would push the newest run over all the others. The old last-5 is
  // overwritten.
  for (int i = kLastRuns - 1; i >= 1; --i) {
    const fs::path from = dir_ / ("last-" + std::to_string(i) + ".replay");
    if (fs::exists(from, ec)) fs::rename(from, dir_ / ("last-" + std::to_string(i + 1) + ".replay"), ec);
  }
  // The error is held back so that the best replay is still tried; the first error is the one
  // returned.
  std::string error = Write(Last(), bytes);
  bool better = true;
  try {
    // Strictly less, so a run that only equals the best leaves the earlier replay in place. When
    // Read throws, better stays true.
    better = Read(Best(run.scene)).score < run.score;
  } catch (const std::runtime_error&) {
    // no best yet, a damaged one or one of another build: this run takes its place
  }
  if (better) {
    std::string bestError = Write(Best(run.scene), bytes);
    if (error.empty()) error = std::move(bestError);
  }
  return error;
}

std::optional<fs::path> ReplayFiles::KeepLast() {
  std::string bytes;
  if (DurableFile::Read(Last(), bytes) != 0) return std::nullopt;
  // Takes the lowest free number: with kept-1 and kept-3 present, the copy becomes kept-2.
  for (int n = 1;; ++n) {
    const fs::path kept = dir_ / ("kept-" + std::to_string(n) + ".replay");
    std::error_code ec;
    if (fs::exists(kept, ec)) continue;
    if (!Write(kept, bytes).empty()) return std::nullopt;
    return kept;
  }
}

Replay ReplayFiles::Read(const fs::path& file) {
  std::string bytes;
  if (const int error = DurableFile::Read(file, bytes); error != 0)
    throw std::runtime_error(file.string() + ": " + DurableFile::ErrorText(error));
  if (bytes.size() > ReplayCodec::kMaxBytes) throw std::runtime_error(file.string() + ": the file is too large");
  Replay r;
  try {
    r = ReplayCodec::Decode(bytes);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  // The build is known only once the file has been decoded, so this check comes last.
  if (r.build != BuildId())
    throw std::runtime_error(file.string() + ": made by build " + r.build + ", this is " + BuildId() +
                             "; a replay plays only in the build that made it");
  return r;
}

}  // namespace sky
