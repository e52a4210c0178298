#include "host/font_warm_up.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <fontconfig/fontconfig.h>
#define IVRELT_HAS_FONTCONFIG 1
#endif

namespace ivrelt::host {

FontConfigWarmUp::FontConfigWarmUp() {
#ifdef IVRELT_HAS_FONTCONFIG
  // The library makes its configuration current once, atomically: Qt's own first use then finds
  // it, or makes it itself when it comes first.
  thread_ = std::thread([] { FcInit(); });
#endif
}

FontConfigWarmUp::~FontConfigWarmUp() { wait(); }

void FontConfigWarmUp::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace ivrelt::host
