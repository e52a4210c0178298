#include "host/guarded_application.h"

#include <cstdio>
#include <typeinfo>

#include "host/stall_monitor.h"

namespace ivrelt::host {

namespace {

GuardedApplication::FailureHandler gHandler = nullptr;

void writeToStandardError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ivrelt_pos: an event handler failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "ivrelt_pos: an event handler failed\n");
  }
}

}  // namespace

void GuardedApplication::setFailureHandler(FailureHandler handler) { gHandler = handler; }

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  // The stall monitor's view of what is being delivered; nothing without a monitor.
  struct Delivery {
    Delivery(QObject* r, QEvent* e) { StallMonitor::deliveryStarted(r, e); }
    ~Delivery() { StallMonitor::deliveryEnded(); }
  } const delivery(receiver, event);
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (gHandler != nullptr) {
      // The handler must not fail either: nothing above this frame would catch it.
      try {
        gHandler(error);
        return false;
      } catch (...) {
      }
    }
    writeToStandardError(error);
    return false;
  }
}

}  // namespace ivrelt::host
