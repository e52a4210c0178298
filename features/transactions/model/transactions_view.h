#pragma once
// What the payments page and a payment's panel show, as plain values computed from the service's
// answers: the figure cards, the waiting alert, the by-method rows, the list rows, a payment's
// header, facts, references, actions, refunds and event lines, and the messages of a requery.
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/payments.h"
#include "core/money/decimal.h"
#include "core/screen/feedback.h"
#include "core/screen/toast_tone.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "features/transactions/model/payments_data.h"

namespace ivrelt {

class PosStrings;

inline constexpr int kPaymentsSearchPauseMs = 350;

// The view's segments and the pickers' entries, "Any" first.
std::vector<Choice> viewChoices(const PosStrings& strings);
std::vector<Choice> dayChoices(const PosStrings& strings);
std::vector<Choice> paymentStatusChoices(const PosStrings& strings);
std::vector<Choice> refundStatusChoices(const PosStrings& strings);
std::vector<Choice> methodChoices(const PosStrings& strings, const GatewayLabel& label);
// "1 Mar 2025 – 3 Mar 2025", or "Pick dates".
QString datesLabel(const PosStrings& strings, const PaymentsQuery& query);

// The five cards in order; the awaiting and refunded cards carry their taps.
std::vector<ListStat> paymentStatCards(const PosStrings& strings, const api::PaymentStatsDto& stats,
                                       const QString& currency, std::function<void()> onAwaiting,
                                       std::function<void()> onRefunds);
// Only while the oldest waiting payment has waited more than half an hour.
std::optional<QString> pendingAlert(const PosStrings& strings, const api::PaymentStatsDto& stats);
std::vector<ColumnSpec> byMethodColumns();
QStringList byMethodHeaders(const PosStrings& strings);
std::vector<TableRow> byMethodRows(const api::PaymentStatsDto& stats, const GatewayLabel& label,
                                   const QString& currency);

// The pager's count of pages: at least 1, at most kPaymentsMaxPages.
int pagesOf(const api::PaginationMetaDto& meta);

std::vector<ColumnSpec> paymentColumns();
TableRow paymentRow(const PosStrings& strings, const api::PaymentRowDto& row, const GatewayLabel& label);
std::vector<ColumnSpec> refundColumns();
TableRow refundRow(const PosStrings& strings, const api::PaymentRefundRowDto& row);

// "payments-5-Mar-2025.csv" of the shop day given.
QString paymentsExportName(const QDate& shopToday);

struct DetailBadge {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const DetailBadge&, const DetailBadge&) = default;
};
// Every fact a payment's panel can show, in the order shown; a payment has some of them, so the
// panel keeps a row for each kind and shows those the payment has.
enum class PaymentFact { customer, phone, method, amount, shopperPaid, fee, started, paid, verified, expires, payer };
inline constexpr int kPaymentFactKinds = static_cast<int>(PaymentFact::payer) + 1;
struct DetailFact {
  PaymentFact kind = PaymentFact::customer;
  QString label;
  QString value;
  bool emphasised = false;
  friend bool operator==(const DetailFact&, const DetailFact&) = default;
};
struct DetailReference {
  QString label;
  QString value;
  bool copyable = true;
  friend bool operator==(const DetailReference&, const DetailReference&) = default;
};
struct PaymentDetailView {
  QString title;  // gateway name, " · #", the order's number
  QString gateway;
  QString statusCode;
  QString providerCode;
  std::vector<DetailBadge> badges;
  std::vector<DetailFact> facts;
  std::optional<QString> gatewaySaid;  // "Gateway said: ..." in the bad tone
  std::vector<DetailReference> references;
  std::optional<QString> openOrderId;  // the order to open, with "orders.read"
  bool requery = false;
  bool refund = false;
  Decimal refundable;
  std::vector<TableRow> refunds;
  bool processingNote = false;
  std::vector<TableRow> events;
};
PaymentDetailView paymentDetailView(const PosStrings& strings, const api::PaymentDetailDto& payment,
                                    const GatewayLabel& label, const std::optional<ShopAccess>& access);

std::vector<ColumnSpec> detailRefundColumns();
std::vector<ColumnSpec> eventColumns();

struct RequeryToast {
  QString text;
  ToastTone tone = ToastTone::good;
  friend bool operator==(const RequeryToast&, const RequeryToast&) = default;
};
RequeryToast requeryToast(const PosStrings& strings, const api::PaymentReturnResultDto& reply);
ConfirmRequest requeryQuestion(const PosStrings& strings, const QString& gateway);

}  // namespace ivrelt
