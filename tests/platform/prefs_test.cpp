/*
 * Exercises the signed preference store end to end, after checking the SHA-256 and HMAC helpers
 * against known digests. Most store tests share one pattern: write values through one Prefs, let
 * it go out of scope, change or block something on disk, then open a second Prefs on the same
 * folder and look at the values, Altered() and stderr. The tests rely on a Set having reached the
 * disk by the time it returns. The fixture's folder holds the state under test, so two Prefs
 * objects on one folder stand for two runs of the game.
 */
#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/prefs/sha256.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the bytes as unsigned char because a plain char may be signed, and 0xAB would then index
// the digit table with a negative number. 0xAB gives "ab".
std::string Hex(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
  }
  return out;
}

// Takes two digits at a time, so "0102" becomes the bytes 1 and 2. An odd last digit is dropped by
// the i + 1 bound, and std::stoi throws on a pair that starts with no hex digit.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// Comparing bit patterns tells -0.0f from 0.0f, which compare equal as floats. The memcpy copies
// the representation without breaking the aliasing rules.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// ---- SHA-256 / HMAC against published vectors ----

TEST(PrefsSha256, MatchesPublishedVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DigestHex(Sha256::Of(c.message)), c.digest) << c.message.size() << " bytes";
    // Uneven pieces cross the block boundary at every offset.
    Sha256 pieces;
    // Piece lengths run 1, 8, 15 and so on up to 134, then wrap to 134 % 131 + 7 = 10, so they
    // stay within 1 to 137 and some pieces span more than one 64-byte block. substr clips the last
    // piece. The empty message skips the loop, which tests Final() with no Update() before it.
    for (size_t pos = 0, step = 1; pos < c.message.size(); pos += step, step = step % 131 + 7) {
      pieces.Update(std::string_view(c.message).substr(pos, step));
    }
    EXPECT_EQ(DigestHex(pieces.Final()), c.digest) << c.message.size() << " bytes in pieces";
  }
}

TEST(PrefsSha256, HmacMatchesRfc4231) {
  struct Case {
    std::string key, message;
    const char* mac;
  };
  // Key lengths of 20, 4, 25 and 131 bytes cover both HMAC paths: a key longer than the 64-byte
  // block is hashed first, a shorter one is padded.
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key "
       "needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    // The span only views c.key, which outlives the call. Passing the size explicitly keeps keys
    // with zero bytes whole.
    const std::span<const uint8_t> key(reinterpret_cast<const uint8_t*>(c.key.data()), c.key.size());
    EXPECT_EQ(DigestHex(HmacSha256(key, c.message)), c.mac) << c.message;
  }
}

