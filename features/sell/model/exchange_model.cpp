/*
 * Searches for sales that can be exchanged and works out what comes back from the one chosen.
 * setSale() derives the returnable lines and their serials; the buttons and serial picks then
 * write quantities_, and readers go through count(), which limits the stored number to what is
 * left on the line. credit(), canStart() and draft() build on those limited counts, so they agree
 * with what lines() shows.
 */
#include "features/sell/model/exchange_model.h"

#include <algorithm>
#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "features/till/public/bill_math.h"

namespace ivrelt {

QCoro::Task<std::vector<api::SaleListItemDto>> findExchangeSales(std::shared_ptr<api::AppPosClient> client,
                                                                 QString query) {
  api::AppPosSalesQuery params;
  params.q = query.trimmed();
  params.page = 1;
  const api::SalePageDto page = co_await apiCall(client->appPosSales(kExchangeSearchLimit, params));
  std::vector<api::SaleListItemDto> out;
  for (const api::SaleListItemDto& sale : page.data) {
    // Refunded sales are dropped after the page has arrived, so fewer than the limit can come back
    // even when more matches exist.
    if (sale.status != QStringLiteral("REFUNDED")) out.push_back(sale);
  }
  co_return out;
}

void ExchangeForm::setSale(api::SaleDetailDto sale) {
  sale_ = std::move(sale);
  // Read from sale_, because the parameter has been moved from by now.
  returnable_ = returnableLines(*sale_);
  serials_.clear();
  for (const ReturnLine& line : returnable_) {
    const QStringList sold = soldSerials(*sale_, line.id);
    if (!sold.isEmpty()) serials_.insert(line.id, sold);
  }
  // Counts and picks are keyed by line id and belong to the sale before; the reason and the
  // restock choice are kept.
  quantities_.clear();
  picks_.clear();
}

std::vector<ExchangeForm::Line> ExchangeForm::lines() const {
  std::vector<Line> out;
  for (const ReturnLine& line : returnable_) out.push_back(Line{line, serials_.value(line.id), count(line.id)});
  return out;
}

std::int64_t ExchangeForm::leftOf(const QString& lineId) const {
  const auto line =
      std::find_if(returnable_.begin(), returnable_.end(), [&](const ReturnLine& l) { return l.id == lineId; });
  return line == returnable_.end() ? 0 : line->left;
}

int ExchangeForm::count(const QString& lineId) const {
  // With 3 left, a stored 5 reads as 3. An unknown line has 0 left, so it reads as 0.
  return static_cast<int>(std::clamp<std::int64_t>(quantities_.value(lineId, 0), 0, leftOf(lineId)));
}

bool ExchangeForm::canMore(const QString& lineId) const { return count(lineId) < leftOf(lineId); }

void ExchangeForm::less(const QString& lineId) {
  if (canLess(lineId)) quantities_[lineId] = count(lineId) - 1;
}

void ExchangeForm::more(const QString& lineId) {
  if (canMore(lineId)) quantities_[lineId] = count(lineId) + 1;
}

void ExchangeForm::toggleSerial(const QString& lineId, const QString& serial) {
  // Checked before picks_[lineId], which would create an entry for a line that does not have this
  // serial.
  if (!serials_.value(lineId).contains(serial)) return;
  QStringList& picked = picks_[lineId];
  if (picked.contains(serial)) {
    picked.removeAll(serial);
  } else {
    picked.push_back(serial);
  }
  // The picks set the count outright: with two serials picked, dropping one makes it 1.
  quantities_[lineId] = static_cast<int>(picked.size());
}

void ExchangeForm::setReason(const QString& text) { reason_ = text.left(kExchangeReasonLength); }

QHash<QString, int> ExchangeForm::counts() const {
  QHash<QString, int> out;
  for (const ReturnLine& line : returnable_) out.insert(line.id, count(line.id));
  return out;
}

Decimal ExchangeForm::credit() const { return refundTotal(returnable_, counts()); }

bool ExchangeForm::canStart() const {
  if (!sale_ || reason_.trimmed().isEmpty()) return false;
  return std::any_of(returnable_.begin(), returnable_.end(), [&](const ReturnLine& l) { return count(l.id) >= 1; });
}

std::optional<ExchangeDraft> ExchangeForm::draft() const {
  if (!canStart()) return std::nullopt;
  ExchangeDraft out;
  out.fromOrderId = sale_->id;
  out.orderNumber = sale_->orderNumber;
  out.customerId = sale_->customerId;
  for (const ReturnLine& line : returnable_) {
    const int quantity = count(line.id);
    if (quantity < 1) continue;
    ExchangeReturn back;
    back.orderItemId = line.id;
    back.name = line.name;
    back.quantity = quantity;
    // Rounded per line, while the draft's total comes from credit() over the unrounded sum, so the
    // line credits need not add up to it exactly.
    back.credit = round2(line.each * Decimal(quantity));
    back.serials = picks_.value(line.id);
    out.returns.push_back(back);
  }
  out.credit = credit();
  out.restock = restock_;
  out.reason = reason_.trimmed();
  return out;
}

}  // namespace ivrelt
