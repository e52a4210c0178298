#pragma once
// Loads the system's font configuration on a thread of its own, joined by wait() or when
// destroyed. Where the platform has no such configuration it does nothing.
#include <thread>

namespace ivrelt::host {

class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Waits for the configuration to be loaded. Called before the first text is laid out: a
  // thread that came to the library while the load was still running would not wait for it but
  // load the whole configuration a second time itself.
  void wait();

 private:
  std::thread thread_;
};

}  // namespace ivrelt::host
