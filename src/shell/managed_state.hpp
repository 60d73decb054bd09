/*
 * Holds at most one owned object per type, keyed by the type itself, with one mutex guarding the
 * map. A second registration or an early lookup is fatal, so manage must run before get; has lets
 * a caller ask first.
 */
#pragma once
// Process-wide singletons registered by type before the event loop starts
// and looked up by type from any thread.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "base/fatal.hpp"

namespace shell {

class ManagedStates {
 public:
  template <class T>
  T& manage(std::unique_ptr<T> value) {
    std::lock_guard<std::mutex> g(mutex_);
    auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) base::fatal(std::string("managed state registered twice: ") + typeid(T).name());
    T& ref = *value;
    // The shared_ptr<void> keeps the deleter for T, so the object is still destroyed properly with
    // its type erased.
    it->second = std::shared_ptr<void>(std::move(value));
    return ref;
  }

  template <class T>
  T& get() {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end())
      base::fatal(std::string("managed state read before it was registered: ") + typeid(T).name());
    // The lock covers only the lookup, not later use of the object.
    return *static_cast<T*>(it->second.get());
  }

  template <class T>
  bool has() {
    std::lock_guard<std::mutex> g(mutex_);
    return states_.count(std::type_index(typeid(T))) != 0;
  }

 private:
  std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace shell
