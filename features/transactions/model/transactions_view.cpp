/*
 * Builds what the payments page and a payment's panel show, as plain values without widgets:
 * filter choices, figure cards, table rows and the detail view. Data comes in as the service's
 * objects. Their enumerations pass through enumCode to become codes, and paymentStatusText,
 * paymentTone and the GatewayLabel turn the codes into words and colours. Each table has a
 * function for its columns and one for its rows, and the two must agree on the number and order of
 * cells. paymentDetailView also decides which actions are offered, from the person's permissions
 * and the state of the payment.
 */
#include "features/transactions/model/transactions_view.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/orders/order_money.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

const QString kDash = QStringLiteral("\u2014");
const QString kJoin = QStringLiteral(" \u00b7 ");

// Number "1042" reads "#1042". Without a number the first eight characters of the id stand in, so
// "a1b2c3d4-e5f6" reads "#a1b2c3d4".
QString orderLabel(const std::optional<QString>& number, const QString& orderId) {
  if (number && !number->isEmpty()) return QLatin1Char('#') + *number;
  return QLatin1Char('#') + orderId.left(8);
}

QString moneyOrDash(const QString& amount, const QString& currency) {
  return parseMoneyOrZero(amount) ? kDash : money(amount, currency);
}

// Names the methods that have no gateway behind them. Any other code counts as a gateway, also the
// empty one of an unknown provider, so a new manual method has to be added here.
bool gatewayPayment(const QString& providerCode) {
  return providerCode != u"COD" && providerCode != u"MANUAL" && providerCode != u"BANK_TRANSFER";
}

QString countText(const api::JsonNumber& n) { return QString::number(n.toInt64()); }

}  // namespace

std::vector<Choice> viewChoices(const PosStrings& strings) {
  std::vector<Choice> out;
  for (PaymentsView view : {PaymentsView::all, PaymentsView::failed, PaymentsView::refunds}) {
    const QString name = paymentsViewName(view);
    // The value is the view's name, which paymentsViewFrom reads back.
    out.push_back({strings(QStringLiteral("desk.transactions.view.") + name), name});
  }
  return out;
}

std::vector<Choice> dayChoices(const PosStrings& strings) {
  std::vector<Choice> out;
  for (int days : {7, 30, 90})
    out.push_back({strings("desk.transactions.days", {{QStringLiteral("n"), days}}), QString::number(days)});
  return out;
}

std::vector<Choice> paymentStatusChoices(const PosStrings& strings) {
  // No value means no filter: the status then stays out of the request.
  std::vector<Choice> out{{strings("m.anyLabel"), std::nullopt}};
  for (const api::PaymentStatusFilter& value : api::PaymentStatusFilter::valuesDefined())
    out.push_back({paymentStatusText(strings, value.toString()), value.toString()});
  return out;
}

std::vector<Choice> refundStatusChoices(const PosStrings& strings) {
  std::vector<Choice> out{{strings("m.anyLabel"), std::nullopt}};
  // Written out by hand, and refundsListParams sends the picked code unchanged, so these must be
  // codes that the service knows.
  for (const char* code : {"PENDING", "PROCESSING", "COMPLETED", "FAILED"})
    out.push_back({paymentStatusText(strings, QString::fromLatin1(code)), QString::fromLatin1(code)});
  return out;
}

std::vector<Choice> methodChoices(const PosStrings& strings, const GatewayLabel& label) {
  std::vector<Choice> out{{strings("m.anyLabel"), std::nullopt}};
  for (const api::PaymentProviderFilter& value : api::PaymentProviderFilter::valuesDefined())
    out.push_back({label(value.toString()), value.toString()});
  return out;
}

QString datesLabel(const PosStrings& strings, const PaymentsQuery& query) {
  // The same condition as in paymentsWindow, so a range is shown only when it is also sent.
  if (!query.firstDay.isValid() || !query.lastDay.isValid()) return strings("desk.orders.pickDates");
  return calendarDate(query.firstDay) + QStringLiteral(" \u2013 ") + calendarDate(query.lastDay);
}

