#pragma once
// Names what the UI thread is busy with, for the program's stall monitor (the host's, switched
// on by IVRELT_STALL_MS): a block of the UI thread longer than that is logged with the phase
// named here and the event being delivered. With the monitor off a phase costs a pointer store.
#include <atomic>

namespace ivrelt::platform {

using StallPhaseSink = void (*)(const char* phase);

// The host's sink, set once at start; the phases are static texts that outlive the library.
inline std::atomic<StallPhaseSink> gStallPhaseSink{nullptr};
inline const char* gStallPhase = nullptr;  // UI thread only

inline void setStallPhaseSink(StallPhaseSink sink) { gStallPhaseSink.store(sink, std::memory_order_relaxed); }

// The phase while this lives on the UI thread; the enclosing one again after.
class StallPhase {
 public:
  explicit StallPhase(const char* name) : previous_(gStallPhase) { mark(name); }
  ~StallPhase() { mark(previous_); }
  StallPhase(const StallPhase&) = delete;
  StallPhase& operator=(const StallPhase&) = delete;

 private:
  static void mark(const char* name) {
    gStallPhase = name;
    if (const StallPhaseSink sink = gStallPhaseSink.load(std::memory_order_relaxed)) sink(name);
  }
  const char* previous_;
};

}  // namespace ivrelt::platform
