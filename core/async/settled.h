#pragma once
// Work that the first page does not need (the service's configuration check, the TLS set-up it
// brings) waits until the program has drawn its first page. The app's entry point holds it at
// start and lets it go once start-up has settled; where nothing holds it (tests, tools), nothing
// waits.
#include <qcoro/qcorotask.h>

namespace ivrelt {

void holdUntilSettled();
void releaseSettled();
// Returns once nothing holds start-up (at once when nothing does).
QCoro::Task<> whenSettled();

}  // namespace ivrelt
