/*
 * Stores the key in the request's own headers, so a copy of that request sent again carries the
 * same key and counts as the same write.
 */
#include "core/api/interceptors/idempotency_interceptor.h"

namespace ivrelt::api {

IdempotencyInterceptor::IdempotencyInterceptor(std::function<QString()> uuid) : uuid_(std::move(uuid)) {}

QCoro::Task<net::StepResult> IdempotencyInterceptor::onRequest(net::RequestOptions& options) {
  static const QStringList writes = {QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("PATCH"),
                                     QStringLiteral("DELETE")};
  const QString key = QStringLiteral("idempotency-key");
  // The method is compared in upper case, so "post" also gets a key; a GET passes untouched.
  if (writes.contains(options.method.toUpper()) && !options.headers.contains(key)) {
    const auto& callerKey = options.extras.idempotencyKey;
    options.headers.set(key, callerKey && !callerKey->isEmpty() ? *callerKey : uuid_());
  }
  co_return net::StepResult::next();
}

}  // namespace ivrelt::api
