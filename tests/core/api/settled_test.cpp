#include "core/async/settled.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

#include "support/coro.h"

namespace ivrelt {
namespace {

QCoro::Task<> markWhenSettled(bool& reached) {
  co_await whenSettled();
  reached = true;
}

// Nothing held: no wait. Held: every waiter goes on at the release; held again after a release,
// it holds again.
TEST(Settled, WaitersGoOnOnlyOnceTheHoldIsReleased) {
  bool free = false;
  test::run(markWhenSettled(free));
  EXPECT_TRUE(free);

  holdUntilSettled();
  bool first = false;
  bool second = false;
  auto a = markWhenSettled(first);
  auto b = markWhenSettled(second);
  QCoreApplication::processEvents();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  releaseSettled();
  test::run(std::move(a));
  test::run(std::move(b));
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);

  holdUntilSettled();
  bool again = false;
  auto d = markWhenSettled(again);
  QCoreApplication::processEvents();
  EXPECT_FALSE(again);
  releaseSettled();
  test::run(std::move(d));
  EXPECT_TRUE(again);
}

}  // namespace
}  // namespace ivrelt
