/*
 * Starts ENet through call_once, so a failed start throws and the next call tries again.
 */
#include "platform/net/enet_init.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include <enet/enet.h>

namespace sky {

void EnsureEnetStarted() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) throw std::runtime_error("ENet could not start");
    std::atexit(enet_deinitialize);
  });
}

}  // namespace sky
