#include "core/ui/kept_dialog.h"

#include <QBackingStore>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace ivrelt {

void readyWindowStore(QWidget* window, int maxHeight) {
  if (window == nullptr || !window->isWindow() || window->isVisible()) return;
  window->winId();
  QBackingStore* store = window->backingStore();
  if (store == nullptr) return;
  const QRect area(QPoint(), QSize(window->width(), std::max(window->height(), maxHeight)));
  store->resize(area.size());
  store->beginPaint(QRegion(area));
  if (QPaintDevice* device = store->paintDevice(); device != nullptr) {
    QPainter painter(device);
    painter.fillRect(area, window->palette().window());
  }
  store->endPaint();
}

}  // namespace ivrelt
