#include "features/printing/public/receipt_logo.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace ivrelt {

namespace {

constexpr int kMaxLogoRedirects = 5;

std::optional<QImage> decodeLogo(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.height() <= 0) return std::nullopt;
  reader.setScaledSize(QSize(std::max(1, qRound(size.width() * double(kLogoHeight) / size.height())), kLogoHeight));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace

bool logoUrlAllowed(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool logoRedirectAllowed(const QUrl& from, const QUrl& to) {
  if (!logoUrlAllowed(to)) return false;
  return !(from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
           to.scheme().compare(u"http", Qt::CaseInsensitive) == 0);
}

QCoro::Task<std::optional<QByteArray>> fetchImageBytes(std::optional<QString> url, std::chrono::milliseconds timeout,
                                                       qint64 maxBytes) {
  if (!url || url->isEmpty()) co_return std::nullopt;
  const QUrl target(*url);
  if (!logoUrlAllowed(target)) co_return std::nullopt;
  // A client of its own: the service's clients would add their headers and authorisation to a
  // third party's host.
  auto manager = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(target);
  // Each redirect is checked here; a refused one ends the request.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxLogoRedirects);
  request.setTransferTimeout(static_cast<int>(timeout.count()));
  std::unique_ptr<QNetworkReply> reply(manager->get(request));
  QNetworkReply* raw = reply.get();
  auto current = std::make_shared<QUrl>(target);
  QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, current](const QUrl& next) {
    const QUrl resolved = current->resolved(next);
    if (!logoRedirectAllowed(*current, resolved)) {
      raw->abort();
      return;
    }
    *current = resolved;
    emit raw->redirectAllowed();
  });
  // A third party's host decides the size: a body past the limit is never held whole.
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, maxBytes](qint64 received, qint64 total) {
    if (received > maxBytes || total > maxBytes) raw->abort();
  });
  co_await qCoro(raw).waitForFinished();
  if (raw->error() != QNetworkReply::NoError) co_return std::nullopt;
  const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status < 200 || status > 299) co_return std::nullopt;
  QByteArray bytes = raw->readAll();
  if (bytes.size() > maxBytes) co_return std::nullopt;
  co_return bytes;
}

QCoro::Task<std::optional<QImage>> loadLogo(std::optional<QString> url, std::chrono::milliseconds timeout) {
  const std::optional<QByteArray> bytes = co_await fetchImageBytes(std::move(url), timeout);
  if (!bytes) co_return std::nullopt;
  co_return decodeLogo(*bytes);
}

}  // namespace ivrelt
