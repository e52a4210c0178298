/*
 * Reads the shop's invoice settings first and lets them pick one of two print paths. Without
 * settings, or with them not applied to online orders, the order becomes one image, then a PDF,
 * and goes to the platform's print dialog. Otherwise serials, assets and order data are gathered
 * in turn, laid out as pages and handed to printPages. The order, strings and shop details are
 * held by value across the awaits, but the container is a reference and must outlive the task.
 */
#include "features/orders/model/order_invoice_print.h"

#include "app/settings/device_settings.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/async/async.h"
#include "core/platform/platform_services.h"
#include "core/platform/printing.h"
#include "core/providers.h"
#include "core/time/instant.h"
#include "features/orders/model/order_invoice.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/invoice/invoice_data.h"
#include "features/printing/public/invoice/invoice_pages.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/print_output.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

// Only an ApiProblem becomes an empty result; any other exception still reaches the caller of the
// print.
QCoro::Task<std::optional<api::OrderSerialsDto>> orderSerials(std::shared_ptr<api::AppClient> client, QString id) {
  try {
    api::OrderSerialsDto serials = co_await apiCall(client->appLotsListOrderSerials(id));
    co_return std::optional<api::OrderSerialsDto>(std::move(serials));
  } catch (const ApiProblem&) {
    // The design prints without serial numbers rather than not at all.
  }
  co_return std::nullopt;
}

// A missing services object and a missing printing service end in the same ApiProblem, so the
// caller gets a usable reference or an exception.
platform::Printing& printingService(ProviderContainer& container) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  platform::Printing* printing = services ? services->get<platform::Printing>() : nullptr;
  if (printing == nullptr) {
    throw ApiProblem(ApiProblemKind::unknown,
                     {.messages = {container.read(stringsProvider)("desk.printer.unavailable")}});
  }
  return *printing;
}

platform::PrintRequest sheetRequest(const QString& title) {
  // The A5 pages as they are, at 100 %: the sheet carries its own margins.
  return platform::PrintRequest{.jobName = title, .useOwnSettings = false};
}

}  // namespace

QCoro::Task<bool> printOrderInvoice(ProviderContainer& container, api::AppOrderDetailDto order, MobileStrings strings,
                                    QString shopName, std::optional<QString> shopPhone) {
  const QString title = invoiceJobTitle(strings, order);
  QCoro::Task<std::optional<api::InvoiceSettingsDto>> choosing = invoice::invoiceSettings(container);
  std::optional<api::InvoiceSettingsDto> settings = co_await std::move(choosing);
  if (!settings || !settings->applyToOnline) {
    // Looked up before rendering, so a device without printing fails before the sheet is drawn.
    platform::Printing& service = printingService(container);
    // Declared outside the block so that the element tree and the 1452 px wide image (484 × 3) are
    // freed before the dialog is awaited; only the PDF bytes stay.
    QByteArray pdf;
    {
      doc::ElementPtr sheet = invoiceSheet(strings, order, shopName, shopPhone);
      const QImage image = doc::renderToImage(*sheet, kInvoiceSheetWidth, kInvoiceSheetRatio);
      pdf = invoicePdf(image, title);
    }
    // The lambda holds its own QByteArray, which shares the bytes, so it can be called repeatedly
    // without rendering again.
    const platform::PdfSource source = [pdf] { return pdf; };
    const bool printed = co_await service.printWithDialog(sheetRequest(title), source);
    co_return printed;
  }
  const std::optional<api::OrderSerialsDto> serials = co_await orderSerials(container.read(apiProvider), order.id);
  QCoro::Task<invoice::InvoiceAssets> loading = invoice::loadInvoiceAssets(container, *settings);
  const invoice::InvoiceAssets assets = co_await std::move(loading);
  // A failed lookup is passed on as a null pointer; otherwise the pointer leads into `serials`,
  // which lives in this coroutine until it ends.
  const invoice::InvoiceData data =
      invoice::InvoiceData::fromOrder(order, serials ? &*serials : nullptr, addressLines(order));
  std::vector<doc::ElementPtr> pages =
      invoice::invoicePages(assets, data, Instant::nowUtc(), container.read(stringsProvider));
  const PrintOutcome outcome = co_await printPages(container, std::move(pages), title, true);
  co_return outcome.printed;
}

}  // namespace ivrelt
