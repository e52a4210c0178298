#pragma once
// The network stack as a module of its own (data/network.so beside the app library): QtNetwork
// and what it pulls in (Kerberos, the proxy resolver, decompressors) load with the first request,
// the first picture or drawer kick, or the first reachability check, not at the program's start.
// Both sides code against this interface; the module's one entry point returns its instance.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/platform/connectivity.h"

namespace ivrelt::net {

class HttpTransport;

class NetworkModule {
 public:
  // One client's connections, opened at its first request (see http_transport.h).
  virtual std::unique_ptr<HttpTransport> newTransport() = 0;
  // A GET of `url` through a client of its own (no service headers), each redirect asked of
  // `redirectAllowed(from, to)`; the body when the status is 2xx and it is at most `maxBytes`.
  virtual QCoro::Task<std::optional<QByteArray>> fetchBytes(
      QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes,
      std::function<bool(const QUrl&, const QUrl&)> redirectAllowed) = 0;
  // Connects to host:port over TCP, writes `bytes` and closes, each step within `timeout`.
  // Empty when everything went out, else why not (fit to show).
  virtual QCoro::Task<QString> sendBytes(QString host, quint16 port, QByteArray bytes,
                                         std::chrono::milliseconds timeout) = 0;
  // The system's view of the network, its backend loaded at the first call.
  virtual platform::Reachability reachability() = 0;

 protected:
  ~NetworkModule() = default;
};

using NetworkModuleEntry = NetworkModule* (*)();
inline constexpr char kNetworkModuleEntry[] = "ivrelt_network_module";
inline constexpr char kNetworkModuleFile[] = "network.so";

// The module, loaded at the first call (UI thread) from network.so beside the library that holds
// this code; null, warned about once, when it cannot be loaded. Stays loaded for the run.
NetworkModule* networkModule();
// For a program that links the network code itself (the tests): used in place of the module.
void useNetworkModule(NetworkModule* module);

}  // namespace ivrelt::net
