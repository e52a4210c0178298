#pragma once
#include <functional>
#include <optional>

#include "core/net/interceptor.h"

namespace ivrelt::api {

// Sends the active shop as "x-tenant-id", read at each request so that a shop switch needs no
// new client; a header the request already has is kept. A request that belongs to one shop
// whatever is active (a queued sale sent later) names it in the extra value kTenantExtra.
class TenantInterceptor : public net::Interceptor {
 public:
  static constexpr const char* kTenantExtra = "tenantId";
  using TenantSource = std::function<std::optional<QString>()>;
  explicit TenantInterceptor(TenantSource activeShopId);
  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override;

 private:
  TenantSource activeShopId_;
};

}  // namespace ivrelt::api
