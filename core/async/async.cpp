#include "core/async/async.h"

#include <QDebug>

#include "core/api/json.h"
#include "core/observability/error_reporter.h"

namespace ivrelt {

namespace {

QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Json::parse_error& e) {
    // Its own text quotes the body around the fault.
    return QStringLiteral("JSON parse error %1 at byte %2").arg(e.id).arg(e.byte);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("non-standard exception");
  }
}

UncaughtErrorHandler& uncaughtHandler() {
  static UncaughtErrorHandler handler;
  return handler;
}

}  // namespace

namespace async_detail {

void logUnexpectedApiFailure(const std::exception_ptr& error) {
  // Standard C++ gives no portable stack trace, and at this point the thrower's frames are gone.
  qDebug().noquote() << QStringLiteral("apiCall: unexpected ") + describe(error) +
                            QStringLiteral("\n(stack trace unavailable)");
}

}  // namespace async_detail

void setUncaughtErrorHandler(UncaughtErrorHandler handler) { uncaughtHandler() = std::move(handler); }

void passUncaught(std::exception_ptr error) noexcept {
  if (!error) return;
  try {
    if (const auto& handler = uncaughtHandler()) {
      handler(std::move(error));
      return;
    }
    qWarning().noquote() << unexpectedErrorLine(ReportedError::fromException(error).text, std::nullopt);
  } catch (...) {
    // A failing handler has nowhere else to go.
  }
}

void runDetached(QCoro::Task<> task) {
  [](QCoro::Task<> t) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
      passUncaught(std::current_exception());
    }
  }(std::move(task));
}

}  // namespace ivrelt
