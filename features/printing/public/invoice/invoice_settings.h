#pragma once
// The shop's invoice design and its images, kept on this computer so that invoices also print
// while the service cannot be reached. Each shop has a folder of its own under "invoice-cache"
// (a provisional receipt never borrows another shop's letterhead): "settings.json", the design
// as the API writes it, and one file per image named by the SHA-1 of its URL.
#include <QHash>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

#include "core/api/generated/models/invoice_settings.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// The built-in plain design (test receipts, receipts of sales queued offline): only the shop's
// name and phone.
api::InvoiceSettingsDto plainInvoiceSettings(const QString& storeName, const std::optional<QString>& storePhone);

namespace invoice {

inline constexpr int kInvoiceImageWidth = 900;
inline constexpr std::chrono::milliseconds kInvoiceImageTimeout{6000};

// The folder that holds each shop's cache folder: "invoice-cache" in the application data
// folder; tests point it elsewhere.
extern const Provider<QString> invoiceCacheRootProvider;

// The active shop's cache folder, or that of `shop` when given; made when missing; none without
// a shop.
std::optional<QString> invoiceCacheDir(ProviderContainer& container, const std::optional<QString>& shop = std::nullopt);
// The image file name of a URL: the 40 lowercase hex digits of the SHA-1 of its UTF-8 bytes.
QString imageFileName(const QString& url);

struct InvoiceAssets {
  api::InvoiceSettingsDto settings;
  QHash<QString, QImage> images;  // only the images obtained and decoded

  // A null image when the URL is absent or its image was not obtained.
  QImage image(const std::optional<QString>& url) const;
};

// The design: `fresh` when given, else fetched from the service, and then written to the shop's
// cache; with `cachedOnly`, or when that fails, the cached copy; none when nothing readable is
// cached. Never fails. `shop` names the shop whose cache is meant when it is not the active one
// (a save that finished after the member switched shops).
QCoro::Task<std::optional<api::InvoiceSettingsDto>> invoiceSettings(
    ProviderContainer& container, bool cachedOnly = false, std::optional<api::InvoiceSettingsDto> fresh = std::nullopt,
    std::optional<QString> shop = std::nullopt);

// The design with its images (store logo, watermark, signature, brand logos; each URL once),
// each read from the cache or downloaded once and decoded 900 px wide. A cached file that does
// not decode is removed and fetched again. Never fails: a missing image is simply not drawn.
QCoro::Task<InvoiceAssets> loadInvoiceAssets(ProviderContainer& container, api::InvoiceSettingsDto settings,
                                             std::chrono::milliseconds timeout = kInvoiceImageTimeout);

}  // namespace invoice
}  // namespace ivrelt
