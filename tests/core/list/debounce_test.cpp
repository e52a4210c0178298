// The search pause, the request numbering and the ticked rows of a list.
#include "core/list/debounce.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../sse/fake_scheduler.h"
#include "core/list/latest_only.h"
#include "core/list/selection.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;

// The report callback captures this rig's address, so a rig must stay where it was built. debounce
// is declared last and so destroyed first, while the reports it appends to are still there.
struct DebounceRig {
  std::shared_ptr<test::FakeScheduler> clock = std::make_shared<test::FakeScheduler>();
  std::vector<QString> reports;
  std::unique_ptr<Debounce> debounce =
      std::make_unique<Debounce>(clock, kSearchPause, [this](const QString& text) { reports.push_back(text); });
};

TEST(Debounce, ABurstOfTypingGivesOneTrimmedReportAfterTheLastKeystroke) {
  DebounceRig rig;
  for (const char* typed : {" r", " ra", " rah", " rahim "}) {
    rig.debounce->typed(QString::fromLatin1(typed));
    // Four waits of 299 ms pass without a report only if each keystroke restarts the pause;
    // counted from the first one, a report would come 300 ms in, during the second wait.
    rig.clock->advance(299ms);
  }
  EXPECT_TRUE(rig.reports.empty());
  rig.clock->advance(1ms);
  EXPECT_EQ(rig.reports, std::vector<QString>{QStringLiteral("rahim")});

  // A blank added at the end leaves the trimmed text as it was: it is reported again; erasing
  // everything reports the empty text.
  rig.debounce->typed(QStringLiteral(" rahim  "));
  rig.clock->advance(300ms);
  rig.debounce->typed(QString());
  rig.clock->advance(300ms);
  EXPECT_EQ(rig.reports, (std::vector<QString>{QStringLiteral("rahim"), QStringLiteral("rahim"), QString()}));
  EXPECT_FALSE(rig.debounce->pending());
}

TEST(Debounce, RemovalOrCancelDropsThePendingReport) {
  DebounceRig rig;
  rig.debounce->typed(QStringLiteral("karim"));
  EXPECT_TRUE(rig.debounce->pending());
  // The clock outlives the debounce here, so a timer left behind would still fire on the advance
  // below.
  rig.debounce.reset();
  rig.clock->advance(1s);
  EXPECT_TRUE(rig.reports.empty());

  DebounceRig other;
  other.debounce->typed(QStringLiteral("karim"));
  other.debounce->cancel();
  other.clock->advance(1s);
  EXPECT_TRUE(other.reports.empty());
}

TEST(Debounce, AReportThatClosesItsOwnerIsSafe) {
  DebounceRig rig;
  rig.debounce = std::make_unique<Debounce>(rig.clock, kSearchPause, [&rig](const QString& text) {
    // Recorded before the reset, since the reset destroys the debounce that is calling this
    // closure.
    rig.reports.push_back(text);
    rig.debounce.reset();
  });
  rig.debounce->typed(QStringLiteral("x"));
  rig.clock->advance(300ms);
  EXPECT_EQ(rig.reports.size(), 1u);
  EXPECT_EQ(rig.debounce, nullptr);
}

TEST(LatestOnly, OnlyTheNewestAnswerCountsWhateverOrderTheyArriveIn) {
  LatestOnly latest;
  std::vector<QString> shown;
  // Taking a newer ticket retires the older ones, so the first two have lapsed before any answer
  // lands.
  const LatestOnly::Ticket first = latest.next();
  const LatestOnly::Ticket second = latest.next();
  const LatestOnly::Ticket third = latest.next();
  // Answers land out of order: the third first, then the older two.
  struct Answer {
    const LatestOnly::Ticket* ticket;
    const char* rows;
  };
  for (const Answer& answer : {Answer{&third, "third"}, Answer{&first, "first"}, Answer{&second, "second"}}) {
    if (answer.ticket->current()) shown.push_back(QString::fromLatin1(answer.rows));
  }
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("third")});

  // Retires the newest ticket without handing out another.
  latest.drop();
  EXPECT_FALSE(third.current());

  // An answer after its owner went finds nothing current.
  LatestOnly::Ticket orphan;
  {
    // The ticket is kept past the life of the object that issued it, so asking it must not reach
    // into that object.
    LatestOnly gone;
    orphan = gone.next();
    EXPECT_TRUE(orphan.current());
  }
  EXPECT_FALSE(orphan.current());
}

TEST(RowSelection, TheHeaderBoxFollowsTheShownRows) {
  const QStringList shown{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  RowSelection selection;
  EXPECT_EQ(selection.header(shown), HeaderBox::none);
  selection.toggle(QStringLiteral("b"));
  EXPECT_EQ(selection.header(shown), HeaderBox::some);
  // With only b ticked this ticks the other two as well. Flipping each row would leave a and c.
  selection.toggleAll(shown);
  EXPECT_EQ(selection.header(shown), HeaderBox::all);
  EXPECT_EQ(selection.ids(shown), shown);
  // With every shown row ticked, the same call unticks them all.
  selection.toggleAll(shown);
  EXPECT_EQ(selection.header(shown), HeaderBox::none);
  EXPECT_EQ(selection.count(), 0);

  // The next page shows other rows: a tick of a row gone does not count, and keepOnly forgets it.
  selection.toggle(QStringLiteral("c"));
  const QStringList next{QStringLiteral("d"), QStringLiteral("e")};
  EXPECT_EQ(selection.header(next), HeaderBox::none);
  selection.keepOnly(next);
  EXPECT_EQ(selection.count(), 0);
  // No rows at all reads as none, although "every row is ticked" would hold for an empty list.
  EXPECT_EQ(selection.header({}), HeaderBox::none);
}

TEST(RowSelection, AllIdsComeInTheOrderTicked) {
  RowSelection selection;
  for (const char* id : {"p-9", "p-2", "p-5"}) selection.set(QString::fromLatin1(id), true);
  // Ticking a ticked row keeps its place, so p-2 stays ahead of p-5. The two toggles then take p-9
  // out and put it back at the end: p-9, p-2, p-5 becomes p-2, p-5, p-9.
  selection.set(QStringLiteral("p-2"), true);
  selection.toggle(QStringLiteral("p-9"));
  selection.toggle(QStringLiteral("p-9"));
  EXPECT_EQ(selection.all(), (QStringList{"p-2", "p-5", "p-9"})) << "ticked again goes last, once";
  EXPECT_EQ(selection.tickedAmong({QStringLiteral("p-9"), QStringLiteral("p-1"), QStringLiteral("p-2")}),
            (QStringList{"p-2", "p-9"}))
      << "the order ticked, not the order shown";
  // The rows are passed with p-9 first, yet the order ticked holds and only p-5 goes.
  selection.keepOnly({QStringLiteral("p-9"), QStringLiteral("p-2")});
  EXPECT_EQ(selection.all(), (QStringList{"p-2", "p-9"}));
  selection.clear();
  EXPECT_TRUE(selection.all().isEmpty());
}

}  // namespace
}  // namespace ivrelt
