#pragma once
#include "core/net/interceptor.h"

namespace ivrelt::api {

// The extra value "receiveTimeout" becomes the request's receive time-out (slow endpoints).
class TimeoutInterceptor : public net::Interceptor {
 public:
  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override;
};

}  // namespace ivrelt::api