std::vector<ListStat> paymentStatCards(const PosStrings& strings, const api::PaymentStatsDto& stats,
                                       const QString& currency, std::function<void()> onAwaiting,
                                       std::function<void()> onRefunds) {
  const api::PaymentTotalsDto& totals = stats.totals;
  const StringArgs days{{QStringLiteral("n"), static_cast<qlonglong>(stats.days.toInt64())}};
  // Zero stands for nothing waiting, and the card below then says so instead of giving an age.
  const double oldest = stats.pending.oldestSeconds.toDouble();
  std::vector<ListStat> out;
  out.push_back({strings("desk.transactions.collected"), money(totals.grossCaptured, currency),
                 strings("desk.transactions.measured", days)});
  // Worked out here from the totals, while the rows by method show the rate that the service
  // sends.
  out.push_back({strings("desk.transactions.conversion"),
                 ratioPercentText(conversion(totals.captured.toDouble(), totals.attempts.toDouble())),
                 strings("desk.transactions.ofAttempts", {{QStringLiteral("captured"), countText(totals.captured)},
                                                          {QStringLiteral("attempts"), countText(totals.attempts)}})});
  out.push_back({strings("desk.transactions.awaiting"), countText(stats.pending.count),
                 oldest > 0 ? strings("desk.transactions.oldest", {{QStringLiteral("min"), waitingMinutes(oldest)}})
                            : strings("desk.transactions.nothingWaiting"),
                 std::move(onAwaiting)});
  out.push_back({strings("desk.transactions.refundedStat"), money(totals.refunded, currency),
                 strings("desk.transactions.measured", days), std::move(onRefunds)});
  out.push_back(
      {strings("desk.transactions.net"), money(totals.net, currency), strings("desk.transactions.feesUnknown")});
  return out;
}

// Uses the same seconds and rounding as the awaiting card, so both name the same minutes. 1801
// seconds are enough for the alert and read as 30.
std::optional<QString> pendingAlert(const PosStrings& strings, const api::PaymentStatsDto& stats) {
  const double oldest = stats.pending.oldestSeconds.toDouble();
  if (!pendingNeedsAttention(oldest)) return std::nullopt;
  return strings("desk.transactions.pendingAlert", {{QStringLiteral("min"), waitingMinutes(oldest)}});
}

// One wide column for the method and seven numeric ones. byMethodRows fills its eight cells in
// this order, so a column added or moved here needs the same change there.
std::vector<ColumnSpec> byMethodColumns() {
  std::vector<ColumnSpec> out{{"desk.transactions.method", {.flex = 2}}};
  for (const char* key : {"desk.transactions.attempts", "desk.transactions.paidCount", "desk.transactions.conversion",
                          "desk.transactions.collected", "desk.transactions.fees", "desk.transactions.refundedStat",
                          "desk.transactions.net"})
    out.push_back({key, {.flex = 1, .numeric = true}});
  return out;
}

// Taken from the columns rather than listed again, so the headers cannot get out of step with
// them.
QStringList byMethodHeaders(const PosStrings& strings) {
  QStringList out;
  for (const ColumnSpec& column : byMethodColumns()) out << strings(column.headerKey);
  return out;
}

std::vector<TableRow> byMethodRows(const api::PaymentStatsDto& stats, const GatewayLabel& label,
                                   const QString& currency) {
  std::vector<TableRow> out;
  out.reserve(stats.byProvider.size());
  int index = 0;
  for (const api::ProviderStatsDto& p : stats.byProvider) {
    // A missing rate stays missing and is shown as a dash, not as 0%.
    const std::optional<double> rate =
        p.conversionRate ? std::optional<double>(p.conversionRate->toDouble()) : std::nullopt;
    // The position serves as the row's id. It stays unique even when two providers are unknown and
    // share the empty code.
    out.push_back(TableRow{QString::number(index++),
                           {{label(enumCode(p.provider))},
                            {countText(p.attempts)},
                            {countText(p.captured)},
                            {ratioPercentText(rate)},
                            {money(p.grossCaptured, currency)},
                            {moneyOrDash(p.fees, currency)},
                            {moneyOrDash(p.refunded, currency)},
                            {money(p.net, currency)}}});
  }
  return out;
}

int pagesOf(const api::PaginationMetaDto& meta) {
  // Limited while still 64 bits wide, so a huge count cannot overflow the int. A total of 0 still
  // gives one page.
  return static_cast<int>(std::clamp<std::int64_t>(meta.totalPages.toInt64(), 1, kPaymentsMaxPages));
}

std::vector<ColumnSpec> paymentColumns() { return {{"", {.flex = 1}}}; }

TableRow paymentRow(const PosStrings& strings, const api::PaymentRowDto& row, const GatewayLabel& label) {
  const QString status = enumCode(row.status);
  TableCell cell;
  cell.text = orderLabel(row.orderNumber, row.orderId) + kJoin +
              (row.customerName && !row.customerName->isEmpty() ? *row.customerName : strings("m.customerFallback"));
  // The shopper's amount goes first when there is one: a payment of 2400 in the shop's currency
  // with a presentment of 20.00 USD shows the 20.00 USD. If the presentment has no currency, the
  // payment's own is used.
  const bool presented = row.presentmentAmount.has_value();
  cell.end = money(presented ? *row.presentmentAmount : row.amount,
                   presented && row.presentmentCurrency ? *row.presentmentCurrency : row.currency);
  QString second = label(enumCode(row.provider));
  // The reason for a failure takes the place of the gateway's reference. A failed payment without
  // a message still shows its reference.
  if (status == u"FAILED" && row.failureMessage && !row.failureMessage->isEmpty()) {
    second += kJoin + *row.failureMessage;
  } else if (row.providerRef) {
    second += kJoin + *row.providerRef;
  }
  cell.sub = second;
  // The time of payment once there is one, until then the time it was started.
  cell.endSub = shortDateTime(row.paidAt ? *row.paidAt : row.createdAt);
  cell.badges.push_back({paymentStatusText(strings, status), paymentTone(status)});
  if (row.sandbox) cell.badges.push_back({strings("desk.transactions.test"), Tone::warn});
  return TableRow{row.id, {std::move(cell)}};
}

