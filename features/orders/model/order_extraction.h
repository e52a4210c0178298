#pragma once
// Handing a customer conversation to the service to read an order out of it: pasted text and up
// to five screenshots, each shrunk on a worker to a JPEG of at most 1600 px and sent as a data
// URL in the order chosen. A shop without its AI key gets told so, and who may set it up.
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/orders.h"
#include "core/media/media_uploader.h"

namespace ivrelt {

class Feedback;

namespace api {
class AppClient;
}

inline constexpr int kExtractionMaxFiles = 5;
inline constexpr int kExtractionPasteMax = 8000;
inline constexpr const char* kAiSettingsRoute = "/settings/ai";

// The part of the path after the last "\" (or "/").
QString pickedFileLabel(const QString& path);
// The clipboard's text under what the field holds, on a line of its own; a blank clipboard
// changes nothing.
QString pastedText(const QString& field, const QString& clipboard);
// "data:image/jpeg;base64," and the Base64 of the JPEG.
QString jpegDataUrl(const QByteArray& jpeg);
// The request: the text when not blank, the pictures when any.
api::ExtractOrderDto extractionBody(const QString& text, const std::vector<QString>& images);

struct OrderExtractionDeps {
  std::function<std::shared_ptr<api::AppClient>()> client;
  std::shared_ptr<Feedback> feedback;
  // Shrinks picture bytes to a JPEG; MediaUploader::shrink, on a worker, unless a test says.
  std::function<QCoro::Task<QByteArray>(QByteArray)> shrink;
};

class OrderExtraction : public QObject {
  Q_OBJECT

 public:
  explicit OrderExtraction(OrderExtractionDeps deps, QObject* parent = nullptr);

  const std::vector<media::PickedFile>& files() const { return files_; }
  int freePlaces() const { return kExtractionMaxFiles - static_cast<int>(files_.size()); }
  // Appends in their order as many as there are free places.
  void addPicked(const std::vector<media::PickedFile>& picked);
  void removeFile(int index);

  // Set when the service answered that the shop has no AI key; cleared by a new reading.
  bool needsKey() const { return needsKey_; }
  void setMaySetUp(bool may);
  bool maySetUp() const { return maySetUp_; }
  bool reading() const { return reading_; }

  // Encodes every file at once, in the chosen order, and sends them with the text. None when
  // nothing was read: nothing to send (a toast), no AI key (the flag) or another problem (shown).
  QCoro::Task<std::optional<api::ExtractedOrderDto>> read(QString text);

  // One file's data URL.
  static QCoro::Task<QString> encode(media::PickedFile file, std::function<QCoro::Task<QByteArray>(QByteArray)> shrink);

 signals:
  void changed();

 private:
  OrderExtractionDeps deps_;
  std::vector<media::PickedFile> files_;
  bool needsKey_ = false;
  bool maySetUp_ = false;
  bool reading_ = false;
};

}  // namespace ivrelt
