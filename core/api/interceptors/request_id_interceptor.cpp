/*
 * Puts an id from the injected generator into the request's headers, where later steps and copies
 * of the request find it.
 */
#include "core/api/interceptors/request_id_interceptor.h"

#include <QUuid>

namespace ivrelt::api {

// Without braces the text has 36 characters, hyphens included.
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

RequestIdInterceptor::RequestIdInterceptor(std::function<QString()> uuid) : uuid_(std::move(uuid)) {}

QCoro::Task<net::StepResult> RequestIdInterceptor::onRequest(net::RequestOptions& options) {
  if (!options.headers.contains(QStringLiteral("x-request-id")))
    options.headers.set(QStringLiteral("x-request-id"), uuid_());
  co_return net::StepResult::next();
}

}  // namespace ivrelt::api
