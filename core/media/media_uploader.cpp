/*
 * Takes photos from an open-files dialog to the service's media store. A single upload reads and
 * shrinks the file, asks the service for a storage address, puts the bytes there and confirms,
 * each step needing the one before. A batch runs two loops over one shared queue, and there a
 * failure ends up in its item instead of reaching the caller. Items are shared pointers, through
 * which progress, media and error reach the screen.
 */
#include "core/media/media_uploader.h"

#include <qcoro/qcorofuture.h>
#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <deque>

#include "core/api/generated/models/media.h"
#include "core/async/async.h"
#include "core/config/app_env.h"

namespace ivrelt::media {

namespace {

constexpr int kLongestSide = 1600;
constexpr int kJpegQuality = 82;
// Qt maps PNG "quality" q to zlib level (100 - q) * 9 / 91; 33 gives level 6.
constexpr int kPngQualityForLevel6 = 33;

platform::OpenFileOptions imageDialogOptions() {
  platform::OpenFileOptions options;
  options.types.push_back(platform::FileTypeGroup{QStringLiteral("Images"), QStringList{"jpg", "jpeg", "png", "webp"}});
  options.multiple = true;
  return options;
}

// Empty when the bytes are no readable image; runs on a worker.
QByteArray shrinkNow(const QByteArray& bytes, bool keepPng) {
  QBuffer input;
  input.setData(bytes);
  input.open(QIODevice::ReadOnly);
  QImageReader reader(&input);
  // Applies the orientation stored in the file, so the width and height read below are those of
  // the upright picture.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return {};

  const int width = image.width();
  const int height = image.height();
  if (std::max(width, height) > kLongestSide) {
    QSize target;
    // The longer side becomes 1600 and the other follows in proportion: 4000 by 3000 gives 1600 by
    // 1200, as 3000 * 1600 / 4000 = 1200. Smaller images are not enlarged.
    if (width < height)
      target = QSize(static_cast<int>(std::lround(double(width) * kLongestSide / height)), kLongestSide);
    else
      target = QSize(kLongestSide, static_cast<int>(std::lround(double(height) * kLongestSide / width)));
    // Qt's smooth downscale averages the source pixels under each target pixel.
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }

  QByteArray out;
  QBuffer output(&out);
  output.open(QIODevice::WriteOnly);
  QImageWriter writer(&output, keepPng ? "png" : "jpeg");
  writer.setQuality(keepPng ? kPngQualityForLevel6 : kJpegQuality);
  // JPEG has no alpha channel, so transparency is dropped before the image is written.
  if (!keepPng && image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
  if (!writer.write(image)) return {};
  return out;
}

// shrinkNow tells of failure by an empty array; this turns it into the exception once the worker
// is done.
QByteArray decodedOrThrow(QByteArray shrunk) {
  if (shrunk.isEmpty()) throw ImageFormatError();
  return shrunk;
}

api::ConfirmUploadDto noConfirmDetails() { return api::ConfirmUploadDto{}; }

// The ending follows the encoded format rather than the picked file: photo.webp is stored as
// photo.jpg.
QString storedName(const QString& name, bool png) {
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  const QString stem = dot < 0 ? name : name.left(dot);
  return stem + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

// Storage URLs carry the bytes outside the service: only over TLS, or plain to this machine.
std::optional<ApiProblem> insecureUrlProblem(const QString& uploadUrl) {
  // Strict parsing makes a malformed address invalid instead of repairing it.
  const QUrl url(uploadUrl, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && !url.host().isEmpty() &&
      (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()))))
    return std::nullopt;
  ApiProblemFields fields;
  fields.code = QStringLiteral("insecureUploadUrl");
  fields.messages = QStringList{QStringLiteral("The upload address is not a secure (https) address.")};
  return ApiProblem(ApiProblemKind::unknown, fields);
}

QByteArray readPicked(const PickedFile& file) {
  QFile f(file.path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read the picked file");
  return f.readAll();
}

api::PresignUploadDto presignBody(const QString& name, bool png, qsizetype size, const QString& folder) {
  api::PresignUploadDto body;
  body.filename = storedName(name, png);
  body.mimeType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
  body.size = size;
  body.folder = folder;
  return body;
}

net::HttpHeaders putHeaders(const api::PresignedUploadDto& presigned, qsizetype size) {
  net::HttpHeaders headers;
  for (const auto& [name, value] : presigned.requiredHeaders) headers.add(name, value);
  // The length of the shrunk bytes, the same number that presignBody declared to the service.
  headers.set(QStringLiteral("content-length"), QString::number(size));
  return headers;
}

net::RawBody rawBody(const QByteArray& bytes) {
  net::RawBody body;
  body.bytes = bytes;
  return body;
}

// Sorts the failure by rethrowing it: an ApiProblem is kept as it is, while anything else is
// logged and shown as the unknown problem.
void setFailed(PendingUpload& item, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiProblem& problem) {
    item.error = problem;
  } catch (const std::exception& e) {
    qDebug().noquote() << "upload failed: " + QString::fromUtf8(e.what());
    item.error = ApiProblem::unknownProblem();
  } catch (...) {
    qDebug().noquote() << "upload failed: unknown error";
    item.error = ApiProblem::unknownProblem();
  }
}

// Holds its own copy of the uploader (two shared clients), so the caller's may go meanwhile.
QCoro::Task<void> drain(MediaUploader uploader, std::shared_ptr<std::deque<std::shared_ptr<PendingUpload>>> queue) {
  while (!queue->empty()) {
    // Taken off the queue before the loop first suspends, so the other loop cannot pick the same
    // item. Both run on the UI thread, which is why the queue has no lock.
    auto item = queue->front();
    queue->pop_front();
    item->error.reset();
    std::exception_ptr failure;
    try {
      auto uploading = uploader.upload(item, QStringLiteral("products"));
      co_await std::move(uploading);
    } catch (...) {
      failure = std::current_exception();
    }
    // The failure stays with its item, and the loop goes on to the next one.
    if (failure) setFailed(*item, failure);
  }
}

}  // namespace

void ProgressNotifier::set(double value) {
  if (value == value_) return;
  value_ = value;
  // Copied so that a listener may remove itself.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(value_);
}

int ProgressNotifier::addListener(Listener listener) {
  // Ids only count up, so the id of a removed listener is not handed to a later one.
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void ProgressNotifier::removeListener(int id) { listeners_.erase(id); }

MediaUploader::MediaUploader(std::shared_ptr<api::AppClient> api, std::shared_ptr<net::QtHttpClient> storage)
    : api_(std::move(api)), storage_(std::move(storage)) {}

QCoro::Task<std::vector<PickedFile>> MediaUploader::pick(platform::FileDialogs& dialogs, int limit) {
  if (limit < 0) throw std::invalid_argument("pick: the limit must not be negative");
  const QStringList paths = co_await dialogs.openFiles(imageDialogOptions());
  std::vector<PickedFile> files;
  for (const QString& path : paths) {
    // Files past the limit are dropped. With a limit of 0 the dialog still opens, but the result
    // is empty.
    if (static_cast<int>(files.size()) >= limit) break;
    files.push_back(PickedFile{path, QFileInfo(path).fileName()});
  }
  co_return files;
}

QCoro::Task<QByteArray> MediaUploader::shrink(QByteArray bytes, bool keepPng) {
  // The lambda holds the bytes by value, which for a QByteArray shares the data instead of copying
  // it, so the worker does not depend on this coroutine's frame.
  QFuture<QByteArray> shrinking = QtConcurrent::run([bytes, keepPng] { return shrinkNow(bytes, keepPng); });
  co_return decodedOrThrow(co_await shrinking);
}

QCoro::Task<api::MediaDto> MediaUploader::upload(std::shared_ptr<PendingUpload> item, QString folder, bool keepPng) {
  // Windows paths separate with "\", others with "/": the name is what follows the last one.
  const QString name = item->file.path.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
  // PNG needs both the request and a file name ending in .png; in every other case the image is
  // stored as JPEG.
  const bool png = keepPng && name.toLower().endsWith(QLatin1String(".png"));
  // Copied before the first suspension: the uploader may be replaced while this runs.
  auto api = api_;
  auto storage = storage_;
  const QByteArray bytes = co_await shrink(readPicked(item->file), png);

  const api::PresignUploadDto body = presignBody(item->file.name, png, bytes.size(), folder);
  const api::PresignedUploadDto presigned = co_await apiCall(api->appProductsPresign(body));

  // Tested before the put, so a refused address receives none of the bytes.
  if (auto problem = insecureUrlProblem(presigned.uploadUrl)) throw *problem;

  const QString url = presigned.uploadUrl;
  const net::HttpHeaders headers = putHeaders(presigned, bytes.size());
  // Held weakly, so a callback that outlives the upload does not keep the item alive.
  std::weak_ptr<PendingUpload> weak = item;
  auto onProgress = [weak](qint64 done, qint64 total) {
    if (auto it = weak.lock()) it->progress.set(total > 0 ? double(done) / double(total) : 0.0);
  };
  // A storage failure becomes an ApiProblem, the type that setFailed keeps unchanged for the item.
  std::optional<ApiProblem> putProblem;
  try {
    co_await storage->upload(url, rawBody(bytes), headers, onProgress);
  } catch (const net::HttpFailure& failure) {
    putProblem = ApiProblem::fromHttpError(failure);
  }
  if (putProblem) throw *putProblem;

  const QString id = presigned.id;
  const api::MediaDto media = co_await apiCall(api->appProductsConfirm(id, noConfirmDetails()));
  // Set only after the confirm has succeeded. uploadAll skips items that have media, so calling it
  // again retries just those that failed.
  item->media = media;
  item->progress.set(1.0);
  co_return media;
}

QCoro::Task<void> MediaUploader::uploadAll(std::vector<std::shared_ptr<PendingUpload>> items) {
  auto queue = std::make_shared<std::deque<std::shared_ptr<PendingUpload>>>();
  for (const auto& item : items)
    if (!item->media) queue->push_back(item);
  if (queue->empty()) co_return;
  // QCoro tasks start running when they are created, so both loops are under way before the first
  // is awaited. Awaiting each call directly would upload one item at a time.
  auto first = drain(*this, queue);
  auto second = drain(*this, queue);
  co_await first;
  co_await second;
}

}  // namespace ivrelt::media
