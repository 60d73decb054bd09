#pragma once
// The system's proxy for host tests: every lookup is noted and answered
// with the same list (or the same failure), as the test set it.
#include <mutex>
#include <string>
#include <vector>

#include "platform/system_proxy.hpp"

namespace platform::sim {

class FixedProxyResolver final : public ProxyResolver {
 public:
  explicit FixedProxyResolver(std::vector<std::string> answers = {"direct://"}) : answers_(std::move(answers)) {}

  base::Result<std::vector<std::string>> lookup(const std::string& url) override {
    std::lock_guard<std::mutex> lock(mutex_);
    urls_.push_back(url);
    if (!failure_.empty()) return base::Result<std::vector<std::string>>::failure(failure_);
    return answers_;
  }

  void answer(std::vector<std::string> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_ = std::move(answers);
    failure_.clear();
  }
  void fail(std::string reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = std::move(reason);
  }
  std::vector<std::string> urls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return urls_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> answers_;
  std::string failure_;
  std::vector<std::string> urls_;
};

}  // namespace platform::sim
