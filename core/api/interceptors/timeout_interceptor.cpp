/*
 * Overrides the receive time-out only when the extra is set; otherwise the request's existing
 * value stands.
 */
#include "core/api/interceptors/timeout_interceptor.h"

namespace ivrelt::api {

QCoro::Task<net::StepResult> TimeoutInterceptor::onRequest(net::RequestOptions& options) {
  if (options.extras.receiveTimeout) options.receiveTimeout = options.extras.receiveTimeout;
  co_return net::StepResult::next();
}

}  // namespace ivrelt::api
