#pragma once
// The environment the benchmarks start the program in: offscreen (or on the X display given),
// writing its paint marks, with folders of its own under `home`, and neither the tester's keyring
// nor their desktop.
#include <QProcessEnvironment>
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

}  // namespace ivrelt::bench
