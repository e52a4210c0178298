#include "core/ui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace ivrelt {

namespace {

QPointer<WheelGuard> g_guard;

bool takesWheelWhenFocused(const QObject* object) {
  return qobject_cast<const QComboBox*>(object) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(object) != nullptr ||
         qobject_cast<const QAbstractSlider*>(object) != nullptr;
}

}  // namespace

void WheelGuard::install() {
  if (!g_guard.isNull() || QCoreApplication::instance() == nullptr) return;
  g_guard = new WheelGuard(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(g_guard);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Polish && takesWheelWhenFocused(watched)) {
    // With the wheel-focus policy the application gives such a widget the focus from the very wheel
    // event it then hands it, before this filter sees it: the focus check below would always pass.
    auto* polished = static_cast<QWidget*>(watched);
    if ((polished->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) polished->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (event->type() != QEvent::Wheel || !takesWheelWhenFocused(watched)) return false;
  const auto* widget = static_cast<const QWidget*>(watched);
  // A scroll bar is a slider, but turning the wheel over it is what it is for.
  if (widget->inherits("QScrollBar") || widget->hasFocus()) return false;
  // Kept from the widget and given to the form that scrolls around it, as if the pointer were over
  // the form itself (the application hands a wheel on to the parents only when it came from the
  // device, and then the form would scroll twice).
  for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(parent);
    if (area == nullptr) continue;
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    QWidget* viewport = area->viewport();
    const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent onForm(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                       wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport, &onForm);
    break;
  }
  return true;
}

}  // namespace ivrelt

#include "moc_wheel_guard.cpp"
