/*
 * Posts an empty answer with status 0 for each call.
 */
#include "platform/cloud/offline_transport.h"

namespace sky {

void OfflineTransport::Send(CloudCall, Done done) {
  post_([done = std::move(done)] { done(CloudAnswer{}); });
}

}  // namespace sky
