#pragma once
// Environment variables a test changes, put back as they were when it is
// done.
#include <stdlib.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace test_support {

class EnvironmentGuard {
 public:
  // Unsets each of `cleared` for the test.
  explicit EnvironmentGuard(std::initializer_list<const char*> cleared = {}) {
    for (const char* name : cleared) unset(name);
  }
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  // nullptr unsets.
  void set(const std::string& name, const char* value) {
    save(name);
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
  }
  void unset(const std::string& name) { set(name, nullptr); }

 private:
  // The value from before the test, kept the first time the test touches it.
  void save(const std::string& name) {
    if (saved_.count(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace test_support
