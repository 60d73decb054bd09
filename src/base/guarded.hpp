#pragma once
// A value behind a named lock. The name is what a diagnostic shows.
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace base {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(std::mutex& m, T& v) : lock_(m), value_(v) {}
    T& operator*() { return value_; }
    T* operator->() { return &value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T& value_;
  };

  explicit Guarded(std::string name, T value = T{}) : name_(std::move(name)), value_(std::move(value)) {}

  Lock lock() { return Lock(mutex_, value_); }
  // A copy taken under the lock, for readers that go on to touch windows.
  T snapshot() {
    std::lock_guard<std::mutex> g(mutex_);
    return value_;
  }
  std::string_view name() const { return name_; }

 private:
  std::string name_;
  std::mutex mutex_;
  T value_;
};

}  // namespace base
