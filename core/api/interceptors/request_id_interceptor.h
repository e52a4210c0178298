#pragma once
#include <functional>

#include "core/net/interceptor.h"

namespace ivrelt::api {

// A random UUID v4 in its usual text form.
QString newUuid();

// Gives every request an "x-request-id" unless it has one, so a repeat keeps its id.
class RequestIdInterceptor : public net::Interceptor {
 public:
  explicit RequestIdInterceptor(std::function<QString()> uuid = newUuid);
  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override;

 private:
  std::function<QString()> uuid_;
};

}  // namespace ivrelt::api
