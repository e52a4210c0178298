#pragma once
// Loads the system's font configuration on a thread of its own, joined when destroyed. Where the
// platform has no such configuration it does nothing.
#include <thread>

namespace ivrelt::host {

class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

 private:
  std::thread thread_;
};

}  // namespace ivrelt::host
