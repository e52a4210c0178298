// A search field guarded against scanner bursts, shown on the X display of the environment, for
// the test that types codes into it with real X key events. Prints "ready" once the field has the
// keyboard focus, then "scan <code>" for each burst the guard takes and "typed <text>" for each
// Enter that reaches the field itself; ends after as many lines as its argument says, or 20 s.
//
//   x_scan_child COUNT
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <iostream>

#include "features/till/ui/scan_guard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 1;
  QWidget window;
  window.setWindowTitle(QStringLiteral("scan"));
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit(&window);
  layout->addWidget(field);
  int lines = 0;
  const auto say = [&](const QString& line) {
    std::cout << line.toStdString() << std::endl;
    if (++lines >= wanted) app.quit();
  };
  ivrelt::guardFromScans(field, [&](const QString& code) { say(QStringLiteral("scan ") + code); });
  QObject::connect(field, &QLineEdit::returnPressed, [&] {
    say(QStringLiteral("typed ") + field->text());
    field->clear();
  });
  // Without a window manager the window sits at the origin: the test's pointer goes there too.
  window.setGeometry(0, 0, 400, 120);
  window.show();
  window.activateWindow();
  field->setFocus();
  bool ready = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (ready) return;
    if (!window.isActiveWindow()) window.activateWindow();
    if (QApplication::focusWidget() != field || !window.isActiveWindow()) return;
    ready = true;
    std::cout << "ready" << std::endl;
  });
  poll.start(20);
  QTimer::singleShot(20000, &app, &QApplication::quit);
  return app.exec();
}
