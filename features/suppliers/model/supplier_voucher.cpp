/*
 * Builds and prints the voucher for a payment together with the payments made alongside it. The
 * chosen payment gathers its companions by method, recorder and time; the sorted lines then give
 * the sheet its heading, total and notes, and the sheet becomes the printed pages. The earliest
 * line supplies the number and the date, so the order of the lines matters to all that follows.
 */
#include "features/suppliers/model/supplier_voucher.h"

#include <algorithm>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/printing/public/invoice/amount_in_words.h"
#include "features/printing/public/print_output.h"

namespace ivrelt {

namespace {

std::optional<std::int64_t> voucherMillis(const QString& createdAt) {
  const std::optional<Instant> at = parseInstant(createdAt);
  if (!at) return std::nullopt;
  // Plain integer division rounds toward zero, so negative times need the other formula below:
  // -1500 microseconds gives -2 milliseconds, where plain division would give -1.
  const std::int64_t micros = at->utcMicros();
  // Whole milliseconds, rounded down also before the epoch.
  return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

}  // namespace

// Companions are measured against the chosen payment, not against each other, so two lines may lie
// up to twice the window apart. An id not in the list gives no lines.
std::vector<api::SupplierPaymentDto> voucherRows(const std::vector<api::SupplierPaymentDto>& payments,
                                                 const QString& paymentId) {
  const auto anchor = std::find_if(payments.begin(), payments.end(),
                                   [&](const api::SupplierPaymentDto& p) { return p.id == paymentId; });
  if (anchor == payments.end()) return {};
  const std::optional<std::int64_t> anchorMs = voucherMillis(anchor->createdAt);
  std::vector<api::SupplierPaymentDto> lines;
  for (const api::SupplierPaymentDto& p : payments) {
    // The chosen payment is taken before any time check, so it is kept even when its own time
    // cannot be read; in that case it stands alone.
    if (&p == &*anchor) {
      lines.push_back(p);
      continue;
    }
    if (p.method != anchor->method || p.by.id != anchor->by.id) continue;
    const std::optional<std::int64_t> ms = voucherMillis(p.createdAt);
    if (!anchorMs || !ms) continue;
    // The distance is counted in both directions, and a payment exactly at the window's edge is
    // included.
    const std::int64_t apart = *ms > *anchorMs ? *ms - *anchorMs : *anchorMs - *ms;
    if (apart <= kVoucherWindowMs) lines.push_back(p);
  }
  // The service's texts are uniform ISO-8601 UTC: as text they sort in time order.
  std::stable_sort(lines.begin(), lines.end(), [](const api::SupplierPaymentDto& a, const api::SupplierPaymentDto& b) {
    // The sort is stable, so payments with the same time text keep the order they had in the
    // supplier's list.
    return a.createdAt < b.createdAt;
  });
  return lines;
}

// The id adds its last eight characters without dashes: one ending in 0123456789ab gives 456789AB.
// If the time cannot be read the date part is empty, as in PV--456789AB.
QString voucherNumber(const api::SupplierPaymentDto& payment) {
  const std::optional<Instant> at = parseInstant(payment.createdAt);
  // The UTC date, not the shop's: the number stays the same wherever it is printed.
  const QString date = at ? at->toUtc().toIso8601().left(10).remove(u'-') : QString();
  QString id = payment.id;
  id.remove(u'-');
  if (id.size() > 8) id = id.right(8);
  return QStringLiteral("PV-") + date + u'-' + id.toUpper();
}

// Repeats are dropped by exact comparison and the first appearance sets the order. Notes that
// differ only in outer spaces both stay.
std::vector<QString> voucherNotes(const std::vector<api::SupplierPaymentDto>& lines) {
  std::vector<QString> notes;
  for (const api::SupplierPaymentDto& p : lines) {
    if (!p.note || p.note->trimmed().isEmpty()) continue;
    if (std::find(notes.begin(), notes.end(), *p.note) == notes.end()) notes.push_back(*p.note);
  }
  return notes;
}

// The method and recorder are read from the first line alone, which holds for lines from
// voucherRows because they share both. Without lines the sheet stays blank.
voucher::VoucherSheet voucherSheet(const api::SupplierDetailDto& supplier,
                                   const std::vector<api::SupplierPaymentDto>& lines, const QString& shopName,
                                   const std::optional<QString>& shopPhone, const QString& currency,
                                   const PosStrings& strings) {
  voucher::VoucherSheet sheet;
  if (lines.empty()) return sheet;
  const api::SupplierPaymentDto& first = lines.front();
  const std::optional<Instant> at = parseInstant(first.createdAt);
  sheet.number = voucherNumber(first);
  sheet.dateTime = at ? shortDateTime(*at) : first.createdAt;
  sheet.shopName = shopName;
  sheet.shopPhone = shopPhone;
  sheet.supplierName = supplier.name;
  sheet.supplierPhone = supplier.phone;
  sheet.supplierAddress = supplier.address;
  sheet.method = strings.tenderName(first.method);
  sheet.recorder = first.by.name;
  Decimal total;
  for (const api::SupplierPaymentDto& p : lines) {
    // A payment without an order number is listed as made on account.
    sheet.lines.push_back({p.purchaseOrderNumber && !p.purchaseOrderNumber->isEmpty()
                               ? strings("sf.voucher.order", {{QStringLiteral("number"), *p.purchaseOrderNumber}})
                               : strings("sf.voucher.onAccount"),
                           money(p.amount, currency)});
    total = total + parseMoney(p.amount);
  }
  // The sum is rounded once, after all lines are added, and the figure and the words are both made
  // from this one text so that they cannot differ.
  const QString twoPlaces = total.round(2).toStringFixed(2);
  sheet.total = money(twoPlaces, currency);
  // In English in every language: the words are for the paper's readers, not the screen's.
  sheet.words = invoice::amountInWords(twoPlaces, QStringLiteral("en"));
  sheet.notes = voucherNotes(lines);
  return sheet;
}

// The texts and the supplier are taken by value to last through the wait for the printer; the
// container is a reference and must outlive it. An unknown payment id returns false before
// anything is printed.
QCoro::Task<bool> printPaymentVoucher(ProviderContainer& container, QString currency, QString paymentId,
                                      QString shopName, std::optional<QString> shopPhone,
                                      api::SupplierDetailDto supplier, PosStrings strings) {
  const std::vector<api::SupplierPaymentDto> lines = voucherRows(supplier.payments, paymentId);
  if (lines.empty()) co_return false;
  const voucher::VoucherSheet sheet = voucherSheet(supplier, lines, shopName, shopPhone, currency, strings);
  std::vector<doc::ElementPtr> pages = voucher::voucherPages(sheet, strings);
  const PrintOutcome outcome = co_await printPages(container, std::move(pages), sheet.number, true);
  co_return outcome.printed;
}

}  // namespace ivrelt