// A store and key written before signing moved onto libsodium still open whole.
TEST(PrefsFormat, StoreWrittenByTheFirstFormatStillOpens) {
  // Works on a copy because the test writes to the store and the fixture must stay as it was. The
  // process id keeps parallel runs apart, and clearing the folder first matters because fs::copy
  // fails on files that already exist.
  const fs::path dir = fs::path(::testing::TempDir()) / ("skyhop-prefs-v1-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(fs::path(SKYHOP_TEST_DIR) / "fixtures" / "prefs_v1", dir);
  {
    const Prefs p(dir);
    EXPECT_FALSE(p.Altered());
    EXPECT_EQ(p.GetInt("TABestScore", 0), 27);
    EXPECT_EQ(p.GetInt("myTARank", 0), -3);
    // Exact equality is intended: the stored number must come back as the very float nearest to
    // 0.9, not as something close to it.
    EXPECT_EQ(p.GetFloat("seVolume", 0), 0.9f);
    EXPECT_EQ(p.GetFloat("bgmVolume", 0), 1.0f);
    EXPECT_TRUE(p.GetBool("tutorial", false));
    EXPECT_EQ(p.GetString("myName", ""), "名無し");
    EXPECT_EQ(p.GetString("tutorialName", ""), "TimeAttack");
  }
  // A write signs anew; the reopened store still verifies.
  {
    Prefs p(dir);
    p.SetInt("TABestScore", 28);
  }
  const Prefs again(dir);
  EXPECT_FALSE(again.Altered());
  EXPECT_EQ(again.GetInt("TABestScore", 0), 28);
  fs::remove_all(dir);
}

// ---- The store ----

// A fresh folder per test under the test temp dir.
class PrefsTest : public ::testing::Test {
 protected:
  // Clears what a killed earlier run may have left, but does not create the folder. Prefs has to
  // do that itself, which is what lets a test check the permissions it gives. A test that needs
  // the folder before any Prefs exists must create it.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           ("skyhop-prefs-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Store() const { return dir_ / "prefs.json"; }
  // Binary mode keeps the bytes exact for comparisons with rejected files. A file that can't be
  // opened reads as an empty string.
  std::string ReadText(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void WriteText(const fs::path& p, const std::string& bytes) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes are in place before the next Prefs call.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  json ReadStore() const { return json::parse(ReadText(Store())); }
  void WriteStore(const json& doc) const { WriteText(Store(), doc.dump(2)); }

  // Three values in a closed store: a=1, b=2 (int), c="x".
  void WriteThree(const fs::path& dir) const {
    // The store closes when p leaves this scope, so a caller may edit the files right after the
    // call.
    Prefs p(dir);
    p.SetInt("a", 1);
    p.SetInt("b", 2);
    p.SetString("c", "x");
  }

  fs::path dir_;
};

TEST_F(PrefsTest, ValuesOfEveryKindSurviveAReopenExactly) {
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"int.zero", 0}, {"int.neg", -1}, {"int.min", std::numeric_limits<int32_t>::min()},
      {"int.max", std::numeric_limits<int32_t>::max()}};
  // These are the values a decimal round trip loses most easily: the sign of zero, the smallest
  // denormal, and infinity, which has no JSON number.
  const std::vector<std::pair<std::string, float>> floats = {
      {"float.tenth", 0.1f},
      {"float.negzero", -0.0f},
      {"float.denorm", std::numeric_limits<float>::denorm_min()},
      {"float.max", std::numeric_limits<float>::max()},
      {"float.third", 1.0f / 3.0f},
      {"float.inf", -std::numeric_limits<float>::infinity()}};
  // The tricky string needs its length of 25 spelled out: built from the literal alone it would
  // stop at the embedded NUL, after 20 bytes.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"str.empty", ""},
      {"str.unicode", "h\xc3\xa9llo \xe2\x9c\x93"},
      {"str.tricky", std::string("quote\" back\\ nl\n nul\0 end", 25)},
      {"", "empty key"}};
  {
    Prefs p(dir_);
    for (const auto& [k, v] : ints) p.SetInt(k, v);
    for (const auto& [k, v] : floats) p.SetFloat(k, v);
    for (const auto& [k, v] : strings) p.SetString(k, v);
    p.SetBool("bool.t", true);
    p.SetBool("bool.f", false);
    // NaN stays out of the table above because it needs only to remain a NaN, whereas the table's
    // loop compares exact bits.
    p.SetFloat("float.nan", std::numeric_limits<float>::quiet_NaN());
    p.SetInt("replaced", 5);
    p.SetInt("replaced", 6);
  }
  const Prefs p(dir_);
  EXPECT_FALSE(p.Altered());
  // The defaults, 42 and "def", occur in none of the tables, so a lost value can't pass for a
  // stored one.
  for (const auto& [k, v] : ints) EXPECT_EQ(p.GetInt(k, 42), v) << k;
  for (const auto& [k, v] : floats) EXPECT_EQ(Bits(p.GetFloat(k, 42.0f)), Bits(v)) << k;
  for (const auto& [k, v] : strings) EXPECT_EQ(p.GetString(k, "def"), v) << k;
  EXPECT_TRUE(p.GetBool("bool.t", false));
  EXPECT_FALSE(p.GetBool("bool.f", true));
  EXPECT_TRUE(std::isnan(p.GetFloat("float.nan", 0.0f)));
  EXPECT_EQ(p.GetInt("replaced", 0), 6);

  // The dump: sorted by key, numbers read back to the same float.
  const json dump = p.ToJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : dump.items()) keys.push_back(k);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // The 4 stands for bool.t, bool.f, float.nan and replaced, which is set twice but counts once: 4
  // + 6 + 4 + 4 = 18 keys.
  EXPECT_EQ(keys.size(), ints.size() + floats.size() + strings.size() + 4);
  // Goes through text on purpose: this shows that the printed digits are enough to rebuild the
  // same float, which the in-memory document alone would not.
  const json reread = json::parse(dump.dump());
  EXPECT_EQ(Bits(reread["float.tenth"].get<float>()), Bits(0.1f));
  EXPECT_EQ(Bits(reread["float.third"].get<float>()), Bits(1.0f / 3.0f));
  EXPECT_EQ(reread["int.min"], std::numeric_limits<int32_t>::min());
  EXPECT_EQ(reread["bool.t"], true);
  EXPECT_EQ(reread["str.unicode"], "h\xc3\xa9llo \xe2\x9c\x93");

  // Private files: the folder 0700, the key 0600.
  struct stat st {};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  // The mask strips the file type bits that st_mode also carries, leaving the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir_ / "prefs.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

