#pragma once
// The environment the benchmarks start the program in: offscreen (or on the X display given),
// writing its paint marks, with folders of its own under `home`, and neither the tester's keyring
// nor their desktop.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace ivrelt::bench {

inline QProcessEnvironment programEnvironment(const QTemporaryDir& home, const QString& xDisplay = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (xDisplay.isEmpty()) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  } else {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), xDisplay);
  }
  env.insert(QStringLiteral("IVRELT_PAINT_MARKS"), QStringLiteral("1"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  return env;
}

// An X server of our own on the first free display from `firstDisplay` on, for as long as this
// object lives. Benches that may run side by side start from displays apart.
class XServer {
 public:
  explicit XServer(int firstDisplay) : firstDisplay_(firstDisplay) {}
  bool start() {
    constexpr int kWaitMs = 30000;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return false;
    for (int n = firstDisplay_; n < firstDisplay_ + 50; ++n) {
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
          QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        continue;
      process_.setStandardOutputFile(QProcess::nullDevice());
      process_.setStandardErrorFile(QProcess::nullDevice());
      process_.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1366x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      if (!process_.waitForStarted(kWaitMs)) return false;
      QDeadlineTimer ready(kWaitMs);
      while (!ready.hasExpired() && process_.state() == QProcess::Running) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
          display_ = QStringLiteral(":%1").arg(n);
          return true;
        }
        process_.waitForFinished(20);
      }
      // Another server took the display meanwhile: the next one.
      process_.kill();
      process_.waitForFinished(kWaitMs);
    }
    return false;
  }
  ~XServer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(3000);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const QString& display() const { return display_; }

 private:
  int firstDisplay_;
  QProcess process_;
  QString display_;
};

}  // namespace ivrelt::bench
