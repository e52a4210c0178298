#pragma once
// The sales list's search field waits for a pause in typing: each keystroke restarts the wait,
// and only its end hands the text on.
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "core/sse/scheduler.h"

namespace ivrelt {

inline constexpr std::chrono::milliseconds kSalesSearchPause{300};

class SalesSearch {
 public:
  SalesSearch(std::shared_ptr<Scheduler> scheduler, std::function<void(const QString& text)> settled);
  // The pending wait goes with it.
  ~SalesSearch();
  SalesSearch(const SalesSearch&) = delete;
  SalesSearch& operator=(const SalesSearch&) = delete;

  void typed(const QString& text);
  bool pending() const { return pending_; }

 private:
  std::shared_ptr<Scheduler> scheduler_;
  std::function<void(const QString&)> settled_;
  Scheduler::TimerId timer_ = 0;
  bool pending_ = false;
};

}  // namespace ivrelt
