#pragma once
#include "platform/cloud/cloud_transport.h"

namespace sky {

// No data store at all: every call fails as an unreachable server would, in the next frame.
class OfflineTransport : public CloudTransport {
 public:
  explicit OfflineTransport(MainThreadPoster post) : post_(std::move(post)) {}
  void Send(CloudCall call, Done done) override;

 private:
  MainThreadPoster post_;
};

}  // namespace sky
