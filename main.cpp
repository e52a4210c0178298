// The app library's entry point. The host program calls it once, before its event loop runs,
// with its arguments, the platform services and the still hidden main window.
#include <QMainWindow>
#include <QWidget>

#include <exception>
#include <string>
#include <vector>

#include "core/api/json.h"
#include "core/platform/host_context.h"
#include "core/platform/platform_services.h"
#include "core/platform/test_hooks.h"

namespace ivrelt {
namespace {

// The app reads no command-line arguments; they are kept only for the test hooks.
std::vector<std::string> recordArguments(const platform::HostContext& host) {
  std::vector<std::string> arguments;
  for (int i = 0; i < host.argumentCount; ++i) arguments.emplace_back(host.arguments[i]);
  if (platform::testHooksEnabled()) {
    const Json list = arguments;
    platform::testHookLine("arguments " + QByteArray::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace)));
    QByteArray names;
    for (const auto& name : host.services->names()) names += ' ' + QByteArray::fromStdString(name);
    platform::testHookLine("services" + names);
  }
  return arguments;
}

void showFirstContent(const platform::HostContext& host) {
  auto* placeholder = new QWidget;
  placeholder->setObjectName(QStringLiteral("placeholder"));
  host.window->setCentralWidget(placeholder);
  host.contentReady(host.hostData);
}

int start(const platform::HostContext& host) {
  recordArguments(host);
  showFirstContent(host);
  return 0;
}

}  // namespace
}  // namespace ivrelt

extern "C" Q_DECL_EXPORT int ivreltAppMain(const ivrelt::platform::HostContext* host) {
  if (host == nullptr || host->window == nullptr || host->services == nullptr || host->contentReady == nullptr) {
    return 1;
  }
  // Nothing may escape across the C boundary.
  try {
    return ivrelt::start(*host);
  } catch (const std::exception&) {
    return 1;
  } catch (...) {
    return 1;
  }
}
