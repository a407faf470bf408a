// A backup of a live SQLite store, taken while a server saves into it, restores to a store that
// serves every save acknowledged before the backup began.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backend_fixture.h"

namespace sky::test {
namespace {

class CloudBackup : public BackendTest {};

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(CloudBackup, ACopyOfALiveStoreHoldsEverySaveAcknowledgedBeforeIt) {
  StartServer();
  const std::string copy = (Dir() / "copy.sqlite").string();
  // A writer saves all along; what it had acknowledged when the backup began must be in the copy.
  std::atomic<bool> stop{false};
  std::vector<std::string> acknowledged;
  std::mutex mutex;
  std::thread writer([&] {
    CloudClient client(Server().Port());
    for (int i = 0; !stop && i < 2000; ++i) {
      const std::string id = client.Create("TAScore", {{"Score", i}, {"Name", "w"}});
      if (id.empty()) continue;
      std::lock_guard lock(mutex);
      acknowledged.push_back(id);
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
    std::lock_guard lock(mutex);
    if (acknowledged.size() >= 20) break;
    if (std::chrono::steady_clock::now() > deadline) {
      stop = true;
      break;
    }
  }
  if (stop) {
    writer.join();
    FAIL() << "the writer's saves were not acknowledged";
  }
  size_t before = 0;
  {
    std::lock_guard lock(mutex);
    before = acknowledged.size();
  }
  const int code = Shell(std::string(SKYHOP_CLOUD) + " backup --db " + Database() + " " + copy + " > /dev/null");
  stop = true;
  writer.join();
  ASSERT_EQ(code, 0);
  EXPECT_FALSE(std::filesystem::exists(copy + ".partial"));

  // The copy restored: a server of its own on it.
  CloudProcess restored;
  restored.Start({"--db", copy, "--classes", (Dir() / "classes.json").string(), "--settings",
                  (Dir() / "none.json").string()});
  CloudClient reader(restored.Port());
  std::set<std::string> found;
  for (int skip = 0;; skip += 6) {
    const Answer page = reader.As("GET", "/1/classes/TAScore?order=-Score&limit=6&skip=" + std::to_string(skip));
    ASSERT_EQ(page.status, 200);
    for (const auto& r : page.body["results"]) found.insert(r["objectId"].get<std::string>());
    if (page.body["results"].size() < 6) break;
  }
  for (size_t i = 0; i < before; ++i) EXPECT_TRUE(found.count(acknowledged[i])) << acknowledged[i];
  EXPECT_LE(found.size(), acknowledged.size() + 1);

  EXPECT_NE(Shell(std::string(SKYHOP_CLOUD) + " backup --db " + (Dir() / "none.sqlite").string() + " " + copy + " 2> /dev/null"), 0)
      << "no store, no copy";
}

INSTANTIATE_TEST_SUITE_P(Db, CloudBackup, testing::Values("sqlite"), BackendName);

}  // namespace
}  // namespace sky::test
