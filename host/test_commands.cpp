#include "host/test_commands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/platform/test_hooks.h"
#include "host/host_window.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace ivrelt::host {

namespace {

// Where a user's keys would go; the window itself while nothing in it has the focus.
QWidget* keyTarget(HostWindow& window) {
  if (QWidget* focused = QApplication::focusWidget()) return focused;
  if (QWidget* focused = window.focusWidget()) return focused;
  return &window;
}

void press(HostWindow& window, int key, const QString& text = {}) {
  // Looked up again for each event: a key may move the focus or replace the page.
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(keyTarget(window), &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(keyTarget(window), &up);
}

std::optional<int> namedKey(const QByteArray& name) {
  if (name == "Tab") return Qt::Key_Tab;
  if (name == "Backtab") return Qt::Key_Backtab;
  if (name == "Enter") return Qt::Key_Return;
  if (name == "Escape") return Qt::Key_Escape;
  return std::nullopt;
}

void type(HostWindow& window, const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    // One character at a time, a surrogate pair as one.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    i += length;
    const char16_t unit = character.at(0).unicode();
    // Printable ASCII has key codes of its own (a letter's is its capital); the rest has none.
    const int key =
        length == 1 && unit >= 0x20 && unit < 0x7f ? int(QChar(unit).toUpper().unicode()) : int(Qt::Key_unknown);
    press(window, key, character);
  }
}

}  // namespace

void runTestCommand(const QByteArray& command, HostWindow& window) {
  const qsizetype space = command.indexOf(' ');
  const QByteArray verb = space < 0 ? command : command.left(space);
  const QByteArray rest = space < 0 ? QByteArray() : command.mid(space + 1);
  if (verb == "minimise") {
    window.showMinimized();
    platform::testHookLine("minimised");
  } else if (verb == "close") {
    window.close();
  } else if (verb == "type") {
    type(window, QString::fromUtf8(rest));
  } else if (verb == "key") {
    if (const auto key = namedKey(rest)) press(window, *key);
  } else if (verb == "throw") {
    // Escapes the slot that reads the commands, as a faulty click handler's would.
    throw std::runtime_error(rest.toStdString());
  } else if (verb == "focus") {
    QWidget* focused = QApplication::focusWidget();
    platform::testHookLine("focus " + (focused ? focused->objectName().toUtf8() : QByteArray()));
  }
}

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
      // Only the line end goes: a typed text may end in spaces.
      QByteArray command = pending->left(end);
      pending->remove(0, end + 1);
      if (command.endsWith('\r')) command.chop(1);
      runTestCommand(command, window);
    }
  });
#endif
}

}  // namespace ivrelt::host
