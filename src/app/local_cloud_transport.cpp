/*
 * Answers cloud calls by calling the service object directly. Send converts the call and has the
 * service handle it at once, then DeliverLater passes the finished answer through post_ until its
 * frames are used up and calls done.
 */
#include "app/local_cloud_transport.h"

#include <httplib.h>

#include "protocol/cloud_api.h"
#include "servers/cloud/cloud_service.h"

namespace sky {

namespace {

cloud::RawRequest ToRaw(const CloudCall& call) {
  cloud::RawRequest raw;
  raw.method = call.method;
  const auto query = call.target.find('?');
  // Without a '?' the position is npos, and substr then takes the whole target.
  raw.path = call.target.substr(0, query);
  if (query != std::string::npos) {
    httplib::Params params;
    httplib::detail::parse_query_text(call.target.substr(query + 1), params);
    raw.params.insert(params.begin(), params.end());
  }
  for (const auto& [name, value] : call.headers) {
    // Names are compared exactly, case included; headers other than these two are not passed on.
    if (name == cloud_api::kApplicationKeyHeader) raw.applicationKey = value;
    if (name == cloud_api::kInstallationTokenHeader) raw.installationToken = value;
  }
  raw.body = call.body;
  return raw;
}

}  // namespace

void LocalCloudTransport::Send(CloudCall call, Done done) {
  const cloud::Reply reply = service_.Handle(ToRaw(call), "local");
  DeliverLater(kAnswerFrames, {reply.status, reply.Text()}, std::move(done));
}

// Posted work runs at the start of the next frame, so posting again from there waits one
// more frame.
void LocalCloudTransport::DeliverLater(int frames, CloudAnswer answer, Done done) {
  // The lambda holds this, so the transport has to outlive work still waiting. A count of 3 posts
  // three times and calls done from the third.
  post_([this, frames, answer = std::move(answer), done = std::move(done)]() mutable {
    if (frames <= 1) return done(std::move(answer));
    DeliverLater(frames - 1, std::move(answer), std::move(done));
  });
}

}  // namespace sky
