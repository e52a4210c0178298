#pragma once
// The purchase dialogs' writes as the form kit sends them: the key is fixed by the dialog's
// opening and kept over every attempt, a refusal the service stated included; the body is held
// while an outcome is unknown, so the retry sends the same request under the same key, and a
// refusal of a key the service recorded already counts as recorded.
#include <QString>

#include <memory>
#include <optional>

#include "core/api/generated/models/purchases.h"
#include "core/form/opening_key.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

KeyedRequest receiveRequest(const QString& orderId, const api::ReceivePurchaseDto& body);
KeyedRequest returnRequest(const QString& orderId, const api::PurchaseReturnInputDto& body);
// Sent through the counter's client; an answer is read as a record only when it is a JSON object.
KeyedWrite purchaseWrite(const std::shared_ptr<api::AppPosClient>& client);

}  // namespace ivrelt
