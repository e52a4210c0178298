#pragma once
// The Qt implementations of the platform services, owned and registered by the host program.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/platform/connectivity.h"
#include "core/platform/display_info.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform_services.h"
#include "core/platform/printing.h"
#include "core/platform/url_launcher.h"
#include "core/platform/window_manager.h"

namespace ivrelt::net {
class NetworkModule;
}

namespace ivrelt::platform {

// Asks the network module at `networkModule`, loaded at the first check.
class QtConnectivity final : public Connectivity {
 public:
  explicit QtConnectivity(QString networkModule) : modulePath_(std::move(networkModule)) {}
  Reachability reachability() override;

 private:
  QString modulePath_;
  bool tried_ = false;
  net::NetworkModule* module_ = nullptr;
};

class QtFileDialogs final : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
  QCoro::Task<QStringList> openFiles(OpenFileOptions options) override;
  QCoro::Task<std::optional<QString>> saveFile(SaveFileOptions options) override;

 private:
  QPointer<QWidget> parent_;
};

// The system's printing, from the module data/printing.so beside the program (built from
// qt_printing.h), loaded with the first use: the print system's libraries are not loaded at
// start. Without the module the printer lists are empty, every PDF print fails with
// PrintingUnavailable and a raw job with RawPrintError.
class ModulePrinting final : public Printing {
 public:
  ModulePrinting(QWidget* parent, QString modulePath);
  ~ModulePrinting() override;
  QStringList printerNames() override;
  QCoro::Task<std::vector<PrinterEntry>> printers() override;
  QCoro::Task<bool> printWithDialog(PrintRequest request, PdfSource pdf) override;
  QCoro::Task<bool> printDirect(PrinterEntry printer, PrintRequest request, PdfSource pdf) override;
  void printRaw(const QString& printer, const QString& documentName, const QByteArray& bytes) override;

 private:
  Printing* loaded();
  // The loaded printing, else PrintingUnavailable with why it did not load.
  Printing& required();

  QPointer<QWidget> parent_;
  QString modulePath_;
  bool tried_ = false;
  QString failure_;
  std::unique_ptr<Printing> impl_;
};

class QtDisplayInfo final : public DisplayInfo {
 public:
  std::vector<Monitor> displays() override;
  std::optional<Monitor> primaryDisplay() override;
  QPoint cursorPosition() override;
};

class QtUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const QUrl& url) override;
};

class QtWindowManager final : public WindowManager {
 public:
  QtWindowManager(QWidget* window, DisplayInfo& displays) : window_(window), displays_(displays) {}
  void restore() override;
  void setSize(QSize size) override;
  void setMinimumSize(QSize size) override;
  void centre() override;
  void setTitle(const QString& title) override;
  void show() override;
  void focus() override;
  void setFullScreen(bool on) override;
  bool isFullScreen() override;

 private:
  QPointer<QWidget> window_;
  DisplayInfo& displays_;
};

// The file-type list in QFileDialog's filter syntax: "CSV (*.csv);;Images (*.jpg *.png)".
QString fileDialogFilter(const std::vector<FileTypeGroup>& types);

// Registers the seven services in their fixed order: connectivity (from the network module at
// `networkModule`), file dialogs, secure storage
// (DPAPI on Windows, else the keyring from the module at `keyringModule`), printing (from the
// module at `printingModule`), display information, URL launching, window management.
void registerQtPlatformServices(PlatformServices& services, QWidget* window, const QString& printingModule,
                                const QString& keyringModule, const QString& networkModule);

}  // namespace ivrelt::platform
