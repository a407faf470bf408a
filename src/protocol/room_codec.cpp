/*
 * Turns room messages into msgpack arrays and back. Each message type has one Each overload naming
 * its fields, and three visitors walk that list: Counter sizes the array, Packer writes it and
 * Reader fills a message from it. On the wire the first item is the kind, followed by the fields
 * in order, so changing an Each list or the order of RoomMessage changes the format for both
 * directions. Decoding is strict: a wrong type, a value out of range, or missing or surplus items
 * become a DecodeError instead of an exception.
 */
#include "protocol/room_codec.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <msgpack.hpp>

namespace sky {
namespace {

// A list of numbers that ends a message and is left off the wire when it is empty.
struct Trailing {
  // A reference, so that the temporary wrapper made in Each still reads from or fills the
  // message's own list.
  std::vector<float>& values;
};

// clang-format off
// Every message lists its fields once, in wire order; the same list packs and unpacks it.
template <class V> void Each(V& v, HelloMsg& m) { v(m.appId); v(m.version); }
template <class V> void Each(V&, JoinRandomMsg&) {}
// The options are written straight into the message's array, not as a nested one, so each takes a
// place of its own.
template <class V> void EachOptions(V& v, RoomOptions& o) {
  v(o.maxPlayers); v(o.visible); v(o.open);
}
template <class V> void Each(V& v, CreateRoomMsg& m) { v(m.name); EachOptions(v, m.options); }
template <class V> void Each(V& v, JoinOrCreateMsg& m) { v(m.name); EachOptions(v, m.options); }
template <class V> void Each(V& v, LeaveMsg& m) { v(m.becomeInactive); }
template <class V> void Each(V& v, SetOpenMsg& m) { v(m.open); }
template <class V> void Each(V& v, InstantiateMsg& m) { v(m.id); v(m.name); v(m.x); v(m.y); }
template <class V> void Each(V& v, CallMsg& m) { v(m.id); v(m.method); v(Trailing{m.values}); }
// Not Trailing: the list is written even when empty, and a message without it fails to decode.
template <class V> void Each(V& v, StreamMsg& m) { v(m.id); v(m.values); }
template <class V> void Each(V&, PingMsg&) {}
template <class V> void Each(V&, WelcomeMsg&) {}
template <class V> void Each(V& v, ClosedMsg& m) { v(m.reason); }
template <class V> void Each(V& v, OpFailedMsg& m) { v(m.op); v(m.code); v(m.message); }
template <class V> void Each(V& v, JoinedMsg& m) {
  v(m.name); EachOptions(v, m.options); v(m.actor); v(m.master); v(m.actors);
}
template <class V> void Each(V&, LeftMsg&) {}
template <class V> void Each(V& v, PlayerEnteredMsg& m) { v(m.actor); }
template <class V> void Each(V& v, PlayerLeftMsg& m) { v(m.actor); v(m.master); }
template <class V> void Each(V& v, RoomOpenMsg& m) { v(m.open); }
template <class V> void Each(V& v, ObjectCreatedMsg& m) {
  v(m.id); v(m.name); v(m.owner); v(m.x); v(m.y);
}
template <class V> void Each(V& v, ObjectRemovedMsg& m) { v(m.id); }
template <class V> void Each(V& v, CalledMsg& m) {
  v(m.id); v(m.method); v(m.sender); v(Trailing{m.values});
}
template <class V> void Each(V& v, RedirectMsg& m) { v(m.address); }

// clang-format on

struct Counter {
  // Fields to be written, without the kind. msgpack needs an array's length before its items,
  // hence a counting pass: a CallMsg with two values counts 3 (id, method, one list), and one with
  // no values counts 2.
  uint32_t n = 0;
  template <class T>
  void operator()(T&) {
    ++n;
  }
  // Must agree with Packer's rule for an empty list, or the array header would promise an item
  // that never comes.
  void operator()(Trailing t) { n += t.values.empty() ? 0 : 1; }
};

// Writes each field as one array item. The overloads decide the wire type, so a field of a new
// type needs one here and a matching one in Reader.
struct Packer {
  msgpack::packer<msgpack::sbuffer>& pk;
  void operator()(const std::string& s) { pk.pack(s); }
  void operator()(int i) { pk.pack(i); }
  void operator()(int64_t i) { pk.pack(i); }
  void operator()(bool b) { pk.pack(b); }
  void operator()(float f) { pk.pack_float(f); }
  void operator()(RoomOp op) { pk.pack(static_cast<int>(op)); }
  void operator()(const std::vector<float>& values) {
    pk.pack_array(static_cast<uint32_t>(values.size()));
    for (float f : values) pk.pack_float(f);
  }
  void operator()(const std::vector<int>& values) {
    pk.pack_array(static_cast<uint32_t>(values.size()));
    for (int i : values) pk.pack(i);
  }
  void operator()(Trailing t) {
    if (!t.values.empty()) (*this)(t.values);
  }
};

// Raised for input that breaks this format. DecodeRoomMessage catches it and returns its text
// unchanged.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads an integer of either sign and accepts it only within lo to hi, both included.
int64_t ReadInteger(const msgpack::object& o, int64_t lo, int64_t hi) {
  int64_t value = 0;
  if (o.type == msgpack::type::POSITIVE_INTEGER) {
    // Checked before the cast, since a larger unsigned value would turn negative and could then
    // pass for a valid number.
    if (o.via.u64 > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      throw Malformed("integer out of range");
    value = static_cast<int64_t>(o.via.u64);
  } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
    value = o.via.i64;
  } else {
    throw Malformed("expected an integer");
  }
  if (value < lo || value > hi) throw Malformed("integer out of range");
  return value;
}

// msgpack writes a float with no fractional part as an integer.
float ReadFloat(const msgpack::object& o) {
  if (o.type == msgpack::type::POSITIVE_INTEGER) return static_cast<float>(o.via.u64);
  if (o.type == msgpack::type::NEGATIVE_INTEGER) return static_cast<float>(o.via.i64);
  if (o.type != msgpack::type::FLOAT32 && o.type != msgpack::type::FLOAT64)
    throw Malformed("expected a number");
  // msgpack's unpacker keeps both float widths as a double, so one member serves the two types.
  const double d = o.via.f64;
  // The range is tested while the value is still a double: 1e39 is finite there but does not fit a
  // float.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    throw Malformed("number not finite");
  return static_cast<float>(d);
}

// A cursor over the items of the received array. Each overload consumes exactly one item, so the
// order of calls in Each decides which item lands in which field.
struct Reader {
  const msgpack::object* items;
  uint32_t count;
  uint32_t next = 1;  // items[0] is the kind
  const msgpack::object& Next() {
    if (next >= count) throw Malformed("missing field");
    return items[next++];
  }
  void operator()(std::string& s) {
    const msgpack::object& o = Next();
    if (o.type != msgpack::type::STR) throw Malformed("expected a string");
    // Copies the characters, because the unpacked object is gone once decoding returns.
    s.assign(o.via.str.ptr, o.via.str.size);
  }
  // Counts, codes and actor numbers: none is below zero.
  void operator()(int& i) {
    i = static_cast<int>(ReadInteger(Next(), 0, std::numeric_limits<int>::max()));
  }
  void operator()(int64_t& i) {
    i = ReadInteger(Next(), std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max());
  }
  void operator()(bool& b) {
    const msgpack::object& o = Next();
    if (o.type != msgpack::type::BOOLEAN) throw Malformed("expected a flag");
    b = o.via.boolean;
  }
  void operator()(float& f) { f = ReadFloat(Next()); }
  void operator()(RoomOp& op) {
    // Limits the number to the span from JoinRandom to JoinOrCreate before it becomes an enum
    // value.
    op = static_cast<RoomOp>(ReadInteger(Next(), static_cast<int>(RoomOp::JoinRandom),
                                         static_cast<int>(RoomOp::JoinOrCreate)));
  }
  const msgpack::object_array& Array() {
    const msgpack::object& o = Next();
    if (o.type != msgpack::type::ARRAY) throw Malformed("expected an array");
    return o.via.array;
  }
  void operator()(std::vector<float>& values) {
    const msgpack::object_array& a = Array();
    values.clear();
    values.reserve(a.size);
    for (uint32_t k = 0; k < a.size; ++k) values.push_back(ReadFloat(a.ptr[k]));
  }
  void operator()(Trailing t) {
    t.values.clear();
    // No item left means the sender had an empty list. This works only while the list is the
    // message's last field, as an earlier one would swallow its successor's item.
    if (next < count) (*this)(t.values);
  }
  void operator()(std::vector<int>& values) {
    const msgpack::object_array& a = Array();
    values.clear();
    values.reserve(a.size);
    for (uint32_t k = 0; k < a.size; ++k)
      values.push_back(static_cast<int>(ReadInteger(a.ptr[k], 0, std::numeric_limits<int>::max())));
  }
};

// The kind on the wire is the message's place in RoomMessage, counted from 1.
template <size_t I = 0>
RoomMessage MakeKind(size_t kind) {
  // Turns a run-time number into a variant alternative by trying the indices in turn: kind 2
  // passes I = 0 and 1 and matches at 2, giving a message with default fields. The recursion stops
  // at compile time after the last alternative.
  if constexpr (I < std::variant_size_v<RoomMessage>) {
    if (kind == I) return RoomMessage(std::in_place_index<I>);
    return MakeKind<I + 1>(kind);
  } else {
    throw Malformed("unknown kind");
  }
}

}  // namespace

// Walks the fields twice, first to count them and then to pack them, and returns a copy because
// the buffer is local.
std::vector<uint8_t> EncodeRoomMessage(const RoomMessage& message) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  std::visit(
      [&](const auto& m) {
        auto& fields = const_cast<std::decay_t<decltype(m)>&>(m);  // Each() only reads here
        Counter counter;
        Each(counter, fields);
        // One more than the fields, for the kind at the front.
        pk.pack_array(counter.n + 1);
        pk.pack(static_cast<int>(message.index() + 1));
        Packer packer{pk};
        Each(packer, fields);
      },
      message);
  return {reinterpret_cast<const uint8_t*>(buffer.data()),
          reinterpret_cast<const uint8_t*>(buffer.data()) + buffer.size()};
}

