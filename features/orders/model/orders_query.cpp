/*
 * Converts one filter value between its forms: address pairs, request parameters with a time
 * window, a cache key, a hash and a visible label. fromUri tidies what an address holds by
 * trimming text, ordering the days and dropping unknown sort and fraud values; toUri writes back
 * only what differs from the default. Edits go through copyWith, which returns a new value and
 * ties the days to the custom range. A filter that reaches the request must also be in cacheKey,
 * or two different lists would share a saved page; the search is left out because lists with one
 * are not cached.
 */
#include "features/orders/model/orders_query.h"

#include <QRegularExpression>

#include "core/api/generated/models/orders.h"
#include "core/format/dates.h"
#include "core/format/day_range.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Indexed by the numeric value of OrdersRange, so the order must match the enumeration, and the
// loop in ordersRangeNamed must match the length.
constexpr const char* kRangeNames[] = {"all", "today", "week", "month", "custom"};

// Text of nothing but spaces counts as no filter, and other text loses its outer spaces.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Tells a missing key from one with an empty value, which QMap::value would return alike.
std::optional<QString> param(const OrdersParams& params, const char* key) {
  const auto it = params.constFind(QString::fromLatin1(key));
  if (it == params.constEnd()) return std::nullopt;
  return *it;
}

// The match is exact and case matters: "fraud" is not "FRAUD". Missing text matches nothing.
bool oneOf(const std::optional<QString>& text, std::initializer_list<const char*> values) {
  if (!text) return false;
  for (const char* value : values) {
    if (*text == QLatin1String(value)) return true;
  }
  return false;
}

// An unset field becomes a star in the cache key, so each field keeps its position.
QString orStar(const std::optional<QString>& text) { return text ? *text : QStringLiteral("*"); }
QString orStar(const std::optional<QDate>& day) { return day ? apiDay(*day) : QStringLiteral("*"); }
QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// The instant counts microseconds, so 1000 of them make the millisecond.
Instant minusOneMilli(const Instant& instant) { return Instant::fromUtcMicros(instant.utcMicros() - 1000); }

}  // namespace

QString ordersRangeName(OrdersRange range) { return QString::fromLatin1(kRangeNames[static_cast<int>(range)]); }

QString ordersRangeText(OrdersRange range) { return QStringLiteral("OrdersRange.") + ordersRangeName(range); }

std::optional<OrdersRange> ordersRangeNamed(const QString& name) {
  for (int i = 0; i < 5; ++i) {
    if (name == QLatin1String(kRangeNames[i])) return static_cast<OrdersRange>(i);
  }
  return std::nullopt;
}

