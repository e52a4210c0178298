/*
 * Fetches a shop's invoice design and its images, and keeps copies of both on disk so that an
 * invoice can still be drawn when the server can't be reached. Each shop has its own folder under
 * the cache root, holding one settings file and the image files, named by a digest of their URL.
 * The design is asked of the server first and read from disk as a fallback, while images are taken
 * from disk first and fetched only when missing. A caller gets the settings, then passes them on
 * to have their images loaded into one bundle. File work is awaited on pool threads, and most
 * failures come back as an empty result.
 */
#include "features/printing/public/invoice/invoice_settings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/json_text.h"
#include "core/async/async.h"
#include "core/files/private_files.h"
#include "core/providers.h"
#include "features/printing/public/receipt_logo.h"

namespace ivrelt {

// Builds a design from the shop's name and phone alone, with no server or cache involved. Fields
// not set here keep the defaults of the DTO.
api::InvoiceSettingsDto plainInvoiceSettings(const QString& storeName, const std::optional<QString>& storePhone) {
  api::InvoiceSettingsDto plain;
  plain.layout = api::InvoiceSettingsDtoLayout::plain;
  plain.watermark = true;
  plain.marginTopMm = 45;
  plain.marginBottomMm = 40;
  plain.marginLeftMm = 12;
  plain.marginRightMm = 12;
  plain.showAmountInWords = true;
  plain.showDueSummary = true;
  plain.showSignatures = true;
  plain.policyEnabled = false;
  plain.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::everySheet;
  plain.applyToPos = true;
  plain.applyToOnline = true;
  plain.store.name = storeName;
  plain.store.phone = storePhone;
  return plain;
}

namespace invoice {

namespace {

const QString kSettingsFile = QStringLiteral("settings.json");

// A shop id names a folder as it is when it is a plain name; anything else by its digest, so
// that no id can reach outside the cache.
QString folderName(const QString& shopId) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  if (plain.match(shopId).hasMatch()) return shopId;
  return QString::fromLatin1(QCryptographicHash::hash(shopId.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// A missing file, broken JSON, a non-object and a shape that fromJson rejects by throwing all give
// nullopt, so callers treat a damaged cache like an absent one.
std::optional<api::InvoiceSettingsDto> readCached(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  try {
    const std::optional<Json> json = parseJson(file.readAll());
    if (!json || !json->is_object()) return std::nullopt;
    return api::InvoiceSettingsDto::fromJson(*json);
  } catch (...) {
    return std::nullopt;
  }
}

QImage decodeWide(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // The scaled size must be set before read(), which then decodes straight to the target width.
  // Height keeps the proportions: a 400x100 image gets a quarter of kInvoiceImageWidth. The floor
  // of 1 keeps a very flat image from rounding to zero height. When the format can't tell its size
  // up front, the image is decoded at its own size.
  if (size.isValid() && size.width() > 0)
    reader.setScaledSize(
        QSize(kInvoiceImageWidth, std::max(1, qRound(size.height() * double(kInvoiceImageWidth) / size.width()))));
  return reader.read();
}

std::vector<QString> imageUrls(const api::InvoiceSettingsDto& settings) {
  std::vector<QString> urls;
  const auto add = [&](const std::optional<QString>& url) {
    // An image used in two places, such as a logo that is also the watermark, is listed once and
    // so loaded once.
    if (url && !url->isEmpty() && std::find(urls.begin(), urls.end(), *url) == urls.end()) urls.push_back(*url);
  };
  add(settings.store.logoUrl);
  if (settings.watermarkImage) add(settings.watermarkImage->url);
  if (settings.signature) add(settings.signature->url);
  for (const api::InvoiceImageDto& logo : settings.brandLogos) add(logo.url);
  return urls;
}

// The files are read, decoded and written on a pool thread: the till warms this cache as it
// opens, and a file's sync to disk alone held the UI thread for up to 60 ms.
QCoro::Task<QImage> cachedImage(std::optional<QString> folder, QString url, std::chrono::milliseconds timeout) {
  const QString path = folder ? QDir(*folder).filePath(imageFileName(url)) : QString();
  if (folder) {
    QImage cached = co_await QtConcurrent::run([path] {
      QImage image;
      QFile file(path);
      if (!file.exists()) return image;
      if (file.open(QIODevice::ReadOnly)) image = decodeWide(file.readAll());
      if (image.isNull()) {
        // A torn or foreign file would otherwise stand in for the image for ever.
        file.close();
        QFile::remove(path);
      }
      return image;
    });
    // A hit ends here without asking the server, so new content must come under a new URL to be
    // seen.
    if (!cached.isNull()) co_return cached;
  }
  const std::optional<QByteArray> bytes = co_await fetchImageBytes(url, timeout);
  if (!bytes) co_return QImage();
  co_return co_await QtConcurrent::run([folder, path, bytes = *bytes] {
    QImage image = decodeWide(bytes);
    // Written whole or not at all: a print that reads the file meanwhile sees the old copy.
    if (folder && !image.isNull()) writePrivateFile(path, bytes);
    return image;
  });
}

}  // namespace

const Provider<QString> invoiceCacheRootProvider{
    "invoiceCacheRootProvider", [](Ref&) {
      return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
          .filePath(QStringLiteral("invoice-cache"));
    }};

std::optional<QString> invoiceCacheDir(ProviderContainer& container, const std::optional<QString>& named) {
  // A named shop wins over the active one. A named but empty id doesn't fall back to the active
  // shop; it gives nullopt below.
  std::optional<QString> shop = named;
  if (!shop) {
    try {
      shop = container.read(activeShopIdProvider);
    } catch (...) {
      // No session to say whose shop this is: nothing is cached for nobody.
      return std::nullopt;
    }
  }
  if (!shop || shop->isEmpty()) return std::nullopt;
  const QString path = QDir(container.read(invoiceCacheRootProvider)).filePath(folderName(*shop));
  if (!makePrivateFolder(path)) return std::nullopt;
  return path;
}

QString imageFileName(const QString& url) {
  return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QImage InvoiceAssets::image(const std::optional<QString>& url) const {
  if (!url) return {};
  return images.value(*url);
}

QCoro::Task<std::optional<api::InvoiceSettingsDto>> invoiceSettings(ProviderContainer& container, bool cachedOnly,
                                                                    std::optional<api::InvoiceSettingsDto> fresh,
                                                                    std::optional<QString> shop) {
  const std::optional<QString> folder = invoiceCacheDir(container, shop);
  const QString path = folder ? QDir(*folder).filePath(kSettingsFile) : QString();
  if (!cachedOnly) {
    try {
      std::optional<api::InvoiceSettingsDto> design = std::move(fresh);
      // A design the caller already holds saves the request but is still written to the cache.
      // With cachedOnly set, it is ignored.
      if (!design) {
        const std::shared_ptr<api::AppClient> client = container.read(apiProvider);
        QCoro::Task<api::InvoiceSettingsDto> request = client->appLotsInvoiceSettings();
        design = co_await apiCall(std::move(request));
      }
      if (folder) {
        // The JSON is built on the calling thread, and the pool thread gets only its own copies of
        // the path and bytes.
        co_await QtConcurrent::run(
            [path, bytes = QByteArray::fromStdString(design->toJson().dump())] { writePrivateFile(path, bytes); });
      }
      co_return design;
    } catch (...) {
      // Offline or refused: the cached copy stands in.
    }
  }
  if (!folder) co_return std::nullopt;
  co_return co_await QtConcurrent::run([path] { return readCached(path); });
}

QCoro::Task<InvoiceAssets> loadInvoiceAssets(ProviderContainer& container, api::InvoiceSettingsDto settings,
                                             std::chrono::milliseconds timeout) {
  const std::optional<QString> folder = invoiceCacheDir(container);
  InvoiceAssets assets;
  // Images load one after another and the timeout is passed to each, so three slow ones can take
  // about three times as long. One that fails is left out, and image() then returns a null QImage
  // for its URL.
  for (const QString& url : imageUrls(settings)) {
    QImage image = co_await cachedImage(folder, url, timeout);
    if (!image.isNull()) assets.images.insert(url, std::move(image));
  }
  assets.settings = std::move(settings);
  co_return assets;
}

}  // namespace invoice
}  // namespace ivrelt
