#pragma once
// While the till is offline: a light request to the service every kProbeEvery; the first one
// answered takes the till back online.
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/till/model/repeat_timer.h"

namespace ivrelt {

class TillController;

class ReachabilityProbe {
 public:
  ReachabilityProbe(TillController& till, std::shared_ptr<Scheduler> scheduler);
  ReachabilityProbe(const ReachabilityProbe&) = delete;
  ReachabilityProbe& operator=(const ReachabilityProbe&) = delete;

  void start();
  void stop() { timer_.stop(); }

 private:
  QCoro::Task<> once();

  TillController& till_;
  RepeatTimer timer_;
};

}  // namespace ivrelt
