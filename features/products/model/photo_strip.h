#pragma once
// The photos of a product's strip, stored or on their way up, and the commands of the grid that
// edits them. The grid keeps no list of its own: it shows the owner's list and hands every change
// back as a new one. Uploads belong to the job that runs them (it holds the uploader and the
// uploads), not to a tile or a screen: a photo removed while it uploads finishes unused, and a
// page closed meanwhile is simply not told.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/media/media_uploader.h"

namespace ivrelt {

namespace api {
struct ProductMediaDto;
}

// Compared by identity: two photos are the same only when they are one object.
struct StripPhoto {
  std::shared_ptr<media::PendingUpload> upload;
  std::optional<QString> mediaId;
  std::optional<QString> url;
};
using PhotoRef = std::shared_ptr<const StripPhoto>;
using PhotoList = std::vector<PhotoRef>;

PhotoRef storedPhoto(QString mediaId, std::optional<QString> url);
PhotoRef storedPhoto(const api::ProductMediaDto& media);
PhotoRef pickedPhoto(media::PickedFile file);

// The media id sent for the photo: its own, else its finished upload's; none for neither.
std::optional<QString> photoMediaId(const StripPhoto& photo);
// An upload that has neither media nor an error.
bool isUploading(const StripPhoto& photo);
bool hasFailed(const StripPhoto& photo);
bool anyUploading(const PhotoList& photos);
bool anyFailed(const PhotoList& photos);
// The ids of the photos that have one, in strip order (the first is the cover).
std::vector<QString> photoMediaIds(const PhotoList& photos);

// The photo at `from` moved to `to` (held within the list); an unchanged copy when `from` is out
// of range.
PhotoList movePhoto(const PhotoList& photos, int from, int to);

// Runs uploads to their end: the job holds the uploader, so a new shop or a closed page does not
// cut it short.
using UploadAll = std::function<QCoro::Task<void>(std::vector<std::shared_ptr<media::PendingUpload>>)>;
UploadAll uploadAllWith(std::shared_ptr<media::MediaUploader> uploader);
// At most `limit` picked files, in the order chosen; empty when cancelled.
using PickPhotos = std::function<QCoro::Task<std::vector<media::PickedFile>>(int limit)>;

struct PhotoGridSetup {
  int max = 8;
  QString folder = QStringLiteral("products");
  bool enabled = true;
  PickPhotos pick = {};
  UploadAll uploadAll = {};
};

// What the line under the strip says.
struct PhotoGridLine {
  bool addShown = false;
  bool failed = false;  // "upload failed" in the danger colour instead of the count
  int count = 0;
  int max = 0;
  friend bool operator==(const PhotoGridLine&, const PhotoGridLine&) = default;
};

class PhotoGridModel : public QObject {
  Q_OBJECT

 public:
  explicit PhotoGridModel(PhotoGridSetup setup, QObject* parent = nullptr);

  // The owner's list as it is now; the model shows it until the next one.
  void setPhotos(PhotoList photos);
  const PhotoList& photos() const { return photos_; }
  void setEnabled(bool enabled);
  bool enabled() const { return setup_.enabled; }
  int max() const { return setup_.max; }
  // Called with every new list; the owner stores it and hands it back with setPhotos.
  std::function<void(const PhotoList&)> onChanged;

  PhotoGridLine line() const;

  // Picks up to the room left, appends the picked photos and uploads them.
  QCoro::Task<> add();
  // Uploads this photo's upload again.
  QCoro::Task<> retry(PhotoRef photo);
  void remove(const PhotoRef& photo);
  void move(int from, int to);

 signals:
  void photosChanged();

 private:
  void change(PhotoList next);

  PhotoGridSetup setup_;
  PhotoList photos_;
};

}  // namespace ivrelt
