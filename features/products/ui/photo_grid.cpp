/*
 * Shows photos as a strip of square tiles with an add button and a status line, and lets them be
 * removed, retried and reordered. The model holds the list: tiles and grid send it their edits,
 * and its photosChanged signal leads to PhotoGrid::render(), which binds the tiles again. A tile
 * is thus a place in the strip, not a photo, and unused ones are hidden. Upload progress takes a
 * shorter way: a tile listens to its own photo's upload and repaints only the ring.
 */
#include "features/products/ui/photo_grid.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/async.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kTileGap = 10;
// The type under which a dragged tile carries its index, as decimal text; drags without it are not
// accepted by the grid.
const char* const kPhotoMime = "application/x-ivrelt-photo-index";

QIcon whiteIcon(const char* path, int size = 16) {
  return QIcon(
      paintedPixmap(size, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, path, box, Qt::white); }));
}

// The button is in no layout and starts hidden; PhotoTile::place() positions it and decides when
// it shows.
QToolButton* overlayButton(QWidget* parent, const char* name, const char* icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(whiteIcon(icon));
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(0,0,0,150); border: none; border-radius: 12px; padding: 4px; }"
                     "QToolButton:hover { background: rgba(0,0,0,200); }"));
  button->hide();
  return button;
}

}  // namespace

PhotoTile::PhotoTile(PhotoGridModel* grid, ImageLoader* pictures, QWidget* parent)
    : QWidget(parent), grid_(grid), pictures_(pictures) {
  setObjectName(QStringLiteral("photoTile"));
  setFixedSize(kPhotoTile, kPhotoTile);
  setAttribute(Qt::WA_Hover);
  remove_ = overlayButton(this, "photoRemove", "M 6 6 L 18 18 M 18 6 L 6 18");
  left_ = overlayButton(this, "photoLeft", "M 15 5 L 8 12 L 15 19");
  right_ = overlayButton(this, "photoRight", "M 9 5 L 16 12 L 9 19");
  retry_ = overlayButton(this, "photoRetry", "M 19 12 A 12 12 7 0 300 M 19 5 L 19 10 L 14 10");
  retry_->setIconSize(QSize(22, 22));
  // The photo and the index are read at the click and not captured, so each button acts on
  // whatever the tile is bound to at that moment.
  connect(remove_, &QToolButton::clicked, this, [this] { grid_->remove(photo_); });
  connect(left_, &QToolButton::clicked, this, [this] { grid_->move(index_, index_ - 1); });
  connect(right_, &QToolButton::clicked, this, [this] { grid_->move(index_, index_ + 1); });
  connect(retry_, &QToolButton::clicked, this, [this] { runDetached(grid_->retry(photo_)); });
  // The signal is taken for whichever picture arrived; the repaint asks the loader for this tile's
  // own picture again.
  if (pictures_ != nullptr) connect(pictures_, &ImageLoader::arrived, this, [this] { update(); });
  // 12 degrees every 33 milliseconds make a full turn in 30 ticks, about one second.
  spin_.setInterval(33);
  connect(&spin_, &QTimer::timeout, this, [this] {
    spinAngle_ = (spinAngle_ + 12) % 360;
    update(ringBox());
    syncSpin();
  });
}

void PhotoTile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // PhotoGrid::render() binds a tile before showing it, when isVisible() is still false, so the
  // ring of a newly shown tile can start turning only here.
  syncSpin();
}

void PhotoTile::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  spin_.stop();
}

// The ring is 32 pixels wide with a pen of 3, so it reaches 17.5 pixels from the centre. This box
// reaches about 20, which leaves room for smoothed edges; a larger ring needs a larger box, or
// partial repaints would cut it.
QRect PhotoTile::ringBox() const {
  const QPoint centre = rect().center();
  return {centre.x() - 20, centre.y() - 20, 41, 41};
}

// The timer runs only for a visible tile whose upload has neither ended nor failed nor sent
// anything yet. A running timer is not started again, since that would begin its interval anew.
void PhotoTile::syncSpin() {
  const bool waiting = photo_ && photo_->upload && !photo_->upload->media && !photo_->upload->error &&
                       photo_->upload->progress.value() <= 0 && isVisible();
  if (waiting && !spin_.isActive()) spin_.start();
  if (!waiting && spin_.isActive()) spin_.stop();
}

PhotoTile::~PhotoTile() { unlisten(); }

// The listener holds this tile's address, so it must be removed before the tile goes, and before
// photo_ changes, while the upload it was added to can still be reached. -1 stands for not
// listening, which makes a second call harmless.
void PhotoTile::unlisten() {
  if (photo_ && photo_->upload && listener_ >= 0) photo_->upload->progress.removeListener(listener_);
  listener_ = -1;
}

