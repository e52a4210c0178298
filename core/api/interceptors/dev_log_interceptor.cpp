/*
 * Reduces each outcome, a status or a failure type, to text and hands it to the shared log(),
 * which formats the line. Both hooks answer next(), so logging leaves the result as it was.
 */
#include "core/api/interceptors/dev_log_interceptor.h"

#include <QDebug>

namespace ivrelt::api {

DevLogInterceptor::DevLogInterceptor(bool enabled, Sink sink) : enabled_(enabled), sink_(std::move(sink)) {
  // Calling an empty std::function throws, so a missing sink is replaced before log() can use it.
  if (!sink_) sink_ = [](const QString& line) { qDebug().noquote() << line; };
}

QCoro::Task<net::StepResult> DevLogInterceptor::onResponse(net::HttpResponse& response) {
  log(response.request, QString::number(response.status));
  co_return net::StepResult::next();
}

QCoro::Task<net::StepResult> DevLogInterceptor::onError(net::HttpFailure& failure) {
  log(failure.request(),
      failure.response() ? QString::number(failure.response()->status) : net::httpFailureTypeName(failure.type()));
  co_return net::StepResult::next();
}

void DevLogInterceptor::log(const net::RequestOptions& request, const QString& outcome) const {
  if (!enabled_) return;
  // A full URL's query may hold a signature: the path alone.
  const QString path = request.path.section(QLatin1Char('?'), 0, 0);
  // The id is read from the request's headers, so it must have been set before sending; otherwise
  // "null" is printed.
  const QString requestId = request.headers.value(QStringLiteral("x-request-id")).value_or(QStringLiteral("null"));
  sink_(QStringLiteral("[api] ") + request.method + QLatin1Char(' ') + path + QString::fromUtf8(" \u2192 ") + outcome +
        QStringLiteral(" (") + requestId + QLatin1Char(')'));
}

}  // namespace ivrelt::api
