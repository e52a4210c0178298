/*
 * Loads the network module on the first call and keeps the outcome in one static state, which
 * useNetworkModule() can fill beforehand.
 */
#include "core/net/network_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

#include "core/platform/module_entry.h"

namespace ivrelt::net {
namespace {

struct ModuleState {
  bool tried = false;
  NetworkModule* module = nullptr;
};

ModuleState& state() {
  static ModuleState s;
  return s;
}

// Beside the library this code is linked into (data/ for the program).
QString moduleBesideUs() {
#ifdef Q_OS_UNIX
  Dl_info info{};
  // The address of this function leads dladdr to the file of the binary that holds it.
  if (dladdr(reinterpret_cast<void*>(&moduleBesideUs), &info) != 0 && info.dli_fname != nullptr)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QLatin1String(kNetworkModuleFile));
#endif
  // Where dladdr is unavailable or finds nothing, data/ beside the executable is used.
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("data/") + QLatin1String(kNetworkModuleFile));
}

}  // namespace

NetworkModule* networkModule() {
  ModuleState& s = state();
  if (s.tried) return s.module;
  // Set before the load, so a failure is remembered too and later calls return null at once.
  s.tried = true;
  const QString path = moduleBesideUs();
  const auto entry =
      reinterpret_cast<NetworkModuleEntry>(platform::loadModuleEntry(path, kNetworkModuleEntry, "the network"));
  if (entry == nullptr) return nullptr;
  s.module = entry();
  return s.module;
}

void useNetworkModule(NetworkModule* module) {
  ModuleState& s = state();
  // Keeps networkModule() from loading anything over this pointer.
  s.tried = true;
  s.module = module;
}

}  // namespace ivrelt::net
