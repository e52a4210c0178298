#pragma once
// Work that waits for a window's first frame: what the first page does not need starts after
// it, so that it does not hold the frame up.
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ivrelt::platform {

// Calls `then` once, from the event loop, after `window` is first exposed; at once (from the
// event loop) when it has no native window yet or is on screen already. With `atMost`, also
// when no frame came by then: a window kept hidden or minimised holds nothing up for good.
inline void whenFirstFrameDrawn(QWidget* window, std::function<void()> then,
                                std::optional<std::chrono::milliseconds> atMost = std::nullopt) {
  auto pending = std::make_shared<std::function<void()>>(std::move(then));
  auto fire = [pending] {
    if (*pending) std::exchange(*pending, {})();
  };
  QWindow* handle = window->windowHandle();
  if (handle == nullptr || handle->isExposed()) {
    QTimer::singleShot(0, window, fire);
    return;
  }
  class Filter final : public QObject {
   public:
    Filter(QObject* parent, std::function<void()> fire) : QObject(parent), fire_(std::move(fire)) {}
    bool eventFilter(QObject* target, QEvent* event) override {
      if (event->type() == QEvent::Expose && static_cast<QWindow*>(target)->isExposed()) {
        target->removeEventFilter(this);
        // Posted: the frame is drawn once the exposure has been handled.
        QTimer::singleShot(0, parent(), std::move(fire_));
        deleteLater();
      }
      return false;
    }

   private:
    std::function<void()> fire_;
  };
  handle->installEventFilter(new Filter(handle, fire));
  if (atMost) QTimer::singleShot(*atMost, window, fire);
}

}  // namespace ivrelt::platform
