/*
 * Works out a bill's money from its cart, puts items on the cart, and turns a cart into request
 * lines or a quotation back into a cart. Money flows one way: each line's gross, then its
 * discount, then the bill discount on what is left, then the total. The bill's figures come from
 * the sums that cart.lines keeps, not from a walk over the lines. Adding an item returns a new
 * cart and leaves the given one as it was.
 */
#include "features/till/model/bill_math.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/money/money.h"

namespace ivrelt {

namespace {

const Decimal kHundred(100);

// Presence decides, not the amount: a typed price of 0 is used as 0 and does not fall back to the
// list price.
const Decimal& priceOf(const CartLine& line) { return line.unitPrice ? *line.unitPrice : line.listPrice; }

double toDouble(const Decimal& value) {
  const std::string text = value.toStdString();
  return std::strtod(text.c_str(), nullptr);
}

// A line's quantity after one more unit; a stored quantity may already sit at int's edge.
int plusOne(int quantity) { return quantity == INT_MAX ? quantity : quantity + 1; }

CartDiscount fromDto(const api::SaleDiscountInputDto& dto) {
  return CartDiscount{dto.type == api::SaleDiscountInputDtoType::percent ? DiscountType::percent : DiscountType::amount,
                      parseMoney(dto.value.text())};
}

std::vector<api::SaleLineInputDto> requestLines(const CartState& cart, bool withSerials) {
  std::vector<api::SaleLineInputDto> out;
  out.reserve(std::size_t(cart.lines.size()));
  for (const CartLine& line : cart.lines) {
    api::SaleLineInputDto dto;
    dto.variantId = line.variantId;
    dto.quantity = api::JsonNumber(line.quantity);
    if (withSerials && !line.serials.isEmpty())
      dto.serials = std::vector<QString>(line.serials.begin(), line.serials.end());
    // Optional fields are sent only when they carry something. A typed price of 0 still goes out,
    // while a line discount of 0 or less and a note of blanks are left out.
    if (line.unitPrice) dto.unitPrice = api::DecimalNumber(line.unitPrice->toString());
    if (line.discount && line.discount->value > Decimal()) dto.discount = toDto(*line.discount);
    const QString note = line.note.trimmed();
    if (!note.isEmpty()) dto.note = note;
    out.push_back(std::move(dto));
  }
  return out;
}

}  // namespace

std::optional<Decimal> parseTrimmed(QStringView text, bool dropCommas) {
  const auto dropped = [dropCommas](QChar c) { return c.isSpace() || (dropCommas && c == QLatin1Char(',')); };
  // When commas are dropped they count as blanks at both ends too. A blank between digits is not
  // removed and reaches Decimal::parse.
  qsizetype from = 0, to = text.size();
  while (from < to && dropped(text[from])) ++from;
  while (to > from && dropped(text[to - 1])) --to;
  char buffer[Decimal::kMaxTextLength];
  std::size_t length = 0;
  for (qsizetype i = from; i < to; ++i) {
    const QChar c = text[i];
    if (dropCommas && c == QLatin1Char(',')) continue;
    // Both tests come before the write: a character beyond ASCII would be cut to a different one
    // by the cast, and a full buffer has no room for another. Skipped commas take no room, so
    // "1,250.50" uses 8 places.
    if (c.unicode() > 0x7F || length == sizeof buffer) return std::nullopt;
    buffer[length++] = char(c.unicode());
  }
  return Decimal::parse(std::string_view(buffer, length));
}

Decimal lineGrossOf(const CartLine& line) { return round2(priceOf(line) * Decimal(line.quantity)); }

Decimal discountOff(const std::optional<CartDiscount>& discount, const Decimal& base) {
  if (!discount || discount->value <= Decimal() || base <= Decimal()) return Decimal();
  if (discount->type == DiscountType::amount) return round2(std::min(discount->value, base));
  const Decimal& percent = std::min(discount->value, kHundred);
  // Multiplying before dividing leaves a single rounding. For 15 percent of 99.99 the product is
  // 1499.85, and dividing by 100 gives 14.9985, rounded to 15.00.
  return (base * percent).divide(kHundred, 2, RoundingMode::halfAwayFromZero);
}

Decimal lineDiscountOf(const CartLine& line) { return discountOff(line.discount, lineGrossOf(line)); }

LineFigures lineFiguresOf(const CartLine& line) {
  LineFigures f;
  f.gross = lineGrossOf(line);
  f.discount = discountOff(line.discount, f.gross);
  f.total = f.discount.isZero() ? f.gross : round2(f.gross - f.discount);
  return f;
}

Decimal lineTotalOf(const CartLine& line) { return lineFiguresOf(line).total; }

double linePercentOff(const CartLine& line) {
  const Decimal listTotal = line.listPrice * Decimal(line.quantity);
  if (listTotal <= Decimal()) return 0;
  const LineFigures f = lineFiguresOf(line);
  // Two units listed at 100, typed at 90 and discounted by 10 percent have a gross of 180 and a
  // discount of 18. That leaves 162 of 200, a reduction of 19 percent. A typed price above the
  // list price can make the result negative.
  const Decimal reduction = (listTotal - (f.gross - f.discount)) * kHundred;
  return toDouble(reduction.divide(listTotal, 12, RoundingMode::halfAwayFromZero));
}

// With a cap of 10, a reduction of 10.0005 passes and one of 10.002 is over.
bool exceedsCap(double percent, int cap) { return percent > double(cap) + 0.001; }

// Each line's gross and discount has at most 2 places, so their sums are exact whatever the
// order of the edits that made them.
BillFigures billFiguresOf(const CartState& cart) {
  BillFigures b;
  b.lines = LineFiguresList(cart.lines);
  b.subtotal = round2(cart.lines.grossSum());
  b.lineDiscounts = round2(cart.lines.discountSum());
  // The line discounts must be known first, since they lower the base. With a subtotal of 200,
  // line discounts of 20 and a bill discount of 10 percent, this gives 18, so the whole discount
  // is 38 and the total 162.
  b.billDiscount = discountOff(cart.discount, b.subtotal - b.lineDiscounts);
  b.discount = round2(b.lineDiscounts + b.billDiscount);
  b.total = std::max(Decimal(), round2(b.subtotal - b.discount));
  b.units = cart.lines.units();
  return b;
}

// This function and those down to unitsOf give one figure each by the same steps as billFiguresOf.
// A rule changed in one place must be changed in the other, or the figures drift apart.
Decimal subtotalOf(const CartState& cart) { return round2(cart.lines.grossSum()); }

Decimal lineDiscountsOf(const CartState& cart) { return round2(cart.lines.discountSum()); }

Decimal billDiscountOf(const CartState& cart) {
  return discountOff(cart.discount, subtotalOf(cart) - lineDiscountsOf(cart));
}

Decimal discountOf(const CartState& cart) { return round2(lineDiscountsOf(cart) + billDiscountOf(cart)); }

Decimal totalOf(const CartState& cart) { return std::max(Decimal(), round2(subtotalOf(cart) - discountOf(cart))); }

std::int64_t unitsOf(const CartState& cart) { return cart.lines.units(); }

CartState addItem(const CartState& cart, const api::CounterItemDto& item) {
  qsizetype first = -1;
  bool held = false;
  // The callback's result says whether to look further. Without a scanned serial the first line of
  // the variant is enough; with one, the variant's other lines are searched too, until one is
  // found to hold it.
  cart.lines.forEachOfVariant(item.variantId, [&](qsizetype i, const CartLine& line) {
    if (first < 0) first = i;
    // One unit carries one serial: a serial already on the bill is not sold a second time.
    held = item.matchedSerial && line.serials.contains(*item.matchedSerial);
    return !held && item.matchedSerial.has_value();
  });
  if (held) return cart;

  CartState out = cart;
  if (first >= 0) {
    CartLine line = cart.lines[first];
    line.quantity = plusOne(line.quantity);
    if (item.matchedSerial) line.serials.append(*item.matchedSerial);
    // A cost price the item lacks does not erase the one the line has. The line's list price and
    // stock also stay as they were when it was made.
    if (item.costPrice) line.costPrice = item.costPrice;
    out.lines.replace(first, std::move(line));
    return out;
  }

  out.lines.prepend(CartLine{
      .variantId = item.variantId,
      .name = item.name,
      .label = item.label,
      .sku = item.sku,
      .imageUrl = item.imageUrl,
      .listPrice = parseTrimmed(item.price).value_or(Decimal()),
      .quantity = 1,
      .stockHere = item.stockHere ? wholeCount(*item.stockHere) : std::nullopt,
      .tracked = item.tracked,
      .trackSerials = item.trackSerials,
      .serials = item.matchedSerial ? QStringList{*item.matchedSerial} : QStringList(),
      .costPrice = item.costPrice,
  });
  return out;
}

std::vector<api::SaleLineInputDto> toSaleLines(const CartState& cart) { return requestLines(cart, true); }

std::vector<api::SaleLineInputDto> toQuotationLines(const CartState& cart) { return requestLines(cart, false); }

api::SaleDiscountInputDto toDto(const CartDiscount& discount) {
  api::SaleDiscountInputDto dto;
  dto.type = discount.type == DiscountType::percent ? api::SaleDiscountInputDtoType::percent
                                                    : api::SaleDiscountInputDtoType::amount;
  dto.value = api::DecimalNumber(discount.value.toString());
  return dto;
}

CartState cartFromQuotation(const api::QuotationDto& quotation, const CatalogueLookup& lookup) {
  // Decides whose terms apply. Only an open quotation passes on its typed prices, its line
  // discounts and its bill discount.
  const bool held = quotation.status == api::QuotationStatus::open;
  CartState cart;
  QList<CartLine> lines;
  lines.reserve(qsizetype(quotation.lines.size()));
  for (const api::QuotationLineDto& q : quotation.lines) {
    const std::optional<api::CounterItemDto> item = lookup ? lookup(q.variantId) : std::nullopt;
    CartLine line;
    line.variantId = q.variantId;
    line.name = q.name;
    line.sku = q.sku;
    line.imageUrl = q.imageUrl;
    line.label = q.variantLabel;
    // The quoted list price also serves a quotation that is not open when the lookup finds no
    // item, as there is no present price to take.
    line.listPrice = parseMoney(held || !item ? q.listPrice : item->price);
    if (held && q.priceChanged) line.unitPrice = parseMoney(q.priceChanged);
    line.quantity = wholeCount(q.quantity).value_or(1);
    if (item && item->stockHere) line.stockHere = wholeCount(*item->stockHere);
    // A variant the lookup does not find counts as tracked and as having no serials, and its stock
    // stays unset.
    line.tracked = item ? item->tracked : true;
    line.trackSerials = item ? item->trackSerials : false;
    if (item) line.costPrice = item->costPrice;
    line.note = q.note.value_or(QString());
    if (held && q.discount) line.discount = fromDto(*q.discount);
    lines.append(std::move(line));
  }
  cart.lines = lines;
  if (held && quotation.discount) cart.discount = fromDto(*quotation.discount);
  const bool namesCustomer = quotation.customerId && !quotation.customerId->isEmpty();
  // A name without a customer id becomes a new customer on the cart. When there is an id, the cart
  // is left without a customer here.
  if (!namesCustomer && quotation.customerName && !quotation.customerName->isEmpty()) {
    NewCustomer c;
    c.name = *quotation.customerName;
    c.phone = quotation.phone.value_or(QString());
    c.byEmail = true;
    cart.newCustomer = c;
  }
  cart.quotation = CartQuotation{quotation.id, quotation.number, quotation.validUntil, held, quotation.note, {}, {}};
  // The quoted terms are copied from the finished cart, so this has to come after its lines, its
  // discount and its quotation are set. For a quotation that is not open they stay empty.
  if (held) {
    for (const CartLine& line : cart.lines) cart.quotation->quotedLines.append(QuotedTerms::of(line));
    cart.quotation->quotedDiscount = cart.discount;
  }
  return cart;
}

}  // namespace ivrelt
