#pragma once
#include <functional>

#include "core/api/interceptors/request_id_interceptor.h"
#include "core/net/interceptor.h"

namespace ivrelt::api {

// Every write (POST, PUT, PATCH, DELETE) carries an "idempotency-key": the caller's extra value
// "idempotencyKey" when it is not empty, else a new UUID; a header already set is kept.
class IdempotencyInterceptor : public net::Interceptor {
 public:
  explicit IdempotencyInterceptor(std::function<QString()> uuid = newUuid);
  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override;

 private:
  std::function<QString()> uuid_;
};

}  // namespace ivrelt::api
