// The Today load over the fake service on 127.0.0.1, signed in to s-1 with the clock fixed:
// which windows it asks for, what a failure of each call leaves, and the screen's minute reload.
#include "features/today/model/today_summary.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <memory>
#include <string>

#include "../../core/sse/fake_scheduler.h"
#include "core/ui/screen_timer.h"
#include "features/today/ui/today_screen.h"
#include "session_rig.h"
#include "today_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Each load asks this path twice, once for today and once for yesterday, so the request counts
// further down move in steps of two.
constexpr char kReportPath[] = "/api/v1/app/pos/reports/sales";
constexpr char kDuesPath[] = "/api/v1/app/pos/dues";

// The rows are empty and the total is 0 while seven customers owe, so a load that counted rows
// instead of reading customersOwing would fail the checks.
Json duesJson() {
  return Json{{"data", Json::array()},    {"total", 0},         {"page", 1}, {"limit", 1},
              {"outstanding", "4200.50"}, {"customersOwing", 7}};
}

// Decodes the percent escapes in full, so a timestamp can be compared as plain text whether or not
// its colons were escaped. A missing key gives an empty string, the same as a key sent with no
// value.
std::string queryValue(const FakeRequest& r, const char* key) {
  return QUrlQuery(QString::fromStdString(r.query))
      .queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded)
      .toStdString();
}

// A test sets the service's answers, calls start(), listens to the provider and then reads the
// outcome through settle().
class TodaySummaryTest : public ::testing::Test {
 protected:
  // The fixed clock reads 20:30 UTC on 10 March. The shop's day begins at 18:00 UTC, so for the
  // shop it is already 02:30 on 11 March. The two dates differ on purpose: a window begun at UTC
  // midnight would miss the expected start.
  void start(std::vector<Override> extra = {}) {
    extra.push_back(overrideWith(todayClockProvider, [](Ref&) -> std::function<Instant()> {
      return [] { return *Instant::parseIso8601(QStringLiteral("2025-03-10T20:30:00.000Z")); };
    }));
    rig.startSignedIn({"s-1"}, std::move(extra));
  }
  // Answers the report of today and of yesterday by the window's start.
  void answerReports(FakeAnswer today, FakeAnswer yesterday) {
    // Both reports share one path, so the start of the window is what tells them apart. A start
    // other than today's gets yesterday's answer, and a wrongly computed today would then show a
    // net of 100 instead of 150. The answers are captured by value because the handler runs after
    // this method has returned.
    rig.service.on("GET", kReportPath, [today, yesterday](const FakeRequest& r) {
      return queryValue(r, "from") == "2025-03-10T18:00:00.000Z" ? today : yesterday;
    });
  }
  // Runs the event loop until the load ends, in a value or an error. A wait that gives up is
  // recorded as a failure but still returns, so callers assert hasValue() before they read
  // value().
  const AsyncValue<TodaySummary>& settle() {
    EXPECT_TRUE(spinUntil([&] { return !rig.container->read(todaySummaryProvider).isLoading(); }));
    return rig.container->read(todaySummaryProvider);
  }

  test::SessionRig rig;
};

TEST_F(TodaySummaryTest, AsksForTodaySoFarAndTheSameHoursOfYesterdayAndOneRowOfDues) {
  answerReports(FakeAnswer::json(test::salesReportJson("150", 3)), FakeAnswer::json(test::salesReportJson("100", 2)));
  rig.service.on("GET", kDuesPath, FakeAnswer::json(duesJson()));
  start();
  Subscription keep = rig.container->listen(todaySummaryProvider, [](const AsyncValue<TodaySummary>&) {});
  const AsyncValue<TodaySummary>& v = settle();
  ASSERT_TRUE(v.hasValue());
  EXPECT_EQ(v.value().today.net, QStringLiteral("150"));
  ASSERT_TRUE(v.value().yesterday.has_value());
  EXPECT_EQ(v.value().yesterday->net, QStringLiteral("100"));
  EXPECT_EQ(v.value().outstanding, QStringLiteral("4200.50"));
  EXPECT_EQ(v.value().owing, 7);

  std::vector<std::pair<std::string, std::string>> windows;
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path == kReportPath) {
      windows.emplace_back(queryValue(r, "from"), queryValue(r, "to"));
      // An empty text here means that no channel was named, so the report covers the sales of
      // every channel the service knows.
      EXPECT_EQ(queryValue(r, "channel"), "");
      EXPECT_EQ(r.header("x-tenant-id"), "s-1");
    }
    if (r.path == kDuesPath) {
      EXPECT_EQ(queryValue(r, "limit"), "1");
    }
  }
  // The test does not depend on which report is asked for first. The timestamps share one format,
  // so sorting them as text sorts them by time and puts yesterday in front.
  std::sort(windows.begin(), windows.end());
  // Yesterday's window stops at 20:30 as well, so two and a half hours are compared with two and a
  // half hours and not with a whole day.
  EXPECT_EQ(windows, (std::vector<std::pair<std::string, std::string>>{
                         {"2025-03-09T18:00:00.000Z", "2025-03-09T20:30:00.000Z"},
                         {"2025-03-10T18:00:00.000Z", "2025-03-10T20:30:00.000Z"}}));
}

