/*
 * Holds the rules between the service's quotations and the screens, as plain functions without
 * requests or state of their own. One group turns a quotation into texts, rows and allowed
 * actions; another turns filters into queries. For editing, a quotation becomes draft lines, the
 * draft functions change them in place and editBody makes the update from them, while saveBody
 * does the same for a cart. The current time is passed in where validity matters, so results
 * depend on the arguments.
 */
#include "features/quotations/model/quotation_rules.h"

#include <QHashFunctions>

#include <algorithm>

#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "core/money/money.h"
#include "core/ui/problem_text.h"
#include "features/till/public/bill_math.h"
#include "features/till/public/bill_panel_model.h"

namespace ivrelt {

namespace {

const QString kDot = QStringLiteral(" \u00b7 ");

// Blank text counts as missing, but text that passes is returned untrimmed.
std::optional<QString> present(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text;
}

// A discount counts only with a value above 0.
bool discountCounts(const std::optional<api::SaleDiscountInputDto>& discount) {
  if (!discount) return false;
  // A value that does not parse counts as no discount, just as 0 does.
  const std::optional<Decimal> value = Decimal::parse(discount->value.text());
  return value && *value > Decimal();
}

// Compares as a number, so "0" and "0.00" are both not above zero, and text that does not parse is
// treated the same way.
bool aboveZero(const QString& amount) {
  const std::optional<Decimal> value = Decimal::parse(amount.trimmed());
  return value && *value > Decimal();
}

}  // namespace

QuotationStatusLabel quotationStatus(const PosStrings& strings, const api::QuotationStatus& status) {
  switch (status.member()) {
    case api::QuotationStatus::open:
      return {strings("quote.st.OPEN"), Tone::info};
    case api::QuotationStatus::expired:
      return {strings("quote.st.EXPIRED"), Tone::warn};
    case api::QuotationStatus::converted:
      return {strings("quote.st.CONVERTED"), Tone::good};
    // Cancelled has no case of its own: whatever is not listed above ends here too.
    default:
      return {strings("quote.st.CANCELLED"), Tone::neutral};
  }
}

// An expired quotation can still be sold; converted and cancelled ones cannot.
bool sellable(const api::QuotationStatus& status) {
  return status == api::QuotationStatus::open || status == api::QuotationStatus::expired;
}

size_t qHash(const QuotationsFilter& filter, size_t seed) noexcept {
  // A missing status is hashed as -1 to keep it apart from the status with index 0. The filter is
  // the key of the list's provider family, so filters that compare equal must hash equally.
  return qHashMulti(seed, filter.page, filter.q, filter.status.value_or(-1));
}

QuotationsFilter withSearch(QuotationsFilter filter, const QString& typed) {
  filter.q = typed.trimmed();
  // A new search starts at the first page, because the old page number may lie beyond the end of
  // the new result.
  filter.page = 1;
  return filter;
}

QuotationsFilter withStatus(QuotationsFilter filter, const std::optional<api::QuotationStatus>& status) {
  // The filter stores the status as its index, and listQuery turns it back into a status for the
  // request.
  filter.status = status ? std::optional<int>(status->index()) : std::nullopt;
  filter.page = 1;
  return filter;
}

QuotationsFilter withPage(QuotationsFilter filter, int page) {
  // Pages count from 1, so 0 or a negative number becomes 1.
  filter.page = std::max(1, page);
  return filter;
}

api::AppPosQuotationListQuery listQuery(const QuotationsFilter& filter) {
  api::AppPosQuotationListQuery query;
  query.page = filter.page;
  // An empty search is left out of the query instead of being sent as empty text.
  if (!filter.q.isEmpty()) query.q = filter.q;
  if (filter.status) query.status = api::QuotationStatus(static_cast<api::QuotationStatus::Member>(*filter.status));
  return query;
}

api::AppPosQuotationListQuery pickerQuery(const QString& q, api::QuotationStatus status) {
  api::AppPosQuotationListQuery query;
  if (!q.trimmed().isEmpty()) query.q = q.trimmed();
  query.status = status;
  return query;
}

// Joins what is known, name before phone, and falls back to the walk-in text only when both are
// blank.
QString quotationCustomer(const PosStrings& strings, const api::QuotationDto& quotation) {
  QStringList parts;
  if (const auto name = present(quotation.customerName)) parts << *name;
  if (const auto phone = present(quotation.phone)) parts << *phone;
  return parts.isEmpty() ? strings("bill.walkIn") : parts.join(kDot);
}

QuotationRowView quotationRowView(const PosStrings& strings, const api::QuotationDto& quotation) {
  QuotationRowView row;
  row.id = quotation.id;
  row.number = quotation.number;
  const std::optional<Instant> created = parseInstant(quotation.createdAt);
  // A creation time that cannot be parsed is shown as it came, so the row is not left without one.
  row.createdAt = created ? shortDateTime(*created) : quotation.createdAt;
  row.customer = present(quotation.customerName).value_or(strings("bill.walkIn"));
  row.phone = present(quotation.phone);
  row.until = strings("quote.until", {{QStringLiteral("day"), quotationDay(quotation.validUntil)}});
  row.status = quotationStatus(strings, quotation.status);
  row.total = money(quotation.grandTotal, quotation.currency);
  return row;
}

QuotationActions quotationActions(const api::QuotationStatus& status) {
  QuotationActions actions;
  // Cancelling needs an open quotation, while editing and selling also accept an expired one.
  actions.cancel = status == api::QuotationStatus::open;
  actions.edit = sellable(status);
  actions.sell = sellable(status);
  return actions;
}

// The info rows appear in the order they are pushed here, and those without content are skipped:
// the order number, discount, tax and note show only when there is something to tell.
QuotationDetailView quotationDetailView(const PosStrings& strings, const api::QuotationDto& quotation) {
  QuotationDetailView view;
  const QString& currency = quotation.currency;
  view.title = quotation.number;
  view.subtitle = quotationCustomer(strings, quotation);
  const QString day = quotationDay(quotation.validUntil);
  if (quotation.status == api::QuotationStatus::expired) {
    view.expired = strings("quote.expired", {{QStringLiteral("day"), day}});
  }
  for (const api::QuotationLineDto& line : quotation.lines) {
    QStringList sub;
    // The SKU is wrapped in an optional so that all three parts pass the same blank check. With
    // the label "Red", the SKU "A1" and a blank note, the line reads "Red · A1".
    for (const std::optional<QString>& part : {line.variantLabel, std::optional<QString>(line.sku), line.note}) {
      if (const auto shown = present(part)) sub << *shown;
    }
    view.lines.push_back({line.name, sub.join(kDot),
                          line.quantity.toString() + QStringLiteral(" \u00d7 ") + money(line.unitPrice, currency),
                          money(line.total, currency)});
  }
  view.status = quotationStatus(strings, quotation.status);
  if (const auto order = present(quotation.orderNumber)) {
    view.info.push_back({strings("quote.st.CONVERTED"), strings("quote.soldAs", {{QStringLiteral("number"), *order}})});
  }
  view.info.push_back({strings("quote.validUntil"), day});
  view.info.push_back({strings("bill.subtotal"), money(quotation.subtotal, currency)});
  if (aboveZero(quotation.discountTotal)) {
    view.info.push_back(
        {strings("bill.discount"), QStringLiteral("\u2212 ") + money(quotation.discountTotal, currency)});
  }
  if (aboveZero(quotation.taxTotal)) view.info.push_back({strings("receipt.vat"), money(quotation.taxTotal, currency)});
  view.info.push_back({strings("pay.total"), money(quotation.grandTotal, currency), true});
  view.info.push_back({strings("quote.madeBy"), quotation.createdBy.name});
  if (const auto note = present(quotation.note)) view.info.push_back({strings("quote.note"), *note});
  view.actions = quotationActions(quotation.status);
  return view;
}

std::optional<QDate> validityDay(const QString& validUntil) {
  const std::optional<Instant> at = parseInstant(validUntil);
  if (!at) return std::nullopt;
  // The day is taken in Dhaka time, six hours ahead of UTC: 18:30 UTC on 10 March is already 11
  // March there.
  return inDhaka(*at).date;
}

// Decides whether a day can still be given as a validity date. On 10 March at 09:00 the first day
// that passes is 11 March; only at exactly 00:00 does 10 March itself pass.
bool laterThanNow(const QDate& day, const ShopDateTime& now) {
  // The day at 00:00 against the shop's date and time: today at 00:00 is already before now.
  return day > now.date || (day == now.date && now.time == QTime(0, 0));
}

// Keeps the day of the linked quotation while it still lies ahead. With a link to 12 March and now
// 10 March, 12 March stays; a link whose day has passed or cannot be read gets the same default as
// no link, counted from today.
QDate proposedValidity(const std::optional<CartQuotation>& link, const ShopDateTime& now) {
  if (link) {
    const std::optional<QDate> day = validityDay(link->validUntil);
    if (day && laterThanNow(*day, now)) return *day;
  }
  return now.date.addDays(kQuotationValidityDays);
}

api::QuotationInputDto saveBody(const CartState& cart, const QString& note, const QDate& validity) {
  api::QuotationInputDto body;
  body.lines = toQuotationLines(cart);
  if (cart.discount) body.discount = toDto(*cart.discount);
  if (cart.customer) body.customerId = cart.customer->id;
  if (cart.newCustomer) {
    const QString phone = cart.newCustomer->phone.trimmed();
    const QString name = cart.newCustomer->name.trimmed();
    // A new customer with both fields blank is not sent, and one with a single field sends just
    // that field.
    if (!phone.isEmpty() || !name.isEmpty()) {
      api::SaleCustomerInputDto customer;
      if (!phone.isEmpty()) customer.phone = phone;
      if (!name.isEmpty()) customer.name = name;
      body.customer = customer;
    }
  }
  // Cut first, then trimmed, so a space left at the cut goes too. Leading spaces therefore use up
  // part of the limit.
  const QString trimmed = note.left(kQuotationNoteLimit).trimmed();
  if (!trimmed.isEmpty()) body.note = trimmed;
  body.validUntil = validity.toString(Qt::ISODate);
  return body;
}

// The messages carried by the problem come first, joined by spaces; the general description is
// used only when all of them are blank or there are none.
QString cancelFailureText(const PosStrings& strings, const ApiProblem& problem) {
  QStringList messages;
  for (const QString& message : problem.messages()) {
    if (!message.trimmed().isEmpty()) messages << message;
  }
  if (!messages.isEmpty()) return messages.join(QLatin1Char(' '));
  return describeProblem(strings, problem);
}

// The phone is preferred to the name. With neither, the result is empty.
QString customerSearchText(const api::QuotationDto& quotation) {
  if (const auto phone = present(quotation.phone)) return *phone;
  if (const auto name = present(quotation.customerName)) return *name;
  return {};
}

// Search results are matched by id alone, so another customer who shares the phone or name is not
// picked by mistake. A quotation without a customer id matches nobody.
std::optional<api::CounterCustomerDto> matchingCustomer(const api::QuotationDto& quotation,
                                                        const std::vector<api::CounterCustomerDto>& found) {
  if (!quotation.customerId) return std::nullopt;
  for (const api::CounterCustomerDto& customer : found) {
    if (customer.id == *quotation.customerId) return customer;
  }
  return std::nullopt;
}

std::vector<DraftLine> draftLinesOf(const api::QuotationDto& quotation) {
  std::vector<DraftLine> lines;
  lines.reserve(quotation.lines.size());
  for (const api::QuotationLineDto& q : quotation.lines) {
    DraftLine line;
    line.variantId = q.variantId;
    line.name = q.name;
    line.label = q.variantLabel;
    // A fractional quantity is cut to its whole part, as the service counts whole units.
    line.quantity = q.quantity.toInt64();
    // The shown price and the override are kept apart. A line at 100 with no changed price shows
    // 100 and has no override; one changed to 90 has 90 in both.
    line.shownPrice = q.priceChanged.value_or(q.unitPrice);
    line.priceOverride = q.priceChanged;
    line.discount = q.discount;
    line.note = q.note;
    lines.push_back(std::move(line));
  }
  return lines;
}

// An index past the end is ignored. A quantity of 0 or less erases the line, which moves later
// lines up, so indexes held from before no longer fit.
void setDraftQuantity(std::vector<DraftLine>& lines, std::size_t index, std::int64_t quantity) {
  if (index >= lines.size()) return;
  if (quantity > 0) {
    lines[index].quantity = quantity;
  } else {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void addDraftProduct(std::vector<DraftLine>& lines, const api::CounterItemDto& item) {
  for (DraftLine& line : lines) {
    if (line.variantId == item.variantId) {
      // A variant already in the draft grows by one, from 2 to 3 for example, and keeps its price
      // override, discount and note. Only the first matching line changes.
      ++line.quantity;
      return;
    }
  }
  DraftLine line;
  line.variantId = item.variantId;
  line.name = item.name;
  line.label = item.label;
  line.quantity = 1;
  // The price is only for display: no override is set, so editBody sends no unit price for this
  // line.
  line.shownPrice = item.price;
  lines.push_back(std::move(line));
}

// Rebuilds the whole input from the draft lines and the stored quotation. Discount, customer and
// note are not part of the draft, so they are copied from the quotation to go along with the
// update.
api::QuotationInputDto editBody(const api::QuotationDto& quotation, const std::vector<DraftLine>& lines,
                                const ShopDateTime& now) {
  api::QuotationInputDto body;
  for (const DraftLine& line : lines) {
    api::SaleLineInputDto out;
    out.variantId = line.variantId;
    out.quantity = api::JsonNumber(static_cast<long long>(line.quantity));
    // Only an overridden price is sent; the shown price of other lines stays out of the body.
    if (line.priceOverride) out.unitPrice = api::DecimalNumber(*line.priceOverride);
    if (discountCounts(line.discount)) out.discount = line.discount;
    if (line.note) out.note = line.note;
    body.lines.push_back(std::move(out));
  }
  if (discountCounts(quotation.discount)) body.discount = quotation.discount;
  // The id takes precedence, and name and phone are sent only for a customer without one.
  if (quotation.customerId) {
    body.customerId = quotation.customerId;
  } else if (quotation.customerName || quotation.phone) {
    api::SaleCustomerInputDto customer;
    customer.phone = quotation.phone;
    customer.name = quotation.customerName;
    body.customer = customer;
  }
  if (quotation.note) body.note = quotation.note;
  const std::optional<QDate> day = validityDay(quotation.validUntil);
  // A stored day that is no longer ahead is left out. Unlike proposedValidity, this puts no new
  // day in its place.
  if (day && laterThanNow(*day, now)) body.validUntil = day->toString(Qt::ISODate);
  return body;
}

QString draftLineSub(const PosStrings& strings, const DraftLine& line, const QString& currency) {
  QStringList parts;
  if (const auto label = present(line.label)) parts << *label;
  parts << money(line.shownPrice, currency);
  // Only the word for a discount is shown, not its amount; the price beside it is the one before
  // the discount.
  if (line.discount) parts << strings("bill.discount");
  return parts.join(kDot);
}

QString productResultSub(const PosStrings& strings, const api::CounterItemDto& item) {
  QStringList parts;
  if (const auto label = present(item.label)) parts << *label;
  parts << item.sku;
  // The stock count is added only when the item carries one for this shop.
  if (item.stockHere) {
    parts << strings("quote.inStock", {{QStringLiteral("count"), item.stockHere->toString()}});
  }
  return parts.join(kDot);
}

// The order of the columns must match the order of the cells built in quotationTableRow, which are
// matched by position.
std::vector<ColumnSpec> quotationColumns() {
  return {
      {"quote.colNumber", {.flex = 3}},
      {"quote.colCustomer", {.flex = 4}},
      {"quote.colUntil", {.flex = 2}},
      {"quote.colStatus", {.width = 130, .badge = true}},
      {"quote.colTotal", {.width = 140, .numeric = true}},
  };
}

// The second value of a cell is its smaller companion, such as the creation time beside the
// number. The status cell leaves it empty and passes a tone for its badge.
TableRow quotationTableRow(const QuotationRowView& row) {
  TableRow out;
  out.id = row.id;
  out.cells = {
      TableCell{row.number, row.createdAt},
      TableCell{row.customer, row.phone},
      TableCell{row.until},
      TableCell{row.status.label, std::nullopt, row.status.tone},
      TableCell{row.total},
  };
  return out;
}

}  // namespace ivrelt