// Checks the size before parsing anything, then parses under the limits, picks the kind and lets
// Reader fill the message. Every std::exception on the way becomes a DecodeError.
DecodeResult DecodeRoomMessage(const uint8_t* data, size_t size, const RoomCodecLimits& limits) {
  if (size == 0) return DecodeError{"empty message"};
  if (size > limits.maxBytes) return DecodeError{"message too large"};
  try {
    // Arrays nest at most once (a message holding a list); no maps, binaries or extensions.
    const msgpack::unpack_limit bounds(limits.maxArray, 0, limits.maxString, 0, 0, 2);
    size_t offset = 0;
    const msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(data), size,
                                                          offset, nullptr, nullptr, bounds);
    // unpack stops after the first complete object and leaves its end in offset, so bytes behind
    // it would otherwise go unnoticed.
    if (offset != size) throw Malformed("trailing bytes");
    const msgpack::object& top = handle.get();
    if (top.type != msgpack::type::ARRAY || top.via.array.size == 0)
      throw Malformed("expected a list");
    // Kinds start at 1 on the wire, while variant indices start at 0.
    const auto kind = ReadInteger(top.via.array.ptr[0], 1, std::variant_size_v<RoomMessage>);
    RoomMessage message = MakeKind(static_cast<size_t>(kind - 1));
    Reader reader{top.via.array.ptr, top.via.array.size};
    std::visit([&](auto& m) { Each(reader, m); }, message);
    // Reader itself catches only too few items. A HelloMsg is three items, the kind and two
    // fields; a fourth would leave next at 3 and count at 4.
    if (reader.next != reader.count) throw Malformed("extra fields");
    return message;
  } catch (const Malformed& e) { return DecodeError{e.what()}; } catch (const std::exception& e) {
    // Reached by errors from msgpack itself, such as input that is cut short or exceeds the
    // bounds.
    return DecodeError{std::string("unreadable: ") + e.what()};
  }
}

}  // namespace sky
