/*
 * Fetches a logo and decodes it at a height of kLogoHeight, giving nullopt when there are no
 * bytes, no readable size or no decodable image.
 */
#include "features/printing/public/receipt_logo.h"

#include <QBuffer>
#include <QImageReader>

namespace ivrelt {

namespace {

std::optional<QImage> decodeLogo(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.height() <= 0) return std::nullopt;
  // The width follows the image's proportions but stays at least 1, as a very narrow logo could
  // otherwise round to 0.
  reader.setScaledSize(QSize(std::max(1, qRound(size.width() * double(kLogoHeight) / size.height())), kLogoHeight));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace

QCoro::Task<std::optional<QImage>> loadLogo(std::optional<QString> url, std::chrono::milliseconds timeout) {
  const std::optional<QByteArray> bytes = co_await fetchImageBytes(std::move(url), timeout);
  if (!bytes) co_return std::nullopt;
  co_return decodeLogo(*bytes);
}

}  // namespace ivrelt
