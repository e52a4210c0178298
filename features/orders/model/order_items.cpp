/*
 * Keeps the order's lines and derives from them the texts, figures and request bodies shown or
 * sent. Each change to the lines ends in setQuantity, which updates, appends or erases a single
 * line; stock limits are applied before it, in add and addQuantity. Prices stay text in the picks
 * and are parsed to Decimal when a sum is needed. The quote itself is fetched elsewhere: quoteBody
 * gives its request, quoteKey tells whether its inputs changed, and itemsFigures turns its result
 * into rows.
 */
#include "features/orders/model/order_items.h"

#include <QStringList>

#include <algorithm>
#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

QCoro::Task<std::vector<api::AppVariantPickDto>> searchVariants(Ref& ref, const QString& text) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::AppOrdersVariantsQuery query;
  // The text goes out as given, without trimming.
  if (!text.isEmpty()) query.q = text;
  co_return co_await apiCall(client->appOrdersVariants(query));
}

QString itemsTrimmed(const QString& text) { return text.trimmed(); }

}  // namespace

// The first match is the only one, because setQuantity appends only when no line has the variant.
qint64 OrderLines::quantityOf(const QString& variantId) const {
  for (const OrderLine& line : lines_)
    if (line.pick.variantId == variantId) return line.quantity;
  return 0;
}

// Gives end() when the variant has no line. The iterator must not be used after a line is appended
// or erased.
std::vector<OrderLine>::iterator OrderLines::find(const QString& variantId) {
  return std::find_if(lines_.begin(), lines_.end(),
                      [&](const OrderLine& line) { return line.pick.variantId == variantId; });
}

bool OrderLines::add(const api::AppVariantPickDto& pick) {
  const qint64 held = quantityOf(pick.variantId);
  // The limit comes from the pick passed in, not from the stored line, so a fresher stock figure
  // counts at once. With 2 held and a limit of 3 the unit is added; the next call finds 3 held and
  // refuses. A pick without a limit is never refused.
  if (const std::optional<qint64> limit = availableUnits(pick); limit && held >= *limit) return false;
  setQuantity(pick, held + 1);
  return true;
}

void OrderLines::addQuantity(const api::AppVariantPickDto& pick, qint64 n) {
  qint64 wanted = quantityOf(pick.variantId) + n;
  // With 2 held, 5 more and a limit of 4, the wanted 7 becomes 4. The inner max lifts a negative
  // limit to 0, since std::clamp is undefined when its upper bound lies below the lower one.
  if (const std::optional<qint64> limit = availableUnits(pick))
    wanted = std::clamp<qint64>(wanted, 0, std::max<qint64>(*limit, 0));
  // At 0 or less nothing is called, so a line already there keeps its quantity rather than being
  // erased by setQuantity.
  if (wanted > 0) setQuantity(pick, wanted);
}

// Does not look at stock: a caller that needs the limit must apply it first. Removing a variant
// that has no line does nothing.
void OrderLines::setQuantity(const api::AppVariantPickDto& pick, qint64 n) {
  auto it = find(pick.variantId);
  if (n <= 0) {
    if (it != lines_.end()) lines_.erase(it);
    return;
  }
  if (it != lines_.end()) {
    // The pick is replaced along with the quantity, so the line takes on the newest price, name
    // and stock figure.
    it->pick = pick;
    it->quantity = n;
  } else {
    lines_.push_back(OrderLine{pick, n});
  }
}

Decimal linesSubtotal(const std::vector<OrderLine>& lines) {
  Decimal sum;
  for (const OrderLine& line : lines) sum += parseMoney(line.pick.price) * Decimal(line.quantity);
  return sum;
}

Decimal lineTotal(const OrderLine& line) { return parseMoney(line.pick.price) * Decimal(line.quantity); }

QString linesCurrency(const std::vector<OrderLine>& lines) {
  return lines.empty() ? QStringLiteral("BDT") : lines.front().pick.currency;
}

api::AppVariantPickDto toPick(const api::OrderVariantPickDto& c) {
  api::AppVariantPickDto pick;
  pick.variantId = c.variantId;
  pick.productId = c.productId;
  pick.productName = c.productName;
  pick.sku = c.sku;
  pick.price = c.price;
  pick.currency = c.currency;
  pick.variantName = c.variantName;
  pick.available = c.available;
  pick.thumbUrl = c.thumbUrl;
  return pick;
}

// An absent figure means the variant is not counted, which differs from 0: callers treat the first
// as unlimited and the second as sold out.
std::optional<qint64> availableUnits(const api::AppVariantPickDto& pick) {
  if (!pick.available) return std::nullopt;
  return pick.available->toInt64();
}

bool pickSellable(const api::AppVariantPickDto& pick) { return !pick.available || pick.available->toDouble() > 0; }

