/*
 * Gives each step a default that changes nothing and passes on, so an interceptor overrides only
 * the steps it needs.
 */
#include "core/net/interceptor.h"

namespace ivrelt::net {

QCoro::Task<StepResult> Interceptor::onRequest(RequestOptions&) { co_return StepResult::next(); }
QCoro::Task<StepResult> Interceptor::onResponse(HttpResponse&) { co_return StepResult::next(); }
QCoro::Task<StepResult> Interceptor::onError(HttpFailure&) { co_return StepResult::next(); }

}  // namespace ivrelt::net
