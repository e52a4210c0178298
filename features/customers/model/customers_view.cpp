/*
 * Turns customer data into what the widgets show: choices, figure cards, table rows, the contact
 * pane, message rows and links. Nearly all of it is plain functions that take the strings, the
 * data and the current time as arguments, so the same input gives the same view. CustomerRows is
 * the exception, as it remembers its last rows in order to reuse them. refreshCustomers() works
 * the other way and invalidates the providers so that the data is loaded again.
 */
#include "features/customers/model/customers_view.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include "app/router/routes.h"
#include "core/api/generated/clients/app_client.h"
#include "core/format/dates.h"
#include "core/format/relative_time.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"

namespace ivrelt {

namespace {

constexpr char kNoFigure[] = "—";
const QString kDot = QStringLiteral(" · ");

// Any chat address would do; this one takes the number in international form, digits only.
constexpr char kWhatsappBase[] = "https://wa.me/";

// No segment and an unknown one both get the label for all customers.
const char* segmentKey(const std::optional<QString>& value) {
  if (value == u"new") return "m.segmentNew";
  if (value == u"repeat") return "m.segmentRepeat";
  if (value == u"lapsed") return "m.segmentLapsed";
  if (value == u"guest") return "m.segmentGuest";
  return "m.allLabel";
}

const char* sortKey(const QString& value) {
  if (value == u"totalSpent") return "m.sortTopSpenders";
  if (value == u"ordersCount") return "m.sortMostOrders";
  if (value == u"createdAt") return "m.sortNewestCustomer";
  // Covers lastOrderAt and any value not listed above, so a new sort needs its own line here as
  // well as an entry in customerSorts().
  return "m.sortLastOrder";
}

}  // namespace

QString segmentName(const PosStrings& strings, const std::optional<QString>& value) {
  return strings(segmentKey(value));
}

QString sortName(const PosStrings& strings, const QString& value) { return strings(sortKey(value)); }

std::vector<Choice> segmentChoices(const PosStrings& strings) {
  std::vector<Choice> out;
  for (const std::optional<QString>& value : customerSegments()) out.push_back({segmentName(strings, value), value});
  return out;
}

std::vector<Choice> sortChoices(const PosStrings& strings) {
  std::vector<Choice> out;
  for (const QString& value : customerSorts()) out.push_back({sortName(strings, value), value});
  return out;
}

// The rate is a fraction: 0.126 becomes 12.6 and is rounded to 13.
int repeatRatePercent(double rate) { return static_cast<int>(std::round(rate * 100.0)); }

// Returns the same four cards with or without figures. While stats is null a dash stands in for
// each figure, so the layout doesn't jump when the figures arrive.
std::vector<ListStat> customerStatCards(const PosStrings& strings, const api::CustomerStatsDto* stats) {
  const QString none = QString::fromUtf8(kNoFigure);
  const QString period = strings("m.period30");
  std::vector<ListStat> out;
  out.push_back({strings("m.kpiNewCustomers"), stats ? stats->newCustomers.toString() : none, period});
  out.push_back({strings("desk.customers.active"), stats ? stats->active.toString() : none, period});
  // Stays empty without figures, so the returning card then has no second line.
  std::optional<QString> rate;
  if (stats) {
    rate = strings("desk.customers.repeatRate",
                   {{QStringLiteral("rate"), static_cast<qint64>(repeatRatePercent(stats->repeatRate.toDouble()))}});
  }
  out.push_back({strings("m.returningCustomers"), stats ? stats->returning.toString() : none, rate});
  out.push_back({strings("desk.customers.averageSpend"), stats ? money(stats->averageSpend, stats->currency) : none,
                 strings("desk.customers.lifetime")});
  return out;
}

// The 42 is three gaps of 14 between four cards. At 1000 wide a card gets (1000 - 42) / 4 = 239;
// at 600 the sum gives 139, and the minimum of 180 applies.
int customerStatCardWidth(int available) { return std::max(180, (available - 42) / 4); }

int customerStatColumns(int available) {
  const int card = customerStatCardWidth(available);
  // One gap is added to the width because n cards have only n - 1 gaps. At 600 wide this is 614 /
  // 194 = 3 columns, which take 3 * 180 + 2 * 14 = 568. The clamp keeps one column when not even
  // one card fits.
  return std::clamp((available + 14) / (card + 14), 1, 4);
}

QString customersSummary(const PosStrings& strings, const CustomersQuery& query, const CustomersState* list) {
  QString out = sortName(strings, query.sortBy);
  // Before the list is loaded the total is unknown, so the summary names only the sort.
  if (list != nullptr) {
    out += kDot + strings("desk.customers.total", {{QStringLiteral("count"), static_cast<qint64>(list->total)}});
  }
  return out;
}

QString customersEmptyTitle(const PosStrings& strings, const CustomersQuery& query) {
  // Tells a search or segment that found nothing from a shop that has no customers yet.
  return strings(!query.q.isEmpty() || query.segment ? "m.noMatches" : "m.noCustomers");
}

// Two columns, in the order in which customerTableRow() fills its two cells.
std::vector<ColumnSpec> customerColumns() {
  return {{"m.customerFallback", {.flex = 5}}, {"desk.customers.spent", {.flex = 2, .numeric = true}}};
}

TableRow customerTableRow(const PosStrings& strings, const api::CustomerDto& customer, const QString& currency,
                          const Instant& now) {
  // Only the parts that exist are joined, so a customer without a city leaves no stray separator.
  QStringList sub;
  if (customer.phone) sub << *customer.phone;
  if (customer.city) sub << *customer.city;
  if (customer.lastOrderAt) {
    sub << strings("m.lastOrder", {{QStringLiteral("time"), relativeTime(strings, *customer.lastOrderAt, now)}});
  }
  TableCell name;
  name.text = customerDisplayName(customer, strings("m.customerFallback"));
  if (!sub.isEmpty()) name.sub = sub.join(kDot);
  if (customer.guest) name.badges.push_back({strings("m.segmentGuest"), Tone::neutral});
  TableCell figures;
  figures.text =
      strings("m.ordersCount", {{QStringLiteral("count"), static_cast<qint64>(customer.ordersCount.toInt64())}});
  figures.sub = money(customer.totalSpent, currency);
  return {customer.id, {std::move(name), std::move(figures)}};
}

// Rebuilds only the rows whose customer changed, comparing old and new lists position by position.
// Going from A, B, C to A, X, C, D reuses A and C and builds X and D, whereas a customer inserted
// at the front shifts the rest and they are built anew. The returned reference points into this
// object and its content changes with the next call.
const std::vector<TableRow>& CustomerRows::update(const PosStrings& strings,
                                                  const std::vector<api::CustomerDto>& customers,
                                                  const QString& currency, const Instant& now) {
  // Locale and currency are part of the texts but not of the customer, so the comparison below
  // wouldn't notice a change in them. Both lists are cleared together because the loop uses the
  // size of one to guard the index into the other.
  if (strings.locale() != locale_ || currency != currency_) {
    locale_ = strings.locale();
    currency_ = currency;
    customers_.clear();
    rows_.clear();
  }
  std::vector<TableRow> rows;
  rows.reserve(customers.size());
  for (std::size_t i = 0; i < customers.size(); ++i) {
    const bool same = i < customers_.size() && customers_[i] == customers[i];
    // Moving out of the old row is fine because each index is visited once and rows_ is replaced
    // right after the loop.
    rows.push_back(same ? std::move(rows_[i]) : customerTableRow(strings, customers[i], currency, now));
  }
  customers_ = customers;
  rows_ = std::move(rows);
  return rows_;
}

// The day is the one in Dhaka, six hours ahead of UTC: an export at 20:00 UTC on the 3rd carries
// the date of the 4th.
QString customersExportName(const Instant& now) {
  return QStringLiteral("customers-") + inDhaka(now).date.toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(".csv");
}

std::function<QCoro::Task<QString>()> customersExportFetch(std::shared_ptr<api::AppClient> client,
                                                           const CustomersQuery& query) {
  const api::SortBy4 sortBy = customersSortParam(query);
  const api::AppExportsExportCustomersQuery params = customersExportParams(query);
  // The closure owns the client and the finished parameters, so it can run after the caller's
  // query has changed or gone.
  return [client = std::move(client), sortBy, params] { return client->appExportsExportCustomers(sortBy, params); };
}

void refreshCustomers(ProviderContainer& container, const CustomersQuery& query, const std::optional<QString>& openId) {
  container.invalidate(customersProvider(query));
  container.invalidate(customerStatsProvider);
  if (!openId) return;
  container.invalidate(customerProvider(*openId));
  // Invalidates the whole family, since its keys also hold a page number and any loaded page of
  // the open customer may be out of date. The other two are keyed by the id alone.
  container.invalidate(customerOrdersProvider);
  container.invalidate(messageHistoryProvider(*openId));
}

// Cuts at the end of the first visible character, not the first code unit. A letter followed by a
// combining accent is two units and stays in one piece, where left(1) would lose the accent.
QString firstGrapheme(const QString& text) {
  if (text.isEmpty()) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  // toNextBoundary() gives -1 when it finds no boundary, and then the whole text is used.
  return text.left(end > 0 ? end : text.size()).toUpper();
}

QString acquisitionLabel(const PosStrings& strings, const QString& source) {
  if (source == u"WEB") return strings("m.srcStorefront");
  if (source == u"MANUAL") return strings("m.srcManual");
  return attributionLabel(strings, source);
}

ContactView contactView(const PosStrings& strings, const api::CustomerDto& customer, const QString& currency) {
  ContactView out;
  // Uses its own fallback, so a customer with no name, phone or email shows a question mark and
  // not the first letter of the translated fallback name.
  const QString initial = firstGrapheme(customerDisplayName(customer, QStringLiteral("?")));
  out.initial = initial.isEmpty() ? QStringLiteral("?") : initial;
  out.name = customerDisplayName(customer, strings("m.customerFallback"));
  out.guest = customer.guest;
  out.since = strings("m.customerSince", {{QStringLiteral("date"), calendarDate(inDhaka(customer.createdAt).date)}});
  out.figures.push_back({strings("m.tabOrders"), customer.ordersCount.toString()});
  out.figures.push_back({strings("desk.customers.spent"), money(customer.totalSpent, currency)});
  if (customer.lastOrderAt)
    out.figures.push_back({strings("desk.customers.lastOrder"), shortDate(*customer.lastOrderAt)});
  if (customer.phone) out.info.push_back({strings("m.customerPhone"), *customer.phone});
  if (customer.email) out.info.push_back({strings("m.emailLabel"), *customer.email});
  if (customer.city) out.info.push_back({strings("m.cityLabel"), *customer.city});
  if (customer.acquisitionSource) {
    out.info.push_back({strings("desk.customers.cameFrom"), acquisitionLabel(strings, *customer.acquisitionSource)});
  }
  // Kept as optional values next to the display lines, so that the pane can tell whether there is
  // a phone or an email to act on.
  out.phone = customer.phone;
  out.email = customer.email;
  return out;
}

// Removes everything but the digits, so "+880 17-00" becomes "8801700". No country code is added,
// so the number must already contain it.
QUrl whatsappUrl(const QString& phone) {
  static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
  QString digits = phone;
  digits.remove(notDigit);
  return QUrl(QString::fromLatin1(kWhatsappBase) + digits);
}

QUrl mailtoUrl(const QString& email) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // Decoded mode takes the address literally: a percent sign in it is encoded and not read as the
  // start of an escape.
  url.setPath(email, QUrl::DecodedMode);
  return url;
}

