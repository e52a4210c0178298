#pragma once
// What of an earlier sale can still come back, and what it is worth: shared by the return sheet
// of a sale and the till's exchange, so that both pay back the same amounts.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"

namespace ivrelt {

// A sale line with units left to return.
struct ReturnLine {
  Decimal each;  // what one unit paid, after its share of the discounts
  QString id;
  std::int64_t left = 0;
  QString name;
  friend bool operator==(const ReturnLine&, const ReturnLine&) = default;
};

// lineTotal / quantity: exact when the quotient ends, else cut (not rounded) at 6 places; 0 for a
// quantity that is not above 0 and for a total that does not read.
Decimal unitValue(const QString& lineTotal, std::int64_t quantity);

// The sale's lines whose quantity less the units already returned is above 0, in sale order.
std::vector<ReturnLine> returnableLines(const api::SaleDetailDto& sale);

// The serials still sold on the line(s) of that id, in order; returned or restocked ones are not
// offered again.
QStringList soldSerials(const api::SaleDetailDto& sale, const QString& lineId);

// Σ each × picked units, rounded once, on the sum: three thirds of 100.00 give back 100.00, not
// 99.99. A missing pick counts as 0.
Decimal refundTotal(const std::vector<ReturnLine>& lines, const QHash<QString, int>& picked);

}  // namespace ivrelt
