#pragma once
// Sets TZ for one test and restores the previous value afterwards.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace ivrelt::test {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_;
  QByteArray old_;
};

}  // namespace ivrelt::test
