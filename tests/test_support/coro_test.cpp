/*
 * Checks that run hands back a task's value and rethrows what a task throws, with or without a
 * result.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/coro.h"

TEST(TestSupport, RunReturnsTheResultAndRethrowsTheFailure) {
  auto ok = []() -> QCoro::Task<int> { co_return 7; };
  EXPECT_EQ(ivrelt::test::run(ok()), 7);
  auto failing = []() -> QCoro::Task<int> {
    throw std::runtime_error("boom");
    // Never reached, yet its presence is what makes the lambda a coroutine.
    co_return 1;
  };
  EXPECT_THROW(ivrelt::test::run(failing()), std::runtime_error);
  auto failingVoid = []() -> QCoro::Task<void> {
    throw std::runtime_error("boom");
    co_return;
  };
  EXPECT_THROW(ivrelt::test::run(failingVoid()), std::runtime_error);
}
