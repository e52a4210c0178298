#pragma once
// Asynchronous work and its error boundaries: server calls, detached work and slots.
//
// Lifetime rules, for every coroutine of the program:
//
// 1. g++ 12 destroys a lambda with owning captures twice when it is made inside a co_await
//    expression (`co_await f([client] { ... })` frees `client` once too often). Never make a
//    lambda there: start the task first and hand it over, `co_await apiCall(client->appMeShops())`,
//    or name the lambda in its own statement and await it in the next. Other temporaries in a
//    co_await expression (a started task, a shared_ptr, a request body) are fine.
// 2. g++ 12 also mis-compiles braced initialisation of aggregates inside a coroutine: build such
//    values in a plain function and call it.
// 2a. Nor may a co_await sit inside a larger expression that uses `this` after it (the condition
//    of ?:, `member_ = (co_await x) ? a : b`): g++ 12 resumes it with a stale `this`. Await into
//    a named local, then use it.
// 2b. `co_return x;` moves from `x` whenever `x` is a non-const lvalue, a member or `*pointer`
//    included (QCoro's return_value takes it as a forwarding reference and moves): a member or a
//    shared value returned that way is empty afterwards. Return a copy: `co_return T(member_);`.
// 3. A task starts at once and runs until its first suspension. The generated endpoints read
//    their arguments before that, so a temporary body may be passed; any other coroutine that
//    keeps a reference or `this` needs its owner alive until it ends (keep a shared_ptr in the
//    awaiting frame, or take it by value).
// 4. A lambda coroutine keeps its captures in the closure, not in the frame: a closure that dies
//    before the task ends leaves the task with dangling captures. Pass what it needs as
//    parameters, or keep the closure alive (a named local awaited in the same frame).
// 5. After every co_await in a screen or controller, check that the object still stands
//    (QPointer or a generation number) before touching its state.
// 6. Work nobody awaits goes through runDetached, and a slot whose handler may throw is wrapped
//    in guarded: a failure reaches the error reporter and never Qt's event loop.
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
