/*
 * Opens a cash drawer by sending a fixed pulse through an installed printer or to a network
 * address. The container overload finds the printing service and hands over to the main one, which
 * picks the route from the settings; a route that cannot be used ends in an exception.
 */
#include "features/printing/public/cash_drawer.h"

#include "core/net/network_module.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"

namespace ivrelt {

const QByteArray& drawerPulse() {
  // The length is given because the pulse contains a zero byte: read as a C string it would end
  // after two bytes.
  static const QByteArray pulse("\x1b\x70\x00\x19\xfa", 5);
  return pulse;
}

void sendToInstalled(platform::Printing& printing, const QString& printer, const QByteArray& bytes) {
  printing.printRaw(printer, QString::fromLatin1(kDrawerJobName), bytes);
}

// Host and bytes are taken by value, since the coroutine may suspend after the caller's own copies
// are gone.
QCoro::Task<> sendToNetwork(QString host, int port, QByteArray bytes, std::chrono::milliseconds connectTimeout) {
  if (port < 1 || port > 65535)
    throw DrawerNetworkError(QStringLiteral("The port %1 is not a TCP port.").arg(port).toStdString());
  net::NetworkModule* network = net::networkModule();
  if (!network) throw DrawerNetworkError("The network is unavailable.");
  const QString failure = co_await network->sendBytes(host, static_cast<quint16>(port), bytes, connectTimeout);
  // An empty answer means success; other text becomes the exception's message.
  if (!failure.isEmpty()) throw DrawerNetworkError(failure.toStdString());
}

QCoro::Task<> kickDrawer(DrawerSettings settings, platform::Printing& printing,
                         std::chrono::milliseconds connectTimeout) {
  if (settings.via == DrawerVia::printer && settings.printer && !settings.printer->isEmpty()) {
    sendToInstalled(printing, *settings.printer, drawerPulse());
    co_return;
  }
  if (settings.via == DrawerVia::network && settings.host && !settings.host->isEmpty()) {
    // Nothing is sent to a port that does not exist (a stored 70000 is not port 4464).
    if (!settings.portInRange())
      throw DrawerNotConfigured(QStringLiteral("The drawer's network port %1 is not a port from 1 to 65535.")
                                    .arg(settings.port)
                                    .toStdString());
    co_await sendToNetwork(*settings.host, settings.port, drawerPulse(), connectTimeout);
    co_return;
  }
  // Reached when no route is chosen, or when the chosen one has a missing or empty printer or
  // host.
  throw DrawerNotConfigured();
}

QCoro::Task<> kickDrawer(ProviderContainer& container, DrawerSettings settings) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  platform::Printing* printing = services ? services->get<platform::Printing>() : nullptr;
  if (!printing) throw std::runtime_error("no printing service");
  co_await kickDrawer(std::move(settings), *printing);
}

}  // namespace ivrelt
