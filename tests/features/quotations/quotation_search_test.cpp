// The item editor's product search: it waits for a pause, asks nothing under two characters or
// without a register, and an answer overtaken by a newer search is dropped.
#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <vector>

#include "../till/till_rig.h"
#include "features/quotations/model/quotation_search.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::spinUntil;

// Each request waits until the test lets its answer go.
struct HeldRequests {
  struct Held {
    QString q;
    std::unique_ptr<QTimer> gate;
  };
  // The lambda only hands over to answer() and is not a coroutine itself. A coroutine lambda would
  // read its captures from the lambda object even after that was gone, while answer() keeps its
  // arguments in its own frame.
  ProductFetch fetch() {
    return [this](QString registerId, QString q) -> QCoro::Task<std::vector<api::CounterItemDto>> {
      return answer(this, std::move(registerId), std::move(q));
    };
  }
  static QCoro::Task<std::vector<api::CounterItemDto>> answer(HeldRequests* self, QString registerId, QString q) {
    // The timer lives on the heap, so the raw gate pointer stays valid when a later push_back
    // moves the entries.
    self->held.push_back({q, std::make_unique<QTimer>()});
    QTimer* gate = self->held.back().gate.get();
    gate->setSingleShot(true);
    co_await qCoro(gate, &QTimer::timeout);
    // The id is built from the register and the text, as in "r-1:panjabi", so a test can see which
    // request an answer belongs to.
    co_return std::vector<api::CounterItemDto>{test::itemOf(registerId + QStringLiteral(":") + q, "10.00")};
  }
  // The timer fires on a later turn of the event loop. The answer has not arrived when this
  // returns, so the caller has to spin or drain.
  void release(std::size_t i) { held[i].gate->start(0); }
  std::vector<Held> held;
};

// The order of the members matters: search is built from the clock, the requests and the callback
// that fills shown, so it comes last and is destroyed first.
struct SearchRig {
  std::shared_ptr<test::HandScheduler> clock = std::make_shared<test::HandScheduler>();
  HeldRequests requests;
  std::vector<std::vector<QString>> shown;
  std::unique_ptr<QuotationProductSearch> search = std::make_unique<QuotationProductSearch>(
      clock, requests.fetch(), [this](const std::vector<api::CounterItemDto>& found) {
        std::vector<QString> ids;
        for (const api::CounterItemDto& item : found) ids.push_back(item.variantId);
        shown.push_back(ids);
      });
};

TEST(QuotationProductSearch, AnOlderAnswerNeverOverwritesANewerOne) {
  SearchRig rig;
  const std::optional<QString> reg = QStringLiteral("r-1");
  rig.search->typed(QStringLiteral("pa"), reg);
  rig.search->typed(QStringLiteral("pan"), reg);
  EXPECT_EQ(rig.clock->pending(kQuotationProductPause), 1) << "each keystroke restarts the one wait";
  rig.clock->fire(kQuotationProductPause);
  rig.search->typed(QStringLiteral(" panjabi "), reg);
  rig.clock->fire(kQuotationProductPause);
  ASSERT_EQ(rig.requests.held.size(), 2u);
  EXPECT_EQ(rig.requests.held[1].q, QStringLiteral("panjabi"));
  EXPECT_EQ(rig.search->requests(), 2);

  // The newer answer first, then the older one: only the newer is shown.
  rig.requests.release(1);
  ASSERT_TRUE(spinUntil([&] { return rig.shown.size() == 1; }));
  rig.requests.release(0);
  // The older answer should leave no trace, so there is nothing to wait for. Draining gives it the
  // chance to arrive before the count is checked.
  test::drainEvents();
  test::drainEvents();
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_EQ(rig.shown[0], std::vector<QString>{QStringLiteral("r-1:panjabi")});
}

TEST(QuotationProductSearch, ShortTextsAndNoRegisterClearAtOnceAndAskNothing) {
  SearchRig rig;
  rig.search->typed(QStringLiteral("pa"), QStringLiteral("r-1"));
  rig.search->typed(QStringLiteral(" p "), QStringLiteral("r-1"));
  EXPECT_EQ(rig.clock->pending(kQuotationProductPause), 0) << "the pending search went with the short text";
  rig.search->typed(QStringLiteral("panjabi"), std::nullopt);
  EXPECT_EQ(rig.clock->pending(kQuotationProductPause), 0);
  EXPECT_TRUE(rig.requests.held.empty());
  // The two empty lists come from the short text and from the missing register. The first "pa"
  // added none, as it was still waiting.
  EXPECT_EQ(rig.shown, (std::vector<std::vector<QString>>{{}, {}}));
}

TEST(QuotationProductSearch, AnAnswerAfterTheSearchIsGoneIsDropped) {
  SearchRig rig;
  rig.search->typed(QStringLiteral("panjabi"), QStringLiteral("r-1"));
  rig.clock->fire(kQuotationProductPause);
  ASSERT_EQ(rig.requests.held.size(), 1u);
  // The request is still held when the search is destroyed, so its answer comes back to an owner
  // that no longer exists and must not reach the callback.
  rig.search.reset();
  rig.requests.release(0);
  test::drainEvents();
  EXPECT_TRUE(rig.shown.empty());
}

}  // namespace
}  // namespace ivrelt