void PhotoTile::bind(PhotoRef photo, int index, int count) {
  // The same photo keeps its listener and only gets its new place and count. Moving the third
  // photo to the front changes the photo of the first three tiles, and each of them moves its
  // listener over.
  if (photo != photo_) {
    unlisten();
    photo_ = std::move(photo);
    // The ring follows its own upload and repaints this tile alone.
    if (photo_ && photo_->upload) {
      listener_ = photo_->upload->progress.addListener([this](double) {
        update(ringBox());
        syncSpin();
      });
    }
  }
  syncSpin();
  index_ = index;
  count_ = count;
  const PosStrings strings = t(this);
  setPlainTip(remove_, strings("m.a11yRemovePhoto"));
  setPlainTip(left_, strings("desk.products.moveLeft"));
  setPlainTip(right_, strings("desk.products.moveRight"));
  setPlainTip(retry_, strings("m.uploadFailed"));
  setCursor(grid_->enabled() ? Qt::OpenHandCursor : Qt::ArrowCursor);
  place();
  update();
}

void PhotoTile::setHovered(bool hover) {
  hover_ = hover;
  place();
}

// Of three photos the first has no left arrow and the last no right one; a single photo has
// neither. Retry needs no hover and shows whenever the upload failed. The arrows sit side by side
// in the lower right corner, 4 pixels apart.
void PhotoTile::place() {
  const bool buttons = hover_ && grid_->enabled();
  remove_->setVisible(buttons);
  left_->setVisible(buttons && index_ > 0);
  right_->setVisible(buttons && index_ < count_ - 1);
  retry_->setVisible(photo_ && photo_->upload && !photo_->upload->media && photo_->upload->error);
  const QSize b = remove_->sizeHint();
  remove_->move(width() - b.width() - 6, 6);
  right_->move(width() - b.width() - 6, height() - b.height() - 6);
  left_->move(width() - 2 * b.width() - 10, height() - b.height() - 6);
  retry_->move((width() - retry_->sizeHint().width()) / 2, (height() - retry_->sizeHint().height()) / 2);
}

void PhotoTile::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  setHovered(true);
}

void PhotoTile::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  setHovered(false);
}

void PhotoTile::mousePressEvent(QMouseEvent* event) {
  pressAt_ = event->position().toPoint();
  QWidget::mousePressEvent(event);
}

void PhotoTile::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !grid_->enabled()) return;
  // A short slip of the hand stays a click: moving 5 across and 2 down is 7 and ignored, 5 and 3
  // is 8 and starts the drag.
  if ((event->position().toPoint() - pressAt_).manhattanLength() < 8) return;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kPhotoMime), QByteArray::number(index_));
  drag->setMimeData(data);
  drag->setPixmap(grab().scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // exec() returns after the drop, by which time the grid may have bound this tile to another
  // photo. The index was written into the data beforehand, and nothing here uses the tile
  // afterwards.
  drag->exec(Qt::MoveAction);
}

void PhotoTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF square(0, 0, width(), height());
  QImage image;
  if (photo_ && pictures_ != nullptr) {
    const int w = decodeWidth(kPhotoTile, devicePixelRatioF());
    // A photo with an address is loaded from there; one still known only by its upload is shown
    // from the local file.
    if (photo_->url) {
      image = pictures_->image(*photo_->url, w);
    } else if (photo_->upload) {
      image = pictures_->fileImage(photo_->upload->file.path, w);
    }
  }
  if (!paintCoverPicture(painter, image, square, 12)) paintPicturePlaceholder(painter, square, 12);
  // The dark veil stays until the upload has its media. After an error it stays without the ring,
  // which leaves the middle to the retry button.
  if (photo_ && photo_->upload && !photo_->upload->media) {
    QPainterPath veil;
    veil.addRoundedRect(square, 12, 12);
    painter.fillPath(veil, QColor(0, 0, 0, 110));
    if (!photo_->upload->error) {
      const double progress = photo_->upload->progress.value();
      const QRectF ring(square.center().x() - 16, square.center().y() - 16, 32, 32);
      painter.setPen(QPen(QColor(255, 255, 255, 90), 3));
      painter.drawEllipse(ring);
      painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
      // Above zero the ring shows the fraction sent; before the first byte, a quarter turning
      // with the tile's own timer.
      const int span = progress > 0 ? -int(progress * 360 * 16) : -90 * 16;
      // drawArc() counts sixteenths of a degree from three o'clock, with positive values running
      // counter-clockwise. 90 * 16 is therefore the top, and the negative span runs clockwise: a
      // progress of 0.25 gives -1440, a quarter of the circle.
      const int start = progress > 0 ? 90 * 16 : -spinAngle_ * 16;
      painter.drawArc(ring, start, span);
    }
  }
  // The first photo is the cover. The pill's width is measured from the text, so it fits the word
  // in each language.
  if (index_ == 0 && photo_) {
    const PosStrings strings = t(this);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QString text = strings("desk.products.cover");
    const QFontMetrics metrics(font);
    const QRectF pill(6, height() - 6 - 20, metrics.horizontalAdvance(text) + 16, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(pill, 10, 10);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
  }
}

