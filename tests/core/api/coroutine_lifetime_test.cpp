// Values handed into and across coroutines are owned once and released once. Each shape here
// is one that a compiler has mis-lowered (freeing a value twice, or resuming with a stale
// `this`); the sanitizer build turns such a fault into a failure of these tests.
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "support/coro.h"

namespace {

using namespace std::chrono_literals;
using ivrelt::test::run;
using QCoro::Task;

// A reason made at run time: a literal's text is static and never freed, so a second release
// of it would go unnoticed.
QString lifetimeText(const char* text) { return QString::fromUtf8(text).repeated(3); }

// The callee at the end of the chain keeps its argument across a suspension.
Task<QString> lifetimeSettle(QString id, std::optional<QString> reason) {
  co_await QCoro::sleepFor(1ms);
  co_return id + u'|' + reason.value_or(QStringLiteral("none"));
}

// Passes its by-value argument on to another coroutine, which outlives this one's first step.
Task<QString> lifetimeForward(QString id, std::optional<QString> reason) {
  co_return co_await lifetimeSettle(id, reason);
}

// A wrapper that awaits a started task, as a screen's busy state does.
Task<QString> lifetimeWrap(Task<QString> action) { co_return co_await std::move(action); }

// The order cancel flow's shape: a conditional temporary of a non-trivial type passed by value
// into a coroutine inside a co_await expression, after a suspension of the caller.
Task<QString> lifetimeCancelFlow(QString id, std::optional<QString> reason) {
  co_await QCoro::sleepFor(1ms);
  if (!reason) co_return QString();
  co_return co_await lifetimeWrap(lifetimeForward(id, reason->isEmpty() ? std::nullopt : reason));
}

struct LifetimeLine {
  QString name;
  int count = 0;
};

Task<QString> lifetimeDescribe(LifetimeLine line) {
  co_await QCoro::sleepFor(1ms);
  co_return line.name + QString::number(line.count);
}

template <typename Fn>
Task<QString> lifetimeCallLater(Fn fn) {
  co_await QCoro::sleepFor(1ms);
  co_return fn();
}

class LifetimePicker {
 public:
  explicit LifetimePicker(QString first, QString second) : first_(std::move(first)), second_(std::move(second)) {}

  Task<> pick(bool wantFirst) { chosen_ = (co_await lifetimeProbe(wantFirst)) ? first_ : second_; }
  const QString& chosen() const { return chosen_; }

 private:
  static Task<bool> lifetimeProbe(bool answer) {
    co_await QCoro::sleepFor(1ms);
    co_return answer;
  }
  QString first_;
  QString second_;
  QString chosen_;
};

TEST(CoroutineLifetimes, AConditionalTemporaryPassedIntoAnAwaitedCoroutineIsReleasedOnce) {
  struct Case {
    const char* name;
    std::optional<QString> reason;
    QString want;
  };
  const QString id = lifetimeText("order-");
  const Case cases[] = {
      {"a reason", lifetimeText("damaged "), id + u'|' + lifetimeText("damaged ")},
      {"an empty reason becomes none", QString(), id + QStringLiteral("|none")},
      {"no answer", std::nullopt, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<QString> reason = c.reason;
    EXPECT_EQ(run(lifetimeCancelFlow(id, std::move(reason))), c.want);
  }
  // The caller's copy still reads after every frame has released its own.
  EXPECT_EQ(cases[0].reason, lifetimeText("damaged "));
}

TEST(CoroutineLifetimes, ValuesMadeInsideACoAwaitExpressionAreReleasedOnce) {
  auto owned = std::make_shared<QString>(lifetimeText("kept "));
  const QString name = lifetimeText("line ");

  // A lambda with an owning capture, made in the co_await expression.
  auto lambda = [](std::shared_ptr<QString> value) -> Task<QString> {
    co_return co_await lifetimeCallLater([value] { return *value; });
  };
  EXPECT_EQ(run(lambda(owned)), *owned);
  EXPECT_EQ(owned.use_count(), 1);

  // A braced aggregate, built in the coroutine and passed there.
  auto braced = [](QString text) -> Task<QString> {
    co_await QCoro::sleepFor(1ms);
    const LifetimeLine local{.name = text, .count = 2};
    const QString first = co_await lifetimeDescribe(local);
    co_return first + co_await lifetimeDescribe(LifetimeLine{.name = text, .count = 3});
  };
  EXPECT_EQ(run(braced(name)), name + u'2' + name + u'3');

  // A co_await in the condition of ?: whose branches read members.
  LifetimePicker picker(lifetimeText("first "), lifetimeText("second "));
  run(picker.pick(true));
  EXPECT_EQ(picker.chosen(), lifetimeText("first "));
  run(picker.pick(false));
  EXPECT_EQ(picker.chosen(), lifetimeText("second "));
}

}  // namespace
