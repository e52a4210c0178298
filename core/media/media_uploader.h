#pragma once
// Picking, shrinking and uploading photos: presign with the service, put the bytes to the
// storage URL it returns, then confirm. Runs on the UI thread; only shrinking uses a worker.
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/media.h"
#include "core/net/qt_http_client.h"
#include "core/platform/file_dialogs.h"

namespace ivrelt::media {

// A file chosen in the open dialog; its bytes are read when it is uploaded.
struct PickedFile {
  QString path;
  QString name;
};

// A number from 0.0 to 1.0 that tells its listeners of every change.
class ProgressNotifier {
 public:
  using Listener = std::function<void(double)>;

  double value() const { return value_; }
  void set(double value);
  // Returns an id for removeListener.
  int addListener(Listener listener);
  void removeListener(int id);

 private:
  double value_ = 0.0;
  int nextId_ = 0;
  std::map<int, Listener> listeners_;
};

// One picked image on its way to the service, shared by the screen and the uploader.
struct PendingUpload {
  explicit PendingUpload(PickedFile picked) : file(std::move(picked)) {}

  PickedFile file;
  ProgressNotifier progress;
  std::optional<api::MediaDto> media;
  // The problem of the last failed attempt of uploadAll.
  std::optional<ApiProblem> error;
};

// Bytes that no image reader recognises.
class ImageFormatError : public std::runtime_error {
 public:
  ImageFormatError() : std::runtime_error("Not an image this app can read.") {}
};

class MediaUploader {
 public:
  // `storage` puts the bytes; it must have no base URL and no interceptors. The default one
  // keeps the client's inactivity time-outs, so a stalled transfer ends as a time-out.
  explicit MediaUploader(std::shared_ptr<api::AppClient> api,
                         std::shared_ptr<net::QtHttpClient> storage = std::make_shared<net::QtHttpClient>());

  // Opens the open-files dialog for images; at most `limit` files, in the dialog's order.
  static QCoro::Task<std::vector<PickedFile>> pick(platform::FileDialogs& dialogs, int limit);
  // Decodes (any format the reader knows), turns upright, bounds the longer side to 1600 pixels
  // and encodes again: JPEG, or PNG with keepPng. Throws ImageFormatError.
  static QCoro::Task<QByteArray> shrink(QByteArray bytes, bool keepPng = false);

  // Uploads the item's file and sets its media and progress; failures go to the caller and
  // leave media and error as they were.
  QCoro::Task<api::MediaDto> upload(std::shared_ptr<PendingUpload> item, QString folder, bool keepPng = false);
  // Uploads every item without media into "products", two at a time; never fails: each item's
  // outcome is in its media or error.
  QCoro::Task<void> uploadAll(std::vector<std::shared_ptr<PendingUpload>> items);

 private:
  std::shared_ptr<api::AppClient> api_;
  std::shared_ptr<net::QtHttpClient> storage_;
};

}  // namespace ivrelt::media