// Picks one label, body and tone for a message whatever its channel. A channel that is neither SMS
// nor email is shown as Messenger, and a kind that is neither automatic nor direct as a
// conversation.
MessageRowView messageRowView(const PosStrings& strings, const api::MessageHistoryItemDto& item) {
  MessageRowView out;
  using Channel = api::MessageHistoryItemDtoChannel;
  using Kind = api::MessageHistoryItemDtoKind;
  QString channelLabel;
  if (item.channel == Channel::sms) {
    out.channel = MessageChannel::sms;
    channelLabel = QStringLiteral("SMS");
  } else if (item.channel == Channel::email) {
    out.channel = MessageChannel::email;
    channelLabel = strings("desk.customers.email");
  } else {
    out.channel = MessageChannel::messenger;
    channelLabel = QStringLiteral("Messenger");
  }
  const QString kindText = strings(item.kind == Kind::automatic ? "desk.customers.kindAutomatic"
                                   : item.kind == Kind::direct  ? "desk.customers.kindDirect"
                                                                : "desk.customers.kindConversation");
  out.inbound = item.direction == api::MessageHistoryItemDtoDirection::inbound;
  // A recorded error is enough to mark the message as failed, whatever its status says; the two
  // statuses do so even without an error text.
  out.failed = item.error.has_value() || item.status == u"FAILED" || item.status == u"BOUNCED";
  // The message's own label is more precise than its kind, so the kind is used only when there is
  // no label.
  QStringList first{channelLabel, item.label ? *item.label : kindText};
  if (out.inbound) first << strings("desk.customers.fromCustomer");
  out.firstLine = first.join(kDot);
  // The subject comes before the text, and the attachment label is used only when both are
  // missing. With no images either, the body stays empty.
  if (item.subject) {
    out.body = *item.subject;
  } else if (item.text) {
    out.body = *item.text;
  } else if (!item.images.empty()) {
    out.body = strings("m.attachment");
  }
  out.error = item.error;
  out.at = shortDateTime(item.at);
  out.opened = item.openedAt.has_value();
  if (item.orderId) out.orderRoute = Routes::order(*item.orderId);
  if (item.threadId) out.threadRoute = Routes::thread(*item.threadId);
  out.status = item.status;
  out.statusTone = out.failed ? Tone::bad : Tone::neutral;
  return out;
}

// Filled by position, so the values must follow the order of the fields in OrderRow. Several
// neighbours are strings, and swapping two of them would still compile.
OrderRow customerOrderRow(const api::AppOrderRowDto& o) {
  return {o.id,       o.orderNumber, o.grandTotal,  o.currency, o.status, o.itemCount.toInt64(),
          o.placedAt, o.source,      o.customerName};
}

}  // namespace ivrelt
