#include "core/api/interceptors/tenant_interceptor.h"

namespace ivrelt::api {

TenantInterceptor::TenantInterceptor(TenantSource activeShopId) : activeShopId_(std::move(activeShopId)) {}

QCoro::Task<net::StepResult> TenantInterceptor::onRequest(net::RequestOptions& options) {
  if (auto id = activeShopId_(); id && !options.headers.contains(QStringLiteral("x-tenant-id")))
    options.headers.set(QStringLiteral("x-tenant-id"), *id);
  co_return net::StepResult::next();
}

}  // namespace ivrelt::api
