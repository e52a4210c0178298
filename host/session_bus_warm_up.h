#pragma once
// Connects to the session bus on a thread of its own while the app sets itself up. On X11 and
// Wayland Qt's accessibility bridge connects to it when the event loop starts, before the first
// frame, and waits for the connection; made here first, that connection is already there.
// Joined by the destructor. Elsewhere (offscreen, other platforms) it does nothing.
#include <thread>

namespace ivrelt::host {

class SessionBusWarmUp {
 public:
  SessionBusWarmUp();  // after the application object exists
  ~SessionBusWarmUp();
  SessionBusWarmUp(const SessionBusWarmUp&) = delete;
  SessionBusWarmUp& operator=(const SessionBusWarmUp&) = delete;

 private:
  std::thread thread_;
};

}  // namespace ivrelt::host
