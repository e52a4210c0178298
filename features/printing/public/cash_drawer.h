#pragma once
// Opening the cash drawer: the printer that the drawer hangs on gets the five-byte pulse, as a
// raw job to an installed printer or over TCP to a network printer. Nothing else is sent raw.
#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

#include "core/platform/printing.h"
#include "core/state/provider_container.h"
#include "features/printing/public/print_settings.h"

namespace ivrelt {

// ESC p 0 25 250: pulse on pin 2, 25 × 2 ms on and 250 × 2 ms off.
const QByteArray& drawerPulse();

inline constexpr std::chrono::milliseconds kDrawerConnectTimeout{4000};
// The document name of the raw job.
inline constexpr char kDrawerJobName[] = "Ivrelt";

// The settings name no drawer that can be reached; nothing was sent.
class DrawerNotConfigured : public std::runtime_error {
 public:
  DrawerNotConfigured() : std::runtime_error("No cash drawer is set up on this computer.") {}
  explicit DrawerNotConfigured(const std::string& why) : std::runtime_error(why) {}
};

// A network printer that did not take the bytes; the message is the socket's.
class DrawerNetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `bytes` as one raw job to the installed printer; fails with platform::RawPrintError.
void sendToInstalled(platform::Printing& printing, const QString& printer, const QByteArray& bytes);
// Connects (within `connectTimeout`), writes `bytes`, flushes and closes; no reply is read.
QCoro::Task<> sendToNetwork(QString host, int port, QByteArray bytes,
                            std::chrono::milliseconds connectTimeout = kDrawerConnectTimeout);

// Sends the pulse as the settings say: `printer` with a printer name, `network` with a host;
// anything else fails with DrawerNotConfigured.
QCoro::Task<> kickDrawer(DrawerSettings settings, platform::Printing& printing,
                         std::chrono::milliseconds connectTimeout = kDrawerConnectTimeout);
// The same with the printing service of the container's platform.
QCoro::Task<> kickDrawer(ProviderContainer& container, DrawerSettings settings);

}  // namespace ivrelt
