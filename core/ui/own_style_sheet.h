#pragma once
// A widget's own style sheet, set only when it changes. Setting one re-polishes the widget and
// every child under the application's sheet, even when the text is the one it has: screens that
// render on each change of their state would pay that on every scan.
#include <QString>
#include <QWidget>

namespace ivrelt {

inline void setOwnStyleSheet(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() == sheet) return;
  widget->setStyleSheet(sheet);
}

}  // namespace ivrelt
