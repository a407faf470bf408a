#pragma once
#include "platform/cloud/cloud_transport.h"

namespace sky {

namespace cloud {
class CloudService;
}

// The data store in this process: each call is served at once by the service, and its answer
// reaches the game a fixed number of frames later, so headless runs replay exactly.
class LocalCloudTransport : public CloudTransport {
 public:
  static constexpr int kAnswerFrames = 3;

  LocalCloudTransport(cloud::CloudService& service, MainThreadPoster post)
      : service_(service), post_(std::move(post)) {}
  void Send(CloudCall call, Done done) override;

 private:
  void DeliverLater(int frames, CloudAnswer answer, Done done);

  cloud::CloudService& service_;
  MainThreadPoster post_;
};

}  // namespace sky