// Getters must not convert between kinds: the int 3 read as a float gives the default -7.5, not
// 3.0, and read as a bool gives false. A key set again with another kind keeps only the newer
// value.
TEST_F(PrefsTest, AbsentOrOtherKindReadsTheDefault) {
  {
    Prefs p(dir_);
    p.SetInt("i", 3);
    p.SetFloat("f", 2.5f);
    p.SetBool("b", true);
    p.SetString("s", "text");
    p.SetInt("changed", 1);
    p.SetString("changed", "now a string");
  }
  const Prefs p(dir_);
  // Each check skips the key that really holds that kind. The key "changed" is left out of the int
  // and string checks here and gets its own pair below the loop.
  for (const std::string key : {"absent", "i", "f", "b", "s", "changed"}) {
    if (key != "i" && key != "changed") {
      EXPECT_EQ(p.GetInt(key, -7), -7) << key;
    }
    if (key != "f") {
      EXPECT_EQ(p.GetFloat(key, -7.5f), -7.5f) << key;
    }
    if (key != "b") {
      EXPECT_EQ(p.GetBool(key, false), false) << key;
    }
    if (key != "s" && key != "changed") {
      EXPECT_EQ(p.GetString(key, "def"), "def") << key;
    }
  }
  EXPECT_EQ(p.GetInt("changed", -7), -7);
  EXPECT_EQ(p.GetString("changed", ""), "now a string");
}

TEST_F(PrefsTest, InvalidUtf8IsRefusedAndTheOldValueStays) {
  {
    Prefs p(dir_);
    p.SetString("name", "Ada");
    ::testing::internal::CaptureStderr();
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8. The next call puts the bad bytes in
    // the key instead: 0xC0 0x80 is an overlong form of NUL, which UTF-8 forbids.
    p.SetString("name", "bad \xff\xfe bytes");
    p.SetInt("key \xc0\x80", 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("UTF-8"), std::string::npos) << log;
    EXPECT_EQ(p.GetString("name", ""), "Ada");
    // One entry means that the refused key was not added under some repaired spelling either.
    EXPECT_EQ(p.ToJson().size(), 1u);
  }
  // The reopen shows that the refused calls left the file on disk intact and still verifying.
  const Prefs p(dir_);
  EXPECT_FALSE(p.Altered());
  EXPECT_EQ(p.GetString("name", ""), "Ada");
}

