#pragma once
// The program's application object: an exception that escapes an event handler or a slot is
// caught where Qt delivers the event, handed to the app's handler and the program goes on.
#include <QApplication>

#include <exception>

namespace ivrelt::host {

class GuardedApplication final : public QApplication {
 public:
  using FailureHandler = void (*)(std::exception_ptr);

  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // Set by the app library once its error reporter runs; until then a failure is written to
  // standard error.
  static void setFailureHandler(FailureHandler handler);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ivrelt::host
