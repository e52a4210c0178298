/*
 * Turns a counter sale into a print job. A sale id is first fetched as a receipt; then the invoice
 * design is settled, and paper and design together pick one of two paths: invoice pages for A4
 * when the design applies to the till, else a rendered ReceiptView, whose logo is loaded just
 * before. Both paths end in a print call whose outcome goes back to the caller. The remaining
 * functions build what receipts made on the device need: a short local number, money strings and a
 * fixed sample sale.
 */
#include "features/printing/public/receipt_printing.h"

#include "app/settings/device_settings.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/async/async.h"
#include "core/money/decimal.h"
#include "core/providers.h"
#include "features/printing/public/invoice/invoice_data.h"
#include "features/printing/public/invoice/invoice_pages.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/print_settings.h"
#include "features/printing/public/receipt_logo.h"

namespace ivrelt {

// A device choice of 0 (A4) still wins over the shop's, because the test is whether the optional
// is set, not whether its number is non-zero.
int paperFor(const std::optional<int>& devicePaper, const api::ShopSettingsDto& shop) {
  if (devicePaper) return *devicePaper;
  switch (shop.receiptPaper.member()) {
    case api::ShopSettingsDtoReceiptPaper::value0:
      return 0;
    case api::ShopSettingsDtoReceiptPaper::value58:
      return 58;
    default:
      return 80;
  }
}

int paperFor(ProviderContainer& container, const PosContext& context) {
  return paperFor(container.read(printSettingsProvider).paper, context.settings);
}

ReceiptView receiptViewFor(ProviderContainer& container, const PosContext& context, api::ReceiptDto receipt,
                           const ReceiptPrintOptions& options, QImage logo) {
  ReceiptView view;
  view.logo = std::move(logo);
  view.paper = paperFor(container, context);
  view.texts = container.read(stringsProvider);
  // Taken once for the whole view: the printed-at line uses it, and so does the date row when the
  // sale's own time cannot be read, so the two cannot disagree.
  view.printTime = Instant::nowUtc();
  view.qr = context.receiptQr();
  view.provisional = options.provisional;
  view.localNumber = options.localNumber;
  view.test = options.test;
  view.receipt = std::move(receipt);
  return view;
}

// The assets come by value, so changing their settings here stays local to this print. When both
// options are set, provisional wins over test. Without a local number, a provisional print keeps
// the number fromSale gave it.
doc::Elements receiptInvoicePages(const api::ReceiptDto& receipt, invoice::InvoiceAssets assets,
                                  const ReceiptPrintOptions& options, const PosStrings& texts, const Instant& now) {
  invoice::InvoiceData data = invoice::InvoiceData::fromSale(receipt.sale);
  if (options.provisional) {
    // Not recorded yet: whatever the design says, this is no tax invoice.
    assets.settings.store.bin.reset();
    data.title = texts(u"receipt.provisional");
    data.note = texts(u"receipt.provisionalNote");
    if (options.localNumber) data.number = *options.localNumber;
  } else if (options.test) {
    data.title = texts(u"receipt.test");
    data.note = texts(u"receipt.test");
  }
  return invoice::invoicePages(assets, data, now, texts);
}

namespace {

// The design a receipt prints with; every failure falls back to the receipt's own.
QCoro::Task<api::InvoiceSettingsDto> designFor(ProviderContainer& container, api::InvoiceSettingsDto own,
                                               ReceiptPrintOptions options) {
  std::optional<api::InvoiceSettingsDto> chosen;
  if (options.provisional) {
    chosen = co_await invoice::invoiceSettings(container, true);
  } else if (options.test) {
    chosen = co_await invoice::invoiceSettings(container);
  } else {
    // The receipt's own design goes in without a move, because the last line still needs it when
    // nothing is chosen.
    chosen = co_await invoice::invoiceSettings(container, false, own);
  }
  co_return chosen ? std::move(*chosen) : std::move(own);
}

}  // namespace

// The context, receipt and options are taken by value so that they live in the coroutine across
// its waits. The container is only referred to and must outlive the returned task.
QCoro::Task<PrintOutcome> printReceipt(ProviderContainer& container, PosContext context, api::ReceiptDto receipt,
                                       ReceiptPrintOptions options) {
  const int paper = paperFor(container, context);
  QCoro::Task<api::InvoiceSettingsDto> choosing = designFor(container, receipt.invoice, options);
  receipt.invoice = co_await std::move(choosing);
  // A4 alone is not enough: with a design that is not applied to the till, the receipt goes on to
  // the view below, which has an A4 look of its own.
  if (paper == 0 && receipt.invoice.applyToPos) {
    QCoro::Task<invoice::InvoiceAssets> loading = invoice::loadInvoiceAssets(container, receipt.invoice);
    invoice::InvoiceAssets assets = co_await std::move(loading);
    const PosStrings texts = container.read(stringsProvider);
    std::vector<doc::ElementPtr> pages =
        receiptInvoicePages(receipt, std::move(assets), options, texts, Instant::nowUtc());
    QString jobName = receipt.sale.orderNumber;
    QCoro::Task<PrintOutcome> print = printPages(container, std::move(pages), std::move(jobName));
    co_return co_await std::move(print);
  }
  QImage logo;
  // The shop's switch is asked before the fetch, so a receipt without a logo never waits for the
  // network. A failed load arrives as a null image, which the view's header leaves out.
  if (receipt.settings.receiptLogo) {
    const std::optional<QImage> loaded = co_await loadLogo(receipt.store.logoUrl);
    if (loaded) logo = *loaded;
  }
  const ReceiptView view = receiptViewFor(container, context, std::move(receipt), options, std::move(logo));
  doc::ElementPtr element = view.build();
  // Read from the view, because the receipt was moved into it above.
  QString jobName = view.receipt.sale.orderNumber;
  QCoro::Task<PrintOutcome> print = printRendered(container, std::move(element), std::move(jobName), view.paper);
  co_return co_await std::move(print);
}

QCoro::Task<PrintOutcome> printSaleReceipt(ProviderContainer& container, PosContext context, QString saleId) {
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  QCoro::Task<api::ReceiptDto> request = client->appPosReceipt(saleId);
  api::ReceiptDto receipt = co_await apiCall(std::move(request));
  QCoro::Task<PrintOutcome> print = printReceipt(container, std::move(context), std::move(receipt));
  co_return co_await std::move(print);
}

// The key 3f2a9c1e-77b0-4d15 gives L-3F2A9C1E. A key with fewer than eight characters gives a
// shorter number, and an empty one just the prefix.
QString localNumberOf(QStringView idempotencyKey) {
  QString compact = idempotencyKey.toString();
  compact.remove(QLatin1Char('-'));
  return QStringLiteral("L-") + compact.left(8).toUpper();
}

QString receiptAmount(const Decimal& amount) { return amount.roundMoney().toStringFixed(2); }

api::ReceiptDto testReceipt(const PosContext& context, const PosStrings& texts, const Instant& now) {
  api::ReceiptDto receipt;
  receipt.store.name = context.store.name;
  receipt.store.phone = context.store.phone;
  receipt.settings = context.settings;
  // Serves as the fallback in designFor, which looks up a design for a test print and keeps this
  // one when none comes back.
  receipt.invoice = plainInvoiceSettings(context.store.name, context.store.phone);

  api::SaleDetailDto& sale = receipt.sale;
  sale.id = QString::fromLatin1(kZeroId);
  sale.orderNumber = QStringLiteral("TEST-0000");
  // Written as text because the sale carries its time that way; the receipt view parses it back
  // for the date row.
  sale.placedAt = now.toUtc().toIso8601();
  sale.status = QStringLiteral("COMPLETED");
  sale.paymentStatus = QStringLiteral("PAID");
  sale.grandTotal = QStringLiteral("1250.00");
  sale.totalPaid = QStringLiteral("1250.00");
  sale.totalRefunded = QStringLiteral("0.00");
  sale.duePaid = QStringLiteral("0.00");
  sale.currency = context.store.currency;
  // Counts units, not lines: 2 of the first sample and 1 of the second.
  sale.itemCount = 3;
  // The amounts are fixed strings that have to agree with the samples below: 2 × 450.00 + 1 ×
  // 400.00 is 1300.00, and less the 50.00 discount that is the 1250.00 total. Change them
  // together.
  sale.subtotal = QStringLiteral("1300.00");
  sale.discountTotal = QStringLiteral("50.00");
  sale.taxTotal = QStringLiteral("0.00");
  sale.registerName = texts(u"receipt.test");
  sale.cashier = api::PersonRefDto{QString::fromLatin1(kZeroId), context.memberName};

  api::SaleTenderDto cash;
  cash.tender = api::SaleTenderDtoTender::cash;
  cash.amount = QStringLiteral("1250.00");
  // The receipt's tender row adds the change back on, so this sale shows 1250.00 + 250.00 =
  // 1500.00 as cash, then 250.00 as change.
  cash.changeGiven = QStringLiteral("250.00");
  sale.tenders = {cash};

  struct Sample {
    const char* id;
    const char* nameKey;
    const char* sku;
    const char* unitPrice;
    int quantity;
    const char* discount;
    const char* lineTotal;
  };
  const Sample samples[] = {
      {"test-1", "receipt.testItem1", "TEST-1", "450.00", 2, "50.00", "850.00"},
      {"test-2", "receipt.testItem2", "TEST-2", "400.00", 1, "0.00", "400.00"},
  };
  for (const Sample& s : samples) {
    api::SaleItemDto item;
    item.id = QString::fromLatin1(s.id);
    // The table holds the key of the name, not the name, so the sample items follow the language
    // of texts like the rest of the receipt.
    item.name = texts(QLatin1StringView(s.nameKey));
    item.sku = QString::fromLatin1(s.sku);
    item.unitPrice = QString::fromLatin1(s.unitPrice);
    item.quantity = s.quantity;
    item.discountTotal = QString::fromLatin1(s.discount);
    item.taxTotal = QStringLiteral("0.00");
    item.lineTotal = QString::fromLatin1(s.lineTotal);
    item.refundedQuantity = 0;
    sale.items.push_back(item);
  }
  return receipt;
}

}  // namespace ivrelt
