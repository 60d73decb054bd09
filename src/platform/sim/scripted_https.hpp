#pragma once
// HTTPS for host tests: every request is noted as it was handed over, and
// each is answered by the next outcome the test queued; with none queued
// the answer is what a port with nothing listening gives.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/https.hpp"

namespace platform::sim {

class ScriptedHttps final : public Https {
 public:
  HttpsOutcome exchange(const HttpsRequest& request) override;

  void queue(HttpsOutcome outcome);
  // A reply of `status` with `body` and no headers.
  void queue_reply(long status, std::string body = "");
  std::vector<HttpsRequest> requests();

 private:
  std::mutex mutex_;
  std::deque<HttpsOutcome> outcomes_;
  std::vector<HttpsRequest> requests_;
};

}  // namespace platform::sim
