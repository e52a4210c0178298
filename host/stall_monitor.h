#pragma once
// Finds where the UI thread blocks in a real run. A watcher thread posts one queued call at a
// time to the application object and measures how late the UI thread runs it; a call later than
// the threshold is logged with the phase the app named (platform::StallPhase) and the events
// that were being delivered when the threshold passed, innermost last. Off unless
// IVRELT_STALL_MS gives a threshold in milliseconds; IVRELT_STALL_LOG names a file to append
// to, else the lines go to standard error.
#include <QByteArray>

#include <functional>
#include <memory>

class QEvent;
class QObject;

namespace ivrelt::host {

class StallMonitor {
 public:
  using Sink = std::function<void(const QByteArray& line)>;

  // Starts watching the application's thread (the caller's, which must be it). `sink` is called
  // on the watcher thread.
  StallMonitor(int thresholdMs, Sink sink);
  ~StallMonitor();
  StallMonitor(const StallMonitor&) = delete;
  StallMonitor& operator=(const StallMonitor&) = delete;

  // The monitor the environment asks for, or none.
  static std::unique_ptr<StallMonitor> fromEnvironment();

  // Called by the application object around each event it delivers; only the UI thread's
  // deliveries count. No-ops without a monitor.
  static void deliveryStarted(QObject* receiver, QEvent* event) noexcept;
  static void deliveryEnded() noexcept;
  // The app's phase, through the host context.
  static void markPhase(const char* phase) noexcept;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ivrelt::host
