#pragma once
// A counter sale's receipt: which paper this device prints on, and the receipts built here
// (the sample of a test print; the provisional receipt of a queued sale is in the till area).
#include <QImage>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/time/instant.h"
#include "features/pos/public/pos_context.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/receipt_view.h"
#include "l10n/strings.h"

namespace ivrelt {

class Decimal;
class ProviderContainer;
struct PrintOutcome;

// The identifier of the cashier of a receipt made on this device (and of the test sale).
inline constexpr char kZeroId[] = "00000000-0000-0000-0000-000000000000";

// 0 (A4), 58 or 80: this device's choice when it made one, else the shop's; an unknown shop
// value is a roll of 80 mm.
int paperFor(const std::optional<int>& devicePaper, const api::ShopSettingsDto& shop);

// The same with this device's print settings.
int paperFor(ProviderContainer& container, const PosContext& context);

struct ReceiptPrintOptions {
  std::optional<QString> localNumber = std::nullopt;
  bool provisional = false;
  bool test = false;
};

// The receipt view of this receipt as it prints now on this device, with the logo given.
ReceiptView receiptViewFor(ProviderContainer& container, const PosContext& context, api::ReceiptDto receipt,
                           const ReceiptPrintOptions& options, QImage logo = {});
// The shop's A4 invoice of a receipt. A provisional receipt keeps its marks there too: it is
// never a tax invoice (no BIN, no tax title, no VAT column), carries the provisional title and
// note and its local number; a test print carries the test title.
doc::Elements receiptInvoicePages(const api::ReceiptDto& receipt, invoice::InvoiceAssets assets,
                                  const ReceiptPrintOptions& options, const PosStrings& texts, const Instant& now);

// Prints the receipt on this device's paper, named after the sale's number: on A4 with the
// design applied to the till as the shop's invoice pages, else as the receipt view. The design
// is the receipt's own (kept as the shop's cached copy), the cached one for a provisional
// receipt, a fresh one for a test print; each falls back to the receipt's own.
QCoro::Task<PrintOutcome> printReceipt(ProviderContainer& container, PosContext context, api::ReceiptDto receipt,
                                       ReceiptPrintOptions options = {});
// Fetches the recorded sale's receipt and prints it; fails with the request's ApiProblem.
QCoro::Task<PrintOutcome> printSaleReceipt(ProviderContainer& container, PosContext context, QString saleId);

// "L-" and the first eight characters of the key without its dashes, in upper case.
QString localNumberOf(QStringView idempotencyKey);

// Money in a receipt made here: rounded to 2 places, written with exactly two decimals.
QString receiptAmount(const Decimal& amount);

// The fixed sample of a test print, in the language of texts.
api::ReceiptDto testReceipt(const PosContext& context, const PosStrings& texts, const Instant& now = Instant::nowUtc());

}  // namespace ivrelt
