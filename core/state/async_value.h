#pragma once
// The value of an asynchronous provider: loading, data or error, with the last value kept while
// it loads again and after a failure.
#include <concepts>
#include <exception>
#include <memory>
#include <utility>

#include "core/state/state_error.h"

namespace ivrelt {

namespace state_detail {

template <class T>
concept EqualityComparable = requires(const T& a, const T& b) {
  { a == b } -> std::convertible_to<bool>;
};

// Values without == never count as equal, so every new one notifies.
template <class T>
bool sameValue(const T& a, const T& b) {
  if constexpr (EqualityComparable<T>) {
    return static_cast<bool>(a == b);
  } else {
    return false;
  }
}

}  // namespace state_detail

template <class T>
class AsyncValue {
 public:
  using value_type = T;

  // Loading, with nothing before it.
  AsyncValue() = default;

  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) { return data(std::make_shared<const T>(std::move(value))); }
  static AsyncValue data(std::shared_ptr<const T> value) {
    AsyncValue v;
    v.value_ = std::move(value);
    v.loading_ = false;
    return v;
  }
  static AsyncValue failure(std::exception_ptr error) {
    AsyncValue v;
    v.error_ = std::move(error);
    v.loading_ = false;
    return v;
  }

  // A build is running (the previous value and error, if any, are still there).
  bool isLoading() const { return loading_; }
  // A value is there: the current one, or the previous one while loading or after an error.
  bool hasValue() const { return value_ != nullptr; }
  // The last build failed.
  bool hasError() const { return error_ != nullptr; }
  // Loading again after an invalidation, showing what was there before.
  bool isRefreshing() const { return loading_ && refreshing_ && (value_ || error_); }
  // Loading again because something it watches changed.
  bool isReloading() const { return loading_ && !refreshing_ && (value_ || error_); }

  // The current or previous value, or null.
  const T* valueOrPrevious() const { return value_.get(); }
  // The value; rethrows the error after a failure, StateError while there is none yet.
  const T& value() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw StateError("no value yet");
    return *value_;
  }
  std::exception_ptr error() const { return error_; }
  // The error when it is an E (or derives from it), else null.
  template <class E>
  const E* errorAs() const {
    if (!error_) return nullptr;
    try {
      std::rethrow_exception(error_);
    } catch (const E& e) {
      // The exception object lives as long as error_ holds it.
      return &e;
    } catch (...) {
      return nullptr;
    }
  }

  // Loading again with the same value and error; `refresh` tells an invalidation from a reload.
  AsyncValue toLoading(bool refresh = true) const {
    AsyncValue v = *this;
    v.loading_ = true;
    v.refreshing_ = refresh;
    return v;
  }
  // Failed, keeping the value as the previous one.
  AsyncValue toError(std::exception_ptr error) const {
    AsyncValue v;
    v.value_ = value_;
    v.error_ = std::move(error);
    v.loading_ = false;
    return v;
  }

  friend bool operator==(const AsyncValue& a, const AsyncValue& b) {
    if (a.loading_ != b.loading_ || a.error_ != b.error_) return false;
    if (a.loading_ && a.refreshing_ != b.refreshing_) return false;
    if (a.value_ == b.value_) return true;
    return a.value_ && b.value_ && state_detail::sameValue(*a.value_, *b.value_);
  }

 private:
  std::shared_ptr<const T> value_;
  std::exception_ptr error_;
  bool loading_ = true;
  bool refreshing_ = false;
};

}  // namespace ivrelt
