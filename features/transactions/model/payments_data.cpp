/*
 * Turns the page's filters into requests, loads the answers and supplies the conversions that the
 * views build on. A PaymentsQuery is both the key of the payments family and the source of its
 * request: loadPayments hands it to paymentsListParams, which draws on paymentsStatusSent,
 * enumParam and paymentsWindow. The export takes the same steps, so a filter added to one request
 * belongs in the other. The label, tone and event helpers keep no state and work on codes as plain
 * text, where the empty text stands for a value that no enumeration member holds.
 */
#include "features/transactions/model/payments_data.h"

#include <QHashFunctions>

#include <cmath>
#include <memory>
#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/orders/order_labels.h"
#include "core/orders/order_money.h"
#include "core/providers.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The step back from a window's exclusive end to its last millisecond, in the microseconds that
// Instant counts.
constexpr std::int64_t kMicrosPerMilli = 1000;

QCoro::Task<api::PaymentListDto> loadPayments(Ref& ref, const PaymentsQuery& query) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appPaymentsList(paymentsListParams(query)));
}

QCoro::Task<api::PaymentRefundListDto> loadRefunds(Ref& ref, const RefundsKey& key) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appPaymentsListRefunds(refundsListParams(key)));
}

QCoro::Task<api::PaymentStatsDto> loadStats(Ref& ref, const int& days) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::AppPaymentsStatsQuery query;
  query.days = QString::number(days);
  co_return co_await apiCall(client->appPaymentsStats(query));
}

QCoro::Task<api::PaymentDetailDto> loadPayment(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appPaymentsGet(id));
}

// Only values of the enumeration reach the query; anything else is left out rather than sent
// as a catch-all, which could not be written.
template <class E>
std::optional<E> enumParam(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const E value = E::fromJson(*text);
  if (value.isUnknown()) return std::nullopt;
  return value;
}

// A member's value as plain text: a text as it is, anything else as JSON writes it.
QString plainJsonText(const Json& value) {
  // dump() would put quotes round a text. Other values do go through it, so the number 5 reads 5
  // and a nested object stays as JSON.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// The comparison is case-sensitive and the parts are lower case, so callers pass a text already in
// lower case.
bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
  for (const char* part : parts)
    if (text.contains(QLatin1String(part))) return true;
  return false;
}

}  // namespace

QString paymentsViewName(PaymentsView view) {
  switch (view) {
    case PaymentsView::all:
      return QStringLiteral("all");
    case PaymentsView::failed:
      return QStringLiteral("failed");
    case PaymentsView::refunds:
      return QStringLiteral("refunds");
  }
  return QStringLiteral("all");
}

// Goes back through paymentsViewName, so the names are written in one place only. A new view has
// to be added to this list too, or its name is not recognised.
std::optional<PaymentsView> paymentsViewFrom(const QString& name) {
  for (PaymentsView view : {PaymentsView::all, PaymentsView::failed, PaymentsView::refunds})
    if (paymentsViewName(view) == name) return view;
  return std::nullopt;
}

// Built once, on the first call. The view is not among these fields, so whoever relies on the
// record alone cannot tell two views apart.
const QueryRecord<PaymentsQuery>& paymentsQueryRecord() {
  static const QueryRecord<PaymentsQuery> record =
      QueryRecord<PaymentsQuery>()
          .date(QStringLiteral("from"), &PaymentsQuery::firstDay)
          .date(QStringLiteral("to"), &PaymentsQuery::lastDay)
          .number(QStringLiteral("page"), &PaymentsQuery::page)
          .optionalText(QStringLiteral("provider"), &PaymentsQuery::provider)
          .text(QStringLiteral("q"), &PaymentsQuery::q)
          .optionalText(QStringLiteral("refundStatus"), &PaymentsQuery::refundStatus)
          .optionalText(QStringLiteral("status"), &PaymentsQuery::status);
  return record;
}

// Adds the view that the record leaves out. Otherwise the same filters in two views, which compare
// as unequal, would have the same hash.
size_t qHash(const PaymentsQuery& query, size_t seed) noexcept {
  return qHashMulti(paymentsQueryRecord().hash(query, seed), static_cast<int>(query.view));
}

// The page is reset after the change has run, so a change that sets the page itself has no effect:
// from page 4, setting 5 still gives 1. Turning a page must not go through here.
PaymentsQuery paymentsWith(PaymentsQuery query, const std::function<void(PaymentsQuery&)>& change) {
  change(query);
  query.page = 1;
  return query;
}

