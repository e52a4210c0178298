#pragma once
// The heap's arenas. glibc gives threads that allocate at once arenas of their own, up to eight
// per core, and seldom hands an arena's freed pages back. The till decodes, copies and releases
// its catalogue on pool threads, so each refresh left its freed pages spread over more arenas:
// over 50,000 items resident memory climbed by about a catalogue a refresh, for good. With two
// arenas the pages are reused and the figure stays level. Blocks from 256 KB up (an answer's
// body, a catalogue's text, a list's array) are mapped of their own and go back to the system
// when freed: left to itself glibc raises that bound to 32 MB after the first such block is
// freed, and each refresh's megabytes then stayed in the heap between smaller blocks (over
// 20,000 items the till held 30 MB more after ten refreshes). Called first thing in main.
#if defined(__GLIBC__)
#include <malloc.h>

#include <mutex>
#endif

namespace ivrelt::platform {

inline void limitHeapArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

// Hands the heap's free pages back to the system. A catalogue's items and texts are small blocks
// spread through the heap: freed, their pages stay resident (6 MB over 20,000 items) until reused.
// It walks every arena, so it belongs on a worker, never on the UI thread.
//
// One trim at a time: when nothing has used glibc's allocator yet (under AddressSanitizer, whose
// allocator replaces it), the first trim sets that allocator up without a lock, and a second trim
// on another pool thread meanwhile walked its bins half made (a null read in libc) or left two
// threads on one arena, which glibc's check at a thread's exit then failed.
inline void returnFreeHeapPages() {
#if defined(__GLIBC__)
  static std::mutex trimming;
  std::lock_guard lock(trimming);
  malloc_trim(0);
#endif
}

}  // namespace ivrelt::platform
