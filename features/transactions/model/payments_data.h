#pragma once
// What the gateway payments page and a payment's panel read: the page's query, the window of
// days it sends, the four families that load payments, refunds, figures and one payment, and
// the small rules that turn the service's codes, amounts and event logs into labels and tones.
// Every family member is dropped once nothing watches it.
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/payments.h"
#include "core/auth/clock.h"
#include "core/list/query_record.h"
#include "core/state/provider_container.h"
#include "core/time/instant.h"
#include "core/ui/tone.h"

namespace ivrelt {

class PosStrings;

inline constexpr int kPaymentsPageSize = 25;
// A pager never offers more pages than this, whatever the service counts.
inline constexpr int kPaymentsMaxPages = 1'048'576;

enum class PaymentsView { all, failed, refunds };
// The last segment of the view's label key ("all" for desk.transactions.view.all).
QString paymentsViewName(PaymentsView view);
std::optional<PaymentsView> paymentsViewFrom(const QString& name);

struct PaymentsQuery {
  QDate firstDay;  // invalid: none picked
  QDate lastDay;
  int page = 1;
  std::optional<QString> provider;  // a JSON value of the provider filter
  QString q;                        // trimmed; empty for no search
  std::optional<QString> refundStatus;
  std::optional<QString> status;  // a JSON value of the status filter
  PaymentsView view = PaymentsView::all;
  friend bool operator==(const PaymentsQuery&, const PaymentsQuery&) = default;
};
const QueryRecord<PaymentsQuery>& paymentsQueryRecord();
size_t qHash(const PaymentsQuery& query, size_t seed = 0) noexcept;

// The page's state as its controls change it: any change of a filter goes back to page 1, and
// the picked payment stays unless the view changes.
struct PaymentsPageState {
  PaymentsQuery query;
  int days = 30;
  std::optional<QString> selected;
  friend bool operator==(const PaymentsPageState&, const PaymentsPageState&) = default;
};
// The current query with `change` applied and the page back to 1.
PaymentsQuery paymentsWith(PaymentsQuery query, const std::function<void(PaymentsQuery&)>& change);
// Makes `query` the page's query; a new view drops the picked payment.
PaymentsPageState paymentsSet(PaymentsPageState state, const PaymentsQuery& query);

// From the start of the first day on the shop clock to 1 ms before the day after the last; none
// unless both days are picked.
struct PaymentsWindow {
  Instant from;
  Instant to;
  friend bool operator==(const PaymentsWindow&, const PaymentsWindow&) = default;
};
std::optional<PaymentsWindow> paymentsWindow(const PaymentsQuery& query);

// The status the request carries: FAILED in the failed view whatever was picked in the other.
std::optional<QString> paymentsStatusSent(const PaymentsQuery& query);
api::AppPaymentsListQuery paymentsListParams(const PaymentsQuery& query);
api::AppExportsExportPaymentsQuery paymentsExportParams(const PaymentsQuery& query);

struct RefundsKey {
  int page = 1;
  std::optional<QString> status;
  friend bool operator==(const RefundsKey&, const RefundsKey&) = default;
};
size_t qHash(const RefundsKey& key, size_t seed = 0) noexcept;
api::AppPaymentsListRefundsQuery refundsListParams(const RefundsKey& key);

// The shop's today for the date picker and the export's name; tests put a fixed one here.
extern const Provider<auth::Clock> paymentsClockProvider;

extern const Family<FutureProvider<api::PaymentListDto>, PaymentsQuery> paymentsListProvider;
extern const Family<FutureProvider<api::PaymentRefundListDto>, RefundsKey> refundsListProvider;
extern const Family<FutureProvider<api::PaymentStatsDto>, int> paymentStatsProvider;
extern const Family<FutureProvider<api::PaymentDetailDto>, QString> paymentDetailProvider;

// The catalogue's label for the provider's code, else the common name of the code.
using GatewayLabel = std::function<QString(const QString& code)>;
GatewayLabel gatewayLabelOf(const PosStrings& strings, const std::vector<api::GatewayCatalogueEntryDto>* catalogue);

// "desk.transactions.status." + code in the language when the English table has it, else the code.
QString paymentStatusText(const PosStrings& strings, const QString& code);
// For payments and refunds alike.
Tone paymentTone(const QString& code);
// The amount would not read as a typed amount, or reads as zero: shown as a dash.
bool parseMoneyOrZero(const QString& text);
std::optional<double> conversion(double captured, double attempts);
bool pendingNeedsAttention(double oldestSeconds);
// Seconds as whole minutes, halves away from zero.
qint64 waitingMinutes(double seconds);
// Percent of a ratio as a whole number and "%", or "—".
QString ratioPercentText(std::optional<double> ratio);

// An event code for people: "gateway.refund_failed" reads "Gateway refund failed".
QString humanizeEvent(const QString& code);

struct EventLine {
  std::optional<Instant> at;
  QString event;
  QString extras;
  friend bool operator==(const EventLine&, const EventLine&) = default;
};
// Newest first; entries that are not objects are skipped, nulls are left out.
std::vector<EventLine> eventLines(const std::vector<api::AnyJson>& entries);
Tone eventTone(const QString& event);

// The JSON value of an enumeration member; the empty text for a value no member holds.
template <class E>
QString enumCode(const E& value) {
  if (value.isUnknown()) return QString();
  return value.toString();
}

}  // namespace ivrelt
