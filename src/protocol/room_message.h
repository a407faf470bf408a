#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sky {

// The messages between a room client and the room server. Each travels as one packet on one of
// two channels: room operations, object creation and remote calls on the reliable ordered one,
// state streams on the unreliable sequenced one. Actor numbers count the players of one room
// from 1 in order of joining; object ids are chosen by the creating actor inside its own range
// (actor * kObjectIdsPerActor + n), so its copy exists at once and the server only checks it.
enum class RoomChannel : uint8_t { Reliable = 0, Stream = 1 };
inline constexpr int kRoomChannelCount = 2;
inline constexpr int64_t kObjectIdsPerActor = 1000000;

struct RoomOptions {
  int maxPlayers = 2;
  bool visible = true;
  bool open = true;
  bool operator==(const RoomOptions&) const = default;
};

// Client to server.
struct HelloMsg {
  std::string appId;
  std::string version;
  bool operator==(const HelloMsg&) const = default;
};
struct JoinRandomMsg {
  bool operator==(const JoinRandomMsg&) const = default;
};
struct CreateRoomMsg {
  std::string name;
  RoomOptions options;
  bool operator==(const CreateRoomMsg&) const = default;
};
struct JoinOrCreateMsg {
  std::string name;
  RoomOptions options;
  bool operator==(const JoinOrCreateMsg&) const = default;
};
struct LeaveMsg {
  bool becomeInactive = true;
  bool operator==(const LeaveMsg&) const = default;
};
struct SetOpenMsg {
  bool open = true;
  bool operator==(const SetOpenMsg&) const = default;
};
struct InstantiateMsg {
  int64_t id = 0;
  std::string name;
  float x = 0;
  float y = 0;
  bool operator==(const InstantiateMsg&) const = default;
};
// A call may carry a few numbers (a final height, a landing place); a call without any travels
// exactly as one from before numbers were added.
struct CallMsg {
  int64_t id = 0;
  std::string method;
  std::vector<float> values = {};
  bool operator==(const CallMsg&) const = default;
};
struct StreamMsg {
  int64_t id = 0;
  std::vector<float> values = {};
  bool operator==(const StreamMsg&) const = default;
};
struct PingMsg {
  bool operator==(const PingMsg&) const = default;
};

// Server to client.
struct WelcomeMsg {
  bool operator==(const WelcomeMsg&) const = default;
};
struct ClosedMsg {
  std::string reason;
  bool operator==(const ClosedMsg&) const = default;
};  // sent just before the server disconnects a peer
enum class RoomOp : int { JoinRandom = 1, Create = 2, JoinOrCreate = 3 };
struct OpFailedMsg {
  RoomOp op = RoomOp::JoinRandom;
  int code = 0;
  std::string message;
  bool operator==(const OpFailedMsg&) const = default;
};
struct JoinedMsg {
  std::string name;
  RoomOptions options;
  int actor = 0;
  int master = 0;
  std::vector<int> actors;  // the active players, this one included, in order of joining
  bool operator==(const JoinedMsg&) const = default;
};
struct LeftMsg {
  bool operator==(const LeftMsg&) const = default;
};
struct PlayerEnteredMsg {
  int actor = 0;
  bool operator==(const PlayerEnteredMsg&) const = default;
};
struct PlayerLeftMsg {
  int actor = 0;
  int master = 0;
  bool operator==(const PlayerLeftMsg&) const = default;
};
struct RoomOpenMsg {
  bool open = true;
  bool operator==(const RoomOpenMsg&) const = default;
};
struct ObjectCreatedMsg {
  int64_t id = 0;
  std::string name;
  int owner = 0;
  float x = 0;
  float y = 0;
  bool operator==(const ObjectCreatedMsg&) const = default;
};
struct ObjectRemovedMsg {
  int64_t id = 0;
  bool operator==(const ObjectRemovedMsg&) const = default;
};
struct CalledMsg {
  int64_t id = 0;
  std::string method;
  int sender = 0;
  std::vector<float> values = {};
  bool operator==(const CalledMsg&) const = default;
};
// StreamMsg travels back unchanged from the server to the other players.
// The room asked for is on another server of the same directory: the client connects there,
// says hello and asks again. The address is "HOST:PORT".
struct RedirectMsg {
  std::string address;
  bool operator==(const RedirectMsg&) const = default;
};

using RoomMessage =
    std::variant<HelloMsg, JoinRandomMsg, CreateRoomMsg, JoinOrCreateMsg, LeaveMsg, SetOpenMsg,
                 InstantiateMsg, CallMsg, StreamMsg, PingMsg, WelcomeMsg, ClosedMsg, OpFailedMsg,
                 JoinedMsg, LeftMsg, PlayerEnteredMsg, PlayerLeftMsg, RoomOpenMsg, ObjectCreatedMsg,
                 ObjectRemovedMsg, CalledMsg, RedirectMsg>;

// Codes of OpFailedMsg.
enum RoomFailure : int {
  kNoMatch = 1,  // no visible, open room with a free place
  kNameInUse = 2,
  kRoomFull = 3,  // full or closed
  kNameRequired = 4,
  kAlreadyInRoom = 5,
  kServerFull = 6,
  kNotConnected = 7,  // refused by the client before anything was sent
};

}  // namespace sky