PhotoGrid::PhotoGrid(PhotoGridModel* model, ImageLoader* pictures, QWidget* parent)
    : QWidget(parent), model_(model), pictures_(pictures) {
  setObjectName(QStringLiteral("photoGrid"));
  setAcceptDrops(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kTileGap);
  strip_ = new QWidget(this);
  strip_->setFixedHeight(kPhotoTile);
  stripRow_ = new QHBoxLayout(strip_);
  stripRow_->setContentsMargins(0, 0, 0, 0);
  stripRow_->setSpacing(kTileGap);
  // The tiles are made once, one per photo the grid may hold.
  for (int i = 0; i < model_->max(); ++i) {
    auto* tile = new PhotoTile(model_, pictures_, strip_);
    tile->hide();
    tiles_.push_back(tile);
    stripRow_->addWidget(tile);
  }
  // Hidden tiles take no room in the layout, and the stretch takes what is left, so the shown
  // tiles stay together at the left.
  stripRow_->addStretch(1);
  column->addWidget(strip_);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("photoAdd"));
  setUiRole(add_, UiRole::outlinedButton);
  connect(add_, &QPushButton::clicked, this, [this] { runDetached(model_->add()); });
  line_ = plainTextLabel(this);
  line_->setObjectName(QStringLiteral("photoLine"));
  line_->setWordWrap(true);
  row->addWidget(add_);
  row->addWidget(line_, 1);
  column->addLayout(row);
  connect(model_, &PhotoGridModel::photosChanged, this, [this] { render(); });
  render();
}

// A tile and the gap after it count as one slot. With three photos a drop beyond the last gives 2,
// and one left of the strip gives 0. The inner max keeps the upper bound at 0 for an empty list,
// since clamp() must not get an upper bound below its lower one.
int PhotoGrid::dropIndex(int x) const {
  const int count = int(model_->photos().size());
  return std::clamp(x / (kPhotoTile + kTileGap), 0, std::max(0, count - 1));
}

void PhotoGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange) render();
}

void PhotoGrid::dragEnterEvent(QDragEnterEvent* event) {
  if (model_->enabled() && event->mimeData()->hasFormat(QString::fromLatin1(kPhotoMime))) {
    event->acceptProposedAction();
  }
}

void PhotoGrid::dragMoveEvent(QDragMoveEvent* event) {
  if (model_->enabled() && event->mimeData()->hasFormat(QString::fromLatin1(kPhotoMime))) {
    event->acceptProposedAction();
  }
}

void PhotoGrid::dropEvent(QDropEvent* event) {
  if (!model_->enabled()) return;
  bool ok = false;
  const int from = event->mimeData()->data(QString::fromLatin1(kPhotoMime)).toInt(&ok);
  if (!ok) return;
  event->acceptProposedAction();
  // The drop position is relative to the grid, while slots are counted from the strip's left edge,
  // so it is mapped first.
  model_->move(from, dropIndex(strip_->mapFrom(this, event->position().toPoint()).x()));
}

void PhotoGrid::render() {
  const PosStrings strings = t(this);
  const PhotoList& photos = model_->photos();
  const int count = int(photos.size());
  // Photo i goes to tile i. Removing the first of three binds the other two to tiles 0 and 1 and
  // hides tile 2.
  for (int i = 0; i < int(tiles_.size()); ++i) {
    if (i < count) tiles_[std::size_t(i)]->bind(photos[std::size_t(i)], i, count);
    tiles_[std::size_t(i)]->setVisible(i < count);
  }
  strip_->setVisible(count > 0);
  const PhotoGridLine line = model_->line();
  add_->setText(buttonLabel(strings("m.choosePhotos")));
  add_->setIcon(QIcon(paintedPixmap(18, 2.0, [](QPainter& p, const QRectF& box) {
    paintGlyphPath(p, "R 3 5 18 14 2 M 12 9 L 12 15 M 9 12 L 15 12", box, themeColorsOrLight().ink);
  })));
  add_->setVisible(line.addShown);
  // A failure takes the place of the count. Both branches set the ink, because the same label is
  // used again once the failure is gone.
  if (line.failed) {
    line_->setText(strings("m.uploadFailed"));
    setInk(line_, &AppColors::bad);
  } else {
    line_->setText(strings("desk.products.photosHint", {{QStringLiteral("count"), QString::number(line.count)},
                                                        {QStringLiteral("max"), QString::number(line.max)}}));
    setInk(line_, &AppColors::inkMuted);
  }
  setTextStyle(line_, &TextTheme::bodySmall);
}

}  // namespace ivrelt

#include "moc_photo_grid.cpp"
