/*
 * Lays a quotation out as invoice pages and prints them. Printing picks a design, loads its
 * assets, builds the pages from both and hands them to the printer output, each step waiting for
 * the one before. Building the pages is a separate function without waits, so it can be used with
 * assets and a time given by the caller.
 */
#include "features/quotations/model/quotation_print.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/settings/device_settings.h"
#include "core/providers.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/invoice/invoice_data.h"
#include "features/printing/public/invoice/invoice_pages.h"
#include "features/till/public/bill_panel_model.h"

namespace ivrelt {

doc::Elements quotationPages(const invoice::InvoiceAssets& assets, const api::QuotationDto& quotation,
                             const PosStrings& strings, const Instant& printTime) {
  const invoice::InvoiceData data = invoice::InvoiceData::fromQuotation(
      quotation, strings("quote.title"),
      strings("quote.validLine", {{QStringLiteral("day"), quotationDay(quotation.validUntil)}}),
      strings("bill.walkIn"));
  return invoice::invoicePages(assets, data, printTime, strings);
}

namespace {

// Without a shop context the plain design gets an empty name and no phone, so printing can still
// go ahead.
api::InvoiceSettingsDto quotationPlainDesign(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  if (pos == nullptr) return plainInvoiceSettings(QString(), std::nullopt);
  return plainInvoiceSettings(pos->store.name, pos->store.phone);
}

}  // namespace

// The quotation is taken by value and lives in the coroutine across the waits. The container is
// only referenced, so it must outlive the task.
QCoro::Task<PrintOutcome> printQuotation(ProviderContainer& container, api::QuotationDto quotation) {
  const PosStrings strings = container.read(stringsProvider);
  QCoro::Task<std::optional<api::InvoiceSettingsDto>> choosing = invoice::invoiceSettings(container);
  std::optional<api::InvoiceSettingsDto> design = co_await std::move(choosing);
  // The fallback is evaluated only when no design came back, and reads the shop context at that
  // point, after the wait.
  api::InvoiceSettingsDto settings = design ? std::move(*design) : quotationPlainDesign(container);
  QCoro::Task<invoice::InvoiceAssets> loading = invoice::loadInvoiceAssets(container, std::move(settings));
  const invoice::InvoiceAssets assets = co_await std::move(loading);
  // The print time is taken once the assets are loaded, so a slow load does not make it stale.
  std::vector<doc::ElementPtr> pages = quotationPages(assets, quotation, strings, Instant::nowUtc());
  QString jobName = quotation.number;
  QCoro::Task<PrintOutcome> print = printPages(container, std::move(pages), std::move(jobName), true);
  co_return co_await std::move(print);
}

}  // namespace ivrelt
