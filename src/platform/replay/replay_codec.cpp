/*
 * Turns a Replay into a compact byte string and back. Encode sends the header fields and then the
 * frames through Writer, and Decode takes the same fields in the same order through Reader, so a
 * change of order or width on one side needs the same change on the other and a new version byte.
 * Whole numbers travel in groups of seven bits, 32-bit signed ones folded by ZigZag first, and
 * floating values as their raw bits, so that they come back exactly. Both directions report
 * failure by throwing std::runtime_error.
 */
#include "platform/replay/replay_codec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace sky {

namespace {

constexpr std::string_view kMagic = "SKYHOP-REPLAY";
// Version 4 holds every shared value by name; versions 3 and 2 held the selected climber alone
// at that place, and version 2 no ticket (read as a run without one).
constexpr uint8_t kVersion = 4;
constexpr uint8_t kVersionWithoutShared = 3;
constexpr uint8_t kVersionWithoutTicket = 2;
constexpr const char* kCharactorName = "charactorNum";
// Top bit of a frame's head byte; the low seven bits count its events. A head of 0x83 means that a
// new frame time follows, then three events.
constexpr uint8_t kTimeChanged = 0x80;
constexpr uint8_t kEventCountMask = ReplayCodec::kMaxEventsPerFrame;

// Appends to one string that Take moves out, so a Writer serves a single encoding.
class Writer {
 public:
  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // The lowest seven bits go first, and a set top bit says that another byte follows: 300 is
  // written as 0xAC 0x02.
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<uint8_t>(v));
  }
  // Shifting the bits out lowest byte first keeps the file independent of the machine's byte
  // order: 1.0f, bits 0x3F800000, becomes 00 00 80 3F.
  void Float(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void Double(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void Text(const std::string& s) {
    if (s.size() > ReplayCodec::kMaxText) throw std::runtime_error("replay: a text is too long");
    Varint(s.size());
    out_ += s;
  }
  void Raw(std::string_view s) { out_ += s; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Walks a view of the caller's bytes, which must outlive the Reader. pos_ never passes in_.size(),
// so the subtraction in_.size() - pos_ in the checks cannot wrap around.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  uint8_t Byte() {
    if (pos_ >= in_.size()) throw std::runtime_error("replay: the file ends early");
    return static_cast<uint8_t>(in_[pos_++]);
  }
  uint64_t Varint() {
    uint64_t v = 0;
    // The shift runs from 0 to 63 in sevens, so a number may take ten bytes at most; a tenth byte
    // that still asks for another ends in the throw.
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = Byte();
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    throw std::runtime_error("replay: a number is too long");
  }
  float Float() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(Byte()) << (8 * i);
    return std::bit_cast<float>(bits);
  }
  double Double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(Byte()) << (8 * i);
    return std::bit_cast<double>(bits);
  }
  std::string Text() {
    const uint64_t size = Varint();
    // The size is compared with the bytes left, because pos_ + size could wrap around for a huge
    // size and pass.
    if (size > ReplayCodec::kMaxText || size > in_.size() - pos_) throw std::runtime_error("replay: a text is damaged");
    std::string s(in_.substr(pos_, size));
    pos_ += size;
    return s;
  }
  std::string_view Raw(size_t size) {
    if (size > in_.size() - pos_) throw std::runtime_error("replay: the file ends early");
    const std::string_view s = in_.substr(pos_, size);
    pos_ += size;
    return s;
  }
  bool AtEnd() const { return pos_ == in_.size(); }
  size_t Left() const { return in_.size() - pos_; }

 private:
  std::string_view in_;
  size_t pos_ = 0;
};

// Undoes ZigZag: 5 gives 2 ^ -1 = -3, and 6 gives 3. The range check is needed because a varint
// can carry 64 bits.
int32_t ToInt32(uint64_t zigzag) {
  const int64_t v = static_cast<int64_t>(zigzag >> 1) ^ -static_cast<int64_t>(zigzag & 1);
  if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("replay: a number is out of range");
  return static_cast<int32_t>(v);
}

// Moves the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3. Unfolded, -1 widened to
// 64 bits would take ten bytes.
uint64_t ZigZag(int32_t v) {
  return (static_cast<uint64_t>(static_cast<int64_t>(v)) << 1) ^ static_cast<uint64_t>(static_cast<int64_t>(v) >> 63);
}

}  // namespace

std::string ReplayCodec::Encode(const Replay& replay) {
  Writer w;
  w.Raw(kMagic);
  w.Byte(kVersion);
  w.Text(replay.build);
  w.Text(replay.scene);
  w.Varint(replay.seed);
  if (replay.shared.size() > ReplayCodec::kMaxShared) throw std::runtime_error("replay: too many shared values");
  w.Varint(replay.shared.size());
  for (const auto& [name, value] : replay.shared) {
    w.Text(name);
    w.Varint(ZigZag(value));
  }
  w.Byte(replay.hasCarrot ? 1 : 0);
  w.Varint(ZigZag(replay.score));
  w.Varint(ZigZag(replay.bestScore));
  w.Double(replay.start.time);
  w.Varint(static_cast<uint64_t>(replay.start.frame));
  w.Double(replay.start.physicsDebt);
  w.Varint(replay.start.random);
  w.Varint(ZigZag(replay.start.nextObjectId));
  w.Text(replay.ticket);
  if (replay.frames.size() > kMaxFrames) throw std::runtime_error("replay: too many frames");
  w.Varint(replay.frames.size());
  // Decode starts from the same zero, so a first frame of 0.0f needs no time written.
  uint32_t lastTime = std::bit_cast<uint32_t>(0.0f);
  for (const ReplayFrame& f : replay.frames) {
    // More events than a byte can count between two frames is no pointer a person holds.
    if (f.events.size() > kEventCountMask) throw std::runtime_error("replay: too many events in a frame");
    // Compares bits, not values: 0.0f and -0.0f are equal as numbers, yet the replay must give
    // back the exact one.
    const bool changed = std::bit_cast<uint32_t>(f.dt) != lastTime;
    w.Byte(static_cast<uint8_t>((changed ? kTimeChanged : 0) | f.events.size()));
    if (changed) w.Float(f.dt);
    lastTime = std::bit_cast<uint32_t>(f.dt);
    for (const ReplayEvent& e : f.events) {
      w.Byte(static_cast<uint8_t>(e.kind));
      w.Float(e.position.x);
      w.Float(e.position.y);
    }
  }
  std::string out = w.Take();
  // The frame limit alone does not bound the size: kMaxFrames frames with one event each need at
  // least ten bytes a frame, 40 MiB in all.
  if (out.size() > kMaxBytes) throw std::runtime_error("replay: the run is too long to keep");
  return out;
}

