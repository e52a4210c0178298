#pragma once
#include <functional>
#include <optional>

#include "core/net/interceptor.h"

namespace ivrelt::api {

// Sends the active shop as "x-tenant-id", read at each request so that a shop switch needs no
// new client; a header the request already has is kept.
class TenantInterceptor : public net::Interceptor {
 public:
  using TenantSource = std::function<std::optional<QString>()>;
  explicit TenantInterceptor(TenantSource activeShopId);
  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override;

 private:
  TenantSource activeShopId_;
};

}  // namespace ivrelt::api
