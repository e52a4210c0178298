#pragma once
// The bill's figures and the rules that change or send it. Pure functions over the cart:
// every figure is recomputed from the lines when asked for, so the panel, the stored bill
// and the request always agree. Money stays decimal, rounded to 2 places at every step.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "features/till/model/cart.h"

namespace ivrelt {

// 2 places, halves away from zero; a value with 2 places or fewer is returned unchanged.
inline Decimal round2(const Decimal& value) { return value.round(2, RoundingMode::halfAwayFromZero); }

// round2(price x quantity), the typed price before the list price.
Decimal lineGrossOf(const CartLine& line);
// 0 without a discount, for a value or a base of 0 or less; never more than the base
// (an amount is capped at it, a percentage at 100).
Decimal discountOff(const std::optional<CartDiscount>& discount, const Decimal& base);
Decimal lineDiscountOf(const CartLine& line);
Decimal lineTotalOf(const CartLine& line);
// The whole reduction below the list price, from a lower typed price and the line discount
// together, in percent; 0 when the list total is 0 or less.
double linePercentOff(const CartLine& line);
// A reduction is over a cashier's whole-percent cap only beyond a thousandth of a point, so
// that a percentage computed back from rounded money does not trip it.
bool exceedsCap(double percent, int cap);

Decimal subtotalOf(const CartState& cart);
Decimal lineDiscountsOf(const CartState& cart);
// Taken of what the line discounts leave.
Decimal billDiscountOf(const CartState& cart);
Decimal discountOf(const CartState& cart);
// Never below 0.
Decimal totalOf(const CartState& cart);
std::int64_t unitsOf(const CartState& cart);

struct LineFigures {
  Decimal gross;
  Decimal discount;
  Decimal total;
};

// Everything the bill panel shows, computed in one pass with the same rules as the functions above.
struct BillFigures {
  QList<LineFigures> lines;  // in the bill's order
  Decimal subtotal;
  Decimal lineDiscounts;
  Decimal billDiscount;
  Decimal discount;
  Decimal total;
  std::int64_t units = 0;
};
BillFigures billFiguresOf(const CartState& cart);

// A scanned or picked item: onto the line of its variant, else a new line first.
// A scanned serial goes to the first line of the variant, once: scanning it again, or a
// serial some line of that variant already holds, changes nothing.
CartState addItem(const CartState& cart, const api::CounterItemDto& item);

std::vector<api::SaleLineInputDto> toSaleLines(const CartState& cart);
// As toSaleLines, without serials.
std::vector<api::SaleLineInputDto> toQuotationLines(const CartState& cart);
// No check of the value: a bill discount of 0 is sent as 0.
api::SaleDiscountInputDto toDto(const CartDiscount& discount);

using CatalogueLookup = std::function<std::optional<api::CounterItemDto>(const QString& variantId)>;
// An open quotation keeps its prices, typed prices and discounts; any other is sold at the
// catalogue's present prices. A quotation's picked customer is the caller's to fetch.
CartState cartFromQuotation(const api::QuotationDto& quotation, const CatalogueLookup& lookup);

// Split at runs of line breaks, commas and semicolons, trimmed, empties dropped; order and
// repeats kept.
QStringList parseSerials(const QString& text);

}  // namespace ivrelt
