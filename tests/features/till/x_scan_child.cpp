// The till's two scanner paths, shown on the X display of the environment, for the test that
// types codes with real X key events: the guarded search field ("field"), and the till's key
// filter with a button focused ("till"). Prints "ready" once the target has the keyboard focus,
// then "scan <code>" for each burst taken as a scan and "typed <text>" for each Enter that reaches
// the field itself; ends after as many lines as it is told, or 20 s.
//
//   x_scan_child field|till COUNT
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <iostream>

#include "core/state/provider_container.h"
#include "features/sell/ui/till_key_filter.h"
#include "features/till/ui/scan_guard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool till = argc > 1 && QByteArray(argv[1]) == "till";
  const int wanted = argc > 2 ? std::atoi(argv[2]) : 1;
  QWidget window;
  window.setWindowTitle(QStringLiteral("scan"));
  auto* layout = new QVBoxLayout(&window);
  int lines = 0;
  const auto say = [&](const QString& line) {
    std::cout << line.toStdString() << std::endl;
    if (++lines >= wanted) app.quit();
  };
  QWidget* target = nullptr;
  ivrelt::ProviderContainer container;
  if (till) {
    auto* button = new QPushButton(QStringLiteral("New sale"), &window);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [&] { say(QStringLiteral("clicked")); });
    ivrelt::TillKeyHooks hooks;
    hooks.isCurrent = [] { return true; };
    hooks.facts = [] {
      ivrelt::TillFacts facts;
      facts.hasContext = true;
      facts.openShift = true;
      return facts;
    };
    hooks.scan = [&](const QString& code) { say(QStringLiteral("scan ") + code); };
    new ivrelt::TillKeyFilter(&window, container, hooks);
    target = button;
  } else {
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    ivrelt::guardFromScans(field, [&](const QString& code) { say(QStringLiteral("scan ") + code); });
    QObject::connect(field, &QLineEdit::returnPressed, [&, field] {
      say(QStringLiteral("typed ") + field->text());
      field->clear();
    });
    target = field;
  }
  // Without a window manager the window sits at the origin: the test's pointer goes there too.
  window.setGeometry(0, 0, 400, 120);
  window.show();
  window.activateWindow();
  target->setFocus();
  bool ready = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (ready) return;
    if (!window.isActiveWindow()) window.activateWindow();
    if (QApplication::focusWidget() != target || !window.isActiveWindow()) return;
    ready = true;
    std::cout << "ready" << std::endl;
  });
  poll.start(20);
  QTimer::singleShot(20000, &app, &QApplication::quit);
  return app.exec();
}
