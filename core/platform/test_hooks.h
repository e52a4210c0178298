#pragma once
// Tests that start the real program set IVRELT_HOST_TEST_HOOKS=1; it then reports on standard
// output what a test cannot see from outside (its window, the arguments the app received).
#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

namespace ivrelt::platform {

inline bool testHooksEnabled() { return qgetenv("IVRELT_HOST_TEST_HOOKS") == "1"; }

// Writes "ivrelt-test: <line>" and flushes, as the reader is a pipe.
inline void testHookLine(const QByteArray& line) {
  if (!testHooksEnabled()) return;
  std::fputs("ivrelt-test: ", stdout);
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace ivrelt::platform
