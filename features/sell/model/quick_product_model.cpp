/*
 * Reads the quick product form into a request body and prepares the keyed write that sends it. The
 * form yields a body only once its name, price and quantity pass ready(). The write carries three
 * functions: one sends, one tests that the answer reads as a counter item, and one finds the
 * product by its code.
 */
#include "features/sell/model/quick_product_model.h"

#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/format/money_input.h"
#include "core/net/http_types.h"
#include "core/providers.h"

namespace ivrelt {

std::optional<int> readQuickQuantity(const QString& text) {
  const QString digits = asciiDigits(text.trimmed());
  // Seven digits hold the maximum, 1000000, and keep toInt() from overflowing: 9999999 fits an int
  // and is refused by the range check below.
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
  // Sends the parsed amount, not the typed text; the dereference relies on ready() having parsed
  // the same price.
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
  // The name is copied before the choice is moved from.
  if (choice) name = choice->name;
  gadget = std::move(choice);
}

QuickProductCommands::QuickProductCommands(ProviderContainer& container) : client_(container.read(posApiProvider)) {}

KeyedRequest quickProductRequest(const api::QuickProductDto& body) {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/pos/quick-product"), writeBody(body.toJson())};
}

// Any exception while reading counts as unreadable, so this doubles as the write's test of an
// answer.
std::optional<api::CounterItemDto> counterItemOf(const Json& record) {
  try {
    return api::CounterItemDto::fromJson(record);
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// Parameters are taken by value: the coroutine's frame keeps them alive across the wait.
QCoro::Task<Json> lookUpMade(std::shared_ptr<api::AppPosClient> client, QString code, QString registerId) {
  const api::CounterItemDto item = co_await apiCall(client->appPosLookup(code, registerId));
  co_return item.toJson();
}

}  // namespace

KeyedWrite QuickProductCommands::write(QString code, QString registerId) const {
  KeyedWrite write;
  write.send = keyedSender(client_->httpClient());
  write.readable = [](const Json& answer) { return counterItemOf(answer).has_value(); };
  write.fetch = [client = client_, code, registerId](std::optional<QString>) -> QCoro::Task<Json> {
    // With no code there is nothing to look up, so it fails before a request is made.
    if (code.isEmpty()) throw ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
    return lookUpMade(client, code, registerId);
  };
  return write;
}

}  // namespace ivrelt
