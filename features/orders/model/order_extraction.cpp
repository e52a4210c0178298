/*
 * Collects picked pictures and turns them, with pasted text, into one request that reads an order
 * out of a conversation. The free helpers shape the text, the data URLs and the request body;
 * OrderExtraction holds the file list and the flags a screen follows through its changed signal. A
 * reading works on copies taken at its start, encodes the pictures, sends them, and then either
 * returns the order, raises the missing-key flag or reports the problem. One reading runs at a
 * time.
 */
#include "features/orders/model/order_extraction.h"

#include <QFile>
#include <QRegularExpression>

#include <exception>
#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// A file that can't be opened is reported with the same error type as an image format problem.
QByteArray readPickedFile(const media::PickedFile& file) {
  QFile in(file.path);
  if (!in.open(QIODevice::ReadOnly)) throw media::ImageFormatError();
  return in.readAll();
}

}  // namespace

QString pickedFileLabel(const QString& path) { return path.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1); }

// Both sides are trimmed before joining: "Hi " with " 2 shirts " gives "Hi", a line break and "2
// shirts". With a blank clipboard the field comes back untrimmed.
QString pastedText(const QString& field, const QString& clipboard) {
  const QString added = clipboard.trimmed();
  if (added.isEmpty()) return field;
  const QString held = field.trimmed();
  return held.isEmpty() ? added : held + u'\n' + added;
}

QString jpegDataUrl(const QByteArray& jpeg) {
  return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

api::ExtractOrderDto extractionBody(const QString& text, const std::vector<QString>& images) {
  api::ExtractOrderDto body;
  const QString trimmed = text.trimmed();
  if (!trimmed.isEmpty()) body.text = trimmed;
  if (!images.empty()) body.images = images;
  return body;
}

OrderExtraction::OrderExtraction(OrderExtractionDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  if (!deps_.shrink) deps_.shrink = [](QByteArray bytes) { return media::MediaUploader::shrink(std::move(bytes)); };
}

// With three files held and four picked, the first two are added and the rest are dropped
// silently. The signal is sent once for the whole batch, and not at all when nothing fitted.
void OrderExtraction::addPicked(const std::vector<media::PickedFile>& picked) {
  bool added = false;
  for (const media::PickedFile& file : picked) {
    if (freePlaces() <= 0) break;
    files_.push_back(file);
    added = true;
  }
  if (added) emit changed();
}

void OrderExtraction::removeFile(int index) {
  if (index < 0 || index >= static_cast<int>(files_.size())) return;
  files_.erase(files_.begin() + index);
  emit changed();
}

void OrderExtraction::setMaySetUp(bool may) {
  if (may == maySetUp_) return;
  maySetUp_ = may;
  emit changed();
}

// A QCoro task starts when called, so the file is read right away on the calling thread and only
// the shrinking is awaited. An open failure surfaces when the task is awaited. Being static with
// arguments by value, it doesn't depend on the object staying alive.
QCoro::Task<QString> OrderExtraction::encode(media::PickedFile file,
                                             std::function<QCoro::Task<QByteArray>(QByteArray)> shrink) {
  QByteArray bytes = readPickedFile(file);
  const QByteArray jpeg = co_await shrink(std::move(bytes));
  co_return jpegDataUrl(jpeg);
}

QCoro::Task<std::optional<api::ExtractedOrderDto>> OrderExtraction::read(QString text) {
  // A second call during a reading returns at once with nothing and leaves the flags alone.
  if (reading_) co_return std::nullopt;
  const PosStrings strings = t(this);
  const std::shared_ptr<Feedback> feedback = deps_.feedback;
  if (text.trimmed().isEmpty() && files_.empty()) {
    feedback->toast(strings("m.aiFillEmpty"), ToastTone::bad);
    co_return std::nullopt;
  }
  needsKey_ = false;
  reading_ = true;
  emit changed();
  // The object may go away, or its file list may change, during the waits below; the request uses
  // these copies, and the guard is checked before members are touched again.
  QPointer<OrderExtraction> self(this);
  const std::shared_ptr<api::AppClient> client = deps_.client();
  const auto shrink = deps_.shrink;
  const std::vector<media::PickedFile> files = files_;
  std::optional<api::ExtractedOrderDto> result;
  std::exception_ptr failure;
  try {
    // Every picture starts shrinking before the first is awaited; the URLs keep the chosen order.
    std::vector<QCoro::Task<QString>> encodings;
    encodings.reserve(files.size());
    for (const media::PickedFile& file : files) encodings.push_back(encode(file, shrink));
    std::vector<QString> images;
    for (QCoro::Task<QString>& encoding : encodings) {
      QString url = co_await std::move(encoding);
      images.push_back(std::move(url));
    }
    api::ExtractedOrderDto got = co_await apiCall(client->appOrdersExtractOrder(extractionBody(text, images)));
    result = std::move(got);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  self->reading_ = false;
  if (failure) {
    // Rethrowing is how the stored exception's type is found. The missing-key answer only sets the
    // flag, without a message; other failures go to the feedback, and the result stays empty in
    // both cases.
    bool noKey = false;
    try {
      std::rethrow_exception(failure);
    } catch (const ApiProblem& problem) {
      noKey = problem.code() == QStringLiteral("AI_NOT_CONFIGURED");
    } catch (...) {
    }
    if (noKey)
      self->needsKey_ = true;
    else
      feedback->problem(failure);
  }
  emit self->changed();
  co_return result;
}

}  // namespace ivrelt

#include "moc_order_extraction.cpp"
