/*
 * Works out which units of a sale can still come back and what they are worth. returnableLines
 * prices each open line through unitValue, and refundTotal multiplies those unit values by the
 * picked counts, so cut places must stay until its single rounding.
 */
#include "features/till/model/return_lines.h"

#include "core/money/money.h"
#include "features/till/model/bill_math.h"

namespace ivrelt {

namespace {

constexpr int kCutPlaces = 6;

}  // namespace

Decimal unitValue(const QString& lineTotal, std::int64_t quantity) {
  if (quantity <= 0) return Decimal(0);
  const Decimal total = parseMoney(lineTotal);
  const Decimal count(quantity);
  // A quotient by an int64 that ends at all ends within the dividend's places plus 63 more.
  const Decimal longest = total.divide(count, total.scale() + 64, RoundingMode::towardZero);
  // Multiplying back tells an exact quotient from a cut one: 10.00 / 4 returns 2.5, while 100.00 /
  // 3 falls through to 33.333333.
  if ((longest * count <=> total) == 0) return longest;
  return total.divide(count, kCutPlaces, RoundingMode::towardZero);
}

std::vector<ReturnLine> returnableLines(const api::SaleDetailDto& sale) {
  std::vector<ReturnLine> out;
  for (const api::SaleItemDto& item : sale.items) {
    const std::int64_t quantity = item.quantity.toInt64();
    const std::int64_t left = quantity - item.refundedQuantity.toInt64();
    if (left <= 0) continue;
    // The price divides by all units sold, not by those left, as lineTotal covers them all.
    out.push_back(ReturnLine{unitValue(item.lineTotal, quantity), item.id, left, item.name});
  }
  return out;
}

QStringList soldSerials(const api::SaleDetailDto& sale, const QString& lineId) {
  QStringList out;
  for (const api::SaleItemDto& item : sale.items) {
    if (item.id != lineId) continue;
    for (const api::SaleSerialDto& serial : item.serials) {
      if (serial.status == api::SaleSerialDtoStatus::sold) out.push_back(serial.serial);
    }
  }
  return out;
}

Decimal refundTotal(const std::vector<ReturnLine>& lines, const QHash<QString, int>& picked) {
  Decimal sum;
  for (const ReturnLine& line : lines) sum += line.each * Decimal(picked.value(line.id, 0));
  return round2(sum);
}

}  // namespace ivrelt