namespace orders_detail {

std::optional<QDate> parseDay(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const int year = match.captured(1).toInt();
  const int month = match.captured(2).toInt();
  const int day = match.captured(3).toInt();
  // Calendar arithmetic from the first of the year: month 13 is January of the next year and
  // day 00 the last day of the month before.
  const QDate start(year, 1, 1);
  // QDate has no year 0, so "0000-05-01" ends here as none.
  if (!start.isValid()) return std::nullopt;
  // "2024-13-01" goes 12 months on from 1 January 2024 to 2025-01-01. "2024-03-00" reaches 1 March
  // and steps back a day to 2024-02-29, and "2024-02-30" becomes 2024-03-01.
  const QDate date = start.addMonths(month - 1).addDays(day - 1);
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace orders_detail

OrdersQuery OrdersQuery::fromUri(const OrdersParams& p) {
  const std::optional<QDate> from =
      p.contains(QStringLiteral("from")) ? orders_detail::parseDay(p.value(QStringLiteral("from"))) : std::nullopt;
  const std::optional<QDate> to =
      p.contains(QStringLiteral("to")) ? orders_detail::parseDay(p.value(QStringLiteral("to"))) : std::nullopt;
  const std::optional<QString> rangeText = param(p, "range");
  std::optional<OrdersRange> named = rangeText ? ordersRangeNamed(*rangeText) : std::nullopt;
  OrdersRange range = OrdersRange::all;
  // A known range name wins over the days: "week" stays week even when both days are given.
  // "custom" needs two readable days and otherwise falls back to all. With no name, or an unknown
  // one, two readable days are enough to make the range custom.
  if (named) {
    range = *named;
    if (range == OrdersRange::custom && (!from || !to)) range = OrdersRange::all;
  } else {
    range = from && to ? OrdersRange::custom : OrdersRange::all;
  }
  // Days given in reverse are exchanged below, so a custom range read from an address runs
  // forwards.
  const bool swapped = from && to && *to < *from;

  OrdersQuery q;
  q.status = nonEmpty(param(p, "status"));
  q.paymentStatus = nonEmpty(param(p, "payment"));
  q.customerId = nonEmpty(param(p, "customer"));
  q.shipmentStatus = nonEmpty(param(p, "shipment"));
  const std::optional<QString> view = param(p, "view");
  // `view` holds one value and cannot ask for held and repeats at once; the separate "repeats" key
  // below allows both. A missing key compares unequal to any text.
  q.held = view == QStringLiteral("held");
  q.flagged = param(p, "flagged") == QStringLiteral("true");
  q.q = param(p, "q").value_or(QString()).trimmed();
  const std::optional<QString> fraud = param(p, "fraud");
  // An unknown class is dropped here, whereas status, payment and shipment texts are kept as
  // written.
  if (oneOf(fraud, {"REAL", "REVIEW", "FRAUD"})) q.fraudClass = fraud;
  q.duplicate = view == QStringLiteral("repeats") || param(p, "repeats") == QStringLiteral("true");
  q.range = range;
  // Days are stored for a custom range only, so an address with "week" and leftover days gives the
  // same query as one with "week" alone.
  if (range == OrdersRange::custom) {
    q.firstDay = swapped ? to : from;
    q.lastDay = swapped ? from : to;
  }
  const std::optional<QString> sort = param(p, "sort");
  if (oneOf(sort, {"placedAt", "grandTotal", "orderNumber"})) q.sortBy = *sort;
  q.ascending = param(p, "dir") == QStringLiteral("asc");
  return q;
}

OrdersUri OrdersQuery::toUri() const {
  OrdersUri out;
  auto add = [&out](const char* key, const QString& value) { out.emplace_back(QString::fromLatin1(key), value); };
  if (status) add("status", *status);
  if (held) add("view", QStringLiteral("held"));
  if (flagged) add("flagged", QStringLiteral("true"));
  if (paymentStatus) add("payment", *paymentStatus);
  if (!q.isEmpty()) add("q", q);
  if (customerId) add("customer", *customerId);
  if (fraudClass) add("fraud", *fraudClass);
  if (duplicate) add("repeats", QStringLiteral("true"));
  // Only the named ranges are written. All is the default, and custom is recognised by fromUri
  // from its two days.
  if (range == OrdersRange::today || range == OrdersRange::week || range == OrdersRange::month) {
    add("range", ordersRangeName(range));
  }
  if (range == OrdersRange::custom && firstDay && lastDay) {
    add("from", apiDay(*firstDay));
    add("to", apiDay(*lastDay));
  }
  if (sortBy != u"placedAt") add("sort", sortBy);
  if (ascending) add("dir", QStringLiteral("asc"));
  if (shipmentStatus) add("shipment", *shipmentStatus);
  return out;
}

// For the doubly optional fields an unset outer value leaves the field alone, while a set outer
// value holding none clears it.
OrdersQuery OrdersQuery::copyWith(const OrdersQueryEdit& e) const {
  OrdersQuery out = *this;
  if (e.status) out.status = *e.status;
  if (e.paymentStatus) out.paymentStatus = *e.paymentStatus;
  if (e.fraudClass) out.fraudClass = *e.fraudClass;
  if (e.shipmentStatus) out.shipmentStatus = *e.shipmentStatus;
  if (e.held) out.held = *e.held;
  if (e.flagged) out.flagged = *e.flagged;
  // Trimmed here too, since an edit does not pass through fromUri.
  if (e.q) out.q = e.q->trimmed();
  if (e.duplicate) out.duplicate = *e.duplicate;
  if (e.range) out.range = *e.range;
  if (e.sortBy) out.sortBy = *e.sortBy;
  if (e.ascending) out.ascending = *e.ascending;
  // Uses the range after the edit, so it must follow the assignment above. Moving from custom to
  // week drops the days, even ones given in the same edit.
  if (out.range == OrdersRange::custom) {
    if (e.firstDay) out.firstDay = *e.firstDay;
    if (e.lastDay) out.lastDay = *e.lastDay;
  } else {
    out.firstDay.reset();
    out.lastDay.reset();
  }
  return out;
}

// Starts from the default query, so a new filter is reset unless it is copied here.
OrdersQuery OrdersQuery::cleared() const {
  OrdersQuery out;
  out.status = status;
  out.held = held;
  out.q = q;
  out.customerId = customerId;
  return out;
}

int OrdersQuery::filterCount() const {
  // Sort field and direction count as one filter: highest total counts once, whichever its
  // direction. Flagged, a week range and oldest first make 3.
  const bool sorted = sortBy == u"placedAt" ? ascending : true;
  return int(flagged) + int(paymentStatus.has_value()) + int(fraudClass.has_value()) + int(duplicate) +
         int(range != OrdersRange::all) + int(sorted) + int(shipmentStatus.has_value());
}

// Compares status, payment and fraud class only; no other filter causes a refusal. With a fraud
// filter set, a row without a classification is refused.
bool OrdersQuery::admits(const api::AppOrderRowDto& row) const {
  if (status && *status != row.status) return false;
  if (paymentStatus && *paymentStatus != row.paymentStatus) return false;
  if (fraudClass && fraudClass != row.fraudClassification) return false;
  return true;
}

// The default query gives "orders:*:false:false:*:*:*:false:all:*:*:placedAt:false:*". A named
// range enters by name and not by date, so a page saved under "week" is found again the next day.
QString OrdersQuery::cacheKey() const {
  const QStringList fields{orStar(status),        flag(held),         flag(flagged),   orStar(paymentStatus),
                           orStar(customerId),    orStar(fraudClass), flag(duplicate), ordersRangeName(range),
                           orStar(firstDay),      orStar(lastDay),    sortBy,          flag(ascending),
                           orStar(shipmentStatus)};
  return QStringLiteral("orders:") + fields.join(u':');
}

// Today counts as one of the days: on 10 May, week starts on 4 May (7 days) and month on 11 April
// (30 days). Named ranges have no end.
OrdersWindow OrdersQuery::window(const Instant& now) const {
  const QDate today = inDhaka(now).date;
  OrdersWindow out;
  switch (range) {
    case OrdersRange::all:
      break;
    case OrdersRange::today:
      out.from = dhakaDayStart(today);
      break;
    case OrdersRange::week:
      out.from = dhakaDayStart(today.addDays(-6));
      break;
    case OrdersRange::month:
      out.from = dhakaDayStart(today.addDays(-29));
      break;
    case OrdersRange::custom:
      if (firstDay && lastDay) {
        out.from = dhakaDayStart(*firstDay);
        // The last day is included up to its final millisecond. For 1 to 3 May the window runs
        // from 30 April 18:00 UTC to 3 May 17:59:59.999 UTC.
        out.to = minusOneMilli(dhakaDayStart(lastDay->addDays(1)));
      }
      break;
  }
  return out;
}

std::optional<api::Status> OrdersQuery::statusParam() const {
  if (!status) return std::nullopt;
  return api::Status::fromJson(*status);
}

std::optional<api::PaymentStatus> OrdersQuery::paymentParam() const {
  if (!paymentStatus) return std::nullopt;
  return api::PaymentStatus::fromJson(*paymentStatus);
}

std::optional<api::FraudClassification> OrdersQuery::fraudParam() const {
  if (!fraudClass) return std::nullopt;
  return api::FraudClassification::fromJson(*fraudClass);
}

std::optional<api::ShipmentStatusFilter> OrdersQuery::shipmentParam() const {
  if (!shipmentStatus) return std::nullopt;
  return api::ShipmentStatusFilter::fromJson(*shipmentStatus);
}

api::SortBy OrdersQuery::sortParam() const { return api::SortBy::fromJson(sortBy); }

// Must use no field that equality ignores, so that equal queries hash alike. has_value is mixed in
// beside each text to separate none from an empty string, and each call is seeded with the result
// of the one before.
size_t qHash(const OrdersQuery& query, size_t seed) noexcept {
  auto day = [](const std::optional<QDate>& d) { return d ? d->toJulianDay() : qint64(-1); };
  seed = qHashMulti(seed, query.status.value_or(QString()), query.status.has_value(), query.held, query.flagged,
                    query.paymentStatus.value_or(QString()), query.paymentStatus.has_value(), query.q);
  seed = qHashMulti(seed, query.customerId.value_or(QString()), query.customerId.has_value(),
                    query.fraudClass.value_or(QString()), query.fraudClass.has_value(), query.duplicate,
                    static_cast<int>(query.range), day(query.firstDay));
  return qHashMulti(seed, day(query.lastDay), query.sortBy, query.ascending, query.shipmentStatus.value_or(QString()),
                    query.shipmentStatus.has_value());
}

QString rangeLabel(const PosStrings& strings, const OrdersQuery& query) {
  switch (query.range) {
    case OrdersRange::all:
      return strings("m.anyLabel");
    case OrdersRange::today:
      return strings("m.today");
    case OrdersRange::week:
      return strings("m.last7Days");
    case OrdersRange::month:
      return strings("m.last30Days");
    case OrdersRange::custom:
      // Custom leaves the switch because its label depends on the days: a missing day reads as
      // any, and equal days show a single date.
      break;
  }
  if (!query.firstDay || !query.lastDay) return strings("m.anyLabel");
  if (*query.firstDay == *query.lastDay) return calendarDate(*query.firstDay);
  return calendarDate(*query.firstDay) + QStringLiteral(" \u2013 ") + calendarDate(*query.lastDay);
}

}  // namespace ivrelt