// Two columns for the two cells of refundRow: the text and the status badge.
std::vector<ColumnSpec> refundColumns() { return {{"", {.flex = 1}}, {"", {.width = 150, .badge = true}}}; }

TableRow refundRow(const PosStrings& strings, const api::PaymentRefundRowDto& row) {
  const QString status = enumCode(row.status);
  TableCell main;
  main.text = orderLabel(row.orderNumber, row.orderId) + kJoin +
              (row.reason && !row.reason->isEmpty() ? *row.reason : strings("desk.transactions.noReason"));
  QStringList second{shortDateTime(row.createdAt)};
  if (row.providerRef) second << *row.providerRef;
  // Unlike in paymentRow, the message is added after the reference instead of replacing it.
  if (status == u"FAILED" && row.failureMessage) second << *row.failureMessage;
  main.sub = second.join(kJoin);
  main.end = money(row.amount, row.currency);
  TableCell badge{.text = paymentStatusText(strings, status), .tone = paymentTone(status)};
  return TableRow{row.id, {std::move(main), std::move(badge)}};
}

QString paymentsExportName(const QDate& shopToday) {
  // Blanks become hyphens so that the file name has none: a date written "5 Mar 2025" gives
  // "payments-5-Mar-2025.csv".
  return QStringLiteral("payments-") + calendarDate(shopToday).replace(QLatin1Char(' '), QLatin1Char('-')) +
         QStringLiteral(".csv");
}

