/*
 * Builds the POST requests that receive and return goods on one order, and the KeyedWrite that
 * sends them over the client's HTTP connection. Both requests come from one helper and differ in
 * the last path segment and the body.
 */
#include "features/purchases/model/purchase_write.h"

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_pos_client.h"

namespace ivrelt {

namespace {

KeyedRequest purchaseRequest(const QString& orderId, const char* action, const Json& body) {
  // Only the order id goes through pathSegment; the action is appended as it stands, so it must be
  // Latin-1 text that can sit in a path.
  return KeyedRequest{"POST",
                      QStringLiteral("/api/v1/app/pos/purchases/") + api::detail::pathSegment(orderId) +
                          QLatin1Char('/') + QLatin1String(action),
                      writeBody(body)};
}

}  // namespace

KeyedRequest receiveRequest(const QString& orderId, const api::ReceivePurchaseDto& body) {
  return purchaseRequest(orderId, "receive", body.toJson());
}

KeyedRequest returnRequest(const QString& orderId, const api::PurchaseReturnInputDto& body) {
  return purchaseRequest(orderId, "returns", body.toJson());
}

KeyedWrite purchaseWrite(const std::shared_ptr<api::AppPosClient>& client) {
  KeyedWrite write;
  write.send = keyedSender(client->httpClient());
  return write;
}

}  // namespace ivrelt
