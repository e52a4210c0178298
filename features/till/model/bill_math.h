#pragma once
// The bill's figures and the rules that change or send it. Pure functions over the cart: a
// line's figures are computed when the line is made and its bill keeps their sums, so the
// panel, the stored bill and the request always agree, and a figure costs the same however
// long the bill. Money stays decimal, rounded to 2 places at every step.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/format/serials.h"
#include "core/money/decimal.h"
#include "features/till/model/cart.h"

namespace ivrelt {

// 2 places, halves away from zero; a value with 2 places or fewer is returned unchanged.
inline Decimal round2(const Decimal& value) { return value.round(2, RoundingMode::halfAwayFromZero); }

// Decimal::parse of the text without the blanks around it (and without its commas when told),
// read from a copy on the stack: the till reads prices and typed amounts at every scan and key.
std::optional<Decimal> parseTrimmed(QStringView text, bool dropCommas = false);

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

// The gross, discount and total of the line, as its bill keeps them.
LineFigures lineFiguresOf(const CartLine& line);

// The figures of a bill's lines, in the bill's order; shares them with the bill.
class LineFiguresList {
 public:
  using const_iterator = cart_detail::IndexIterator<LineFiguresList, LineFigures>;
  using iterator = const_iterator;
  using value_type = LineFigures;

  LineFiguresList() = default;
  explicit LineFiguresList(CartLines lines) : lines_(std::move(lines)) {}

  qsizetype size() const { return lines_.size(); }
  bool isEmpty() const { return lines_.isEmpty(); }
  bool empty() const { return lines_.isEmpty(); }
  const LineFigures& operator[](qsizetype i) const { return lines_.figuresAt(i); }
  const LineFigures& at(qsizetype i) const { return lines_.figuresAt(i); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  friend class cart_detail::IndexIterator<LineFiguresList, LineFigures>;
  const LineFigures& find(qsizetype i, cart_detail::Cursor& cursor) const { return lines_.findFigures(i, cursor); }

  CartLines lines_;
};

// Everything the bill panel shows, with the same rules as the functions above, read from the
// sums the bill keeps.
struct BillFigures {
  LineFiguresList lines;  // in the bill's order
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

}  // namespace ivrelt
