#pragma once
// Asynchronous work and its error boundaries: server calls, detached work and slots.
//
// Lifetime rules, for every coroutine of the program. They are C++'s and QCoro's own, whatever
// the compiler:
//
// 1. A task starts at once and runs until its first suspension. Its arguments are copied into its
//    frame only when taken by value: take by value what must outlive the first suspension; a
//    reference, or `this`, needs its owner alive until the task ends (keep a shared_ptr in the
//    awaiting frame, or take it by value). The generated endpoints read their arguments before
//    they suspend, so a temporary body may be passed to them.
// 2. A lambda coroutine keeps its captures in the closure, not in the frame: a closure that dies
//    before the task ends leaves the task with dangling captures. Pass what it needs as
//    parameters, or keep the closure alive (a named local awaited in the same frame).
// 3. After every co_await in a screen or controller, check that the object still stands
//    (QPointer or a generation number) before touching its state.
// 4. `co_return x;` moves from `x` whenever `x` is a non-const lvalue, a member or `*pointer`
//    included (QCoro's return_value takes it as a forwarding reference and moves): a member or a
//    shared value returned that way is empty afterwards. Return a copy: `co_return T(member_);`.
// 5. Work nobody awaits goes through runDetached, and a slot whose handler may throw is wrapped
//    in guarded: a failure reaches the error reporter and never Qt's event loop.
//
// The program is built with clang 16. g++ 12 mis-compiled four more shapes, which clang compiles
// as written (tests/core/api/coroutine_lifetime_test.cpp runs each under the sanitizers): a
// lambda with owning captures made inside a co_await expression, a braced aggregate inside a
// coroutine, a temporary (a conditional or braced value) passed by value into a coroutine inside
// a co_await expression, and a co_await inside a larger expression that uses `this` after it.
// None needs care any more; the last is still kept as style, since a value awaited into a named
// local leaves room for the check of rule 3 before the object is touched.
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "core/api/api_problem.h"
#include "core/net/http_types.h"

namespace ivrelt {

namespace async_detail {

// The debug line for a failure that is neither an HTTP failure nor a problem.
void logUnexpectedApiFailure(const std::exception_ptr& error);

}  // namespace async_detail

// Awaits a started server call and returns its result. An HttpFailure becomes fromHttpError of
// it, an ApiProblem passes unchanged, anything else is logged and becomes the unknown problem.
template <typename T>
QCoro::Task<T> apiCall(QCoro::Task<T> call) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(call);
      co_return;
    } else {
      co_return co_await std::move(call);
    }
  } catch (const net::HttpFailure& failure) {
    throw ApiProblem::fromHttpError(failure);
  } catch (const ApiProblem&) {
    throw;
  } catch (...) {
    async_detail::logUnexpectedApiFailure(std::current_exception());
  }
  throw ApiProblem::unknownProblem();
}

// Where failures of detached work and guarded slots end up; the error reporter takes this over.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;
// An empty handler restores the default, which writes the error to the debug output.
void setUncaughtErrorHandler(UncaughtErrorHandler handler);
// Never fails.
void passUncaught(std::exception_ptr error) noexcept;

// Lets a task run on by itself (a click handler cannot wait); its failure is passed on as
// uncaught.
void runDetached(QCoro::Task<> task);

namespace async_detail {

// Calls the handler with the signal's arguments when it takes them, else with none (a
// `clicked(bool)` reaching a handler that wants nothing).
template <typename Handler, typename... Args>
decltype(auto) callSlot(Handler& handler, Args&&... args) {
  if constexpr (std::is_invocable_v<Handler&, Args...>) {
    return handler(std::forward<Args>(args)...);
  } else {
    return handler();
  }
}

}  // namespace async_detail

// A slot that cannot throw: `connect(button, &QPushButton::clicked, this, guarded([this] { ... }))`.
// A failure of `handler` is passed on as uncaught; a handler returning a task is run detached.
template <typename Handler>
auto guarded(Handler handler) {
  return [handler = std::move(handler)](auto&&... args) mutable noexcept {
    try {
      using Result = decltype(async_detail::callSlot(handler, std::forward<decltype(args)>(args)...));
      if constexpr (std::is_same_v<std::decay_t<Result>, QCoro::Task<>>) {
        runDetached(async_detail::callSlot(handler, std::forward<decltype(args)>(args)...));
      } else {
        async_detail::callSlot(handler, std::forward<decltype(args)>(args)...);
      }
    } catch (...) {
      passUncaught(std::current_exception());
    }
  };
}

}  // namespace ivrelt