Replay ReplayCodec::Decode(std::string_view bytes) {
  if (bytes.size() > kMaxBytes) throw std::runtime_error("replay: the file is too large");
  Reader r(bytes);
  // substr gives what there is when the input is shorter than the magic, so a short file fails
  // this comparison too.
  if (bytes.substr(0, kMagic.size()) != kMagic) throw std::runtime_error("replay: not a replay file");
  r.Raw(kMagic.size());
  const uint8_t version = r.Byte();
  if (version != kVersion && version != kVersionWithoutShared && version != kVersionWithoutTicket) {
    throw std::runtime_error("replay: format version " + std::to_string(version) + " is not known here");
  }
  Replay out;
  out.build = r.Text();
  out.scene = r.Text();
  out.seed = r.Varint();
  // The older layouts hold one bare number here, with no count or name; it goes into the same map
  // under a fixed name, so readers of the Replay need not know the version.
  if (version < kVersion) {
    out.shared[kCharactorName] = ToInt32(r.Varint());
  } else {
    const uint64_t shared = r.Varint();
    // A value takes at least two bytes, its name's length and its number.
    if (shared > ReplayCodec::kMaxShared || shared > r.Left() / 2)
      throw std::runtime_error("replay: the shared value count is damaged");
    for (uint64_t i = 0; i < shared; ++i) {
      std::string name = r.Text();
      const int32_t value = ToInt32(r.Varint());
      // emplace keeps the first value of a repeated name and returns false, so without this test
      // the second would vanish unnoticed.
      if (!out.shared.emplace(std::move(name), value).second)
        throw std::runtime_error("replay: a shared value is named twice");
    }
  }
  const uint8_t carrot = r.Byte();
  if (carrot > 1) throw std::runtime_error("replay: the carrot flag is damaged");
  out.hasCarrot = carrot == 1;
  out.score = ToInt32(r.Varint());
  out.bestScore = ToInt32(r.Varint());
  out.start.time = r.Double();
  const uint64_t frame = r.Varint();
  // Encode writes the frame number unfolded, and a value above INT64_MAX would turn negative in
  // the cast below.
  if (frame > static_cast<uint64_t>(INT64_MAX)) throw std::runtime_error("replay: the start frame is damaged");
  out.start.frame = static_cast<int64_t>(frame);
  out.start.physicsDebt = r.Double();
  // The isfinite tests are needed beside the ranges, since NaN compares false with every bound and
  // would pass them.
  if (!std::isfinite(out.start.time) || out.start.time < 0.0 || !std::isfinite(out.start.physicsDebt) ||
      out.start.physicsDebt < 0.0 || out.start.physicsDebt > 1.0) {
    throw std::runtime_error("replay: the start clock is damaged");
  }
  out.start.random = r.Varint();
  if (out.start.random == 0) throw std::runtime_error("replay: the random state is damaged");
  out.start.nextObjectId = ToInt32(r.Varint());
  if (out.start.nextObjectId < 1) throw std::runtime_error("replay: the start object id is damaged");
  if (version != kVersionWithoutTicket) out.ticket = r.Text();
  const uint64_t count = r.Varint();
  // Every frame takes at least a byte, so a count beyond what is left is a lie.
  if (count > kMaxFrames || count > r.Left()) throw std::runtime_error("replay: the frame count is damaged");
  out.frames.resize(count);
  // Kept outside the loop because a frame without the time flag repeats the time of the frame
  // before.
  float dt = 0.0f;
  for (ReplayFrame& f : out.frames) {
    const uint8_t head = r.Byte();
    if (head & kTimeChanged) dt = r.Float();
    if (!std::isfinite(dt) || dt < 0.0f || dt > 1.0f) throw std::runtime_error("replay: a frame time is out of range");
    f.dt = dt;
    f.events.resize(head & kEventCountMask);
    for (ReplayEvent& e : f.events) {
      const uint8_t kind = r.Byte();
      // Release is the highest kind accepted; a kind placed after it in the enum needs this bound
      // moved.
      if (kind > static_cast<uint8_t>(ReplayEvent::Kind::Release)) throw std::runtime_error("replay: an event is damaged");
      e.kind = static_cast<ReplayEvent::Kind>(kind);
      // Braces evaluate their items left to right, so x is read before y, as Encode wrote them.
      e.position = {r.Float(), r.Float()};
      if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
        throw std::runtime_error("replay: an event position is not a number");
      }
    }
  }
  if (!r.AtEnd()) throw std::runtime_error("replay: bytes after the last frame");
  return out;
}

}  // namespace sky
