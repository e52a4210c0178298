/*
 * Follows errors through an ErrorReporter into the debug output and, as JSON posts, to a fake
 * service that keeps the requests. The fixture catches Qt's messages and its reporters run on a
 * fixed clock, so both ends can be compared exactly. Errors enter through report, reportUncaught,
 * the installed message handler, or a crash file that a later reporter sends. The tests pin which
 * errors go out, how often, with what context and with what masked.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/api/api_problem.h"
#include "core/net/qt_http_client.h"
#include "core/observability/error_reporter.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;

// The scripted answers and the filter in sentBodies share this path, so a post to another path
// does not count as a report.
const char* const kReportPath = "/api/v1/app/diagnostics/errors";

// Debug output of the test, caught while an instance lives.
class CapturedOutput {
 public:
  // Qt takes a plain function as its message handler, so handle finds the instance through the
  // static active_. That is set before the handler is installed, so the first message already has
  // somewhere to go. Only one instance may live at a time: a second would take the messages over,
  // and its destructor would clear active_ for both.
  CapturedOutput() {
    active_ = this;
    previous_ = qInstallMessageHandler(&CapturedOutput::handle);
  }
  ~CapturedOutput() {
    // Goes in the reverse order of the constructor, so handle is no longer installed when active_
    // becomes null.
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  // Messages in order of arrival. They are kept here and not passed on to the previous handler.
  std::vector<std::pair<QtMsgType, QString>> lines;

  // Looks at the start of a whole message, which may span several lines, so a prefix can include a
  // line break and the beginning of the stack after it.
  int countStartingWith(const QString& prefix) const {
    int n = 0;
    for (const auto& [type, line] : lines) n += line.startsWith(prefix) ? 1 : 0;
    return n;
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (active_ != nullptr) active_->lines.emplace_back(type, message);
  }
  static inline CapturedOutput* active_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

AppEnv envOf(Flavor flavor) {
  AppEnv env;
  env.flavor = flavor;
  // Reports join the version and the build number, so these two values appear as 1.1.5+10 in the
  // expected bodies.
  env.version = QStringLiteral("1.1.5");
  env.buildNumber = QStringLiteral("10");
  env.platform = QStringLiteral("windows");
  return env;
}

class ErrorReporterTest : public ::testing::Test {
 protected:
  // Runs before each test. Tests that need a failing or slow answer call on again for the same
  // path.
  void SetUp() override { service.on("POST", kReportPath, FakeAnswer::empty(201)); }

  // An empty baseUrl selects the fake service. The client factory holds its own shared pointer to
  // http, so the HTTP client outlives this function. The clock returns one fixed instant, which
  // lets occurredAt be compared as text.
  std::shared_ptr<ErrorReporter> makeReporter(Flavor flavor = Flavor::prod, QString baseUrl = {}) {
    const QString url = baseUrl.isEmpty() ? service.baseUrl() : baseUrl;
    auto http =
        std::make_shared<net::QtHttpClient>(net::apiClientOptions(url, QStringLiteral("IvreltPOS/1.1.5 (test)")));
    return ErrorReporter::create(
        envOf(flavor), [http] { return api::AppClient(http); },
        [] { return *Instant::parseIso8601(u"2024-03-05T10:20:30.250Z"); });
  }

  std::vector<Json> sentBodies() const {
    std::vector<Json> bodies;
    for (const auto& r : service.requests()) {
      if (r.method == "POST" && r.path == kReportPath) bodies.push_back(Json::parse(r.body));
    }
    return bodies;
  }

  // Declared before the service and therefore destroyed after it, so messages logged while the
  // service is taken down are still caught.
  CapturedOutput output;
  FakeService service;
};

TEST_F(ErrorReporterTest, SendsEachDistinctErrorOnceByTypeAndText) {
  auto reporter = makeReporter();
  test::run(reporter->report(std::make_exception_ptr(std::runtime_error("disk full"))));
  test::run(reporter->report(std::make_exception_ptr(std::runtime_error("disk full"))));
  test::run(reporter->report(std::make_exception_ptr(std::runtime_error("disk gone"))));
  // Same text as the first error but another type, so it counts as a new error. The four reports
  // give three posts and four log lines, because a repeated error is still logged.
  test::run(reporter->report(std::make_exception_ptr(std::logic_error("disk full"))));

  const auto bodies = sentBodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0]["message"], "disk full");
  EXPECT_EQ(bodies[1]["message"], "disk gone");
  EXPECT_EQ(bodies[2]["message"], "disk full");
  EXPECT_EQ(reporter->sentCount(), 3);
  EXPECT_EQ(output.countStartingWith(QStringLiteral("Unexpected error: disk ")), 4);
}

TEST_F(ErrorReporterTest, TwoIdenticalErrorsInQuickSuccessionSendOneReport) {
  auto reporter = makeReporter();
  auto first = reporter->report(std::make_exception_ptr(std::runtime_error("twice")));
  // Made before the first report has been run to its end. If an error counted as seen only after
  // its post had finished, both would go out.
  auto second = reporter->report(std::make_exception_ptr(std::runtime_error("twice")));
  test::run(std::move(first));
  test::run(std::move(second));
  EXPECT_EQ(sentBodies().size(), 1u);
}

TEST_F(ErrorReporterTest, SendsAtMostTwentyPerRunButLogsEveryError) {
  auto reporter = makeReporter();
  for (int i = 1; i <= 21; ++i) {
    // The number makes each text distinct, so it is the limit that stops report 21 and not the
    // check for repeated errors.
    test::run(reporter->report(std::make_exception_ptr(std::runtime_error("failure " + std::to_string(i)))));
  }
  const auto bodies = sentBodies();
  ASSERT_EQ(bodies.size(), 20u);
  EXPECT_EQ(bodies.back()["message"], "failure 20");
  EXPECT_EQ(reporter->sentCount(), 20);
  // A report without a stack shows the word null on the line after the message.
  EXPECT_EQ(output.countStartingWith(QStringLiteral("Unexpected error: failure 21\nnull")), 1);
}

TEST_F(ErrorReporterTest, DevFlavourLogsButSendsNothing) {
  auto reporter = makeReporter(Flavor::dev);
  EXPECT_FALSE(reporter->enabled());
  test::run(reporter->report(std::make_exception_ptr(std::runtime_error("in dev")), QStringLiteral("frame 1")));
  EXPECT_EQ(output.countStartingWith(QStringLiteral("Unexpected error: in dev\nframe 1")), 1);
  // Pending events run first, since a post that was only queued would not show in the request
  // count yet.
  test::drainEvents();
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_TRUE(makeReporter(Flavor::staging)->enabled());
}

TEST_F(ErrorReporterTest, ReportBodyCarriesContextAndLeavesOutWhatIsAbsent) {
  auto reporter = makeReporter();
  // Sent before a route or a request id is known, so its body must lack route, requestId and
  // stack.
  test::run(reporter->report(std::make_exception_ptr(std::runtime_error("before context"))));

  reporter->setLastRoute(QStringLiteral("/orders/42?tab=items#top"));
  // A server problem is never sent; its request id goes with the next report.
  test::run(reporter->report(std::make_exception_ptr(
      ApiProblem(ApiProblemKind::server, {.status = 500, .requestId = QStringLiteral("req-9")}))));
  // This problem is not sent either. It carries no request id, and req-9 from the problem before
  // it stays in place.
  test::run(reporter->report(std::make_exception_ptr(ApiProblem(ApiProblemKind::notFound, {.status = 404}))));
  reporter->reportUncaught(std::make_exception_ptr(std::runtime_error("after context")), QStringLiteral("#0 main"));
  // No task is run to its end for reportUncaught here, so the test waits until the second post has
  // been recorded.
  ASSERT_TRUE(test::spinUntil([&] { return sentBodies().size() == 2; }));

  const auto bodies = sentBodies();
  // Whole objects are compared, so a key sent as null or an additional key fails as much as a
  // wrong value.
  EXPECT_EQ(bodies[0], Json::parse(R"({"kind": "error", "message": "before context", "appVersion": "1.1.5+10",
      "occurredAt": "2024-03-05T10:20:30.250Z"})"));
  EXPECT_EQ(bodies[1], Json::parse(R"({"kind": "crash", "message": "after context", "appVersion": "1.1.5+10",
      "stack": "#0 main", "route": "/orders/42", "requestId": "req-9", "occurredAt": "2024-03-05T10:20:30.250Z"})"));
  EXPECT_EQ(reporter->lastRequestId(), QStringLiteral("req-9"));
  const auto request = service.requests().back();
  EXPECT_EQ(request.query, "");
  EXPECT_EQ(request.header("content-type"), "application/json");
}

TEST_F(ErrorReporterTest, TokensInErrorTextsReachNeitherTheReportNorTheDebugOutput) {
  auto reporter = makeReporter();
  test::run(reporter->report(
      std::make_exception_ptr(std::runtime_error("refresh failed: Bearer eyJhbGciOi.eyJzdWIi.c2lnbmF0 on "
                                                 "https://api.example.test/auth?code=778899")),
      QStringLiteral("at fetch(password=hunter2)")));

  const auto bodies = sentBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // The bearer token is replaced by a mark, while the query of the URL disappears whole, and the
  // code with it.
  EXPECT_EQ(bodies[0]["message"], "refresh failed: Bearer [redacted] on https://api.example.test/auth");
  EXPECT_EQ(bodies[0]["stack"], "at fetch(password=[redacted])");
  // Searches for short fragments, so a secret that was masked only in part is found too.
  for (const auto& [type, line] : output.lines) {
    EXPECT_FALSE(line.contains(QStringLiteral("eyJ")) || line.contains(QStringLiteral("778899")) ||
                 line.contains(QStringLiteral("hunter2")))
        << line.toStdString();
  }
}

TEST_F(ErrorReporterTest, AFailedSendIsSwallowedAndStillCounts) {
  service.on("POST", kReportPath, FakeAnswer::text("no", 500));
  auto reporter = makeReporter();
  test::run(reporter->report(std::make_exception_ptr(std::runtime_error("first"))));
  // The same error after a failed send: it already counts as seen, so there is no second attempt.
  test::run(reporter->report(std::make_exception_ptr(std::runtime_error("first"))));
  EXPECT_EQ(sentBodies().size(), 1u);
  EXPECT_EQ(reporter->sentCount(), 1);

  // Here the factory throws before there is a client to send with. The report still counts, and
  // the factory's own error must not be logged as an unexpected error.
  auto broken =
      ErrorReporter::create(envOf(Flavor::prod), []() -> api::AppClient { throw std::runtime_error("no client"); });
  test::run(broken->report(std::make_exception_ptr(std::runtime_error("second"))));
  EXPECT_EQ(broken->sentCount(), 1);
  EXPECT_EQ(output.countStartingWith(QStringLiteral("Unexpected error: no client")), 0);
}

TEST_F(ErrorReporterTest, InstalledHandlerPassesCriticalMessagesOnAndReportsThem) {
  // The answer is slow, so the report is still in flight when the reporter goes.
  service.on("POST", kReportPath, FakeAnswer::empty(201).withDelay(std::chrono::milliseconds(300)));
  {
    auto reporter = makeReporter();
    // From here the reporter's handler stands before the one of the fixture, which still has to
    // receive each message.
    reporter->install();
    EXPECT_TRUE(reporter->installed());
    qWarning("just a warning");
    qCritical("layout broke");
    // Only one post may arrive, and the checks below show that it belongs to the critical message,
    // so the warning before it was not reported.
    ASSERT_TRUE(test::spinUntil([&] { return sentBodies().size() == 1; }));
    EXPECT_EQ(sentBodies()[0]["kind"], "error");
    EXPECT_EQ(sentBodies()[0]["message"], "layout broke");
    EXPECT_EQ(output.countStartingWith(QStringLiteral("layout broke")), 1);  // the previous handler had it
    EXPECT_EQ(output.countStartingWith(QStringLiteral("Unexpected error: layout broke")), 1);
  }
  // The reporter gone, its handler is too.
  qCritical("after the reporter");
  // Gives a report that was sent by mistake time to arrive before the counts are read.
  test::drainEvents();
  EXPECT_EQ(output.countStartingWith(QStringLiteral("after the reporter")), 1);
  EXPECT_EQ(output.countStartingWith(QStringLiteral("Unexpected error: after")), 0);
  EXPECT_EQ(sentBodies().size(), 1u);
}

// A run that ends in terminate cannot send anything: its report waits in the crash file and goes
// out, once, at the next start.
TEST_F(ErrorReporterTest, ATerminatedRunLeavesItsReportForTheNextStart) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("crash_report.txt"));
  // It dies in a new process, not a fork of this one, which could take along a lock that another
  // of its threads held. The new process runs this test again up to here with a folder of its
  // own, so it is told in the environment where this run looks.
  const bool namesCrashFile = !qEnvironmentVariableIsSet("IVRELT_TEST_CRASH_FILE");
  if (namesCrashFile) qputenv("IVRELT_TEST_CRASH_FILE", QFile::encodeName(file));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts any error output. What counts is that the process dies and leaves
  // the crash file behind.
  EXPECT_DEATH(
      {
        auto reporter = makeReporter();
        reporter->setCrashFile(qEnvironmentVariable("IVRELT_TEST_CRASH_FILE"));
        reporter->install();
        try {
          throw std::runtime_error("the drawer jammed");
        } catch (...) {
          // Called inside the catch block, where the exception is still the current one, so a
          // terminate handler can read its text through std::current_exception.
          std::terminate();
        }
      },
      "");
  if (namesCrashFile) qunsetenv("IVRELT_TEST_CRASH_FILE");
  ASSERT_TRUE(QFileInfo::exists(file));

  // Plays the part of the next start: a new reporter that shares nothing with the dead run except
  // the file.
  auto reporter = makeReporter();
  reporter->setCrashFile(file);
  test::run(reporter->sendPendingCrash());
  const auto bodies = sentBodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["kind"], "crash");
  EXPECT_EQ(bodies[0]["message"], "the drawer jammed");
  EXPECT_FALSE(QFileInfo::exists(file));
  // The file went with the first send, so a second call finds nothing and the count stays at one.
  test::run(reporter->sendPendingCrash());
  EXPECT_EQ(sentBodies().size(), 1u);
}

// The route a report names is the location without its query or fragment.
TEST_F(ErrorReporterTest, TheLastRouteKeepsThePathAlone) {
  // The text is cut at whichever of ? and # comes first, so /a#b?c gives /a. A location without a
  // path still sets a route, an empty one.
  const std::pair<const char*, const char*> cases[] = {
      {"/orders/42?tab=items#top", "/orders/42"},
      {"/inbox#t", "/inbox"},
      {"/pos/sell", "/pos/sell"},
      {"/a#b?c", "/a"},
      {"?q", ""},
      {"", ""},
  };
  auto reporter = makeReporter();
  for (const auto& [location, route] : cases) {
    SCOPED_TRACE(location);
    reporter->setLastRoute(QString::fromLatin1(location));
    ASSERT_TRUE(reporter->lastRoute().has_value());
    EXPECT_EQ(*reporter->lastRoute(), QString::fromLatin1(route));
  }
}

}  // namespace
}  // namespace ivrelt
