/*
 * Builds the photos of a strip, reads their upload state and runs the grid's commands on them.
 * Each command makes a new list and passes it to change(), which only calls the owner; photos_
 * changes when the owner answers with setPhotos(). add() and retry() report twice, before the
 * upload and after it, because the upload's state changes inside photos that stay the same
 * objects.
 */
#include "features/products/model/photo_strip.h"

#include <QPointer>

#include <algorithm>

#include "core/api/generated/models/catalogue.h"

namespace ivrelt {

PhotoRef storedPhoto(QString mediaId, std::optional<QString> url) {
  return std::make_shared<const StripPhoto>(StripPhoto{nullptr, std::move(mediaId), std::move(url)});
}

PhotoRef storedPhoto(const api::ProductMediaDto& media) { return storedPhoto(media.id, media.url); }

PhotoRef pickedPhoto(media::PickedFile file) {
  // The photo is const but the upload it points to is not: its result or error shows in every list
  // that shares the photo.
  return std::make_shared<const StripPhoto>(
      StripPhoto{std::make_shared<media::PendingUpload>(std::move(file)), std::nullopt, std::nullopt});
}

std::optional<QString> photoMediaId(const StripPhoto& photo) {
  if (photo.mediaId) return photo.mediaId;
  if (photo.upload && photo.upload->media) return photo.upload->media->id;
  return std::nullopt;
}

bool isUploading(const StripPhoto& photo) { return photo.upload && !photo.upload->media && !photo.upload->error; }

bool hasFailed(const StripPhoto& photo) { return photo.upload && photo.upload->error.has_value(); }

bool anyUploading(const PhotoList& photos) {
  return std::any_of(photos.begin(), photos.end(), [](const PhotoRef& p) { return isUploading(*p); });
}

bool anyFailed(const PhotoList& photos) {
  return std::any_of(photos.begin(), photos.end(), [](const PhotoRef& p) { return hasFailed(*p); });
}

// Photos without an id are skipped, so the positions need not match the strip: three photos with
// the middle one still uploading give two ids.
std::vector<QString> photoMediaIds(const PhotoList& photos) {
  std::vector<QString> ids;
  for (const PhotoRef& photo : photos) {
    if (const std::optional<QString> id = photoMediaId(*photo)) ids.push_back(*id);
  }
  return ids;
}

PhotoList movePhoto(const PhotoList& photos, int from, int to) {
  PhotoList out = photos;
  const int size = int(out.size());
  if (from < 0 || from >= size) return out;
  // The range check above also rules out an empty list, which clamp needs. The target counts in
  // the list after the removal: in A B C D, moving 0 to 2 gives B C A D, and moving 0 to 9 is held
  // at 3 and gives B C D A.
  const int target = std::clamp(to, 0, size - 1);
  PhotoRef moved = out[std::size_t(from)];
  out.erase(out.begin() + from);
  out.insert(out.begin() + target, std::move(moved));
  return out;
}

UploadAll uploadAllWith(std::shared_ptr<media::MediaUploader> uploader) {
  return [uploader](std::vector<std::shared_ptr<media::PendingUpload>> items) -> QCoro::Task<void> {
    // The frame holds the uploader until the last upload ends.
    std::shared_ptr<media::MediaUploader> held = uploader;
    co_await held->uploadAll(std::move(items));
  };
}

PhotoGridModel::PhotoGridModel(PhotoGridSetup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {}

void PhotoGridModel::setPhotos(PhotoList photos) {
  photos_ = std::move(photos);
  emit photosChanged();
}

void PhotoGridModel::setEnabled(bool enabled) {
  if (setup_.enabled == enabled) return;
  setup_.enabled = enabled;
  emit photosChanged();
}

PhotoGridLine PhotoGridModel::line() const {
  return {setup_.enabled && int(photos_.size()) < setup_.max, anyFailed(photos_), int(photos_.size()), setup_.max};
}

void PhotoGridModel::change(PhotoList next) {
  // Without a callback the new list is dropped and the grid keeps showing the old one.
  if (onChanged) onChanged(next);
}

QCoro::Task<> PhotoGridModel::add() {
  if (!setup_.enabled || !setup_.pick) co_return;
  // With a limit of 8 and 6 photos in the strip, the picker is asked for at most 2.
  const int room = setup_.max - int(photos_.size());
  if (room <= 0) co_return;
  QPointer<PhotoGridModel> self(this);
  const std::vector<media::PickedFile> files = co_await setup_.pick(room);
  if (!self || files.empty()) co_return;
  // Read after the picker closes, so changes made while it was open are kept.
  PhotoList next = photos_;
  std::vector<std::shared_ptr<media::PendingUpload>> uploads;
  // A dialog that ignores its limit still adds no more than the room left.
  for (std::size_t i = 0; i < files.size() && int(i) < room; ++i) {
    PhotoRef photo = pickedPhoto(files[i]);
    uploads.push_back(photo->upload);
    next.push_back(std::move(photo));
  }
  // Reported before the uploads start, so the new photos show while they are on their way.
  change(std::move(next));
  if (!setup_.uploadAll) co_return;
  // Copied into this coroutine's frame, because the model and its setup can be gone before the
  // uploads end.
  UploadAll run = setup_.uploadAll;
  QCoro::Task<void> uploading = run(std::move(uploads));
  co_await std::move(uploading);
  if (!self) co_return;
  // Sends the list as it is now, not the one built above, or photos removed or moved meanwhile
  // would jump back.
  self->change(self->photos_);
}

QCoro::Task<> PhotoGridModel::retry(PhotoRef photo) {
  if (!photo || !photo->upload || !setup_.uploadAll) co_return;
  QPointer<PhotoGridModel> self(this);
  // With the error cleared and no media yet, the photo counts as uploading again, and the owner
  // hears of it before the upload begins.
  photo->upload->error.reset();
  change(photos_);
  UploadAll run = setup_.uploadAll;
  std::vector<std::shared_ptr<media::PendingUpload>> one{photo->upload};
  QCoro::Task<void> uploading = run(std::move(one));
  co_await std::move(uploading);
  if (!self) co_return;
  self->change(self->photos_);
}

void PhotoGridModel::remove(const PhotoRef& photo) {
  if (!setup_.enabled) return;
  PhotoList next;
  for (const PhotoRef& p : photos_) {
    // Compares pointers, so the same file picked twice is two photos and only the given one goes.
    if (p != photo) next.push_back(p);
  }
  change(std::move(next));
}

void PhotoGridModel::move(int from, int to) {
  if (!setup_.enabled) return;
  change(movePhoto(photos_, from, to));
}

}  // namespace ivrelt

#include "moc_photo_strip.cpp"
