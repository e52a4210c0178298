#include "features/sell/model/quick_product_model.h"

#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/format/money_input.h"
#include "core/net/http_types.h"
#include "core/providers.h"

namespace ivrelt {

std::optional<int> readQuickQuantity(const QString& text) {
  const QString digits = asciiDigits(text.trimmed());
  if (digits.isEmpty() || digits.size() > 7) return std::nullopt;
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return std::nullopt;
  const int value = digits.toInt();
  if (value > kQuickQuantityMax) return std::nullopt;
  return value;
}

QuickProductForm::QuickProductForm() = default;

bool QuickProductForm::ready() const {
  return name.trimmed().size() >= 2 && parseInput(price).has_value() && readQuickQuantity(quantity).has_value();
}

std::optional<api::QuickProductDto> QuickProductForm::body(const QString& registerId, const QString& code) const {
  if (!ready()) return std::nullopt;
  api::QuickProductDto dto;
  dto.registerId = registerId;
  dto.barcode = code;
  dto.name = name.trimmed();
  dto.price = parseInput(price)->toString();
  if (const std::optional<Decimal> costPrice = parseInput(cost)) dto.costPrice = costPrice->toString();
  dto.quantity = readQuickQuantity(quantity);
  if (gadget) {
    dto.lookupId = gadget->lookupId;
    dto.configuration = gadget->configuration;
  }
  return dto;
}

void QuickProductForm::choose(std::optional<GadgetChoice> choice) {
  if (choice) name = choice->name;
  gadget = std::move(choice);
}

QuickProductCommands::QuickProductCommands(ProviderContainer& container) : client_(container.read(posApiProvider)) {}

QCoro::Task<api::CounterItemDto> QuickProductCommands::make(api::QuickProductDto body, QString key) const {
  return sendQuickProduct(client_, std::move(body), std::move(key));
}

QCoro::Task<api::CounterItemDto> sendQuickProduct(std::shared_ptr<api::AppPosClient> client, api::QuickProductDto body,
                                                  QString key) {
  net::RequestExtras extras;
  extras.idempotencyKey = std::move(key);
  co_return co_await apiCall(client->appPosQuickProduct(body, extras));
}

}  // namespace ivrelt
