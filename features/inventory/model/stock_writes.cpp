/*
 * Turns what the stock dialogs hold into POST requests and works out the level the panel shows
 * after an answer. The adjustment keeps its quantity as text; wholeCount reads it, signedQuantity
 * adds the sign and request sends the result. Transfer and threshold are built by free functions
 * from plain arguments, and transferredLevel and thresholdLevel read their answers.
 * stockWriteSender wraps the sender, so that the stock refresh follows a stored write without the
 * dialog asking for it.
 */
#include "features/inventory/model/stock_writes.h"

#include <algorithm>

#include "core/api/endpoint_support.h"
#include "core/screen/invalidator.h"
#include "features/inventory/model/inventory_providers.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// All parameters are taken by value: they live in the coroutine's frame across the wait, so
// nothing here depends on the caller still existing.
QCoro::Task<WriteOutcome> sendStockWrite(KeyedSend send, std::shared_ptr<Invalidator> invalidator,
                                         std::optional<QString> productId, KeyedRequest request, QString key) {
  const WriteOutcome outcome = co_await send(std::move(request), std::move(key));
  // An outcome that is neither done nor recorded skips the refresh and still goes back to the
  // caller.
  if (outcome.done() || outcome.recorded()) invalidateStock(*invalidator, productId);
  co_return WriteOutcome(outcome);
}

}  // namespace

KeyedSend stockWriteSender(KeyedSend send, std::shared_ptr<Invalidator> invalidator, std::optional<QString> productId) {
  // The lambda is no coroutine itself: it passes copies on, because a coroutine lambda would read
  // its captures through a closure that may be gone after the first wait.
  return [send, invalidator, productId](KeyedRequest request, QString key) {
    return sendStockWrite(send, invalidator, productId, std::move(request), std::move(key));
  };
}

QString digitsOnly(const QString& text, int most) {
  QString out;
  for (const QChar c : text) {
    // Unwanted characters are skipped and do not end the scan: "1a2b3" with most = 2 gives "12".
    if (c >= u'0' && c <= u'9' && out.size() < most) out.push_back(c);
  }
  return out;
}

int wholeCount(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  // toInt clears ok on empty, unreadable or overflowing text, so these read as 0, and so does a
  // negative number.
  return ok && n > 0 ? n : 0;
}

QString adjustLabel(const PosStrings& strings, api::AdjustStockDtoType type) {
  switch (type.member()) {
    case api::AdjustStockDtoType::purchase:
      return strings("m.typePURCHASE");
    case api::AdjustStockDtoType::valueReturn:
      return strings("m.typeRETURN");
    case api::AdjustStockDtoType::damage:
      return strings("m.typeDAMAGE");
    case api::AdjustStockDtoType::adjustment:
      break;
  }
  return strings("m.typeADJUSTMENT");
}

int AdjustForm::signedQuantity() const {
  // With a count of 3 and remove set, a purchase gives 3, while damage and adjustment give -3.
  const bool takesOff =
      type == api::AdjustStockDtoType::damage || (type == api::AdjustStockDtoType::adjustment && remove);
  return takesOff ? -count() : count();
}

// Steps from the parsed count, so an empty field counts as 0: +1 gives "1" and -1 gives "0".
void AdjustForm::step(int delta) { quantity = QString::number(std::clamp(count() + delta, 0, kAdjustMost)); }

std::optional<QString> AdjustForm::sentReason() const {
  const QString trimmed = reason.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

KeyedRequest AdjustForm::request(const api::StockLevelDto& level) const {
  api::AdjustStockDto body;
  body.variantId = level.variantId;
  body.quantity = signedQuantity();
  body.type = type;
  body.locationId = level.locationId;
  body.reason = sentReason();
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/inventory/adjust"), writeBody(body.toJson())};
}

std::vector<api::LocationDto> transferCandidates(const std::vector<api::LocationDto>* locations,
                                                 const api::StockLevelDto& level) {
  std::vector<api::LocationDto> out;
  if (locations == nullptr) return out;
  for (const api::LocationDto& location : *locations) {
    if (location.id != level.locationId && location.isActive) out.push_back(location);
  }
  return out;
}

KeyedRequest transferRequest(const api::StockLevelDto& level, const QString& toLocationId, int quantity,
                             const QString& reason) {
  api::TransferStockDto body;
  body.variantId = level.variantId;
  body.fromLocationId = level.locationId;
  body.toLocationId = toLocationId;
  // The two location ids carry the direction, so the quantity goes out as passed, without a sign.
  body.quantity = quantity;
  const QString trimmed = reason.trimmed();
  if (!trimmed.isEmpty()) body.reason = trimmed;
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/inventory/transfer"), writeBody(body.toJson())};
}

std::optional<api::StockLevelDto> transferredLevel(const api::StockLevelDto& panel,
                                                   const std::vector<api::StockLevelDto>& answer) {
  for (const api::StockLevelDto& level : answer) {
    // Matching by location is enough, as a transfer request names a single variant.
    if (level.locationId == panel.locationId) return level;
  }
  return std::nullopt;
}

KeyedRequest thresholdRequest(const api::StockLevelDto& level, int threshold) {
  api::UpdateStockSettingsDto body;
  body.lowStockThreshold = threshold;
  return KeyedRequest{"POST",
                      QStringLiteral("/api/v1/app/inventory/") + api::detail::pathSegment(level.variantId) +
                          QStringLiteral("/settings"),
                      writeBody(body.toJson())};
}

api::StockLevelDto thresholdLevel(const api::StockLevelDto& panel, const api::StockLevelDto& answer, int threshold) {
  if (answer.locationId == panel.locationId) return answer;
  api::StockLevelDto out = panel;
  out.lowStockThreshold = threshold;
  // The limit itself counts as low: with a threshold of 5, 5 available is low and 6 is not.
  out.isLowStock = panel.trackInventory && panel.available.toInt64() <= threshold;
  return out;
}

}  // namespace ivrelt::inventory