// A writer killed at any moment leaves a store that opens clean, where each key holds a value that
// was really written. The child writes counter i into every key in a fixed order, so the keys read
// in that order never rise and span at most one step; it reports i once all its sets returned.
TEST_F(PrefsTest, KilledWriterLeavesEveryKeyOldOrNew) {
  // Must match the order of the Set calls in the child, since the checks below read the keys in
  // this order and expect the counters never to rise.
  const std::vector<std::string> order = {"k0", "k1", "k2", "s", "k3", "f"};
  const std::string pad(48 * 1024, 'p');  // a bigger file widens the window in which a kill lands mid-write
  struct KillPoint {
    int reports;  // wait for this many finished rounds
    int delayUs;  // then this much longer
  };
  // The first points can kill the child before or during its first round, the later ones after
  // many rewrites, with varied delays so that kills land at different steps of a save.
  const KillPoint points[] = {{0, 0}, {0, 300}, {1, 0}, {3, 150}, {10, 700}, {25, 2000}, {40, 50}};
  int32_t floor = 0;  // every key was written at least this far by earlier children
  for (const KillPoint& kp : points) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      ::alarm(30);  // never outlive a parent that failed to kill us
      Prefs p(dir_);
      // Resumes from "f", the last key of a round, so that a half-finished round is done again. If
      // the previous child died in round 5 after k1, then k0 and k1 hold 5 and the rest 4; this
      // child starts at 4 + 1 = 5 and the keys stay at most one step apart.
      for (int32_t i = p.GetInt("f", 0) + 1;; ++i) {
        p.SetInt("k0", i);
        p.SetInt("k1", i);
        p.SetInt("k2", i);
        p.SetString("s", pad + std::to_string(i));
        p.SetInt("k3", i);
        // A float holds whole numbers exactly up to 2^24, far above the counts reached here.
        p.SetFloat("f", static_cast<float>(i));
        // A write this small to a pipe is atomic, so the parent never reads half a counter. On
        // failure _exit leaves at once, without running the test framework's exit code in the
        // forked child.
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
    }
    ::close(fds[1]);
    // Starts from the floor because a child killed before its first report leaves only the earlier
    // children's rounds as proven. After the kill the pipe is drained as well, since the child may
    // have reported rounds that the parent had not read yet. That loop ends because the parent has
    // closed its own write end.
    int32_t reported = floor, got = 0;
    for (int n = 0; n < kp.reports && ::read(fds[0], &got, sizeof got) == sizeof got; ++n) reported = got;
    if (kp.delayUs > 0) ::usleep(kp.delayUs);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Makes sure the kill itself ended the child. An end through _exit(3) or the alarm would mean
    // the run did not test an interrupted write.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;
    while (::read(fds[0], &got, sizeof got) == sizeof got) reported = got;
    ::close(fds[0]);

    ::testing::internal::CaptureStderr();
    const Prefs p(dir_);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.Altered()) << log;
    std::vector<int32_t> seen;
    for (const std::string& key : order) {
      if (key == "s") {
        // The default stands for round 0, so a child killed before "s" was ever written still
        // gives a number to compare. The prefix check then catches a string that was cut or mixed.
        const std::string s = p.GetString("s", pad + "0");
        ASSERT_EQ(s.compare(0, pad.size(), pad), 0);
        seen.push_back(std::stoi(s.substr(pad.size())));
      } else if (key == "f") {
        const float f = p.GetFloat("f", 0.0f);
        ASSERT_EQ(f, std::floor(f));
        seen.push_back(static_cast<int32_t>(f));
      } else {
        seen.push_back(p.GetInt(key, 0));
      }
    }
    std::string shown;
    for (int32_t v : seen) shown += std::to_string(v) + " ";
    // Sorted when read backwards means never rising in write order: 5 5 4 4 4 4 passes, 4 5 4 4 4
    // 4 fails.
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend())) << shown;
    EXPECT_LE(seen.front() - seen.back(), 1) << shown;
    // A report is sent after "f" is set, so every reported round must be on disk in full. The
    // upper bound below allows one more round, the one under way or finished but not yet reported
    // at the kill.
    EXPECT_GE(seen.back(), reported) << "a finished round was lost: " << shown;
    EXPECT_LE(seen.front(), reported + 1) << shown;
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.rejected"));
    floor = seen.back();
  }
  EXPECT_GT(floor, 0) << "no child ever finished a round";
}

