/*
 * Picks the shop by precedence: a header already set, then the request's own extra, then the
 * active shop. With none of them the request goes out without the header.
 */
#include "core/api/interceptors/tenant_interceptor.h"

namespace ivrelt::api {

TenantInterceptor::TenantInterceptor(TenantSource activeShopId) : activeShopId_(std::move(activeShopId)) {}

QCoro::Task<net::StepResult> TenantInterceptor::onRequest(net::RequestOptions& options) {
  const QString header = QStringLiteral("x-tenant-id");
  if (options.headers.contains(header)) co_return net::StepResult::next();
  const QVariant own = options.extras.other.value(QString::fromLatin1(kTenantExtra));
  // Tests presence, not content: an empty text still counts and keeps the active shop out.
  if (own.isValid()) {
    options.headers.set(header, own.toString());
  } else if (auto id = activeShopId_()) {
    options.headers.set(header, *id);
  }
  co_return net::StepResult::next();
}

}  // namespace ivrelt::api
