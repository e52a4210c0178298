/*
 * Prepares a hidden dialog in small timed turns so its first show has less left to do: stepAhead
 * repeats a step until it answers false, and AheadSteps keeps a counter that hands out one part a
 * call.
 */
#include "core/ui/kept_dialog.h"

#include <QBackingStore>
#include <QLayout>
#include <QPainter>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace ivrelt {

void stepAhead(QWidget* dialog, std::function<bool()> step, int gapMs) {
  // With the dialog as context, destroying it cancels the pending turn, so the captured pointer is
  // not used afterwards.
  QTimer::singleShot(gapMs, dialog, [dialog, step = std::move(step), gapMs]() mutable {
    if (step()) stepAhead(dialog, std::move(step), gapMs);
  });
}

bool AheadSteps::step(QWidget* dialog, int maxHeight) {
  if (dialog->isVisible() || done()) return false;
  switch (next_++) {
    case 0:
      dialog->ensurePolished();
      break;
    case 1:
      if (dialog->layout() != nullptr) dialog->layout()->activate();
      break;
    case 2:
      dialog->winId();
      break;
    default:
      readyWindowStore(dialog, maxHeight);
      break;
  }
  return !done();
}

void readyWindowStore(QWidget* window, int maxHeight) {
  if (window == nullptr || !window->isWindow() || window->isVisible()) return;
  window->winId();
  QBackingStore* store = window->backingStore();
  if (store == nullptr) return;
  // Takes the taller of the two: a window 300 high with maxHeight 500 gets a store 500 high.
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
