#pragma once
// Runs a task to its end from a plain test body and rethrows its failure. (QCoro::waitFor, under
// test::run, never returns when the task throws: its loop is quit only on success.)
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace ivrelt::test {

template <typename T>
T runTask(QCoro::Task<T>&& task) {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  auto settled = [](QCoro::Task<T> t) -> QCoro::Task<std::pair<std::optional<Stored>, std::exception_ptr>> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await t;
        co_return std::pair{std::optional<Stored>(std::monostate{}), std::exception_ptr{}};
      } else {
        co_return std::pair{std::optional<Stored>(co_await t), std::exception_ptr{}};
      }
    } catch (...) {
      co_return std::pair{std::optional<Stored>{}, std::current_exception()};
    }
  };
  auto [value, error] = QCoro::waitFor(settled(std::move(task)));
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*value);
}

}  // namespace ivrelt::test
