/*
 * Builds the main window hidden and shows it once its content is ready. The first reveal() sets
 * the flag that bringToFront() checks, so a request to come forward before then is dropped. On
 * Windows the title bar's theme is applied at construction and again when the colorization message
 * arrives.
 */
#include "host/host_window.h"

#include <QWindow>

#include "core/platform/paint_marks.h"
#include "core/platform/test_hooks.h"

#ifdef Q_OS_WIN
#include <dwmapi.h>
#include <windows.h>
#endif

namespace ivrelt::host {

namespace {

#ifdef Q_OS_WIN
// Follows the user's app theme; when the setting cannot be read the system's default stays.
void applyTitleBarTheme(HWND window) {
  DWORD light = 1;
  DWORD size = sizeof(light);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
    return;
  }
  // A stored 0 gives TRUE, a dark title bar; 1 gives FALSE.
  const BOOL dark = light == 0 ? TRUE : FALSE;
  constexpr DWORD kUseImmersiveDarkMode = 20;
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}
#endif

QByteArray sizeText(QSize size) { return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()); }

}  // namespace

HostWindow::HostWindow() {
  setWindowTitle(QStringLiteral("Ivrelt"));
  move(10, 10);
  resize(1366, 800);
#ifdef Q_OS_WIN
  // winId() forces the native window into being, so the theme is set before it is first shown.
  applyTitleBarTheme(reinterpret_cast<HWND>(winId()));
#endif
}

void HostWindow::reveal() {
  if (revealed_) return;
  revealed_ = true;
  if (platform::paintMarksEnabled()) {
    // Without a native window windowHandle() could be null; create() makes one without showing it.
    create();
    platform::markFirstPaint(windowHandle(), "window");
  }
  if (!isVisible()) show();
  platform::testHookLine("shown title=" + windowTitle().toUtf8() + " size=" + sizeText(size()));
}

void HostWindow::bringToFront() {
  if (!revealed_) return;
  // Clears only the minimised bit, so a maximised window comes back maximised.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  platform::testHookLine(QByteArray("raised visible=") + (isVisible() ? "1" : "0") +
                         " minimised=" + (isMinimized() ? "1" : "0"));
}

#ifdef Q_OS_WIN
bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  const auto* msg = static_cast<const MSG*>(message);
  if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) applyTitleBarTheme(msg->hwnd);
  return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

}  // namespace ivrelt::host