std::optional<api::AppVariantPickDto> firstSellable(const std::vector<api::AppVariantPickDto>& results) {
  for (const api::AppVariantPickDto& pick : results)
    if (pickSellable(pick)) return pick;
  return std::nullopt;
}

// Two of v1 and one of v2, inside Dhaka, with the city "Dhaka" and no area give
// "v1x2,v2x1|in|Dhaka|"; without a zone the second part is "-". Line order and spaces in the typed
// text count, so a trailing space changes the key although quoteBody would send the same city.
QString quoteKey(const std::vector<OrderLine>& lines, const std::optional<DeliveryZone>& zone, const QString& cityTyped,
                 const QString& areaTyped) {
  QStringList parts;
  for (const OrderLine& line : lines) parts.push_back(line.pick.variantId + u'x' + QString::number(line.quantity));
  QString zoneText = QStringLiteral("-");
  if (zone) zoneText = *zone == DeliveryZone::insideDhaka ? QStringLiteral("in") : QStringLiteral("out");
  return parts.join(u',') + u'|' + zoneText + u'|' + cityTyped + u'|' + areaTyped;
}

api::AppPhoneQuoteDto quoteBody(const std::vector<OrderLine>& lines, const std::optional<DeliveryZone>& zone,
                                const QString& cityTyped, const QString& areaTyped) {
  api::AppPhoneQuoteDto body;
  // The sum is rounded once, after adding, and sent as text with two decimals: 3 × 99.5 goes out
  // as "298.50".
  body.subtotal = linesSubtotal(lines).round(2).toStringFixed(2);
  if (zone) {
    body.deliveryArea = *zone == DeliveryZone::insideDhaka ? api::PhoneQuoteDeliveryArea::insideDhaka
                                                           : api::PhoneQuoteDeliveryArea::outsideDhaka;
  }
  // Text that is blank after trimming leaves the field unset instead of sending an empty string.
  if (const QString city = itemsTrimmed(cityTyped); !city.isEmpty()) body.city = city;
  if (const QString area = itemsTrimmed(areaTyped); !area.isEmpty()) body.area = area;
  return body;
}

const Family<FutureProvider<std::vector<api::AppVariantPickDto>>, QString> variantSearchProvider{
    "variantSearchProvider", searchVariants, Lifetime::autoDispose};

QString pickTitle(const api::AppVariantPickDto& pick) {
  if (pick.variantName && !pick.variantName->isEmpty())
    return pick.productName + QStringLiteral(" \u2014 ") + *pick.variantName;
  return pick.productName;
}

// An uncounted variant shows its SKU alone, and a sold-out one shows the short out-of-stock text
// in place of the SKU.
QString pickResultSubtitle(const PosStrings& strings, const api::AppVariantPickDto& pick) {
  if (!pick.available) return pick.sku;
  if (pick.available->toDouble() > 0) {
    return pick.sku + QStringLiteral(" \u00B7 ") +
           strings("m.inStock", {{QStringLiteral("count"), QVariant::fromValue(pick.available->toInt64())}});
  }
  return strings("m.outOfStockShort");
}

// Asks for the "bn" locale whatever the language of the strings; itemsFigures passes no locale and
// takes formatMoney's default.
QString pickPrice(const api::AppVariantPickDto& pick) {
  return formatMoney(parseMoney(pick.price), pick.currency, {.locale = QStringLiteral("bn")});
}

QString pickLineSubtitle(const api::AppVariantPickDto& pick) {
  return pick.sku + QStringLiteral(" \u00B7 ") + pickPrice(pick);
}

// The subtotal is worked out here from the lines, so it follows an edit at once, while shipping,
// fee and total are taken from the quote and may lag behind. That is what notCurrent marks, and it
// can only be set when there is a quote. Without lines everything stays at its default, even when
// zoneMissing was passed as true.
ItemsFigures itemsFigures(const PosStrings& strings, const std::vector<OrderLine>& lines,
                          const std::optional<api::AppPhoneQuoteResultDto>& quote, bool zoneMissing,
                          bool quoteCurrent) {
  ItemsFigures out;
  if (lines.empty()) return out;
  const QString currency = linesCurrency(lines);
  const auto shown = [&](const Decimal& amount) { return formatMoney(amount, currency); };
  out.rows.push_back({strings("m.subtotal"), shown(linesSubtotal(lines))});
  if (quote) {
    out.rows.push_back({strings(quote->free ? "m.freeDelivery" : "m.shipping"), shown(parseMoney(quote->shipping))});
    const Decimal fee = parseMoney(quote->codFee);
    // A fee of 0 gets no row, whereas free delivery keeps its row under another label.
    if (fee > Decimal(0)) out.rows.push_back({strings("m.codFees"), shown(fee)});
    out.rows.push_back({strings("m.total"), shown(parseMoney(quote->total)), true});
    out.notCurrent = !quoteCurrent;
  }
  out.zoneMissing = zoneMissing;
  return out;
}

}  // namespace ivrelt