// A hand edit of the closed store: the edited entry reads as its default, the others keep their
// values, and the open reports it.
TEST_F(PrefsTest, OutsideEditIsCaughtAtOpen) {
  // Serves both as the default passed to GetInt and as the expected result. No entry is written
  // with -1, so reading it proves that the entry was dropped.
  constexpr int kDropped = -1;
  struct Edit {
    const char* name;
    std::function<void(json& doc, const json& older)> apply;
    int b;  // what b reads afterwards
  };
  const Edit edits[] = {
      {"value changed", [](json& d, const json&) { d["entries"]["b"]["value"] = 99; }, kDropped},
      {"kind changed",
       [](json& d, const json&) {
         // Changes kind and value together so that the entry is well formed as a string. Its
         // signature is then the only thing that gives it away.
         d["entries"]["b"]["kind"] = "string";
         d["entries"]["b"]["value"] = "2";
       },
       kDropped},
      {"entry moved to another key", [](json& d, const json&) { d["entries"]["b"] = d["entries"]["a"]; }, kDropped},
      {"signature forged", [](json& d, const json&) { d["entries"]["b"]["sig"] = std::string(64, '0'); }, kDropped},
      {"entry removed", [](json& d, const json&) { d["entries"].erase("b"); }, kDropped},
      // A genuine older entry verifies on its own; the list signature tells that it was put back.
      {"older entry put back", [](json& d, const json& older) { d["entries"]["b"] = older["entries"]["b"]; }, 20},
      {"list signature removed", [](json& d, const json&) { d.erase("sig"); }, 2},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    // A folder per case gives each its own key and store, so that nothing rejected in one case
    // shows up in the next.
    const fs::path dir = dir_ / e.name;
    json older;
    {
      Prefs p(dir);
      p.SetInt("b", 20);
      // Taken while the store is still open and before b becomes 2, so this copy holds b = 20 with
      // the genuine signature of that moment.
      older = json::parse(ReadText(dir / "prefs.json"));
      p.SetInt("a", 1);
      p.SetInt("b", 2);
      p.SetString("c", "x");
    }
    json doc = json::parse(ReadText(dir / "prefs.json"));
    e.apply(doc, older);
    WriteText(dir / "prefs.json", doc.dump(2));

    ::testing::internal::CaptureStderr();
    const Prefs p(dir);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(p.Altered());
    EXPECT_NE(log.find("changed outside"), std::string::npos) << log;
    EXPECT_EQ(p.GetInt("a", kDropped), 1);
    EXPECT_EQ(p.GetInt("b", kDropped), e.b);
    // In the case that changes the kind, this shows that the planted string "2" does not surface
    // through the string getter.
    EXPECT_EQ(p.GetString("b", "def"), "def");
    EXPECT_EQ(p.GetString("c", ""), "x");
  }
}

// A damaged store never throws nor stops the game: defaults, a report, and the next write makes a
// clean store while the rejected bytes are kept aside.
TEST_F(PrefsTest, DamagedFileOpensWithDefaults) {
  WriteThree(dir_ / "model");
  const std::string good = ReadText(dir_ / "model" / "prefs.json");
  std::string garbage;
  // 131 is odd, so any 256 steps in a row hit each byte value once: 7, 138, 13 and so on. The 4096
  // bytes repeat that run 16 times.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  struct Damage {
    const char* name;
    std::string bytes;
  };
  // Covers damage at each level: bytes that don't parse, JSON of the wrong shape, and entries with
  // bad contents. The 200000 brackets would exhaust the stack of a parser that recurses per level,
  // and 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits.
  const Damage damages[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"cut at the last brace", good.substr(0, good.rfind('}'))},
      {"binary garbage", garbage},
      {"null", "null"},
      {"array", "[1,2,3]"},
      {"other version", R"({"version":2,"entries":{},"sig":""})"},
      {"entries not an object", R"({"version":1,"entries":[],"sig":""})"},
      {"entry not an object", R"({"version":1,"entries":{"a":5},"sig":""})"},
      {"invalid UTF-8", "{\"version\":1,\"entries\":{\"a\xff\":{}}}"},
      {"deep nesting", std::string(200000, '[')},
      {"int out of range", R"({"version":1,"entries":{"a":{"kind":"int","value":4294967296,"sig":"x"}}})"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    const fs::path dir = dir_ / d.name;
    WriteThree(dir);
    WriteText(dir / "prefs.json", d.bytes);
    {
      ::testing::internal::CaptureStderr();
      // The optional lets the constructor run inside EXPECT_NO_THROW while the object lives on for
      // the checks after it.
      std::optional<Prefs> p;
      EXPECT_NO_THROW(p.emplace(dir));
      EXPECT_TRUE(p->Altered());
      EXPECT_EQ(p->GetInt("a", -1), -1);
      EXPECT_EQ(p->GetString("c", "def"), "def");
      p->SetInt("a", 3);
      EXPECT_EQ(p->GetInt("a", -1), 3);
      ::testing::internal::GetCapturedStderr();
    }
    const Prefs again(dir);
    EXPECT_FALSE(again.Altered());
    EXPECT_EQ(again.GetInt("a", -1), 3);
    EXPECT_EQ(ReadText(dir / "prefs.json.rejected"), d.bytes);
  }
}

