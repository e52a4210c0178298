/*
 * Checks how failures leave asynchronous work. apiCall takes a started task and passes its result
 * on, turns an HttpFailure into the matching ApiProblem, lets an ApiProblem through and logs
 * anything else before giving the unknown problem. problemOf runs a task that should fail and
 * hands back its problem, while DebugLines records what was logged. The last test covers guarded
 * slots and detached tasks, whose failures go to one global handler that has to be reset
 * afterwards.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QStringList>

#include <memory>
#include <stdexcept>

#include "core/async/async.h"
#include "support/coro.h"

namespace {

using namespace std::chrono_literals;
using ivrelt::apiCall;
using ivrelt::ApiProblem;
using ivrelt::ApiProblemKind;
using ivrelt::Json;
using ivrelt::test::run;
using QCoro::Task;

// Collects the debug output while alive.
class DebugLines {
 public:
  // Qt has one message handler for the whole process. Installing returns the one before, and the
  // destructor puts it back, so nested objects must end in reverse order.
  DebugLines() { previous_ = qInstallMessageHandler(&DebugLines::handle); }
  ~DebugLines() { qInstallMessageHandler(previous_); }
  // Static because the handler is a plain function without an object to write to. The list
  // outlives each DebugLines, so a test has to clear it first.
  static QStringList& lines() {
    static QStringList l;
    return l;
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
  QtMessageHandler previous_;
};

// QCoro's waitFor never returns when its task fails, so the failure is caught inside a task.
template <typename T>
Task<> catching(Task<T> task, std::exception_ptr& error) {
  // `error` is a reference into the caller, which must stay alive until this task has ended;
  // problemOf sees to that by running it to the end.
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
}

template <typename T>
ApiProblem problemOf(Task<T>&& task) {
  std::exception_ptr error;
  run(catching(std::move(task), error));
  try {
    // Without an error the try block just ends, and the test is marked as failed below.
    if (error) std::rethrow_exception(error);
  } catch (const ApiProblem& p) {
    return p;
  } catch (...) {
    ADD_FAILURE() << "not an ApiProblem";
  }
  ADD_FAILURE() << "did not fail";
  // ADD_FAILURE doesn't leave the function, so some problem has to be returned.
  return ApiProblem(ApiProblemKind::cancelled);
}

TEST(ApiCall, ReturnsTheResultOfTheStartedTask) {
  // What the task needs lives in its own frame, as parameters.
  auto read = [](QString text) -> Task<QString> {
    // The sleep makes the task suspend, so apiCall gets one that is still running and finishes
    // later from the event loop.
    co_await QCoro::sleepFor(1ms);
    co_return text;
  };
  auto task = apiCall(read(QStringLiteral("kept")));
  EXPECT_EQ(run(std::move(task)), "kept");

  bool ran = false;
  auto mark = [](bool& flag) -> Task<> {
    co_await QCoro::sleepFor(1ms);
    flag = true;
  };
  run(apiCall(mark(ran)));
  EXPECT_TRUE(ran);
}

// A started task handed over inside a co_await expression releases what it owns exactly once.
TEST(ApiCall, AStartedTaskInsideACoAwaitReleasesWhatItOwnsOnce) {
  auto owned = std::make_shared<QString>(QStringLiteral("owned"));
  auto read = [](std::shared_ptr<QString> value) -> Task<QString> {
    co_await QCoro::sleepFor(1ms);
    co_return *value;
  };
  auto caller = [](std::shared_ptr<QString> value, decltype(read) call) -> Task<QString> {
    // The pointer is moved into the inner task's frame, and the lambda itself is a parameter, so
    // both live as long as the frames that use them.
    co_return co_await apiCall(call(std::move(value)));
  };
  EXPECT_EQ(run(caller(owned, read)), "owned");
  // Just the local pointer is left. A higher count would mean that a frame was never destroyed.
  EXPECT_EQ(owned.use_count(), 1);
}

TEST(ApiCall, HttpFailureBecomesItsProblem) {
  ivrelt::net::RequestOptions request;
  request.headers.set("x-request-id", "req-9");
  const ivrelt::net::HttpFailure failure(
      ivrelt::net::HttpFailureType::badResponse, request,
      ivrelt::net::HttpResponse{409, {}, Json::parse(R"({"code":"CUSTOMER_EXISTS"})"), request, {}});
  // The lambda captures by reference and is a temporary. It lasts until the end of this full
  // expression, and problemOf runs the task to its end before that.
  const ApiProblem p = problemOf(apiCall([&]() -> Task<int> {
    co_await QCoro::sleepFor(1ms);
    throw failure;
  }()));
  EXPECT_EQ(p, ApiProblem::fromHttpError(failure));
  EXPECT_EQ(p.kind(), ApiProblemKind::conflict);

  const ApiProblem refused = problemOf(apiCall([]() -> Task<> {
    throw ivrelt::net::HttpFailure(ivrelt::net::HttpFailureType::connectionError, {});
    // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
    // call directly, before apiCall had a task. Here the task has already failed when it is handed
    // over.
    co_return;
  }()));
  EXPECT_EQ(refused, ApiProblem(ApiProblemKind::network));
}

TEST(ApiCall, ProblemPassesUnchanged) {
  DebugLines debug;
  DebugLines::lines().clear();
  // The kind is the same as that of the unknown problem, so the message and the 3 seconds are what
  // show that this problem was passed on and not replaced.
  const ApiProblem own(ApiProblemKind::unknown, {.messages = {"Local check failed"}, .retryAfter = 3s});
  EXPECT_EQ(problemOf(apiCall([&]() -> Task<QString> {
              co_await QCoro::sleepFor(1ms);
              throw own;
            }())),
            own);
  // Nested calls keep the inner problem as it was.
  auto inner = [&]() -> Task<> {
    throw own;
    co_return;
  };
  const ApiProblem nested = problemOf(apiCall([&]() -> Task<> { co_await apiCall(inner()); }()));
  EXPECT_EQ(nested, own);
  EXPECT_TRUE(DebugLines::lines().isEmpty());
}

TEST(ApiCall, AnythingElseIsLoggedAndBecomesTheUnknownProblem) {
  DebugLines debug;
  struct Case {
    const char* name;
    std::function<void()> fail;
    QString line;
  };
  // The parse error is logged by its id and position alone, without the input: the stray x is the
  // 24th byte of the text. The last case throws an int, which has no message to log.
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("CustomerDto: missing key \"id\""); },
       "apiCall: unexpected CustomerDto: missing key \"id\"\n(stack trace unavailable)"},
      {"JSON parse error", [] { Json j = Json::parse(R"({"password": "hunter2" x})"); },
       "apiCall: unexpected JSON parse error 101 at byte 24\n(stack trace unavailable)"},
      {"not a std::exception", [] { throw 42; },
       "apiCall: unexpected non-standard exception\n(stack trace unavailable)"},
  };
  for (const auto& c : cases) {
    // The list is compared as a whole, so lines left from the case before would fail this one.
    DebugLines::lines().clear();
    const ApiProblem p = problemOf(apiCall([&]() -> Task<int> {
      co_await QCoro::sleepFor(1ms);
      c.fail();
      co_return 0;
    }()));
    EXPECT_EQ(p, ApiProblem::unknownProblem()) << c.name;
    EXPECT_EQ(DebugLines::lines(), QStringList{c.line}) << c.name;
  }
}

// Slots and detached work end in the uncaught-error handler, never in Qt's event loop.
TEST(Guarded, FailuresOfSlotsAndDetachedWorkReachTheUncaughtHandler) {
  QStringList reported;
  // The handler is global but writes to a local list, so it is taken out again before the test
  // ends.
  ivrelt::setUncaughtErrorHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported << QString::fromUtf8(e.what());
    }
  });
  int clicks = 0;
  auto slot = ivrelt::guarded([&](int times) {
    // Adds before it throws: 1, then 1 + 2 = 3. The total of 3 shows that the second call ran up
    // to its throw.
    clicks += times;
    if (clicks > 1) throw std::runtime_error("slot failed");
  });
  EXPECT_NO_THROW(slot(1));
  EXPECT_NO_THROW(slot(2));
  EXPECT_EQ(clicks, 3);

  // A slot that starts a task runs it detached: its later failure is reported too.
  auto starts = ivrelt::guarded([]() -> Task<> {
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("task failed");
  });
  starts();
  // starts() returns before its task fails, so the event loop has to turn until the second report
  // is in. Waiting here also fixes the order of the reports.
  EXPECT_TRUE(ivrelt::test::spinUntil([&] { return reported.size() == 2; }));
  ivrelt::runDetached([]() -> Task<> {
    throw std::logic_error("detached failed");
    co_return;
  }());
  ivrelt::setUncaughtErrorHandler({});
  EXPECT_EQ(reported, (QStringList{"slot failed", "task failed", "detached failed"}));
}

}  // namespace
