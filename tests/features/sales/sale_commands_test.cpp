// The sale screen's commands against the fake service, with the feedback recorded: taking a due
// off asks first, tells the amount and reloads the sale; a refusal is a problem and changes
// nothing; an answer after the screen closed tells nobody.
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <memory>

#include "../../core/sse/fake_scheduler.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "features/pos/public/pos_context.h"
#include "features/sales/model/sale_commands.h"
#include "features/sales/model/sales_providers.h"
#include "features/till/public/till_controller.h"
#include "sales_fixtures.h"
#include "session_rig.h"
#include "support/coro.h"
#include "support/recording_feedback.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Lets late answers arrive.
void settle(std::chrono::milliseconds time) {
  // The predicate is never true, so the wait ends by running out of time. Checks that something
  // did not happen need this, since there is no state to wait for.
  spinUntil([] { return false; }, time);
}

constexpr char kCommandsSalePath[] = "/api/v1/app/pos/sales/o-1";
constexpr char kReleasePath[] = "/api/v1/app/pos/sales/o-1/release-due";

// Runs the commands without a sale screen. `owner` takes the screen's place, `feedback` records
// what would be shown, and `prints` collects the ids handed to the printer.
struct CommandsRig {
  CommandsRig() {
    new PosStringsScope(&owner, PosStrings(QStringLiteral("en")));
    // Signing in comes before the reads below, which take the client and the till from the rig's
    // container. The fake clock replaces the till's scheduler, so its timers do not run on real
    // time.
    rig.startSignedIn({"s-1"}, {test::fixedPosContext(test::counterContext({QStringLiteral("pos.refund")})),
                                override(tillSchedulerProvider, std::shared_ptr<Scheduler>(tillClock))});
    rig.service.on("GET", kCommandsSalePath,
                   FakeAnswer::json(test::saleJson({{"status", "CANCELLED"}, {"amountDue", "300.00"}})));
    invalidator = std::make_unique<ContainerInvalidator>(*rig.container);
    // The print callback captures `this`, so the rig must stay at one address while the commands
    // live.
    commands = new SaleCommands({.client = rig.container->read(posApiProvider),
                                 .invalidator = *invalidator,
                                 .feedback = feedback,
                                 .till = rig.container->notifier(tillProvider),
                                 .printReceipt = [this](PosContext, QString saleId) { return printed(saleId); }},
                                QStringLiteral("o-1"), &owner);
  }
  // `co_return` makes this a coroutine though it awaits nothing. The id is taken by value, so the
  // coroutine keeps its own copy.
  QCoro::Task<> printed(QString saleId) {
    prints.push_back(saleId);
    co_return;
  }
  // The sale as the screen holds it, watched as the screen watches it.
  api::SaleDetailDto loadedSale() {
    ProviderContainer& c = *rig.container;
    // The flag keeps a second call from replacing the subscription, so one listener serves the
    // rig's whole life.
    if (!watching) {
      watch = c.listen(saleProvider(QStringLiteral("o-1")), [](const AsyncValue<api::SaleDetailDto>&) {});
      watching = true;
    }
    // Waits for the first load, then returns a copy, which a later reload cannot change under the
    // test.
    EXPECT_TRUE(spinUntil([&] { return c.read(saleProvider(QStringLiteral("o-1"))).valueOrPrevious() != nullptr; }));
    return *c.read(saleProvider(QStringLiteral("o-1"))).valueOrPrevious();
  }

  std::shared_ptr<test::FakeScheduler> tillClock = std::make_shared<test::FakeScheduler>();
  test::SessionRig rig;
  QObject owner;
  test::RecordingFeedback feedback;
  std::unique_ptr<ContainerInvalidator> invalidator;
  // Goes null when the commands are deleted, which one test does itself while an answer is
  // pending.
  QPointer<SaleCommands> commands;
  std::vector<QString> prints;
  // Declared after `rig`, so the subscription is dropped before the container it listens to.
  Subscription watch;
  bool watching = false;
};