TEST_F(PrefsTest, DamagedOrMissingKeyDropsTheValues) {
  // The five-byte key stands for a damaged one; the empty string means that the file is removed.
  // The sizes 5 and 0 also name the two folders.
  for (const std::string& keyBytes : {std::string("short"), std::string()}) {
    const fs::path dir = dir_ / std::to_string(keyBytes.size());
    WriteThree(dir);
    if (keyBytes.empty()) fs::remove(dir / "prefs.key");
    else WriteText(dir / "prefs.key", keyBytes);
    ::testing::internal::CaptureStderr();
    Prefs p(dir);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(p.Altered());
    EXPECT_EQ(p.GetInt("a", -1), -1);
    // No Set has run yet, so opening alone must have put a full new key in place.
    EXPECT_EQ(fs::file_size(dir / "prefs.key"), 32u);
    // The report names the key, not an outside edit of the store.
    EXPECT_NE(log.find(keyBytes.empty() ? "is missing" : "is damaged"), std::string::npos) << log;
    EXPECT_EQ(log.find("changed outside"), std::string::npos) << log;
  }
}

// Paths planted where the store's files go: a link is never written through, a FIFO never
// blocks the game. An alarm ends the test binary if an open hangs.
TEST_F(PrefsTest, PlantedLinksAndFifosAreNeitherFollowedNorWaitedOn) {
  // Lies beside the stores' folders, not inside one, so only a followed link could change it.
  // WriteThree creates the parent folder before the file is first written.
  const fs::path victim = dir_ / "victim.txt";
  struct Plant {
    const char* name;
    const char* path;  // inside the store's folder
    bool fifo;         // else a symbolic link to the victim
    // Decides whether the store is reopened at the end. With a FIFO in the key's place that check
    // is skipped.
    bool keyReadable;  // the values of an earlier run survive
  };
  const Plant plants[] = {
      {"link at the store's temp file", "prefs.json.tmp", false, true},
      {"link at the key's temp file", "prefs.key.tmp", false, true},
      {"FIFO as the store", "prefs.json", true, true},
      {"FIFO as the key", "prefs.key", true, false},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    const fs::path dir = dir_ / plant.name;
    WriteThree(dir);
    // The key's temp file comes into play only when a key has to be made, so the key is removed to
    // force that.
    if (std::string(plant.path) == "prefs.key.tmp") fs::remove(dir / "prefs.key");
    WriteText(victim, "precious");
    const fs::path at = dir / plant.path;
    // mkfifo and create_symlink both fail if the name exists. Removing a name that doesn't exist,
    // such as a temp file, is no error.
    fs::remove(at);
    if (plant.fifo) ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
    else fs::create_symlink(victim, at);

    ::alarm(20);
    ::testing::internal::CaptureStderr();
    {
      Prefs p(dir);
      // Forces a save, so that the planted temp path is really met. Opening alone would not write
      // the store.
      p.SetInt("d", 4);
      EXPECT_EQ(p.GetInt("d", -1), 4);
    }
    ::testing::internal::GetCapturedStderr();
    ::alarm(0);

    EXPECT_EQ(ReadText(victim), "precious");
    // symlink_status looks at the name itself, so a link to a regular file fails here too, and a
    // planted FIFO must have been replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "prefs.json")));
    if (plant.keyReadable) {
      ::testing::internal::CaptureStderr();
      const Prefs again(dir);
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(again.GetInt("d", -1), 4);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "prefs.key")));
    }
  }
}

