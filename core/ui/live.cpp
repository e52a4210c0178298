/*
 * Pushes a language or theme change through the widgets with direct sendEvent calls, so their
 * handlers have run by the time a function returns. Language goes to the top-level windows alone,
 * because QWidget hands that event down to its children; the custom theme event has no such
 * forwarding, so it is sent to each widget.
 */
#include "core/ui/live.h"

#include <QApplication>
#include <QPointer>

#include <vector>

namespace ivrelt {

namespace {

// A render may create or delete widgets: take the list first and skip those gone meanwhile.
std::vector<QPointer<QWidget>> guarded(const QWidgetList& widgets) {
  std::vector<QPointer<QWidget>> out;
  out.reserve(static_cast<std::size_t>(widgets.size()));
  for (QWidget* w : widgets) out.emplace_back(w);
  return out;
}

}  // namespace

QEvent::Type themeChangeEvent() {
  // registerEventType gives out a new number per call; the static keeps one, so sender and
  // receiver compare equal.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void announceLanguageChange() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  for (const QPointer<QWidget>& window : guarded(QApplication::topLevelWidgets())) {
    if (!window) continue;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &change);
  }
}

void announceThemeChange() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  for (const QPointer<QWidget>& widget : guarded(QApplication::allWidgets())) {
    if (!widget) continue;
    QEvent change(themeChangeEvent());
    QCoreApplication::sendEvent(widget, &change);
  }
}

}  // namespace ivrelt
