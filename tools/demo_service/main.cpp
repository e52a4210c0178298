// The demo service: the tests' fake service with the demo data set, on 127.0.0.1 only, until
// it is stopped (Ctrl+C).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "demo_data.h"

namespace {

volatile std::sig_atomic_t stopping = 0;

void onSignal(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
  int port = 18080;
  if (argc > 1) port = std::atoi(argv[1]);
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "usage: ivrelt_demo_service [port]\n");
    return 2;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::optional<ivrelt::test::FakeService> listening;
  try {
    listening.emplace(port);
  } catch (const std::exception&) {
    std::fprintf(stderr, "ivrelt_demo_service: cannot listen on 127.0.0.1:%d; is the port taken?\n", port);
    return 1;
  }
  try {
    ivrelt::test::FakeService& service = *listening;
    // Every write is kept by its key, so the demo shows what a retry under one key does.
    service.keepWritesByKey();
    ivrelt::demo::scriptDemo(service);
    std::printf("Demo service on %s — sign in with %s / %s\n", service.baseUrl().toStdString().c_str(),
                ivrelt::demo::kDemoIdentifier, ivrelt::demo::kDemoPassword);
    std::fflush(stdout);
    while (stopping == 0) {
      struct timespec pause {
        0, 200 * 1000 * 1000
      };
      nanosleep(&pause, nullptr);
    }
    service.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ivrelt_demo_service: %s\n", e.what());
    return 1;
  }
  return 0;
}