// An edit while the game runs is found at the next write; the values of this run are the ones
// kept and written back, and the edited file is kept aside.
TEST_F(PrefsTest, OutsideEditWhileRunningIsCaughtAtTheNextWrite) {
  ::testing::internal::CaptureStderr();
  Prefs p(dir_);
  int calls = 0;
  // The handle has to stay in scope, because the callback is heard only as long as it lives.
  const PrefsSubscription sub = p.Subscribe([&] { ++calls; });
  p.SetInt("a", 1);
  p.SetInt("b", 2);
  EXPECT_EQ(calls, 0);

  json doc = ReadStore();
  // Only the value changes, so the entry's signature no longer fits it.
  doc["entries"]["b"]["value"] = 1000;
  const std::string edited = doc.dump(2);
  WriteText(Store(), edited);
  p.SetInt("c", 3);
  EXPECT_TRUE(p.Altered());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p.GetInt("b", -1), 2);
  EXPECT_EQ(ReadText(dir_ / "prefs.json.rejected"), edited);

  p.SetInt("d", 4);  // the store is clean again: no new report
  EXPECT_EQ(calls, 1);

  // A store that vanishes during the run counts as an outside change as well, hence the second
  // call.
  fs::remove(Store());
  p.SetInt("e", 5);
  EXPECT_EQ(calls, 2);

  // Another run of the game writing with our key is not an outside edit.
  {
    Prefs other(dir_);
    other.SetInt("f", 6);
    EXPECT_FALSE(other.Altered());
  }
  p.SetInt("g", 7);
  EXPECT_EQ(calls, 2);
  const std::string log = ::testing::internal::GetCapturedStderr();

  const Prefs reopened(dir_);
  EXPECT_FALSE(reopened.Altered());
  // b must be 2, not the 1000 of the edit, and a and b must have come back after the file was
  // deleted, though they were set long before. The test makes no demand on f, which the other run
  // wrote.
  const std::vector<std::pair<std::string, int>> kept = {{"a", 1}, {"b", 2}, {"c", 3}, {"e", 5}, {"g", 7}};
  for (const auto& [k, v] : kept) {
    EXPECT_EQ(reopened.GetInt(k, -1), v) << k;
  }
  // The signing key never reaches the log or the store.
  const std::string keyHex = Hex(ReadText(dir_ / "prefs.key"));
  EXPECT_EQ(keyHex.size(), 64u);
  EXPECT_EQ(log.find(keyHex), std::string::npos);
  EXPECT_EQ(ReadText(Store()).find(keyHex), std::string::npos);
}

TEST_F(PrefsTest, SubscribersHearAlterationsWhileTheirHandleLives) {
  WriteThree(dir_);
  WriteText(Store(), "garbage");
  ::testing::internal::CaptureStderr();
  // Held in an optional so that the store can be destroyed below while subscription handles still
  // exist.
  std::optional<Prefs> p(std::in_place, dir_);
  int early = 0, late = 0, selfDropping = 0;
  PrefsSubscription earlySub = p->Subscribe([&] { ++early; });
  EXPECT_EQ(early, 1) << "already altered: called at once";

  // Moving a handle must carry the subscription along: late keeps counting through lateSub after
  // moved has been emptied.
  PrefsSubscription moved = p->Subscribe([&] { ++late; });
  PrefsSubscription lateSub = std::move(moved);
  PrefsSubscription dropper;
  // The store is already altered, so this callback first runs inside Subscribe, before the handle
  // is assigned. Reset then acts on an empty handle and the subscription survives. The next
  // alteration calls it again, and this time Reset really drops it, so the count goes 1, 2 and
  // stays at 2.
  dropper = p->Subscribe([&] {
    ++selfDropping;
    dropper.Reset();  // a scene unloading from inside the callback
  });
  EXPECT_EQ(late, 1);
  EXPECT_EQ(selfDropping, 1);

  int round = 0;
  // Causes exactly one report per call. The first Set leaves a clean store, the raw write spoils
  // it, and the second Set finds that. The rising round makes each Set a real change of value.
  const auto alter = [&] {
    p->SetInt("x", ++round);
    WriteText(Store(), "edited");
    p->SetInt("y", round);
  };
  alter();
  EXPECT_EQ(early, 2);
  EXPECT_EQ(late, 2);
  EXPECT_EQ(selfDropping, 2);

  { const PrefsSubscription gone = std::move(earlySub); }
  alter();
  EXPECT_EQ(early, 2) << "called after its handle died";
  EXPECT_EQ(late, 3);
  EXPECT_EQ(selfDropping, 2) << "called after it dropped its own handle";

  p.reset();  // handles may outlive the store
  lateSub.Reset();
  ::testing::internal::GetCapturedStderr();

  const Prefs clean(dir_);
  int cleanCalls = 0;
  const PrefsSubscription s = clean.Subscribe([&] { ++cleanCalls; });
  EXPECT_EQ(cleanCalls, 0) << "nothing altered: no call at subscribe";
}

