/*
 * Shares room names and waiting rooms between servers through Redis. Requests become Lua script
 * jobs in a queue; one worker thread sends them in pipelined batches, and the replies wait until
 * Poll runs their callbacks on its caller's thread. Poll also queues the beat that keeps this
 * server's expiring key alive and the sweep that clears servers whose key has lapsed. Register
 * must come before the first claim, since the id it makes marks who holds a name.
 */
#include "servers/rooms/redis_room_directory.h"

#include <chrono>
#include <random>
#include <stdexcept>

#include <hiredis/hiredis.h>

namespace sky {
namespace {

const std::string kPrefix = "skyhop:rooms:";
// Bounds how many commands go out before their replies are read: 1300 queued jobs go as 512, 512
// and 276.
constexpr size_t kMostPipelined = 512;

// ARGV: prefix. The oldest waiting room whose server is alive: {name, id, address}. Entries of
// dead servers met on the way are dropped from the waiting set.
constexpr const char* kFindWaiting = R"(
local p = ARGV[1]
for _, name in ipairs(redis.call('ZRANGE', p .. 'waiting', 0, 31)) do
  local id = redis.call('GET', p .. 'name:' .. name)
  local address = id and redis.call('GET', p .. 'server:' .. id)
  if address then return {name, id, address} end
  redis.call('ZREM', p .. 'waiting', name)
end
return false)";

// ARGV: prefix, name, id. The holder of the name after the claim: {id, address}; a name held by
// a dead server passes to the claimant.
constexpr const char* kClaim = R"(
local p, name, me = ARGV[1], ARGV[2], ARGV[3]
local holder = redis.call('GET', p .. 'name:' .. name)
if holder and holder ~= me then
  local address = redis.call('GET', p .. 'server:' .. holder)
  if address then return {holder, address} end
  redis.call('SREM', p .. 'rooms:' .. holder, name)
  redis.call('ZREM', p .. 'waiting', name)
end
redis.call('SET', p .. 'name:' .. name, me)
redis.call('SADD', p .. 'rooms:' .. me, name)
return {me, ''})";

// ARGV: prefix, name, id, 1 or 0, creation time in ms. Only the holder lists its room.
constexpr const char* kSetWaiting = R"(
local p, name, me = ARGV[1], ARGV[2], ARGV[3]
if redis.call('GET', p .. 'name:' .. name) ~= me then return 0 end
if ARGV[4] == '1' then
  redis.call('ZADD', p .. 'waiting', 'NX', ARGV[5], name)
else
  redis.call('ZREM', p .. 'waiting', name)
end
return 1)";

// ARGV: prefix, name, id.
constexpr const char* kRelease = R"(
local p, name, me = ARGV[1], ARGV[2], ARGV[3]
if redis.call('GET', p .. 'name:' .. name) == me then
  redis.call('DEL', p .. 'name:' .. name)
  redis.call('ZREM', p .. 'waiting', name)
end
redis.call('SREM', p .. 'rooms:' .. me, name)
return 1)";

// ARGV: prefix, id, address, expiry in ms.
constexpr const char* kBeat = R"(
local p, me = ARGV[1], ARGV[2]
redis.call('SET', p .. 'server:' .. me, ARGV[3], 'PX', ARGV[4])
redis.call('SADD', p .. 'servers', me)
return 1)";

// ARGV: prefix, and an id to end at once (or ''). Removes the rooms of every server whose beat
// has expired; returns how many servers went.
constexpr const char* kSweep = R"(
local p = ARGV[1]
if ARGV[2] ~= '' then redis.call('DEL', p .. 'server:' .. ARGV[2]) end
local gone = 0
for _, id in ipairs(redis.call('SMEMBERS', p .. 'servers')) do
  if redis.call('EXISTS', p .. 'server:' .. id) == 0 then
    for _, name in ipairs(redis.call('SMEMBERS', p .. 'rooms:' .. id)) do
      if redis.call('GET', p .. 'name:' .. name) == id then
        redis.call('DEL', p .. 'name:' .. name)
        redis.call('ZREM', p .. 'waiting', name)
      end
    end
    redis.call('DEL', p .. 'rooms:' .. id)
    redis.call('SREM', p .. 'servers', id)
    gone = gone + 1
  end
