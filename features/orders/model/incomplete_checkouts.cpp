/*
 * Loads the unfinished checkouts, discards one, and builds the texts and chat link of a row. An
 * IncompleteQuery is both the provider's key and its request, so searched() and showMore() move to
 * another page simply by returning a different value.
 */
#include "features/orders/model/incomplete_checkouts.h"

#include <QStringList>

#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<api::GetApiV1AppOrdersIncompleteResponse> loadIncomplete(Ref& ref, const IncompleteQuery& query) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::AppOrdersIncompleteQuery params;
  // An empty search leaves the parameter unset instead of sending an empty one.
  if (!query.q.isEmpty()) params.q = query.q;
  co_return co_await apiCall(client->appOrdersIncomplete(query.limit, params));
}

}  // namespace

// Covers the same two fields as operator==, so equal queries hash alike; a new field has to join
// both.
size_t qHash(const IncompleteQuery& query, size_t seed) noexcept { return qHashMulti(seed, query.limit, query.q); }

IncompleteQuery searched(const QString& typed) {
  IncompleteQuery out;
  out.q = typed.trimmed();
  return out;
}

IncompleteQuery showMore(const IncompleteQuery& query) {
  IncompleteQuery out = query;
  // The limit grows rather than an offset: 30 becomes 60, and the first 30 rows are asked for
  // again.
  out.limit += kIncompleteStep;
  return out;
}

const Family<FutureProvider<api::GetApiV1AppOrdersIncompleteResponse>, IncompleteQuery> incompleteProvider{
    "incompleteProvider", loadIncomplete, Lifetime::autoDispose};

QCoro::Task<> discardCheckout(ProviderContainer& container, QString id) {
  const std::shared_ptr<api::AppClient> client = container.read(apiProvider);
  co_await apiCall(client->appOrdersDiscardIncomplete(id));
}

QUrl whatsappLink(const QString& phone) {
  const QString international = normalizePhone(phone);
  QString digits;
  for (const QChar c : international) {
    // Keeps ASCII digits only; QChar::isDigit() would also accept digits of other scripts.
    if (c >= u'0' && c <= u'9') digits.append(c);
  }
  return QUrl(QStringLiteral("https://wa.me/") + digits);
}

QString checkoutItemsText(const api::IncompleteOrderDto& checkout) {
  QStringList parts;
  for (const api::IncompleteOrderItemDto& item : checkout.items) {
    parts.push_back(item.name + QStringLiteral(" \u00D7") + QString::number(item.quantity.toInt64()));
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace ivrelt
