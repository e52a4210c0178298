#pragma once
// Combo boxes, spin boxes and sliders take the mouse wheel only once the user has put the focus
// on them: a wheel turned to scroll a form passes over them to the form, so a setting that slides
// under the pointer never changes by itself. One filter on the application does it for every such
// widget; applyTheme installs it. Such widgets get the strong-focus policy, so that the wheel
// itself never gives them the focus it is checked against.
#include <QObject>

namespace ivrelt {

class WheelGuard : public QObject {
  Q_OBJECT

 public:
  // Installs the guard on the application once; later calls do nothing.
  static void install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace ivrelt