end
return gone)";

std::string NewId(const std::string& address) {
  std::random_device random;
  char tail[17];
  // Two draws of 8 hex digits and the end mark fill the 17 bytes exactly.
  std::snprintf(tail, sizeof tail, "%08x%08x", random(), random());
  return address + "/" + tail;  // a restarted server at the same address is another server
}

// Wall time, not a steady clock, because the value orders rooms made by different servers and
// steady clocks do not share a starting point.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RedisRoomDirectory::RedisRoomDirectory(const std::string& redisHost, uint16_t redisPort,
                                       LogFn log)
    : host_(redisHost), port_(redisPort), log_(std::move(log)) {
  // The first connection is made before the worker exists, so an unreachable Redis fails the
  // construction. From then on the connection belongs to the worker.
  if (!Connect())
    throw std::runtime_error("room directory: no answer from Redis at " + host_ + ":" +
                             std::to_string(port_));
  worker_ = std::thread([this] { Run(); });
}

// Jobs run in queue order, so this first beat reaches Redis ahead of claims queued later, and
// other servers find the holder alive.
void RedisRoomDirectory::Register(const std::string& address) {
  address_ = address;
  id_ = NewId(address);
  Beat();
}

RedisRoomDirectory::~RedisRoomDirectory() {
  // Queued before stopping_ is set: the worker leaves only when the queue is empty, so this last
  // sweep, which ends our own id, is still tried.
  if (!id_.empty()) Script(kSweep, {id_});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
  // Only after the join, because the worker uses the connection without holding the lock.
  if (context_) redisFree(context_);
}

bool RedisRoomDirectory::Connect() {
  // One second to connect and two for an answer keep a silent Redis from blocking the worker for
  // good.
  const timeval timeout{1, 0};
  redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, timeout);
  if (!c || c->err) {
    if (c) redisFree(c);
    return false;
  }
  const timeval answerTimeout{2, 0};
  redisSetTimeout(c, answerTimeout);
  context_ = c;
  return true;
}

void RedisRoomDirectory::Script(const char* script, std::vector<std::string> args,
                                std::function<void(const Reply&)> done) {
  Job job;
  // The 0 says that no KEYS follow, so the prefix is ARGV[1] and the caller's arguments start at
  // ARGV[2]: for Release the name is ARGV[2] and the id ARGV[3].
  job.args = {"EVAL", script, "0", kPrefix};
  for (std::string& a : args) job.args.push_back(std::move(a));
  job.done = std::move(done);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

// Takes a batch under the lock, talks to Redis without it, and locks again to hand over the
// answers, so that callers queueing work do not wait for the network.
void RedisRoomDirectory::Run() {
  for (;;) {
    std::vector<Job> jobs;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything has gone out
      while (!queue_.empty() && jobs.size() < kMostPipelined) {
        jobs.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    // Replies are matched to jobs by position, as Redis answers a pipeline in order. After a
    // failure the remaining slots keep their defaults and their callbacks still run.
    std::vector<Reply> replies(jobs.size());
    const auto began = std::chrono::steady_clock::now();
    if (context_ || Connect()) {
      for (const Job& job : jobs) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& a : job.args) {
          argv.push_back(a.data());
          lengths.push_back(a.size());
        }
        // Explicit lengths let a room name hold spaces or zero bytes. This only fills the output
        // buffer; the first redisGetReply below sends it.
        redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                               lengths.data());
      }
      std::string error;
      for (Reply& reply : replies) {
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) != REDIS_OK) {
          error = context_->errstr;
          // With the connection broken no later reply can be read. The jobs of this batch are not
          // sent again.
          break;
        }
        auto* r = static_cast<redisReply*>(raw);
        auto text = [](const redisReply* e) {
          if (e->type == REDIS_REPLY_INTEGER) return std::to_string(e->integer);
          return e->str ? std::string(e->str, e->len) : std::string();
        };
        reply.ok = r->type != REDIS_REPLY_ERROR;
        // A script error concerns one reply only, so the loop goes on and reads the others.
        if (r->type == REDIS_REPLY_ERROR) error = text(r);
        // A script's false arrives as nil and leaves the items empty with ok set: Redis answered,
        // but found nothing.
        if (r->type == REDIS_REPLY_ARRAY) {
          for (size_t i = 0; i < r->elements; ++i) reply.items.push_back(text(r->element[i]));
        } else if (r->type != REDIS_REPLY_NIL) {
          reply.items.push_back(text(r));
        }
        freeReplyObject(r);
      }
      if (context_->err) {  // the connection is gone: the next batch opens another
        redisFree(context_);
        context_ = nullptr;
      }
      commands_ += jobs.size();
      if (!error.empty()) ++errors_;
      std::lock_guard<std::mutex> lock(mutex_);
      // Logged only when failures begin, so a long outage gives one line until a clean batch
      // resets the flag.
      if (!error.empty() && !failing_ && log_) log_("room directory: " + error);
      failing_ = !error.empty();
    } else {
      ++errors_;
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failing_ && log_) log_("room directory: Redis at " + host_ + " does not answer");
      failing_ = true;
    }
    if (batchObserver_)
      batchObserver_(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
          !failing_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i].done) answers_.emplace_back(std::move(jobs[i].done), std::move(replies[i]));
    if (!context_) {
      // Wait a little before the next try, without holding back the answers.
      mutex_.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // Locked again because the guard unlocks the mutex when it goes out of scope.
      mutex_.lock();
    }
  }
}

