#include "features/printing/model/receipt_logo.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace ivrelt {

namespace {
constexpr int kLogoHeight = 144;
constexpr int kTimeoutMs = 5000;
}  // namespace

QCoro::Task<QImage> loadLogo(std::optional<QString> url) {
  if (!url || url->isEmpty()) co_return QImage();
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(*url)};
  request.setTransferTimeout(kTimeoutMs);
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status >= 400) co_return QImage();
  QByteArray bytes = reply->readAll();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && size.height() > 0)
    reader.setScaledSize(QSize(qMax(1, qRound(double(size.width()) * kLogoHeight / size.height())), kLogoHeight));
  co_return reader.read();  // null when the bytes are no image
}

}  // namespace ivrelt
