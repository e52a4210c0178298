#pragma once
// Runs one server call so that every failure leaves it as an ApiProblem.
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>

#include "core/api/api_problem.h"
#include "core/net/http_types.h"

namespace ivrelt {

namespace detail {

template <typename T>
struct IsApiCallTask : std::false_type {};
template <typename T>
struct IsApiCallTask<QCoro::Task<T>> : std::true_type {};

// The debug line for a failure that is neither an HTTP failure nor a problem.
void logUnexpectedApiFailure(const std::exception_ptr& error);

}  // namespace detail

// Awaits operation() and returns its result. An HttpFailure becomes fromHttpError of it, an
// ApiProblem passes unchanged, anything else is logged and becomes the unknown problem.
// The operation is kept by value: it lives as long as the call.
template <typename Operation>
  requires detail::IsApiCallTask<std::invoke_result_t<Operation&>>::value
std::invoke_result_t<Operation&> apiCall(Operation operation) {
  using Result = typename std::invoke_result_t<Operation&>::value_type;
  try {
    if constexpr (std::is_void_v<Result>) {
      co_await operation();
      co_return;
    } else {
      co_return co_await operation();
    }
  } catch (const net::HttpFailure& failure) {
    throw ApiProblem::fromHttpError(failure);
  } catch (const ApiProblem&) {
    throw;
  } catch (...) {
    detail::logUnexpectedApiFailure(std::current_exception());
  }
  throw ApiProblem::unknownProblem();
}

}  // namespace ivrelt
