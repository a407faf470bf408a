#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/guard/protected.h"
#include "platform/guard/tamper_guard.h"

namespace sky {
namespace {

TEST(ProtectedValue, ReadsAndWritesAsThePlainTypes) {
  ProtectedInt i = 40;
  i += 3;
  ++i;
  i -= 2;
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(i > 41 && i < 43);
  EXPECT_EQ(i * 2, 84);

  ProtectedFloat f = 0.1f;
  f += 0.2f;
  EXPECT_EQ(f.Get(), 0.1f + 0.2f);
  f = -0.0f;
  EXPECT_TRUE(std::signbit(f.Get()));

  ProtectedBool b;
  EXPECT_FALSE(b);
  b = true;
  EXPECT_TRUE(b && !(!b));

  ProtectedString s = std::string("名無し");
  EXPECT_EQ(s, "名無し");
  s = s.Get() + "!";
  EXPECT_EQ(s.Get(), "名無し!");

  // A copy is a value of its own.
  ProtectedInt copy = i;
  copy += 1;
  EXPECT_EQ(i, 42);
  EXPECT_EQ(copy, 43);
}

TEST(ProtectedValue, AChangedByteIsReportedOnce) {
  TamperGuard guard;
  guard.MakeCurrent();
  int reports = 0;
  const Subscription sub = guard.OnMemoryTampered([&] { ++reports; });
  ProtectedInt score = 27;
  ProtectedString name = std::string("ada");
  EXPECT_EQ(guard.LiveCount(), 2u);
  guard.Sweep();
  EXPECT_EQ(reports, 0);

  ASSERT_TRUE(guard.TamperNewest());  // the name
  EXPECT_EQ(score, 27);
  EXPECT_EQ(reports, 0);
  (void)name.Get();
  EXPECT_EQ(reports, 1);
  (void)name.Get();
  guard.Sweep();
  EXPECT_EQ(reports, 1);
  // A late subscriber hears of the report at once.
  int late = 0;
  const Subscription lateSub = guard.OnMemoryTampered([&] { ++late; });
  EXPECT_EQ(late, 1);
}

// The sweep starts with the first subscription and finds a value nobody reads.
TEST(ProtectedValue, TheSweepCatchesAnUnreadValueOnceDetectionStarted) {
  TamperGuard guard;
  guard.MakeCurrent();
  auto unread = std::make_unique<ProtectedFloat>(3.5f);
  ASSERT_TRUE(guard.TamperNewest());
  guard.Sweep();
  EXPECT_FALSE(guard.Tampered());
  int reports = 0;
  const Subscription sub = guard.OnMemoryTampered([&] { ++reports; });
  guard.Sweep();
  EXPECT_EQ(reports, 1);
  unread.reset();
  EXPECT_EQ(guard.LiveCount(), 0u);
}

TEST(ProtectedValue, ValuesOutliveTheirGuard) {
  auto guard = std::make_unique<TamperGuard>();
  guard->MakeCurrent();
  ProtectedInt v = 5;
  guard.reset();
  EXPECT_EQ(TamperGuard::Current(), nullptr);
  v += 1;
  EXPECT_EQ(v, 6);
}

// Counts the places in the main heap that hold these bytes.
int HeapHits(const void* bytes, size_t size) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int hits = 0;
  while (std::getline(maps, line)) {
    if (line.find("[heap]") == std::string::npos) continue;
    std::istringstream in(line);
    uintptr_t from = 0, to = 0;
    char dash = 0;
    in >> std::hex >> from >> dash >> to;
    const char* p = reinterpret_cast<const char*>(from);
    const char* end = reinterpret_cast<const char*>(to);
    for (const char* q = p; q + size <= end; ++q) {
      if (std::memcmp(q, bytes, size) == 0) ++hits;
    }
  }
  return hits;
}

// A memory scan for the value finds a plain copy, and nothing of a protected one. Short
// strings stay inside their objects, so no freed temporary in the heap holds them.
TEST(ProtectedValue, AHeapScanDoesNotFindTheValue) {
  char secret[] = "Qx7kZ9pLw";
  const auto plain = std::make_unique<std::string>(secret);
  EXPECT_GE(HeapHits(secret, 9), 1);

  char other[] = "Vb3mR8tYe";
  auto guarded = std::make_unique<ProtectedString>(std::string(other));
  EXPECT_EQ(guarded->Get(), other);
  // The bytes must exist somewhere for the scan to mean anything: they do, on this stack.
  EXPECT_EQ(HeapHits(other, 9), 0);
  std::memset(other, 0, sizeof other);
}

}  // namespace
}  // namespace sky
