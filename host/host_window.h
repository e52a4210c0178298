#pragma once
#include <QMainWindow>

namespace ivrelt::host {

// The main window: "Ivrelt", 1366 by 800, hidden until the app has put its first content in it.
class HostWindow final : public QMainWindow {
 public:
  HostWindow();

  // Shows the window the first time; later calls do nothing.
  void reveal();
  // Restores the window from minimised, raises and activates it. Before the first reveal there
  // is nothing to bring forward: the reveal itself will show it.
  void bringToFront();

 protected:
#ifdef Q_OS_WIN
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

 private:
  bool revealed_ = false;
};

}  // namespace ivrelt::host
