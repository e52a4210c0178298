#pragma once
// Lets a test decide when each asynchronous step of a builder finishes, and with what.
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ivrelt::test {

template <class T>
class Gate {
  struct Entry {
    std::coroutine_handle<> waiter;
    std::optional<T> value;
    std::exception_ptr error;
  };

 public:
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<Entry> e) : e_(std::move(e)) {}
    bool await_ready() const noexcept { return e_->value || e_->error; }
    void await_suspend(std::coroutine_handle<> h) noexcept { e_->waiter = h; }
    T await_resume() {
      if (e_->error) std::rethrow_exception(e_->error);
      return *e_->value;
    }

   private:
    std::shared_ptr<Entry> e_;
  };

  // One wait per call, answered in the order they were made.
  Awaiter wait() {
    entries_.push_back(std::make_shared<Entry>());
    return Awaiter(entries_.back());
  }
  std::size_t waits() const { return entries_.size(); }

  void resolve(std::size_t i, T value) {
    entries_.at(i)->value = std::move(value);
    resume(i);
  }
  template <class E>
  void reject(std::size_t i, E error) {
    entries_.at(i)->error = std::make_exception_ptr(std::move(error));
    resume(i);
  }

 private:
  void resume(std::size_t i) {
    if (auto h = std::exchange(entries_[i]->waiter, nullptr)) h.resume();
  }
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace ivrelt::test
