#include "platform/sim/scripted_https.hpp"

namespace platform::sim {

HttpsOutcome ScriptedHttps::exchange(const HttpsRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  if (outcomes_.empty()) return HttpsFailure{HttpsFailureKind::offline};
  HttpsOutcome next = std::move(outcomes_.front());
  outcomes_.pop_front();
  return next;
}

void ScriptedHttps::queue(HttpsOutcome outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  outcomes_.push_back(std::move(outcome));
}

void ScriptedHttps::queue_reply(long status, std::string body) { queue(HttpsReply{status, {}, std::move(body)}); }

std::vector<HttpsRequest> ScriptedHttps::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace platform::sim