PaymentDetailView paymentDetailView(const PosStrings& strings, const api::PaymentDetailDto& payment,
                                    const GatewayLabel& label, const std::optional<ShopAccess>& access) {
  // Without a known access every permission is refused, so the panel shows the payment but offers
  // no action and no link to the order.
  const auto can = [&](const char* permission) { return access && access->can(QString::fromLatin1(permission)); };
  PaymentDetailView out;
  out.statusCode = enumCode(payment.status);
  out.providerCode = enumCode(payment.provider);
  out.gateway = label(out.providerCode);
  out.title = out.gateway + kJoin + QLatin1Char('#') + (payment.order ? payment.order->orderNumber : QString());
  if (payment.order && can("orders.read")) out.openOrderId = payment.order->id;

  out.badges.push_back({paymentStatusText(strings, out.statusCode), paymentTone(out.statusCode)});
  if (payment.sandbox) out.badges.push_back({strings("desk.transactions.test"), Tone::warn});
  // A first attempt is the normal case and gets no badge.
  if (payment.attempt.toInt64() > 1)
    out.badges.push_back({strings("desk.transactions.attempt",
                                  {{QStringLiteral("n"), static_cast<qlonglong>(payment.attempt.toInt64())}}),
                          Tone::info});

  const std::optional<QString> customer = payment.order ? payment.order->customerName : std::nullopt;
  // Adds one fact in the order of the calls below, which is the order in out.facts. The last flag
  // is set for the amount alone.
  const auto fact = [&](PaymentFact kind, const char* labelKey, QString value) {
    out.facts.push_back({kind, strings(labelKey), std::move(value), kind == PaymentFact::amount});
  };
  fact(PaymentFact::customer, "m.customer",
       customer && !customer->isEmpty() ? *customer : strings("m.customerFallback"));
  if (payment.order) fact(PaymentFact::phone, "m.customerPhone", payment.order->phone);
  fact(PaymentFact::method, "desk.transactions.method", out.gateway);
  fact(PaymentFact::amount, "m.amountLabel", money(payment.amount, payment.currency));
  // Shown only when the shopper paid in another currency; otherwise it would repeat the amount
  // above.
  if (payment.presentmentCurrency && *payment.presentmentCurrency != payment.currency)
    fact(PaymentFact::shopperPaid, "desk.transactions.shopperPaid",
         money(payment.presentmentAmount, *payment.presentmentCurrency));
  fact(PaymentFact::fee, "desk.transactions.fee",
       payment.feeAmount ? money(*payment.feeAmount, payment.currency) : strings("desk.shipments.notReported"));
  fact(PaymentFact::started, "desk.transactions.started", shortDateTime(payment.createdAt));
  fact(PaymentFact::paid, "m.paid", payment.paidAt ? shortDateTime(*payment.paidAt) : kDash);
  if (payment.verifiedAt) fact(PaymentFact::verified, "desk.transactions.verified", shortDateTime(*payment.verifiedAt));
  if (payment.expiresAt) fact(PaymentFact::expires, "desk.transactions.expires", shortDateTime(*payment.expiresAt));
  if (payment.payerRef) fact(PaymentFact::payer, "desk.transactions.payer", *payment.payerRef);
  if (payment.failureMessage && !payment.failureMessage->isEmpty())
    out.gatewaySaid = strings("desk.transactions.gatewaySaid") + QStringLiteral(": ") + *payment.failureMessage;

  if (payment.providerRef) out.references.push_back({strings("desk.transactions.gatewayRef"), *payment.providerRef});
  if (payment.merchantRef) out.references.push_back({strings("desk.transactions.ourRef"), *payment.merchantRef});
  // The line for a reference not issued comes after our own one and passes false, where the real
  // references keep the default.
  if (!payment.providerRef)
    out.references.push_back({strings("desk.transactions.gatewayRef"), strings("desk.transactions.notIssued"), false});

  std::vector<orders::RefundPair> pairs;
  // Every refund goes in with its status, failed ones too; refundableOnPayment weighs them by
  // status together with that of the payment.
  for (const api::PaymentRefundSummaryDto& r : payment.refunds) pairs.push_back({r.amount, enumCode(r.status)});
  out.refundable = orders::refundableOnPayment(payment.amount, pairs, out.statusCode);
  const bool gateway = gatewayPayment(out.providerCode);
  out.requery = gateway && can("payments.read");
  // The order is required because refundRequest addresses the refund by the order's id. Nothing
  // left to give back also withdraws the action.
  out.refund = payment.order && gateway && can("payments.refund") && out.refundable > Decimal();

  for (const api::PaymentRefundSummaryDto& r : payment.refunds) {
    const QString status = enumCode(r.status);
    QStringList second{shortDateTime(r.createdAt)};
    if (r.reason) second << *r.reason;
    if (r.providerRef) second << *r.providerRef;
    TableCell line{.text = money(r.amount, r.currency), .sub = second.join(kJoin)};
    line.badges.push_back({paymentStatusText(strings, status), paymentTone(status)});
    out.refunds.push_back(TableRow{r.id, {std::move(line)}});
    // One refund in progress is enough for the note; later refunds do not clear it.
    if (status == u"PROCESSING") out.processingNote = true;
  }

  int index = 0;
  // eventLines gives the newest first, so id 0 is the latest event and the ids shift when a new
  // one arrives.
  for (const EventLine& line : eventLines(payment.events)) {
    TableCell dot{.text = QStringLiteral("\u25cf"), .tone = eventTone(line.event)};
    TableCell text{.text = humanizeEvent(line.event)};
    if (!line.extras.isEmpty()) text.sub = line.extras;
    if (line.at) text.end = shortDateTime(*line.at);
    out.events.push_back(TableRow{QString::number(index++), {std::move(dot), std::move(text)}});
  }
  return out;
}

std::vector<ColumnSpec> detailRefundColumns() { return {{"", {.flex = 1}}}; }

// A narrow column for the coloured dot and a wide one for the event's text, as paymentDetailView
// builds them.
std::vector<ColumnSpec> eventColumns() { return {{"", {.width = 40}}, {"", {.flex = 1}}}; }

RequeryToast requeryToast(const PosStrings& strings, const api::PaymentReturnResultDto& reply) {
  const QString code = enumCode(reply.status);
  // This reply says PAID where a payment's own status says CAPTURED, so the label of CAPTURED is
  // used. A message from the gateway follows after a blank.
  QString status = paymentStatusText(strings, code == u"PAID" ? QStringLiteral("CAPTURED") : code);
  if (reply.message && !reply.message->isEmpty()) status += QLatin1Char(' ') + *reply.message;
  // Tests the code as it came, before the change above. Only FAILED makes the notice a bad one.
  return {strings("desk.transactions.requeried", {{QStringLiteral("status"), status}}),
          code == u"FAILED" ? ToastTone::bad : ToastTone::good};
}

ConfirmRequest requeryQuestion(const PosStrings& strings, const QString& gateway) {
  return ConfirmRequest{.confirmLabel = strings("desk.transactions.requery"),
                        .title = strings("desk.transactions.requeryTitle"),
                        .body = strings("desk.transactions.requeryBody", {{QStringLiteral("gateway"), gateway}})};
}

}  // namespace ivrelt