PaymentsPageState paymentsSet(PaymentsPageState state, const PaymentsQuery& query) {
  // Compared before the assignment below, which overwrites the old view. A new page or filter in
  // the same view keeps the picked payment.
  if (query.view != state.query.view) state.selected.reset();
  state.query = query;
  return state;
}

// With 10 March as the last day, the window from shopWindow ends as 11 March starts; 1000
// microseconds less gives 23:59:59.999 on 10 March by the shop clock.
std::optional<PaymentsWindow> paymentsWindow(const PaymentsQuery& query) {
  if (!query.firstDay.isValid() || !query.lastDay.isValid()) return std::nullopt;
  const InstantWindow window = shopWindow(query.firstDay, query.lastDay);
  return PaymentsWindow{.from = window.start, .to = Instant::fromUtcMicros(window.end.utcMicros() - kMicrosPerMilli)};
}

std::optional<QString> paymentsStatusSent(const PaymentsQuery& query) {
  if (query.view == PaymentsView::failed) return QStringLiteral("FAILED");
  return query.status;
}

api::AppPaymentsListQuery paymentsListParams(const PaymentsQuery& query) {
  api::AppPaymentsListQuery out;
  out.page = query.page;
  out.limit = kPaymentsPageSize;
  out.status = enumParam<api::PaymentStatusFilter>(paymentsStatusSent(query));
  out.provider = enumParam<api::PaymentProviderFilter>(query.provider);
  // With only one day picked there is no window, and both ends stay out of the request.
  if (const std::optional<PaymentsWindow> window = paymentsWindow(query)) {
    out.from = window->from;
    out.to = window->to;
  }
  if (!query.q.isEmpty()) out.q = query.q;
  return out;
}

// The same filters as paymentsListParams but without page and limit, so the export is not cut to
// the page on show. If the two drift apart, the exported rows no longer match the list.
api::AppExportsExportPaymentsQuery paymentsExportParams(const PaymentsQuery& query) {
  api::AppExportsExportPaymentsQuery out;
  out.status = enumParam<api::PaymentStatusFilter>(paymentsStatusSent(query));
  out.provider = enumParam<api::PaymentProviderFilter>(query.provider);
  if (const std::optional<PaymentsWindow> window = paymentsWindow(query)) {
    out.from = window->from;
    out.to = window->to;
  }
  if (!query.q.isEmpty()) out.q = query.q;
  return out;
}

size_t qHash(const RefundsKey& key, size_t seed) noexcept {
  // has_value() is hashed as well because a missing status and an empty one are different keys,
  // though value_or gives the same text for both.
  return qHashMulti(seed, key.page, key.status.has_value(), key.status.value_or(QString()));
}

api::AppPaymentsListRefundsQuery refundsListParams(const RefundsKey& key) {
  api::AppPaymentsListRefundsQuery out;
  out.page = QString::number(key.page);
  // Sent as it stands, without the enumParam step that the payments requests use.
  out.status = key.status;
  return out;
}

// The labels are copied into the returned function, so the catalogue need not outlive this call.
// Without a catalogue every code gets its common name. If a provider is listed twice, the first
// entry wins.
GatewayLabel gatewayLabelOf(const PosStrings& strings, const std::vector<api::GatewayCatalogueEntryDto>* catalogue) {
  std::vector<std::pair<QString, QString>> labels;
  if (catalogue != nullptr) {
    for (const api::GatewayCatalogueEntryDto& entry : *catalogue) {
      // An unknown provider has no code that a payment could be matched by.
      if (!entry.provider.isUnknown()) labels.emplace_back(entry.provider.toString(), entry.label);
    }
  }
  return [labels = std::move(labels), m = MobileStrings(strings)](const QString& code) {
    for (const auto& [provider, label] : labels)
      if (provider == code) return label;
    return paymentProviderLabel(m, code);
  };
}

QString paymentStatusText(const PosStrings& strings, const QString& code) {
  // enumCode gives the empty text for an unknown value; it stays empty instead of being looked up
  // as a label.
  if (code.isEmpty()) return QString();
  return strings.codeLabel(u"desk.transactions.status", code);
}

