#pragma once
// The heap's arenas. glibc gives threads that allocate at once arenas of their own, up to eight
// per core, and seldom hands an arena's freed pages back. The till decodes, copies and releases
// its catalogue on pool threads, so each refresh left its freed pages spread over more arenas:
// over 50,000 items resident memory climbed by about a catalogue a refresh, for good. With two
// arenas the pages are reused and the figure stays level. Called first thing in main.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ivrelt::platform {

inline void limitHeapArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace ivrelt::platform
