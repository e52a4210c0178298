/*
 * Runs the product list's bulk status change and prepares its CSV export. The status change sends
 * one request, marks the cached list and figures stale, then reports the counts or the refusal.
 * The export only hands back a function, and the request starts when that function is called.
 */
#include "features/products/model/products_commands.h"

#include <QPointer>

#include <exception>
#include <utility>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/products/model/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

api::BulkProductStatusDtoStatus bulkStatusOf(const QString& status) {
  if (status == u"ACTIVE") return api::BulkProductStatusDtoStatus::active;
  if (status == u"DRAFT") return api::BulkProductStatusDtoStatus::draft;
  // Every status other than the two above is sent as archived, so callers must pass a known one.
  return api::BulkProductStatusDtoStatus::archived;
}

}  // namespace

ProductsCommands::ProductsCommands(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

QCoro::Task<bool> ProductsCommands::bulkStatus(QStringList ids, QString status) {
  // An empty selection sends no request and shows no message.
  if (ids.isEmpty()) co_return false;
  QPointer<ProductsCommands> self(this);
  // The client and the lists outlive the screen: a change that went through is marked stale even
  // when the screen has gone meanwhile.
  const std::shared_ptr<api::AppClient> client = deps_.client;
  Invalidator& invalidator = deps_.invalidator;
  api::BulkProductStatusDto body;
  body.ids = std::vector<QString>(ids.begin(), ids.end());
  body.status = bulkStatusOf(status);
  try {
    const api::BulkProductStatusResultDto result = co_await apiCall(client->appProductsBulkStatus(body));
    invalidator.invalidate(productsPageProvider);
    invalidator.invalidate(productStatsProvider);
    // The object may have been destroyed during the await, so from here on members are reached
    // only through the guarded pointer. The result is still true, because the change was made.
    if (!self) co_return true;
    self->deps_.feedback.toast(t(self)("m.bulkResult", {{QStringLiteral("updated"), result.updated.toString()},
                                                        {QStringLiteral("skipped"), result.skipped.toString()}}),
                               ToastTone::good);
    co_return true;
  } catch (const ApiProblem&) {
    // The exception is picked up inside the handler, while it is still current. Exceptions other
    // than ApiProblem pass on to the awaiting caller.
    if (self) self->deps_.feedback.problem(std::current_exception());
  }
  co_return false;
}

std::function<QCoro::Task<QString>()> ProductsCommands::exportFetch(const ProductsQuery& query) const {
  // The parameters are fixed now and captured with the shared client, so the returned function
  // does not need this object and ignores later filter changes.
  const ProductsExportParams params = productsExportParams(query);
  return [client = deps_.client, params] {
    return client->appExportsExportProducts(params.sortBy, params.sortOrder, params.query);
  };
}

}  // namespace ivrelt

#include "moc_products_commands.cpp"