Tone paymentTone(const QString& code) {
  if (code == u"CAPTURED" || code == u"COMPLETED") return Tone::good;
  if (code == u"AUTHORIZED" || code == u"PROCESSING") return Tone::info;
  if (code == u"INITIATED" || code == u"PENDING") return Tone::warn;
  if (code == u"FAILED") return Tone::bad;
  return Tone::neutral;
}

// True means there is nothing worth showing: "0.00" and "abc" give true, "12.50" gives false.
bool parseMoneyOrZero(const QString& text) {
  const std::optional<Decimal> amount = orders::parseAmount(text);
  return !amount || amount->isZero();
}

// Without attempts there is no ratio, rather than a division by zero, and ratioPercentText shows
// it as a dash. 3 captured of 8 gives 0.375, which reads 38%.
std::optional<double> conversion(double captured, double attempts) {
  if (attempts <= 0) return std::nullopt;
  return captured / attempts;
}

// More than 30 minutes; exactly 1800 seconds does not count yet.
bool pendingNeedsAttention(double oldestSeconds) { return oldestSeconds > 1800; }

// 90 seconds give 2, and anything under 30 seconds gives 0.
qint64 waitingMinutes(double seconds) { return static_cast<qint64>(std::round(seconds / 60.0)); }

QString ratioPercentText(std::optional<double> ratio) {
  if (!ratio) return QStringLiteral("\u2014");
  return QString::number(static_cast<qint64>(std::round(*ratio * 100.0))) + QLatin1Char('%');
}

QString humanizeEvent(const QString& code) {
  QString text = code;
  text.replace(QLatin1Char('.'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
  text = text.trimmed().toLower();
  // Checked after trimming, so a code made only of dots and underscores becomes a dash too, and
  // text[0] below has a character to work on.
  if (text.isEmpty()) return QStringLiteral("\u2014");
  text[0] = text[0].toUpper();
  return text;
}

std::vector<EventLine> eventLines(const std::vector<api::AnyJson>& entries) {
  std::vector<EventLine> out;
  out.reserve(entries.size());
  // Read from the back, which gives newest first only because the log is in order of time; the
  // "at" values are not compared.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Json& entry = it->json();
    if (!entry.is_object()) continue;
    EventLine line;
    QStringList extras;
    for (auto member = entry.begin(); member != entry.end(); ++member) {
      const std::string& key = member.key();
      const Json& value = member.value();
      if (key == "event") {
        // An event that is not a text leaves line.event empty, which humanizeEvent shows as a
        // dash. The entry keeps its line.
        if (value.is_string()) line.event = QString::fromStdString(value.get<std::string>());
      } else if (key == "at") {
        if (value.is_string()) line.at = Instant::parseIso8601(QString::fromStdString(value.get<std::string>()));
      } else if (!value.is_null()) {
        // An entry with event "refund_failed", code 5 and a null note gets the extras "code: 5".
        extras << QString::fromStdString(key) + QStringLiteral(": ") + plainJsonText(value);
      }
    }
    line.extras = extras.join(QStringLiteral(" \u00b7 "));
    out.push_back(std::move(line));
  }
  return out;
}

// The good words are tried first, so an event that holds both "captured" and "refunded" comes out
// good.
Tone eventTone(const QString& event) {
  const QString text = event.toLower();
  if (containsAny(text, {"captured", "authorized", "verified", "settled", "paid"})) return Tone::good;
  if (containsAny(text, {"failed", "cancelled", "expired", "refunded"})) return Tone::bad;
  return Tone::neutral;
}

const Provider<auth::Clock> paymentsClockProvider{"paymentsClockProvider", [](Ref&) { return auth::systemClock(); }};

const Family<FutureProvider<api::PaymentListDto>, PaymentsQuery> paymentsListProvider{
    "paymentsListProvider", loadPayments, Lifetime::autoDispose};
const Family<FutureProvider<api::PaymentRefundListDto>, RefundsKey> refundsListProvider{
    "refundsListProvider", loadRefunds, Lifetime::autoDispose};
const Family<FutureProvider<api::PaymentStatsDto>, int> paymentStatsProvider{"paymentStatsProvider", loadStats,
                                                                             Lifetime::autoDispose};
const Family<FutureProvider<api::PaymentDetailDto>, QString> paymentDetailProvider{"paymentDetailProvider", loadPayment,
                                                                                   Lifetime::autoDispose};

}  // namespace ivrelt