TEST(SaleCommands, TakingTheDueOffAsksTellsAndReloadsOnlyWhenDone) {
  // `saleFetches` counts the first load too: 1 means no reload followed, 2 means one did. An empty
  // `problemStatus` means no problem may be reported.
  struct Case {
    const char* name;
    bool answer;
    FakeAnswer release;
    std::size_t releases;
    std::size_t saleFetches;
    const char* toast;        // none when empty
    std::optional<int> problemStatus;
  };
  const Case cases[] = {
      {"declined at the question", false, FakeAnswer::json(Json{{"released", "300.00"}}), 0, 1, "", std::nullopt},
      {"confirmed", true, FakeAnswer::json(Json{{"released", "300.00"}, {"customerDueBalance", "0"}}), 1, 2,
       "taken off the customer\u2019s due.", std::nullopt},
      {"refused by the service", true,
       FakeAnswer::json(Json{{"statusCode", 409}, {"message", "The due was already settled."}}, 409), 1, 1, "", 409},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new rig, so the request counts and recorded feedback start from nothing.
    CommandsRig r;
    r.rig.service.on("POST", kReleasePath, c.release);
    // The reply has to be in place before the command runs, because the command asks before it
    // sends anything.
    r.feedback.answers = {c.answer};
    const api::SaleDetailDto sale = r.loadedSale();
    test::run(r.commands->releaseDue(sale));
    ASSERT_EQ(r.feedback.questions.size(), 1u);
    EXPECT_EQ(r.feedback.questions[0].title,
              QStringLiteral("Take %1 off the customer\u2019s due?").arg(money(QStringLiteral("300.00"), u"BDT")));
    EXPECT_EQ(r.rig.requestsTo(kReleasePath), c.releases);
    // Gives a reload time to reach the service. Without the pause, a wrong extra fetch after a
    // declined or refused release could arrive after the count was taken.
    settle(std::chrono::milliseconds(100));
    EXPECT_EQ(r.rig.requestsTo(kCommandsSalePath), c.saleFetches);
    if (std::string(c.toast).empty()) {
      EXPECT_TRUE(r.feedback.toasts.empty());
    } else {
      ASSERT_EQ(r.feedback.toasts.size(), 1u);
      // Only the ending is compared, because the message begins with the formatted amount.
      EXPECT_TRUE(r.feedback.toasts[0].message.endsWith(QString::fromUtf8(c.toast)))
          << r.feedback.toasts[0].message.toStdString();
      EXPECT_EQ(r.feedback.toasts[0].tone, ToastTone::good);
    }
    // Asserted before `problems[0]` is read, so a missing problem fails the case instead of
    // indexing an empty list.
    ASSERT_EQ(r.feedback.problems.size(), c.problemStatus ? 1u : 0u);
    if (c.problemStatus) {
      EXPECT_EQ(r.feedback.problems[0].status(), c.problemStatus);
    }
  }
}

TEST(SaleCommands, AnAnswerAfterTheScreenClosedTellsNobody) {
  CommandsRig r;
  FakeAnswer late = FakeAnswer::json(Json{{"released", "300.00"}});
  // The delay leaves a gap between the request's arrival and its answer, in which the test deletes
  // the commands.
  late.delay = std::chrono::milliseconds(150);
  r.rig.service.on("POST", kReleasePath, late);
  const api::SaleDetailDto sale = r.loadedSale();
  // Started without waiting for it, since waiting for the end would let the answer arrive before
  // the delete.
  runDetached(r.commands->releaseDue(sale));
  // The delete must come after the request has reached the service; earlier, the test would not
  // cover an answer on its way.
  ASSERT_TRUE(spinUntil([&] { return r.rig.requestsTo(kReleasePath) == 1u; }));
  delete r.commands.data();
  // Longer than the 150 ms delay, so the answer has come by the time the lists are checked.
  settle(std::chrono::milliseconds(400));
  EXPECT_TRUE(r.feedback.toasts.empty());
  EXPECT_TRUE(r.feedback.problems.empty());
}

TEST(SaleCommands, ReprintHandsTheSaleToThePrinter) {
  CommandsRig r;
  // The call passes just a context, here one without permissions; the id that reaches the printer
  // is the one given to the constructor.
  test::run(r.commands->reprint(test::counterContext({})));
  EXPECT_EQ(r.prints, std::vector<QString>{QStringLiteral("o-1")});
  EXPECT_TRUE(r.feedback.problems.empty());
}

}  // namespace
}  // namespace ivrelt
