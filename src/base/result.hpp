#pragma once
// Failures cross module borders as error strings, never as exceptions.
#include <optional>
#include <string>
#include <utility>

#include "base/fatal.hpp"

namespace base {

// Success, or the error text.
class Status {
 public:
  static Status success() { return Status(); }
  static Status failure(std::string error) {
    Status s;
    s.error_ = std::move(error);
    return s;
  }
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Asking a success for its error is a fault.
  const std::string& error() const {
    if (!error_) fatal("the error of a successful status was read");
    return *error_;
  }

 private:
  std::optional<std::string> error_;
};

// A value, or the error text.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(std::string error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Reading the value of a failure is a fault, never an empty read.
  T& value() { return checked(); }
  const T& value() const { return checked(); }
  T& operator*() { return checked(); }
  const T& operator*() const { return checked(); }
  T* operator->() { return &checked(); }
  const T* operator->() const { return &checked(); }
  // Empty for a success.
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  T& checked() {
    if (!value_) fatal("the value of a failed result was read: " + error_);
    return *value_;
  }
  const T& checked() const {
    if (!value_) fatal("the value of a failed result was read: " + error_);
    return *value_;
  }
  std::optional<T> value_;
  std::string error_;
};

}  // namespace base