void RedisRoomDirectory::Poll(double now) {
  if (!id_.empty() && now >= nextBeat_) {
    // Counted from now, not from the missed time, so a late Poll sends one beat and not a burst.
    nextBeat_ = now + kBeatSeconds;
    Beat();
  }
  if (now >= nextSweep_) {
    nextSweep_ = now + kSweepSeconds;
    Script(kSweep, {""});
  }
  decltype(answers_) answers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out and run without the lock, because a callback may queue another script, which
    // takes the same mutex.
    answers.swap(answers_);
  }
  for (auto& [done, reply] : answers) done(reply);
}

void RedisRoomDirectory::Beat() {
  Script(kBeat, {id_, address_, std::to_string(kExpiryMs)});
}

void RedisRoomDirectory::FindWaiting(Done done) {
  Script(kFindWaiting, {}, [this, done = std::move(done)](const Reply& r) {
    Answer a;
    a.ok = r.ok;
    // Three items mean a room was found; an ok reply without them means that none is waiting.
    if (r.ok && r.items.size() == 3) {
      a.found = true;
      a.name = r.items[0];
      a.here = r.items[1] == id_;
      a.address = r.items[2];
    }
    done(a);
  });
}

void RedisRoomDirectory::Claim(const std::string& name, Done done) {
  Script(kClaim, {name, id_}, [this, name, done = std::move(done)](const Reply& r) {
    Answer a;
    // The claim script returns a holder and an address on every path, so another count is a
    // failure. The address is empty when the name is ours.
    a.ok = r.ok && r.items.size() == 2;
    a.name = name;
    if (a.ok) {
      a.found = true;
      a.here = r.items[0] == id_;
      a.address = r.items[1];
    }
    done(a);
  });
}

void RedisRoomDirectory::SetWaiting(const std::string& name, bool waiting) {
  // The time is sent in both cases but used only for listing, where NX keeps an earlier score and
  // so the room's place.
  Script(kSetWaiting, {name, id_, waiting ? "1" : "0", std::to_string(WallMs())});
}

// The script frees the name only while this id holds it, so a late release cannot take it from a
// server that claimed it since.
void RedisRoomDirectory::Release(const std::string& name) { Script(kRelease, {name, id_}); }

}  // namespace sky
