#pragma once
// The strip of product photos: square tiles in order, the first the cover, each with its upload's
// ring or retry and, under the pointer, remove and move buttons; drag a tile to reorder. Shows
// the list of its model, which the owner keeps.
#include <QTimer>
#include <QWidget>

#include <vector>

#include "features/products/model/photo_strip.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace ivrelt {

class ImageLoader;

inline constexpr int kPhotoTile = 112;

class PhotoTile : public QWidget {
  Q_OBJECT

 public:
  PhotoTile(PhotoGridModel* grid, ImageLoader* pictures, QWidget* parent = nullptr);
  ~PhotoTile() override;

  void bind(PhotoRef photo, int index, int count);
  const PhotoRef& photo() const { return photo_; }
  QToolButton* removeButton() const { return remove_; }
  QToolButton* leftButton() const { return left_; }
  QToolButton* rightButton() const { return right_; }
  QToolButton* retryButton() const { return retry_; }
  bool hovered() const { return hover_; }
  void setHovered(bool hover);
  // The ring spins on its own while the upload waits for its first byte.
  bool spinning() const { return spin_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void unlisten();
  void place();
  void syncSpin();
  QRect ringBox() const;

  PhotoGridModel* grid_;
  ImageLoader* pictures_;
  PhotoRef photo_;
  int index_ = 0;
  int count_ = 0;
  int listener_ = -1;
  bool hover_ = false;
  QTimer spin_;
  int spinAngle_ = 0;
  QPoint pressAt_;
  QToolButton* remove_;
  QToolButton* left_;
  QToolButton* right_;
  QToolButton* retry_;
};

class PhotoGrid : public QWidget {
  Q_OBJECT

 public:
  PhotoGrid(PhotoGridModel* model, ImageLoader* pictures, QWidget* parent = nullptr);

  PhotoGridModel* model() const { return model_; }
  QPushButton* addButton() const { return add_; }
  QLabel* line() const { return line_; }
  const std::vector<PhotoTile*>& tiles() const { return tiles_; }
  // Where a drop at x inside the strip puts the dragged photo.
  int dropIndex(int x) const;

 protected:
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void render();

  PhotoGridModel* model_;
  ImageLoader* pictures_;
  QWidget* strip_;
  QHBoxLayout* stripRow_;
  std::vector<PhotoTile*> tiles_;
  QPushButton* add_;
  QLabel* line_;
};

}  // namespace ivrelt
