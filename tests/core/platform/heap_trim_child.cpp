// Trims the heap from several threads at once, as the first use of glibc's allocator in a fresh
// process, many times over: each try is a fork, made while this process still has one thread.
// Exits 0 when every try ended cleanly.
//
//   heap_trim_child TRIES
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/platform/heap_arenas.h"

int main(int argc, char** argv) {
  const int tries = argc > 1 ? std::atoi(argv[1]) : 200;
  int failed = 0;
  for (int t = 0; t < tries; ++t) {
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&go] {
          while (!go.load()) std::this_thread::yield();
          ivrelt::platform::returnFreeHeapPages();
        });
      }
      go = true;
      for (auto& th : threads) th.join();
      _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  std::printf("%d of %d tries failed\n", failed, tries);
  return failed == 0 ? 0 : 1;
}