// A folder that can't be written keeps the values in memory and says so; once writing works again
// the next change saves everything.
TEST_F(PrefsTest, UnwritableFolderKeepsValuesInMemory) {
  fs::create_directories(dir_);
  // A regular file in the middle of the path makes creating the folder fail for any user, root
  // included.
  WriteText(dir_ / "file", "not a folder");
  {
    ::testing::internal::CaptureStderr();
    Prefs p(dir_ / "file" / "skyhop");
    p.SetInt("a", 1);
    p.SetString("s", "kept");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("prefs: cannot create the folder"), std::string::npos) << log;
    EXPECT_EQ(p.GetInt("a", -1), 1);
    EXPECT_EQ(p.GetString("s", ""), "kept");
    // A failed save is not an outside edit, so it must not raise the altered state.
    EXPECT_FALSE(p.Altered());
  }

  // Root may write anywhere, so a folder standing where the temp file goes blocks the save.
  const fs::path dir = dir_ / "blocked";
  Prefs p(dir);
  // The inner folder keeps the blocking one from being empty, so a plain remove can't clear it out
  // of the way.
  fs::create_directories(dir / "prefs.json.tmp" / "x");
  ::testing::internal::CaptureStderr();
  p.SetInt("a", 1);
  p.SetInt("b", 2);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("prefs: cannot create"), std::string::npos) << log;
  EXPECT_EQ(p.GetInt("a", -1), 1);
  EXPECT_FALSE(fs::exists(dir / "prefs.json"));

  fs::remove_all(dir / "prefs.json.tmp");
  ::testing::internal::CaptureStderr();
  p.SetInt("b", 2);  // unchanged, yet written: the last save failed
  ::testing::internal::GetCapturedStderr();
  const Prefs reopened(dir);
  // a was not set again after the block was lifted, so finding it shows that the save wrote the
  // whole store and not just the key last set.
  EXPECT_EQ(reopened.GetInt("a", -1), 1);
  EXPECT_EQ(reopened.GetInt("b", -1), 2);
}

TEST(PrefsDefaultDir, FollowsXdgDataHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copies the values because a later setenv may invalidate what getenv returned. The old pointers
  // serve afterwards only as a sign of whether the variable was set.
  const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* xdg;  // nullptr: unset
    fs::path want;
  };
  // The XDG rules take an empty variable as unset and ignore a relative path, so the last three
  // cases all fall back to the folder under HOME.
  const Case cases[] = {
      {"/data/xdg", "/data/xdg/skyhop"},
      {nullptr, "/home/player/.local/share/skyhop"},
      {"", "/home/player/.local/share/skyhop"},
      {"relative/dir", "/home/player/.local/share/skyhop"},
  };
  ::setenv("HOME", "/home/player", 1);
  for (const Case& c : cases) {
    if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
    else ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Prefs::DefaultDir(), c.want) << (c.xdg ? c.xdg : "(unset)");
  }
  // Tells unset from empty when restoring, so tests that run later in this process see the
  // environment they would have had.
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace
}  // namespace sky
