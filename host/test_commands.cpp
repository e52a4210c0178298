#include "host/test_commands.h"

#include <QSocketNotifier>

#include <memory>

#include "core/platform/test_hooks.h"
#include "host/host_window.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace ivrelt::host {

void listenForTestCommands([[maybe_unused]] HostWindow& window) {
#ifndef Q_OS_WIN
  if (!platform::testHooksEnabled()) return;
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
  auto pending = std::make_shared<QByteArray>();
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [notifier, pending, &window] {
    char chunk[256];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
    if (n <= 0) {
      notifier->setEnabled(false);
      return;
    }
    pending->append(chunk, n);
    qsizetype end;
    while ((end = pending->indexOf('\n')) >= 0) {
      const QByteArray command = pending->left(end).trimmed();
      pending->remove(0, end + 1);
      if (command == "minimise") {
        window.showMinimized();
        platform::testHookLine("minimised");
      } else if (command == "close") {
        window.close();
      }
    }
  });
#endif
}

}  // namespace ivrelt::host
