#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QStringList>

#include <stdexcept>

#include "core/api/api_call.h"
#include "support/coro.h"

namespace {

using namespace std::chrono_literals;
using ivrelt::ApiProblem;
using ivrelt::ApiProblemKind;
using ivrelt::apiCall;
using ivrelt::Json;
using ivrelt::test::run;
using QCoro::Task;

// Collects the debug output while alive.
class DebugLines {
 public:
  DebugLines() { previous_ = qInstallMessageHandler(&DebugLines::handle); }
  ~DebugLines() { qInstallMessageHandler(previous_); }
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
    if (error) std::rethrow_exception(error);
  } catch (const ApiProblem& p) {
    return p;
  } catch (...) {
    ADD_FAILURE() << "not an ApiProblem";
  }
  ADD_FAILURE() << "did not fail";
  return ApiProblem(ApiProblemKind::cancelled);
}

TEST(ApiCall, ReturnsTheResult) {
  // The operation is kept by the call, so captures outlive the caller's temporary lambda.
  auto task = apiCall([text = QStringLiteral("kept")]() -> Task<QString> {
    co_await QCoro::sleepFor(1ms);
    co_return text;
  });
  EXPECT_EQ(run(std::move(task)), "kept");

  bool ran = false;
  run(apiCall([&ran]() -> Task<> {
    co_await QCoro::sleepFor(1ms);
    ran = true;
  }));
  EXPECT_TRUE(ran);
}

TEST(ApiCall, HttpFailureBecomesItsProblem) {
  ivrelt::net::RequestOptions request;
  request.headers.set("x-request-id", "req-9");
  const ivrelt::net::HttpFailure failure(
      ivrelt::net::HttpFailureType::badResponse, request,
      ivrelt::net::HttpResponse{409, {}, Json::parse(R"({"code":"CUSTOMER_EXISTS"})"), request, {}});
  const ApiProblem p = problemOf(apiCall([&]() -> Task<int> {
    co_await QCoro::sleepFor(1ms);
    throw failure;
  }));
  EXPECT_EQ(p, ApiProblem::fromHttpError(failure));
  EXPECT_EQ(p.kind(), ApiProblemKind::conflict);

  const ApiProblem refused = problemOf(apiCall([]() -> Task<> {
    throw ivrelt::net::HttpFailure(ivrelt::net::HttpFailureType::connectionError, {});
    co_return;
  }));
  EXPECT_EQ(refused, ApiProblem(ApiProblemKind::network));
}

TEST(ApiCall, ProblemPassesUnchanged) {
  DebugLines debug;
  DebugLines::lines().clear();
  const ApiProblem own(ApiProblemKind::unknown, {.messages = {"Local check failed"}, .retryAfter = 3s});
  EXPECT_EQ(problemOf(apiCall([&]() -> Task<QString> {
              co_await QCoro::sleepFor(1ms);
              throw own;
            })),
            own);
  // Nested calls keep the inner problem as it was.
  auto inner = [&]() -> Task<> {
    throw own;
    co_return;
  };
  const ApiProblem nested = problemOf(apiCall([&]() -> Task<> { co_await apiCall(inner); }));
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
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("CustomerDto: missing key \"id\""); },
       "apiCall: unexpected CustomerDto: missing key \"id\"\n(stack trace unavailable)"},
      {"JSON parse error", [] { Json j = Json::parse(R"({"password": "hunter2" x})"); },
       "apiCall: unexpected JSON parse error 101 at byte 24\n(stack trace unavailable)"},
      {"not a std::exception", [] { throw 42; },
       "apiCall: unexpected non-standard exception\n(stack trace unavailable)"},
  };
  for (const auto& c : cases) {
    DebugLines::lines().clear();
    const ApiProblem p = problemOf(apiCall([&]() -> Task<int> {
      co_await QCoro::sleepFor(1ms);
      c.fail();
      co_return 0;
    }));
    EXPECT_EQ(p, ApiProblem::unknownProblem()) << c.name;
    EXPECT_EQ(DebugLines::lines(), QStringList{c.line}) << c.name;
  }
}

}  // namespace
