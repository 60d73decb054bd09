/*
 * Plays back queued outcomes: each exchange records the request, takes the oldest outcome and
 * either returns it whole or streams the reply's body to the request's sink. The outcomes and the
 * recorded requests sit behind one mutex.
 */
#include "platform/sim/scripted_https.hpp"

namespace platform::sim {
namespace {

constexpr std::size_t kSinkPiece = 16 * 1024;

}  // namespace

HttpsOutcome ScriptedHttps::exchange(const HttpsRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  if (outcomes_.empty()) return HttpsFailure{HttpsFailureKind::offline};
  HttpsOutcome next = std::move(outcomes_.front());
  outcomes_.pop_front();
  auto* reply = std::get_if<HttpsReply>(&next);
  // Only a 2xx reply is streamed; a failure, another status or a request without a sink gets the
  // outcome unchanged, body included.
  if (!reply || !request.body_sink || reply->status < 200 || reply->status > 299) return next;
  // As the real transport hands a body on: in pieces, within the cap.
  if (reply->body.size() > request.max_body_bytes) return HttpsFailure{HttpsFailureKind::too_large};
  for (std::size_t at = 0; at < reply->body.size(); at += kSinkPiece) {
    // The sink runs with the mutex held, so it must not call this object. A body of 40000 bytes
    // arrives as 16384, 16384 and 7232.
    if (!request.body_sink(std::string_view(reply->body).substr(at, kSinkPiece)))
      return HttpsFailure{HttpsFailureKind::other, HttpsFailureStage::after_head};
  }
  reply->body.clear();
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