// Today's report decides whether there is a value at all. The other two calls only leave their own
// part of it empty.
TEST_F(TodaySummaryTest, YesterdayAndTheDuesMayFailButTodayFailsTheLoad) {
  struct Case {
    const char* name;
    int todayStatus;
    int yesterdayStatus;
    int duesStatus;
    bool loads;
    bool yesterday;
    bool dues;
  };
  const Case cases[] = {
      {"everything answers", 200, 200, 200, true, true, true},
      {"yesterday fails", 200, 500, 200, true, false, true},
      {"the dues fail", 200, 200, 403, true, true, false},
      {"today fails", 500, 200, 200, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own signed-in rig, so no answer or loaded value carries over from the
    // case before.
    test::SessionRig fresh;
    const auto answer = [](int status, Json body) {
      return status == 200 ? FakeAnswer::json(body) : FakeAnswer::json(Json{{"message", "no"}}, status);
    };
    const FakeAnswer today = answer(c.todayStatus, test::salesReportJson("150", 3));
    const FakeAnswer yesterday = answer(c.yesterdayStatus, test::salesReportJson("100", 2));
    fresh.service.on("GET", kReportPath, [today, yesterday](const FakeRequest& r) {
      return queryValue(r, "from") == "2025-03-10T18:00:00.000Z" ? today : yesterday;
    });
    fresh.service.on("GET", kDuesPath, answer(c.duesStatus, duesJson()));
    // start() works on the fixture's rig, so the clock is fixed here again. On the real clock no
    // window would start at 18:00 on 10 March, and both reports would get yesterday's answer.
    fresh.startSignedIn({"s-1"}, {overrideWith(todayClockProvider, [](Ref&) -> std::function<Instant()> {
                          return [] { return *Instant::parseIso8601(QStringLiteral("2025-03-10T20:30:00.000Z")); };
                        })});
    Subscription keep = fresh.container->listen(todaySummaryProvider, [](const AsyncValue<TodaySummary>&) {});
    ASSERT_TRUE(spinUntil([&] { return !fresh.container->read(todaySummaryProvider).isLoading(); }));
    const AsyncValue<TodaySummary>& v = fresh.container->read(todaySummaryProvider);
    EXPECT_EQ(v.hasValue(), c.loads);
    if (!c.loads) {
      // The error must be the service's own problem with its status 500, not some other kind of
      // failure. A failed load has no value, so the case ends here.
      ASSERT_NE(v.errorAs<ApiProblem>(), nullptr);
      EXPECT_EQ(v.errorAs<ApiProblem>()->status(), 500);
      continue;
    }
    EXPECT_EQ(v.value().yesterday.has_value(), c.yesterday);
    EXPECT_EQ(v.value().outstanding.has_value(), c.dues);
    // When the dues fail, owing falls back to 0, which is also what a shop without debtors would
    // show. The empty outstanding is what tells the two apart.
    EXPECT_EQ(v.value().owing, c.dues ? 7 : 0);
  }
}

TEST_F(TodaySummaryTest, TheScreenReloadsEveryMinuteAndNotAtAllForAMemberWhoMayNotManage) {
  answerReports(FakeAnswer::json(test::salesReportJson("150", 3)), FakeAnswer::json(test::salesReportJson("100", 2)));
  rig.service.on("GET", kDuesPath, FakeAnswer::json(duesJson()));
  auto clock = std::make_shared<test::FakeScheduler>();
  start({test::fixedPosContext(test::managerContext()),
         override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
  const auto reports = [&] { return rig.requestsTo(kReportPath); };
  {
    std::vector<QString> opened;
    TodayScreen screen(*rig.container, [&](const QString& to) { opened.push_back(to); });
    ASSERT_TRUE(spinUntil([&] { return screen.shows() == TodayShows::figures; }));
    // One load, two reports: today's and yesterday's.
    EXPECT_EQ(reports(), 2u);
    // One second short of the minute nothing may go out. Draining the events gives a request
    // started too early the chance to show up in the count.
    clock->advance(std::chrono::seconds(59));
    test::drainEvents();
    EXPECT_EQ(reports(), 2u);
    clock->advance(std::chrono::seconds(1));
    // Two reports more make four. The wait also covers the end of the load, so the next minute
    // does not begin with this reload still running.
    ASSERT_TRUE(spinUntil([&] { return reports() == 4u && !rig.container->read(todaySummaryProvider).isLoading(); }));
    // The figures stayed on screen while the reload ran.
    EXPECT_EQ(screen.shows(), TodayShows::figures);
    // The timer repeats: a second full minute brings the third load and the count to six.
    clock->advance(std::chrono::seconds(60));
    ASSERT_TRUE(spinUntil([&] { return reports() == 6u; }));
  }
  test::drainEvents();
  // Closed, the screen's timer is gone with it.
  clock->advance(std::chrono::seconds(120));
  test::drainEvents();
  // The two minutes after closing would have brought two more loads, and so ten reports, had the
  // timer outlived the screen.
  EXPECT_EQ(reports(), 6u);
}

// The member holds pos.sell alone. The two minutes that pass cover two turns of the reload, so the
// zero counts rule out both a first load and a timed one.
TEST(TodayScreenAccess, AMemberWithoutShopManageSeesTheLockAndNothingIsLoaded) {
  test::SessionRig rig;
  auto clock = std::make_shared<test::FakeScheduler>();
  rig.startSignedIn({"s-1"}, {test::fixedPosContext(test::managerContext({QStringLiteral("pos.sell")})),
                              override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
  TodayScreen screen(*rig.container, {});
  ASSERT_TRUE(spinUntil([&] { return screen.shows() == TodayShows::forbidden; }));
  clock->advance(std::chrono::seconds(120));
  test::drainEvents();
  EXPECT_EQ(rig.requestsTo(kReportPath), 0u);
  EXPECT_EQ(rig.requestsTo(kDuesPath), 0u);
}

}  // namespace
}  // namespace ivrelt
